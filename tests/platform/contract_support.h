// Small helpers shared by the contract tests: whole-file writes and reads
// through the seam, and a fixture with a fresh scratch folder.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "contract_env.h"
#include "platform/platform.h"

class ContractTest : public ::testing::Test {
 protected:
  void SetUp() override {
    contractReset();
    folder = contractScratchFolder();
  }
  std::string path(std::string_view name) const { return folder + "\\" + std::string(name); }
  std::string folder;
};

// Creates (or truncates) the file and writes the bytes; optionally sets its
// times. True when every call succeeded.
inline bool writeWhole(const std::string& path, std::string_view bytes, plat::FileTime time = 0) {
  plat::File file = plat::createFileForWrite(path.c_str());
  if (!file) return false;
  uint32_t done = 0;
  bool ok = plat::writeFileBytes(file, bytes.data(), static_cast<uint32_t>(bytes.size()), &done) == 1 &&
            done == bytes.size();
  if (ok && time != 0) ok = plat::setFileTimes(file, time) == 1;
  plat::closeFile(file);
  return ok;
}

// The whole file, read in small pieces; nothing when it cannot be opened or
// read.
inline std::optional<std::string> readWhole(const std::string& path) {
  plat::File file = plat::openFileForRead(path.c_str());
  if (!file) return std::nullopt;
  std::string bytes;
  char piece[7];
  for (;;) {
    uint32_t done = 0;
    if (plat::readFileBytes(file, piece, sizeof piece, &done) != 1) {
      plat::closeFile(file);
      return std::nullopt;
    }
    if (done == 0) break;
    bytes.append(piece, done);
  }
  plat::closeFile(file);
  return bytes;
}

inline bool exists(const std::string& path) { return plat::getFileAttributes(path.c_str()) != plat::kInvalidAttributes; }
