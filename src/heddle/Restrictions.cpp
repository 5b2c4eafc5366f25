/*
 * Copies the current user's restriction settings into the shared restrictions document under that
 * user's SID. HeddleMain turns the first command-line argument into the locked flag.
 * WriteRestrictions then builds the user's object, resolves the path and SID, loads the document,
 * sets the member and stores the text. The file handle taken by the load is passed to the store,
 * so the member is merged into exactly the content that was read.
 */
#include "heddle/Restrictions.h"

#include <memory>
#include <vector>

#include "heddle/RestrictionsFile.h"
#include "platform/process/CommandLine.h"
#include "platform/process/UniqueLocal.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/FailureLog.h"
#include "platform/runtime/PropertyValue.h"
#include "platform/security/ProcessToken.h"
#include "platform/security/Sid.h"
#include "platform/storage/ApplicationData.h"

namespace Heddle {
namespace {

constexpr const wchar_t* kContainer = L"Restrictions";

// The stored value of name in the container, or null when the container or the value is missing.
pal::ObjectPtr LookupRestriction(std::wstring_view name) {
  const auto settings = pal::ApplicationData::Current()->LocalSettings();
  // Checking the key first keeps the Existing disposition from failing on a missing container and
  // keeps a read from ever creating one.
  if (!settings->Containers()->HasKey(kContainer)) return nullptr;
  const auto values = settings->CreateContainer(kContainer, pal::ApplicationDataCreateDisposition::Existing)->Values();
  if (!values->HasKey(name)) return nullptr;
  return values->Lookup(name);
}

}  // namespace

bool ReadRestrictionBool(std::wstring_view name) {
  return pal::TryUnbox<bool>(LookupRestriction(name)).value_or(false);
}

std::uint32_t ReadRestrictionUInt32(std::wstring_view name) {
  return pal::TryUnbox<std::uint32_t>(LookupRestriction(name)).value_or(0);
}

pal::JsonObjectPtr BuildUserRestrictions(bool locked) {
  auto user = pal::JsonObject::Create();
  user->SetNamedValue(L"locked", pal::JsonValue::CreateBooleanValue(locked));
  // Each Boolean is read separately, so a missing one becomes false without affecting the others.
  for (const wchar_t* name : {L"restrictExplicit", L"restrictMovies", L"restrictMusicVideos", L"restrictTVShows"})
    user->SetNamedValue(name, pal::JsonValue::CreateBooleanValue(ReadRestrictionBool(name)));
  for (const wchar_t* name : {L"moviesLimit", L"tvShowsLimit", L"ratingSystemID"})
    user->SetNamedValue(name, pal::JsonValue::CreateNumberValue(static_cast<double>(ReadRestrictionUInt32(name))));
  return user;
}

std::wstring GetCurrentUserSid() {
  try {
    const pal::HANDLE token = pal::GetCurrentProcessToken();
    pal::DWORD size = 0;
    // The first call only asks for the size, so it must fail with ERROR_INSUFFICIENT_BUFFER; a
    // success or any other error leaves size unusable.
    if (pal::GetTokenInformation(token, pal::TokenUser, nullptr, 0, &size) ||
        pal::GetLastError() != pal::ERROR_INSUFFICIENT_BUFFER) {
      const pal::DWORD error = pal::GetLastError();
      // After an unexpected success the last error may be ERROR_SUCCESS, so E_UNEXPECTED is logged
      // instead of a success code.
      pal::LogFailure(error == pal::ERROR_SUCCESS ? pal::E_UNEXPECTED : pal::HRESULT_FROM_WIN32(error));
      return {};
    }
    // TOKEN_USER holds a pointer: the buffer must be aligned for it.
    std::vector<pal::TOKEN_USER> buffer((size + sizeof(pal::TOKEN_USER) - 1) / sizeof(pal::TOKEN_USER));
    if (!pal::GetTokenInformation(token, pal::TokenUser, buffer.data(), size, &size)) {
      pal::LogFailure(pal::HRESULT_FROM_WIN32(pal::GetLastError()));
      return {};
    }
    wchar_t* text = nullptr;
    // A failed conversion returns empty without logging.
    if (!pal::ConvertSidToStringSidW(buffer.front().User.Sid, &text)) return {};
    // The LocalAlloc'd text is freed when this scope ends, after the copy on the next line.
    const pal::unique_hlocal_ptr<wchar_t> owned(text);
    return std::wstring(text);
  } catch (...) {
    pal::LogCaughtException();
    return {};
  }
}

bool WriteRestrictions(bool locked) {
  // The settings are read before the path and SID are checked, so they are read even when nothing
  // will be written.
  const auto user = BuildUserRestrictions(locked);
  const std::wstring path = GetRestrictionsFilePath();
  const std::wstring sid = GetCurrentUserSid();
  // An empty path means no restrictions file for this package, and an empty SID means no member
  // name.
  if (path.empty() || sid.empty()) return false;
  const auto stored = LoadRestrictionsDocument();
  // A null document means the file could not be read whole, so it must not be replaced.
  if (!stored.document) return false;
  // This replaces only this SID's member and keeps every other user's member.
  stored.document->SetNamedValue(sid, user);
  // The held handle is null when no file existed.
  return StoreRestrictionsText(path, stored.held.get(), stored.document->Stringify());
}

int HeddleMain() {
  int count = 0;
  const pal::unique_hlocal_ptr<wchar_t*> argv(pal::CommandLineToArgvW(pal::GetCommandLineW(), &count));
  if (!argv) return 1;
  // The word is taken before the count check, so argv[1] is read only when it exists.
  const std::wstring word = count >= 2 ? argv.get()[1] : L"";
  if (count < 2) return 1;
  // Both words are compared over their own length, so any argument that begins with one matches it.
  const bool lock = word.compare(0, 4, L"lock") == 0;
  const bool unlock = word.compare(0, 6, L"unlock") == 0;
  if (!lock && !unlock) return 1;
  try {
    // "lock" writes locked as true and "unlock" writes it as false.
    return WriteRestrictions(lock) ? 0 : 1;
  } catch (...) {
    // An unavailable runtime class or a failing call ends the run in order, with nothing written.
    pal::LogCaughtException();
    return 1;
  }
}

}  // namespace Heddle
