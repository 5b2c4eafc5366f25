// Replacing a file the way an elevated writer must, in a folder chain that others might have prepared:
// no link is followed at any checked level, every checked folder must belong to the administrators (uid
// 0) or to the writer itself and be writable by nobody else, the new content goes to a temporary file in
// the same folder that is renamed over the old file (so an interrupted write leaves the old or the new
// file, never a mix), and an existing file is replaced, never written through. The writer reads the old
// file first through a handle that shares nothing and holds it until the replacement: the handle's
// exclusive lock (see Files.h) keeps every other writer of the platform's file handles out from the read
// to the replacement, so what the writer replaces is exactly what it read. What a writer killed mid-write
// left at its temporary names is removed by a later writer. Any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/process/Win32Types.h"
#include "platform/runtime/Errors.h"

namespace pal {

// path: a platform path (backslashes or slashes). Its last component is the file; the `checkedFolders`
// folders right above it are opened without following links, created when missing (mode 0755) and
// checked as above; the folders above those are the system's and are created when missing. held: the
// file handle through which the writer read the file at path, opened sharing nothing and still open; or
// null when it found no file there. Answers ERROR_SUCCESS, or the Win32 error of the first step that
// failed: ERROR_ACCESS_DENIED for a link, a folder of another owner, one that others can write, or a file
// that is not a regular file; ERROR_SHARING_VIOLATION when the held file is open elsewhere too, or when
// the path no longer names it (or, for null, names a file now). Nothing is changed at the path on failure.
// Opens the file at path as such a writer reads it: the folders are checked as below, none created, before
// the file is looked at; a link or anything but a regular file at its name is refused without being
// opened; the file is opened without following a link and without blocking, and locked exclusively as
// a handle that shares nothing (see Files.h). Answers ERROR_SUCCESS with *file set; ERROR_FILE_NOT_FOUND
// or ERROR_PATH_NOT_FOUND when the file or a folder is not there (*file null); else the errors of
// ReplaceFileSecurely (ERROR_SHARING_VIOLATION while another handle has the file).
DWORD OpenFileSecurely(std::wstring_view path, std::size_t checkedFolders, HANDLE* file);

DWORD ReplaceFileSecurely(std::wstring_view path, std::size_t checkedFolders, HANDLE held, std::string_view bytes);

}  // namespace pal
