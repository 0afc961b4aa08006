// The update action behind the wizard's second confirmation.
//
// Steps: the disk-space precheck, the running state, the lists, phase 1 (the
// update entries written from the package), phase 2 (the copy entries served
// from the game disc), the completion state.
//
// How an update entry is written, by its mode; the target is always
// <base>\<dataFolder>\<name>, and only the <dataFolder> level is created:
//
//   mode      base      written when                        bytes, keepNewer
//   Always    instPath  always                              package entry, no
//   Newer     instPath  always (a newer target is kept)     package entry, yes
//   Data      dataPath  always                              the file's own bytes
//                                                           if readable whole,
//                                                           else package entry, no
//   Existing  instPath  only over an existing file          package entry, no
//
// With OverwriteOnly set to a number other than 0, every mode writes only
// over an existing file. The package entry is found by the last part of the
// name. A failed write shows "ファイルの書き込みに失敗しました" and ends the wizard
// with -1.
//
// The writes of both phases are one transaction (transaction/transaction.h):
// it begins before the first change, commits once the last copy is done and
// rolls back after any failure or cancel (after the notices, which stay as
// they are), so the installation ends all old or all new. A journal that
// cannot be begun or committed fails like a failed write.
//
// Choices of this updater where the manifest format leaves room:
// - When the free space of the install folder's drive cannot be queried,
//   the precheck passes: each write checks the space of its own drive again
//   and fails cleanly with its notice when it is short.
// - A manifest whose list keys are present but whose lines were all dropped
//   by the install-mode test says "アップデートする必要のあるファイルはありません"
//   and completes; a manifest without list keys is an error.
// - A name or DataFolder that would leave its base folder, or a target path
//   that does not fit its buffer, fails like a failed write.
// - So does a target path with a link (a junction or symbolic link) at any
//   part below its base folder, the target itself included: the elevated
//   updater never writes or reads through a link the player could plant.
// - The mode-Data write-back of a read-only file fails (silently, keeping
//   the file) because the file writer refuses read-only targets itself,
//   whatever the platform's move would allow.
#include "update/update_run.h"

#include <memory>
#include <new>

#include "core/link_guard.h"
#include "core/notices.h"
#include "core/relative_names.h"
#include "core/text.h"
#include "core/wizard_buttons.h"
#include "package/package_reader.h"
#include "settings/profile_reader.h"
#include "transaction/file_writer.h"
#include "transaction/transaction.h"
#include "update/disc_copy.h"
#include "update/update_lists.h"

