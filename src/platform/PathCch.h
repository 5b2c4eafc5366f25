// The platform's bounded path helpers (the "PathCch" family) that the system calls, with their HRESULTs.
// Windows paths: a backslash (or a slash) separates the parts. Pure functions; any thread.
#pragma once

#include <cstddef>

#include "platform/Errors.h"

namespace pal {

constexpr std::size_t MAX_PATH = 260;
constexpr std::size_t PATHCCH_MAX_CCH = 0x8000;

// Removes the extension of the path's last part (its last dot and what follows) in place.
// S_OK when one was removed, S_FALSE when there was none; E_INVALIDARG for a null path, a size of 0 or
// above PATHCCH_MAX_CCH, or a path that is not NUL-terminated within size characters.
HRESULT PathCchRemoveExtension(wchar_t* path, std::size_t size);

}  // namespace pal
