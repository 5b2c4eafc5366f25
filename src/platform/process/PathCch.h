// The platform's bounded path helpers (the "PathCch" family) that the system calls, with their HRESULTs.
// Windows paths: a backslash (or a slash) separates the parts. Pure functions; any thread.
#pragma once

#include <cstddef>

#include "platform/runtime/Errors.h"

namespace pal {

constexpr std::size_t MAX_PATH = 260;
constexpr std::size_t PATHCCH_MAX_CCH = 0x8000;

// Removes the extension of the path's last part (its last dot and what follows) in place.
// S_OK when one was removed, S_FALSE when there was none; E_INVALIDARG for a null path, a size of 0 or
// above PATHCCH_MAX_CCH, or a path that is not NUL-terminated within size characters.
HRESULT PathCchRemoveExtension(wchar_t* path, std::size_t size);

// Appends more to path (a buffer of size characters) with one backslash between them. S_OK;
// HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER) with path unchanged when the result does not fit;
// E_INVALIDARG as above.
HRESULT PathCchAppend(wchar_t* path, std::size_t size, const wchar_t* more);

}  // namespace pal
