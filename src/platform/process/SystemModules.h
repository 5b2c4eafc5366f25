// The system's own modules as far as the system looks functions up at run time: ntdll and its
// RtlGetVersion, which answers the machine's OS version. Whether ntdll is loaded and exports the
// function, and the status the call returns, come from the machine. GetModuleHandleW (Module.h) finds
// these modules by name. Any thread.
#pragma once

#include <cstdint>

#include "platform/process/Module.h"
#include "platform/runtime/Errors.h"

namespace pal {

using NTSTATUS = std::int32_t;
constexpr NTSTATUS STATUS_SUCCESS = 0;
constexpr NTSTATUS STATUS_INVALID_PARAMETER = static_cast<NTSTATUS>(0xC000000Du);

constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

struct OSVERSIONINFOW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  wchar_t szCSDVersion[128];
};

using FARPROC = void (*)();
using RtlGetVersionFunction = NTSTATUS (*)(OSVERSIONINFOW*);

// A loaded system module by name ("ntdll.dll", "kernel32.dll"; ".dll" may be left out, letter case is
// ignored), or null. ntdll counts as loaded unless the machine says otherwise.
HMODULE SystemModuleHandle(const wchar_t* moduleName);

// An export of a loaded module, or null with the last error ERROR_PROC_NOT_FOUND. The caller casts it
// to the export's own type (RtlGetVersionFunction for "RtlGetVersion").
FARPROC GetProcAddress(HMODULE hModule, const char* lpProcName);

}  // namespace pal
