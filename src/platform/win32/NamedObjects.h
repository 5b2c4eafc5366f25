// Named kernel objects as CreateMutexW sees them: the objects that other programs hold come from the
// machine (its namedObjects), the ones this process creates live in a table of the process until their
// last handle is closed. Nothing here waits on or owns a mutex; the calls answer who holds a name.
// Any thread; the last error is the calling thread's.
#pragma once

#include "platform/process/Win32Types.h"
#include "platform/runtime/Errors.h"
#include "platform/win32/KernelHandles.h"

namespace pal {

struct SECURITY_ATTRIBUTES;  // never read: every object gets the default security

// A handle to the mutex of that name (null: an unnamed one), closed with CloseHandle. The last error is
// then ERROR_ALREADY_EXISTS when the name was already in use by a mutex (the handle opens that mutex),
// else ERROR_SUCCESS. Null
// with ERROR_ACCESS_DENIED when a mutex of the name exists but this user may not open it, and with
// ERROR_INVALID_HANDLE when the name belongs to an object of another type.
HANDLE CreateMutexW(SECURITY_ATTRIBUTES* attributes, BOOL initialOwner, const wchar_t* name);

}  // namespace pal
