// A file replaced whole and durably: the new contents go to a temporary file beside it, which is
// flushed and renamed over the file, and then the folder is flushed, so that a crash at any moment
// leaves the old or the new contents and the rename itself survives. Shared by every store that keeps
// its state in one file (the local settings, the jump list). Any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/runtime/Errors.h"

namespace pal {

// The step of a file operation that failed: the system's error (errno), the step in words, as "cannot
// create", and the path it concerned. Each store reports it in its own words.
struct FileStepFailure {
  int error = 0;
  std::string_view step;  // a literal
  std::filesystem::path path;
};

// Replaces file with bytes through the temporary file temp in the same folder. The temporary file must
// be the caller's alone for the call (its store's lock, or a name of its own): whatever lies at temp
// (a leftover of an interrupted write, a link, a FIFO) is removed, and the file is created afresh, never
// through a link. On failure the temporary file is gone (unless a leftover there could not be removed),
// and file is as it was unless only the folder's flush failed. Answers the failed step, or nothing.
std::optional<FileStepFailure> ReplaceFileDurably(const std::filesystem::path& file, const std::filesystem::path& temp,
                                                  std::string_view bytes);

// The result code of a store's failed file step: access refused (also on a read-only file system), a
// missing folder, a full disk or quota, no memory; anything else is E_FAIL.
HRESULT HrFromFileErrno(int error);

// Flushes the entries of a folder (a rename in it) to the disk. Answers the failed step, or nothing.
std::optional<FileStepFailure> FlushFolder(const std::filesystem::path& folder);

}  // namespace pal
