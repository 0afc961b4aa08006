#include "support/package_fixture.h"

#include <gtest/gtest.h>

#include "package/package_reader.h"

std::vector<uint8_t> makePackage(const std::vector<PackageInput>& entries, const PackOptions& options) {
  std::vector<uint8_t> image = buildPackage(entries, options);
  EXPECT_FALSE(image.empty()) << "buildPackage refused the entries";
  return image;
}

std::vector<uint8_t> makePackage(std::initializer_list<PackageInput> entries, const PackOptions& options) {
  return makePackage(std::vector<PackageInput>(entries), options);
}

int attachPackage(UpdaterState& state, const std::vector<uint8_t>& image) {
  detachPackage(state);
  state.packageImage = image.data();
  state.packageSize = static_cast<uint32_t>(image.size());
  state.directory = openPackageDirectory(state);
  return state.directory != nullptr ? 1 : 0;
}

void detachPackage(UpdaterState& state) {
  releasePackageDirectory(state.directory);
  state.directory = nullptr;
  state.packageImage = nullptr;
  state.packageSize = 0;
}

PackageAttachment::PackageAttachment(UpdaterState& state, const std::vector<uint8_t>& image)
    : state(state), opened(attachPackage(state, image)) {}

PackageAttachment::~PackageAttachment() { detachPackage(state); }

// Days from 1601-01-01 to the given civil date (proleptic Gregorian).
static int64_t daysSince1601(int year, int month, int day) {
  // Days from 0000-03-01 (Howard Hinnant's civil-day algorithm), then shifted.
  const int64_t y = year - (month <= 2 ? 1 : 0);
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yearOfEra = y - era * 400;
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  const int64_t daysSince0000 = era * 146097 + dayOfEra;
  // 1601-01-01 is day 584694 counted the same way.
  return daysSince0000 - 584694;
}

plat::FileTime fileTimeOf(int year, int month, int day, int hour, int minute, int second) {
  const int64_t seconds = daysSince1601(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
  return static_cast<plat::FileTime>(seconds) * 10000000u;
}

std::vector<uint8_t> bytesOf(std::string_view text) { return std::vector<uint8_t>(text.begin(), text.end()); }
