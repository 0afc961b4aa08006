#include "transaction/file_writer.h"

#include <cstring>

#include "core/text.h"
#include "transaction/own_names.h"
#include "transaction/transaction.h"

namespace {

// Attempts at a free temporary name before the writer gives up.
constexpr uint32_t kNameAttempts = 64;
// The most handed to one WriteFile call.
constexpr uint32_t kWriteChunk = 1u << 20;

bool isFree(const char* path) { return plat::getFileAttributes(path) == plat::kInvalidAttributes; }

// Creates the temporary file under the first free name; inside a
// transaction the name is in the journal before the file exists. The name
// becomes write.temporary only once the file is ours.
plat::File createTemporaryFile(FileWrite& write) {
  char temporary[kPathSize];
  for (uint32_t attempt = 0; attempt < kNameAttempts; ++attempt) {
    const uint32_t number = write.transaction != nullptr ? takeNameNumber(write.transaction) : attempt;
    if (!makeOwnName(OwnName::Temporary, write.target, number, temporary)) return nullptr;
    if (!isFree(temporary)) continue;  // left over from an earlier run
    JournalStep step;
    step.kind = StepKind::Temporary;
    copyText(step.path, temporary);
    if (!recordStep(write.transaction, step)) return nullptr;
    if (plat::File file = plat::createNewFileForWrite(temporary)) {
      copyText(write.temporary, temporary);
      return file;
    }
    if (isFree(temporary)) return nullptr;  // not a name clash
  }
  return nullptr;
}

// Inside a transaction: the old file aside under a backup name (or the
// target announced as created), then the new one into its place. When that
// last move fails the old file goes back at once, since a caller may go on
// after a failed write (the write-back of a data file does) and the commit
// would then remove the backup; if even that fails, the transaction can no
// longer commit.
int moveIntoTransaction(FileWrite& write) {
  JournalStep step;
  copyText(step.path, write.target);
  if (isFree(write.target)) {
    step.kind = StepKind::Created;
    if (!recordStep(write.transaction, step)) return 0;
  } else {
    step.kind = StepKind::Replaced;
    if (!nameBackup(write.transaction, write.target, step.backup)) return 0;
    if (!recordStep(write.transaction, step)) return 0;
    if (!plat::moveFile(write.target, step.backup)) return 0;
  }
  if (plat::moveFile(write.temporary, write.target)) return 1;
  if (step.kind == StepKind::Replaced && !plat::moveFile(step.backup, write.target)) {
    spoilTransaction(write.transaction);
  }
  return 0;
}

}  // namespace

FileWrite::~FileWrite() { abandonFileWrite(*this); }

int beginFileWrite(FileWrite& write, Transaction* transaction, const char* target) {
  abandonFileWrite(write);
  write.transaction = transaction;
  write.failed = false;
  write.temporary[0] = '\0';
  if (target == nullptr || std::strlen(target) >= sizeof write.target) return 0;
  copyText(write.target, target);
  const uint32_t attributes = plat::getFileAttributes(target);
  if (attributes != plat::kInvalidAttributes &&
      (attributes & (plat::kAttrDirectory | plat::kAttrReadOnly)) != 0) {
    return 0;
  }
  write.file = createTemporaryFile(write);
  return write.file != nullptr ? 1 : 0;
}

int appendFileBytes(FileWrite& write, const void* bytes, uint32_t size) {
  if (write.file == nullptr || write.failed) return 0;
  const auto* next = static_cast<const uint8_t*>(bytes);
  while (size > 0) {
    const uint32_t piece = size < kWriteChunk ? size : kWriteChunk;
    uint32_t done = 0;
    if (!plat::writeFileBytes(write.file, next, piece, &done) || done != piece) {
      write.failed = true;
      return 0;
    }
    next += piece;
    size -= piece;
  }
  return 1;
}

int finishFileWrite(FileWrite& write, const plat::FileTime* fileTime) {
  if (write.file == nullptr) return 0;
  bool ok = !write.failed && plat::flushFile(write.file);
  if (ok && fileTime != nullptr) ok = plat::setFileTimes(write.file, *fileTime) != 0;
  plat::closeFile(write.file);
  write.file = nullptr;
  if (ok) {
    ok = write.transaction != nullptr ? moveIntoTransaction(write) != 0
                                      : plat::replaceFileWith(write.temporary, write.target) != 0;
  }
  if (!ok) {
    plat::removeFile(write.temporary);
    write.temporary[0] = '\0';
    return 0;
  }
  write.temporary[0] = '\0';
  // The new bytes are in place by now: a failure here leaves only the
  // creation time off.
  if (fileTime != nullptr) plat::setFileTimesByPath(write.target, *fileTime);
  return 1;
}

void abandonFileWrite(FileWrite& write) {
  if (write.file != nullptr) {
    plat::closeFile(write.file);
    write.file = nullptr;
  }
  if (write.temporary[0] != '\0') {
    plat::removeFile(write.temporary);
    write.temporary[0] = '\0';
  }
}

int writeWholeFile(Transaction* transaction, const char* path, const void* bytes, uint32_t size,
                   const plat::FileTime* fileTime) {
  FileWrite write;
  if (!beginFileWrite(write, transaction, path)) return 0;
  if (!appendFileBytes(write, bytes, size)) return 0;
  return finishFileWrite(write, fileTime);
}
