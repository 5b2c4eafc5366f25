/*
 * Answers the run-time lookups of ntdll and kernel32 with two fixed handles and one function,
 * RtlGetVersionStandIn, reading the current machine at each call so that its flags and OS version
 * decide what is found and returned.
 */
#include "platform/process/SystemModules.h"

#include <cstring>
#include <string>

#include "platform/machine/Machine.h"
#include "platform/runtime/Text.h"

namespace pal {
namespace {

// Stable, distinct handles for the system modules (never dereferenced).
char g_ntdllImage;
char g_kernel32Image;
HMODULE Ntdll() { return reinterpret_cast<HMODULE>(&g_ntdllImage); }
HMODULE Kernel32() { return reinterpret_cast<HMODULE>(&g_kernel32Image); }

// The machine's configured status comes before the argument check, so a failure is returned even
// for a null info; dwOSVersionInfoSize must equal the structure's size exactly.
NTSTATUS RtlGetVersionStandIn(OSVERSIONINFOW* info) {
  const auto machine = CurrentMachine();
  if (machine->rtlGetVersionStatus != STATUS_SUCCESS) return machine->rtlGetVersionStatus;
  if (info == nullptr || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOW)) return STATUS_INVALID_PARAMETER;
  info->dwMajorVersion = machine->os.major;
  info->dwMinorVersion = machine->os.minor;
  info->dwBuildNumber = machine->os.build;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  info->szCSDVersion[0] = L'\0';
  return STATUS_SUCCESS;
}

bool IsModule(std::wstring_view asked, std::wstring_view base) {
  // "NTDLL.DLL" matches as ntdll plus ".dll", letter case ignored.
  return EqualsIgnoreCase(asked, base) || EqualsIgnoreCase(asked, std::wstring(base) + L".dll");
}

}  // namespace

HMODULE SystemModuleHandle(const wchar_t* moduleName) {
  if (moduleName == nullptr) return nullptr;
  if (IsModule(moduleName, L"ntdll") && CurrentMachine()->ntdllLoaded) return Ntdll();
  if (IsModule(moduleName, L"kernel32")) return Kernel32();
  return nullptr;
}

FARPROC GetProcAddress(HMODULE hModule, const char* lpProcName) {
  if (hModule == Ntdll() && lpProcName != nullptr && std::strcmp(lpProcName, "RtlGetVersion") == 0 &&
      CurrentMachine()->rtlGetVersionExported)
    return reinterpret_cast<FARPROC>(&RtlGetVersionStandIn);
  // A null handle is reported as invalid; any other miss as an unknown procedure.
  SetLastError(hModule == nullptr ? ERROR_INVALID_HANDLE : ERROR_PROC_NOT_FOUND);
  return nullptr;
}

}  // namespace pal
