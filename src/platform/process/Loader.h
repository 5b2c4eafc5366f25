// The module loader as the machine describes it: a library loads unless the machine lists a loader
// error for it. Handles stay valid until the process ends. Any thread; the last error is per thread.
#pragma once

#include <string_view>

#include "platform/process/Module.h"
#include "platform/runtime/Errors.h"

namespace pal {

// A handle for the library, or null with the loader's error as the last error. Names compare ignoring case.
HMODULE LoadLibraryW(std::wstring_view fileName);

}  // namespace pal
