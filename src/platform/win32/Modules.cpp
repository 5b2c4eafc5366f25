/*
 * Resolves module names to fixed HMODULE values and, for ntdll's RtlGetVersion, returns a local
 * function that fills OSVERSIONINFOW from the machine's os version. The machine decides whether
 * ntdll counts as loaded, whether the export exists, and what status the call returns.
 */
#include "platform/win32/Modules.h"

#include <cstring>
#include <string>

#include "platform/Machine.h"
#include "platform/Text.h"

namespace pal {
namespace {

constexpr HMODULE kProgramModule{0x140000000u};
constexpr HMODULE kNtdll{0x7FFA10000000u};
constexpr HMODULE kKernel32{0x7FFA20000000u};

NTSTATUS RtlGetVersionStandIn(OSVERSIONINFOW* info) {
  const auto machine = CurrentMachine();
  // The machine's status is checked before the parameters, so a failing status is returned even
  // for a null info.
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
  return EqualsIgnoreCase(asked, base) || EqualsIgnoreCase(asked, std::wstring(base) + L".dll");
}

}  // namespace

HMODULE GetModuleHandleW(const wchar_t* lpModuleName) {
  if (lpModuleName == nullptr) return kProgramModule;
  if (IsModule(lpModuleName, L"ntdll") && CurrentMachine()->ntdllLoaded) return kNtdll;
  if (IsModule(lpModuleName, L"kernel32")) return kKernel32;
  SetLastError(ERROR_MOD_NOT_FOUND);
  return HMODULE{};
}

FARPROC GetProcAddress(HMODULE hModule, const char* lpProcName) {
  if (hModule == kNtdll && lpProcName != nullptr && std::strcmp(lpProcName, "RtlGetVersion") == 0 &&
      CurrentMachine()->rtlGetVersionExported)
    return reinterpret_cast<FARPROC>(&RtlGetVersionStandIn);
  // A null module gives ERROR_INVALID_HANDLE. Any other miss, including every kernel32 name, gives
  // ERROR_PROC_NOT_FOUND.
  SetLastError(hModule == HMODULE{} ? ERROR_INVALID_HANDLE : ERROR_PROC_NOT_FOUND);
  return nullptr;
}

}  // namespace pal
