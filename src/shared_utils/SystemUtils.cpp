#include "shared_utils/SystemUtils.h"

#include <iterator>

#include "platform/process/Module.h"
#include "platform/process/PathCch.h"
#include "platform/process/SystemModules.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/Text.h"
#include "platform/webview2/CoreWebView2Environment.h"
#include "platform/win32/Registry.h"
#include "platform/win32/SystemFiles.h"

namespace SharedUtils {

namespace {

constexpr wchar_t kMediaFeaturePackKey[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Setup\\WindowsFeatures\\WindowsMediaVersion";
constexpr wchar_t kWebView2ClientKey[] =
    L"SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr wchar_t kNoVersion[] = L"0.0.0.0";

// The runtime's "pv" value under the hive's 32-bit view into a 100-byte buffer (at most 49
// characters); a longer value fails the read. Answers whether it was read.
bool ReadWebView2Pv(pal::HKEY hive, std::wstring& result) {
  wchar_t buffer[50] = {};
  pal::DWORD size = static_cast<pal::DWORD>(std::size(buffer)) * pal::WideCharBytes;
  if (pal::RegGetValueW(hive, kWebView2ClientKey, L"pv", pal::RRF_RT_REG_SZ | pal::RRF_SUBKEY_WOW6432KEY, nullptr,
                        buffer, &size) != static_cast<pal::LSTATUS>(pal::ERROR_SUCCESS))
    return false;
  result = pal::UpToNul(std::wstring_view(buffer, std::size(buffer)));
  return true;
}

}  // namespace

std::uint16_t GetOsBuildNumber() {
  pal::OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  // Looked up at run time: the version query of kernel32 lies about the version to programs that do
  // not declare the newest Windows, ntdll's does not.
  if (const pal::HMODULE ntdll = pal::GetModuleHandleW(L"ntdll.dll"); ntdll != nullptr) {
    if (const pal::FARPROC proc = pal::GetProcAddress(ntdll, "RtlGetVersion")) {
      const auto rtlGetVersion = reinterpret_cast<pal::RtlGetVersionFunction>(proc);
      if (rtlGetVersion(&info) != pal::STATUS_SUCCESS) pal::ThrowHr(pal::E_UNEXPECTED);
    }
  }
  if (info.dwMajorVersion == 0 || info.dwMajorVersion > 0xFFFF) pal::ThrowHr(pal::E_UNEXPECTED);
  if (info.dwMajorVersion < 10) pal::ThrowHr(pal::E_UNEXPECTED);
  return static_cast<std::uint16_t>(info.dwBuildNumber & 0xFFFF);
}

bool IsMediaFeaturePackInstalled() {
  // N editions record the installed pack here; its type and content do not matter.
  if (pal::RegGetValueW(pal::HKEY_LOCAL_MACHINE, kMediaFeaturePackKey, L"Version", pal::RRF_RT_ANY, nullptr, nullptr,
                        nullptr) == static_cast<pal::LSTATUS>(pal::ERROR_SUCCESS))
    return true;
  wchar_t path[pal::MAX_PATH] = {};
  const pal::UINT length = pal::GetSystemDirectoryW(path, static_cast<pal::UINT>(std::size(path)));
  // A length of the buffer or more is the size the buffer lacked: the folder was not copied.
  if (length == 0 || length >= std::size(path)) return false;
  if (pal::FAILED(pal::PathCchAppend(path, std::size(path), L"mfplat.dll"))) return false;
  return pal::GetFileAttributesW(path) != pal::INVALID_FILE_ATTRIBUTES;
}

std::wstring GetWebView2VersionFromRegistry() {
  std::wstring result;
  ReadWebView2Pv(pal::HKEY_LOCAL_MACHINE, result);
  if (!result.empty() && result != kNoVersion) return result;
  ReadWebView2Pv(pal::HKEY_CURRENT_USER, result);  // a failed read leaves the result as it was
  if (result == kNoVersion) result.clear();
  return result;
}

std::wstring GetWebView2Version() {
  try {
    return pal::CoreWebView2Environment::GetAvailableBrowserVersionString();
  } catch (const pal::HResultError&) {
    return GetWebView2VersionFromRegistry();
  }
}

}  // namespace SharedUtils
