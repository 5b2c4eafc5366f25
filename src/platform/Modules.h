// The module loader and the program's own string table, as the machine describes them: a library loads
// unless the machine lists a loader error for it; strings come from the machine's string table. Any
// thread. Handles and read-only string pointers stay valid until the process ends.
#pragma once

#include <string_view>

#include "platform/Errors.h"
#include "platform/Win32Types.h"

namespace pal {

constexpr DWORD ERROR_RESOURCE_DATA_NOT_FOUND = 1812;
constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;

// The program's own image, as the module instance for its resources.
HINSTANCE ProgramImageBase();

// A handle for the library, or null with the loader's error as the last error. Names compare ignoring case.
HMODULE LoadLibraryW(std::wstring_view fileName);

// The string of the program's string table with this id. With bufferMax > 0 it copies at most
// bufferMax - 1 characters and a NUL into buffer and answers their number. With bufferMax == 0, buffer
// is taken as a `const wchar_t**` (the platform's read-only form): it receives a pointer to the string,
// which is NOT NUL-terminated, and the answer is its length. 0 when the string is missing (last error
// ERROR_RESOURCE_NAME_NOT_FOUND) or the module is not the program's.
int LoadStringW(HINSTANCE instance, UINT id, wchar_t* buffer, int bufferMax);

}  // namespace pal
