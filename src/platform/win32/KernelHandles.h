// The kernel handles of this process, whatever object they stand for: each unit that hands out handles
// (named objects, files, ...) registers every handle with what closing it does, and CloseHandle closes
// any of them. Any thread.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/runtime/Errors.h"
#include "platform/process/Win32Types.h"

namespace pal {

// The value that handle-returning calls such as CreateFileW answer on failure.
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(~std::uintptr_t{0});

// Registers an open handle (neither null nor INVALID_HANDLE_VALUE, not registered already); close runs
// once, when the handle is closed, outside any lock of this table.
void AddKernelHandle(HANDLE handle, std::function<void()> close);

// Closes a registered handle; the pseudo-handles of the current process and its token need no closing
// and answer TRUE. FALSE with ERROR_INVALID_HANDLE for anything else (a handle closed before included).
BOOL CloseHandle(HANDLE handle);

}  // namespace pal
