// Packages for tests: build an image from entries, attach it to a run record
// the way start-up does, and make file times from calendar dates.
//
//   UpdaterState state;
//   auto image = makePackage({{"UPDATE.INI", bytesOf("[SETUP]\r\n"), fileTimeOf(2004, 4, 1)},
//                             {"GAME.EXE", exeBytes, fileTimeOf(2004, 4, 1, 12, 30), false}});
//   PackageAttachment attached(state, image);   // or attachPackage / detachPackage
//
// The image must outlive every use of the state: the state points into it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "core/updater_state.h"
#include "package/package_writer.h"
#include "platform/platform.h"

// A package with the entries in the order given (PackageInput: name, data,
// fileTime, compress). Fails the calling test when buildPackage refuses them.
std::vector<uint8_t> makePackage(std::initializer_list<PackageInput> entries, const PackOptions& options = {});
std::vector<uint8_t> makePackage(const std::vector<PackageInput>& entries, const PackOptions& options = {});

// Points state.packageImage/packageSize at the image and opens the directory
// into state.directory (releasing one that was there). Returns 1 when the
// directory opened, 0 when the package was refused (state.directory null).
int attachPackage(UpdaterState& state, const std::vector<uint8_t>& image);
// Releases state.directory (if any) and clears the package fields.
void detachPackage(UpdaterState& state);

// attachPackage for a scope; detaches at its end.
struct PackageAttachment {
  PackageAttachment(UpdaterState& state, const std::vector<uint8_t>& image);
  ~PackageAttachment();
  PackageAttachment(const PackageAttachment&) = delete;
  PackageAttachment& operator=(const PackageAttachment&) = delete;
  UpdaterState& state;
  int opened;
};

// Windows file time (100-ns ticks since 1601-01-01 UTC) of a UTC date and time.
plat::FileTime fileTimeOf(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

// The bytes of a text, without a terminator (literals are code page 932).
std::vector<uint8_t> bytesOf(std::string_view text);