namespace {

constexpr const char* kSection = "UPDATE";
constexpr const char* kWriteFailed = "ファイルの書き込みに失敗しました";

// A number key of the section "UPDATE"; 0 when missing or empty.
int32_t readManifestNumber(const UpdaterState& state, const char* key) {
  char value[kPathSize];
  if (!readManifestKey(state, kSection, key, value, sizeof value)) return 0;
  return parseDecimalNumber(value);
}

// 1 when the install folder's drive has the space that RequiredDiskSpace
// asks for; otherwise shows the shortfall and leaves the wizard refused.
int checkDiskSpace(const UpdaterState& state, plat::Window window) {
  const int32_t required = readManifestNumber(state, "RequiredDiskSpace");
  if (required == 0) return 1;
  // A negative number stands for an amount of 2 GiB or more.
  const uint64_t requiredBytes = static_cast<uint32_t>(required);

  char drive[3];
  driveOfPath(state.instPath, drive);
  uint64_t freeToCaller = 0;
  uint64_t totalBytes = 0;
  if (!queryFreeSpace(drive, &freeToCaller, &totalBytes, nullptr)) return 1;
  if (requiredBytes <= freeToCaller) return 1;

  setStatusLine(window, "ディスク容量が足りません。\r%s ドライブに %llu バイトの空き容量が必要です", drive,
                static_cast<unsigned long long>(requiredBytes - freeToCaller));
  plat::enableControl(window, kIdBack, 1);
  disableWizardButton(window, kIdNext);  // a focused Next hands the focus to Back
  plat::enableControl(window, kIdCancelButton, 1);
  return 0;
}

void enterRunningState(plat::Window window) {
  setStatusLine(window, "アップデートを実行しています");
  disableWizardButton(window, kIdBack);
  disableWizardButton(window, kIdNext);
  disableWizardButton(window, kIdCancelButton);
  plat::setCursorShape(plat::CursorShape::Wait);
}

void enterCompletedState(plat::Window window) {
  setStatusLine(window, "アップデートは完了しました");
  plat::setControlText(window, kIdNext, "完了");
  plat::enableControl(window, kIdNext, 1);
  plat::focusControl(window, kIdNext);
  plat::setCursorShape(plat::CursorShape::Arrow);
}

void endWithNotice(const UpdaterState& state, plat::Window window, const char* text) {
  showUpdaterNotice(state, text);
  plat::endDialog(window, -1);
}

bool isExistingFile(const char* path) {
  const uint32_t attributes = plat::getFileAttributes(path);
  return attributes != plat::kInvalidAttributes && (attributes & plat::kAttrDirectory) == 0;
}

// Reads the whole file at path. Null when it cannot be opened or read whole.
std::unique_ptr<uint8_t[]> readWholeFile(const char* path, uint32_t* size) {
  plat::File file = plat::openFileForRead(path);
  if (file == nullptr) return nullptr;
  std::unique_ptr<uint8_t[]> bytes;
  uint64_t fileSize = 0;
  if (plat::getFileSize(file, &fileSize) && fileSize <= UINT32_MAX) {
    // One byte more than the file so that an empty file still gets a block.
    bytes.reset(new (std::nothrow) uint8_t[fileSize + 1]);
    uint32_t total = 0;
    while (bytes && total < fileSize) {
      uint32_t done = 0;
      if (!plat::readFileBytes(file, bytes.get() + total, static_cast<uint32_t>(fileSize) - total, &done) ||
          done == 0) {
        bytes.reset();
      }
      total += done;
    }
    *size = total;
  }
  plat::closeFile(file);
  return bytes;
}

// Mode Data: rewrites an existing readable file in place with its own bytes.
// 1 when the file could be read (whatever the write-back gives); 0 when the
// package entry has to be written instead.
int rewriteInPlace(const UpdaterState& state, const char* path) {
  uint32_t size = 0;
  const std::unique_ptr<uint8_t[]> bytes = readWholeFile(path, &size);
  if (!bytes) return 0;
  writeWholeFile(state.transaction, path, bytes.get(), size, nullptr);
  return 1;
}

// <base>\<dataFolder>\<name> into target, creating the <dataFolder> level.
// 0 when a part would leave the base folder, a part below the base is a
// link, or the path does not fit.
int makeTargetPath(const UpdaterState& state, const UpdateEntry& entry, char (&target)[kLongTextSize]) {
  if (!staysInsideBase(state.dataFolder) || !staysInsideBase(entry.name)) return 0;
  const char* base = entry.mode == UpdateMode::Data ? state.dataPath : state.instPath;
  copyText(target, base);
  if (!joinPath(target, state.dataFolder) || !isFreeOfLinks(base, target)) return 0;
  makeFolder(state.transaction, target);
  return joinPath(target, entry.name) && isFreeOfLinks(base, target);
}

// Writes one update entry. 1 when done or skipped; 0 when the wizard has
// been ended.
int writeUpdateEntry(const UpdaterState& state, plat::Window window, const UpdateEntry& entry, bool overwriteOnly) {
  char target[kLongTextSize] = {};
  if (!makeTargetPath(state, entry, target)) {
    endWithNotice(state, window, kWriteFailed);
    return 0;
  }
  if ((overwriteOnly || entry.mode == UpdateMode::Existing) && !isExistingFile(target)) return 1;
  if (entry.mode == UpdateMode::Data && rewriteInPlace(state, target)) return 1;

  const char* packageName = entry.name + lastComponentOffset(entry.name);
  if (!extractPackageEntry(state, packageName, target, entry.mode == UpdateMode::Newer)) {
    endWithNotice(state, window, kWriteFailed);
    return 0;
  }
  return 1;
}

// Phase 1, the update entries, then phase 2, the copies from the disc. 1
// when all are done; 0 when the wizard has been ended.
int writeAllEntries(UpdaterState& state, plat::Window window, bool overwriteOnly) {
  for (int index = 0; index < state.updateCount; ++index) {
    if (!writeUpdateEntry(state, window, state.updateEntries[index], overwriteOnly)) return 0;
  }
  return state.copyCount == 0 || copyFromDiscs(state, window);
}

}  // namespace

void runUpdate(UpdaterState& state, plat::Window window) {
  if (!checkDiskSpace(state, window)) return;
  enterRunningState(window);
  const bool overwriteOnly = readManifestNumber(state, "OverwriteOnly") != 0;

  const UpdateListsResult lists = buildUpdateLists(state);
  if (!lists.anyUpdate && !lists.anyCopy) {
    if (!lists.anyListKey) {
      endWithNotice(state, window, "No 'UpdateFileXX' and 'CopyFileXX'");
      return;
    }
    showUpdaterNotice(state, "アップデートする必要のあるファイルはありません");
    enterCompletedState(window);
    return;
  }

  if (!beginTransaction(state)) {
    endWithNotice(state, window, kWriteFailed);
    return;
  }
  if (!writeAllEntries(state, window, overwriteOnly)) {
    rollBackTransaction(state);
    return;
  }
  if (!commitTransaction(state)) {
    endWithNotice(state, window, kWriteFailed);
    rollBackTransaction(state);
    return;
  }
  enterCompletedState(window);
}
