// A file replaced whole and durably: the new contents go to a temporary file beside it, which is
// flushed and renamed over the file, and then the folder is flushed, so that a crash at any moment
// leaves the old or the new contents and the rename itself survives. A crash can leave the temporary
// file; a later writer removes it. Shared by every store that keeps its state in one file (the local
// settings, the jump list). Any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/runtime/Errors.h"
#include "platform/runtime/FileDescriptor.h"

namespace pal {

// The step of a file operation that failed: the system's error (errno), the step in words, as "cannot
// create", and the path it concerned. Each store reports it in its own words.
struct FileStepFailure {
  int error = 0;
  std::string_view step;  // a literal
  std::filesystem::path path;
};

// Replaces file with bytes through a temporary file of this write's own in the same folder,
// "<file name>.tmp-<pid>-<n>" with the first n whose name is free: created afresh, never over anything
// and never through a link, so whatever lies at a taken name (a leftover, a link, a FIFO, a folder) is
// stepped around and left as it is. On failure the temporary file is gone, and file is as it was unless
// only the folder's flush failed. Answers the failed step, or nothing.
std::optional<FileStepFailure> ReplaceFileDurably(const std::filesystem::path& file, std::string_view bytes);

// Removes what writers killed mid-write left at the temporary names of file: every name of the form
// above (or "<file name>.tmp-<pid>") whose process has ended, unless it is a folder. A name whose
// process still runs may be a write under way and is kept. Call it only under a lock that every writer
// of file holds while it writes, so that no process can take a name while it is looked at. Best effort:
// what cannot be removed is stepped around by the writes after it.
void RemoveLeftoverTemporaryFiles(const std::filesystem::path& file);

// An exclusive lock of a folder, for a store that keeps no lock file of its own: held until the end of
// its scope, and honoured by every process and thread that takes it (each takes it through an open of
// its own, and such locks exclude each other).
class FolderLock {
 public:
  explicit FolderLock(const std::filesystem::path& folder);
  // The step that failed, when the lock could not be taken.
  const std::optional<FileStepFailure>& Failure() const { return failure_; }

 private:
  FileDescriptor fd_;
  std::optional<FileStepFailure> failure_;
};

// The result code of a store's failed file step: access refused (also on a read-only file system), a
// missing folder, a full disk or quota, no memory; anything else is E_FAIL.
HRESULT HrFromFileErrno(int error);

// Flushes the entries of a folder (a rename in it) to the disk. Answers the failed step, or nothing.
std::optional<FileStepFailure> FlushFolder(const std::filesystem::path& folder);

}  // namespace pal
