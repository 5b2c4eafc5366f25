#include "heddle/RestrictionsFile.h"

#include <string>

#include "platform/process/CommandLine.h"
#include "platform/process/UniqueLocal.h"
#include "platform/runtime/Text.h"
#include "platform/win32/Files.h"
#include "platform/win32/KnownFolders.h"
#include "platform/win32/SecureFileReplace.h"
#include "platform/win32/SecurityInfo.h"
#include "shared_utils/DeploymentUtils.h"

namespace Heddle {
namespace {

// The folders of the path that an elevated writer must not trust blindly: the program-data folder and
// "Zelvin" in it.
constexpr std::size_t kCheckedFolders = 2;

template <typename F>
class ScopeExit {
 public:
  explicit ScopeExit(F f) : f_(std::move(f)) {}
  ~ScopeExit() { f_(); }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

 private:
  F f_;
};

}  // namespace

std::wstring GetRestrictionsFilePath() {
  wchar_t* folder = nullptr;
  const pal::HRESULT hr = pal::SHGetKnownFolderPath(pal::FOLDERID_ProgramData, 0, nullptr, &folder);
  std::wstring path = pal::SUCCEEDED(hr) && folder != nullptr ? std::wstring(folder) : std::wstring();
  pal::CoTaskMemFree(folder);
  if (path.empty()) return {};
  if (path.back() != L'\\' && path.back() != L'/') path += L'\\';
  path += L"Zelvin\\";
  const std::wstring package = SharedUtils::GetCurrentPackageName();
  if (package == L"ZelvinInc.TovrinWin") return path + L"Tovrin.Restrictions";
  if (package == L"ZelvinInc.KorvoWin") return path + L"Korvo.Restrictions";
  if (SharedUtils::IsPellundPackage()) return path + L"Pellund.Restrictions";
  return {};
}

bool IsOwnedByAdministrators(pal::HANDLE file) {
  if (file == nullptr || file == pal::INVALID_HANDLE_VALUE) return false;
  pal::PSID owner = nullptr;
  pal::PSECURITY_DESCRIPTOR descriptor = nullptr;
  const pal::DWORD rc = pal::GetSecurityInfo(file, pal::SE_FILE_OBJECT, pal::OWNER_SECURITY_INFORMATION, &owner,
                                             nullptr, nullptr, nullptr, &descriptor);
  const pal::unique_hlocal_ptr<void> freeDescriptor(descriptor);
  if (rc != pal::ERROR_SUCCESS) return false;
  pal::PSID administrators = nullptr;
  if (!pal::AllocateAndInitializeSid(&pal::SECURITY_NT_AUTHORITY, 2, pal::SECURITY_BUILTIN_DOMAIN_RID,
                                     pal::DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &administrators))
    return false;
  ScopeExit freeSid([&] { pal::FreeSid(administrators); });
  return pal::EqualSid(owner, administrators) != pal::FALSE;
}

StoredRestrictions ReadRestrictionsFile() {
  const std::wstring path = GetRestrictionsFilePath();
  StoredRestrictions stored;
  // Opened as the writer that this run is: sharing nothing, and held until the write.
  const pal::HANDLE file = pal::CreateFile2(path.c_str(), pal::GENERIC_READ, 0, pal::OPEN_EXISTING, nullptr);
  if (file == pal::INVALID_HANDLE_VALUE) return stored;
  stored.held = pal::unique_handle(file);
  if (!IsOwnedByAdministrators(file)) return stored;
  stored.readable = false;
  pal::LARGE_INTEGER size{};
  if (!pal::GetFileSizeEx(file, &size) || size.QuadPart > kMaxRestrictionsFileBytes) return stored;
  const auto length = static_cast<pal::DWORD>(size.QuadPart);
  std::string bytes(length, '\0');
  pal::DWORD read = 0;
  if (!pal::ReadFile(file, bytes.data(), length, &read, nullptr) || read < length) return stored;
  stored.readable = true;
  stored.text = RestrictionsTextFromBytes(bytes);
  return stored;
}

std::wstring RestrictionsTextFromBytes(std::string_view bytes) { return pal::FromUtf16Le(bytes); }

pal::JsonObjectPtr RestrictionsDocumentFromText(std::wstring_view text) {
  pal::JsonObjectPtr document;
  if (text.empty() || !pal::JsonObject::TryParse(text, document)) return pal::JsonObject::Create();
  return document;
}

StoredRestrictionsDocument LoadRestrictionsDocument() {
  StoredRestrictions stored = ReadRestrictionsFile();
  return {stored.readable ? RestrictionsDocumentFromText(stored.text) : nullptr, std::move(stored.held)};
}

bool StoreRestrictionsText(const std::wstring& path, pal::HANDLE held, std::wstring_view text) {
  return pal::ReplaceFileSecurely(path, kCheckedFolders, held, pal::ToUtf16Le(text)) == pal::ERROR_SUCCESS;
}

}  // namespace Heddle
