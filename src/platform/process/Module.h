// The program's own module as the platform shows it: its handle (the image base), its file name and its
// string table. The file name and the strings come from the current machine; when the machine names no
// module file, the real executable's path stands in. Any thread; the last error is per thread.
#pragma once

#include <cstdint>

#include "platform/runtime/Errors.h"

namespace pal {

struct ModuleImage;
using HMODULE = ModuleImage*;
using HINSTANCE = HMODULE;

// The program's own module for a null name; the system modules of process/SystemModules.h by their
// names; null with ERROR_MOD_NOT_FOUND for any other name.
HMODULE GetModuleHandleW(const wchar_t* moduleName);

// Copies the module's full path. Returns its length without the NUL; when the buffer is too small, the
// path is cut to size - 1 characters and NUL-terminated, the return is size and the last error
// ERROR_INSUFFICIENT_BUFFER. A module other than the program's own (or null) answers 0, ERROR_MOD_NOT_FOUND.
DWORD GetModuleFileNameW(HMODULE module, wchar_t* buffer, DWORD size);

// String-table entry id of the module (null means the program's own).
// bufferMax > 0: copies at most bufferMax - 1 characters, NUL-terminates, returns the count copied.
// bufferMax == 0: buffer receives a `const wchar_t*` to the read-only resource text (not NUL-terminated,
//   valid for the life of the process) and the return is its length.
// A missing entry answers 0 with ERROR_RESOURCE_NAME_NOT_FOUND; a null buffer 0 with ERROR_INVALID_PARAMETER.
int LoadStringW(HINSTANCE instance, std::uint32_t id, wchar_t* buffer, int bufferMax);

}  // namespace pal
