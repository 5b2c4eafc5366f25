// Loaded modules and their exports, as far as the system looks functions up at run time: ntdll's
// RtlGetVersion, which answers the machine's OS version. Whether ntdll is loaded and exports the
// function, and the status the call returns, come from the machine. Any thread.
#pragma once

#include <cstdint>

#include "platform/Errors.h"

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

enum class HMODULE : std::uintptr_t {};
using FARPROC = void (*)();
using RtlGetVersionFunction = NTSTATUS (*)(OSVERSIONINFOW*);

// A loaded module by name (".dll" may be left out; letter case is ignored), or null with the last
// error ERROR_MOD_NOT_FOUND. Null as the name gives the program's own module.
HMODULE GetModuleHandleW(const wchar_t* lpModuleName);

// An export of a loaded module, or null with the last error ERROR_PROC_NOT_FOUND. The caller casts it
// to the export's own type (RtlGetVersionFunction for "RtlGetVersion").
FARPROC GetProcAddress(HMODULE hModule, const char* lpProcName);

}  // namespace pal
