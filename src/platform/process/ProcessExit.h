// Ending the process the platform's way: ExitProcess and TerminateProcess of the current process end it
// at once with the code, without running static destructors; standard output and error are flushed
// first so that no status line is lost. Any thread may call them.
#pragma once

#include <string_view>

#include "platform/process/Win32Types.h"

namespace pal {

[[noreturn]] void ExitProcess(UINT exitCode);

// ExitProcess after one line on standard error ("korvo: " and why), for the ends that the platform makes
// silently but that a person starting the program from a shell must be able to understand.
[[noreturn]] void ExitProcessSayingWhy(UINT exitCode, std::wstring_view why);

// The pseudo-handle of the current process.
HANDLE GetCurrentProcess();
// Ends the current process (its pseudo-handle) with the code and does not return; any other handle
// answers FALSE with ERROR_INVALID_HANDLE.
BOOL TerminateProcess(HANDLE process, UINT exitCode);

// Tests replace the end of the process with an action that must not return (it throws instead), so that
// a program entry that ends the process can run inside a test. nullptr restores the real end.
using ExitProcessAction = void (*)(UINT exitCode);
ExitProcessAction SetExitProcessAction(ExitProcessAction action);

}  // namespace pal
