// UpdaterState: the one process-wide record of a run, shared by every
// subsystem. It lives in core/ (below package/) so that each subsystem can
// read and write its own fields without an arrow pointing back up to app/.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/platform.h"

struct PackageDirectory;  // package/package_directory.h
struct Transaction;       // transaction/transaction.h

inline constexpr int kPathSize = 260;     // names, titles, paths: at most 259 bytes
inline constexpr int kLongTextSize = 1024;  // long lists, texts, formatted messages
inline constexpr int kMaxListEntries = 16;
inline constexpr int kDiscCheckCount = 10;

// How an update entry is written (see update/update_run.cpp for the rules).
enum class UpdateMode : int32_t {
  Always = 0,    // no mode letter: below instPath, replacing what is there
  Newer = 1,     // "u": below instPath unless the installed file is newer
  Data = 2,      // "d": below dataPath; a readable file there keeps its bytes
  Existing = 3,  // "o": below instPath only where a file already exists
};

// One accepted UpdateFileNN line.
struct UpdateEntry {
  UpdateMode mode;
  char name[kPathSize];  // relative path, folders separated by '\'
  int32_t nameOffset;    // index of the last path component in name
};

// One accepted CopyFileNN line.
struct CopyEntry {
  int32_t disc;          // game disc holding the source; 0 when none is named
  char name[kPathSize];  // file or folder relative to the disc's root
};

struct UpdaterState {
  // Package (set at start-up, read by the package reader).
  const uint8_t* packageImage = nullptr;
  uint32_t packageSize = 0;
  PackageDirectory* directory = nullptr;  // owned; released by cleanUpRun

  // Temporary manifest: unique per process, held open against writes and
  // deletion by other processes until cleanUpRun.
  char tempManifestPath[kPathSize] = {};
  plat::File tempManifestLock = nullptr;

  // Profile reading.
  int32_t quietMissingKeys = 0;
  int32_t currentDiscNumber = 0;

  // Manifest section "SETUP"; the first four are replaced by SETUP.INI.
  char companyName[kPathSize] = {};
  char gameTitle[kPathSize] = {};
  char gameClass[kPathSize] = {};
  char gameDir[kPathSize] = {};
  char gameTitleA[kPathSize] = {};
  char updaterVersion[kPathSize] = {};
  char updaterTitle[kPathSize] = {};
  char dataFolder[kPathSize] = {};
  char updateMessage[kLongTextSize] = {};
  std::unique_ptr<char[]> agreementText;  // zero-filled, entry size + 2 bytes
  std::unique_ptr<char[]> introText;

  // Installation record.
  char instPath[kPathSize] = {};
  char dataPath[kPathSize] = {};
  int32_t instMode = 0;

  // Installed SETUP.INI.
  char setupIniPath[kPathSize] = {};
  char diskCheckFiles[kDiscCheckCount][kPathSize] = {};

  // Shown texts and the wizard.
  char caption[kLongTextSize] = "UPDATE";
  plat::Window ownerWindow = nullptr;
  int32_t busy = 0;
  int32_t page = 0;
  uint32_t pageShownAt = 0;  // tick count when the wizard's current page was up

  // The update run's transaction: from its first change to the installation
  // until it commits or rolls back; none otherwise.
  Transaction* transaction = nullptr;

  // Update lists, rebuilt by every update run.
  std::array<UpdateEntry, kMaxListEntries> updateEntries = {};
  int32_t updateCount = 0;
  std::array<CopyEntry, kMaxListEntries> copyEntries = {};
  int32_t copyCount = 0;
};
