/*
 * Finds the restrictions file in the program-data folder from the package name and opens it
 * through the secure-open helper. Its content counts only when BUILTIN\Administrators owns it, and
 * the bytes are decoded from UTF-16LE into text and then into a JSON object. The handle opened by
 * ReadRestrictionsFile travels through LoadRestrictionsDocument to StoreRestrictionsText, which
 * replaces the file through it. The open and the replace both pass kCheckedFolders, so the same
 * folders are checked at both steps.
 */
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

// Runs f_ when the scope ends, whatever the return path; it cannot be copied, so the action runs
// only once.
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
  // A failed call or a null folder gives an empty path.
  std::wstring path = pal::SUCCEEDED(hr) && folder != nullptr ? std::wstring(folder) : std::wstring();
  // The folder is freed on both outcomes; CoTaskMemFree accepts null.
  pal::CoTaskMemFree(folder);
  if (path.empty()) return {};
  // A separator is added only when missing: "C:\ProgramData" gains a backslash, while
  // "C:\ProgramData\" is left as it is.
  if (path.back() != L'\\' && path.back() != L'/') path += L'\\';
  path += L"Zelvin\\";
  const std::wstring package = SharedUtils::GetCurrentPackageName();
  if (package == L"ZelvinInc.TovrinWin") return path + L"Tovrin.Restrictions";
  if (package == L"ZelvinInc.KorvoWin") return path + L"Korvo.Restrictions";
  if (SharedUtils::IsPellundPackage()) return path + L"Pellund.Restrictions";
  // Any other package gets an empty path, and every caller then writes nothing.
  return {};
}

bool IsOwnedByAdministrators(pal::HANDLE file) {
  if (file == nullptr || file == pal::INVALID_HANDLE_VALUE) return false;
  pal::PSID owner = nullptr;
  pal::PSECURITY_DESCRIPTOR descriptor = nullptr;
  const pal::DWORD rc = pal::GetSecurityInfo(file, pal::SE_FILE_OBJECT, pal::OWNER_SECURITY_INFORMATION, &owner,
                                             nullptr, nullptr, nullptr, &descriptor);
  // owner points into the descriptor, so the descriptor is freed only when this scope ends, after
  // the comparison; it is also freed when the call fails.
  const pal::unique_hlocal_ptr<void> freeDescriptor(descriptor);
  if (rc != pal::ERROR_SUCCESS) return false;
  pal::PSID administrators = nullptr;
  // Builds the well-known S-1-5-32-544 SID from its two sub-authorities, the built-in domain and
  // the administrators alias.
  if (!pal::AllocateAndInitializeSid(&pal::SECURITY_NT_AUTHORITY, 2, pal::SECURITY_BUILTIN_DOMAIN_RID,
                                     pal::DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &administrators))
    return false;
  // Declared after freeDescriptor, so it is destroyed first; both run on every return that
  // follows.
  ScopeExit freeSid([&] { pal::FreeSid(administrators); });
  return pal::EqualSid(owner, administrators) != pal::FALSE;
}

StoredRestrictions ReadRestrictionsFile() {
  const std::wstring path = GetRestrictionsFilePath();
  StoredRestrictions stored;
  if (path.empty()) return stored;
  // Opened as the writer that this run is: after the folder checks, never through a link, sharing
  // nothing, and held until the write.
  pal::HANDLE file = nullptr;
  const pal::DWORD error = pal::OpenFileSecurely(path, kCheckedFolders, &file);
  // A missing file or folder leaves readable true and text empty, so the caller starts from an
  // empty document.
  if (error == pal::ERROR_FILE_NOT_FOUND || error == pal::ERROR_PATH_NOT_FOUND) return stored;
  if (error != pal::ERROR_SUCCESS) {
    // Whatever is there was not read, so nothing may replace it.
    stored.readable = false;
    return stored;
  }
  // The handle is kept even for a file with another owner, so the write can still replace it.
  stored.held = pal::unique_handle(file);
  // Another owner's content is not read: text stays empty and readable stays true.
  if (!IsOwnedByAdministrators(file)) return stored;
  stored.readable = ReadWholeRestrictionsFile(file, stored.text);
  return stored;
}

bool ReadWholeRestrictionsFile(pal::HANDLE file, std::wstring& text) {
  text.clear();
  pal::LARGE_INTEGER size{};
  // The size is checked before allocating; the 8 MiB bound also keeps the DWORD cast on the next
  // line from truncating.
  if (!pal::GetFileSizeEx(file, &size) || size.QuadPart > kMaxRestrictionsFileBytes) return false;
  const auto length = static_cast<pal::DWORD>(size.QuadPart);
  std::string bytes(length, '\0');
  pal::DWORD read = 0;
  // A single read must return every byte, and a short read fails instead of decoding partial text.
  if (!pal::ReadFile(file, bytes.data(), length, &read, nullptr) || read < length) return false;
  text = RestrictionsTextFromBytes(bytes);
  return true;
}

std::wstring RestrictionsTextFromBytes(std::string_view bytes) { return pal::FromUtf16Le(bytes); }

pal::JsonObjectPtr RestrictionsDocumentFromText(std::wstring_view text) {
  pal::JsonObjectPtr document;
  // Empty or unparsable text gives a fresh empty object, unlike an unreadable file, which gives
  // null.
  if (text.empty() || !pal::JsonObject::TryParse(text, document)) return pal::JsonObject::Create();
  return document;
}

StoredRestrictionsDocument LoadRestrictionsDocument() {
  StoredRestrictions stored = ReadRestrictionsFile();
  // The handle moves into the result in both cases.
  return {stored.readable ? RestrictionsDocumentFromText(stored.text) : nullptr, std::move(stored.held)};
}

bool StoreRestrictionsText(const std::wstring& path, pal::HANDLE held, std::wstring_view text) {
  const std::string bytes = pal::ToUtf16Le(text);
  // A file beyond the read bound would stop every later run of every user: keep the one that reads.
  if (bytes.size() > static_cast<std::size_t>(kMaxRestrictionsFileBytes)) return false;
  return pal::ReplaceFileSecurely(path, kCheckedFolders, held, bytes) == pal::ERROR_SUCCESS;
}

}  // namespace Heddle
