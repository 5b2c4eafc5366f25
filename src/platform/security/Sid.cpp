/*
 * Builds, frees, compares and formats binary SIDs, each held in one block from the C allocator. A
 * block has a fixed head (revision, count and six-byte authority) followed by the sub-authorities.
 * ParseSidText reads the text form into an authority and a sub-authority list, NewSid lays these
 * out, and SidToString turns them back into text. IsValidSid's check of revision and count guards
 * GetLengthSid, EqualSid and the conversions to text.
 */
#include "platform/security/Sid.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

namespace pal {
namespace {

// This is the byte offset where the sub-authorities begin, so sizes follow the real layout
// whatever padding SID has.
constexpr std::size_t kSidHead = offsetof(SID, SubAuthority);

// Example: two sub-authorities take kSidHead plus 8 bytes.
std::size_t SidSize(BYTE count) { return kSidHead + sizeof(DWORD) * count; }

SID* NewSid(const SID_IDENTIFIER_AUTHORITY& authority, const DWORD* subs, BYTE count) {
  auto* sid = static_cast<SID*>(std::calloc(1, SidSize(count)));
  if (sid == nullptr) return nullptr;
  sid->Revision = 1;
  sid->SubAuthorityCount = count;
  sid->IdentifierAuthority = authority;
  // The sub-authorities are copied bytewise into the trailing array, which is declared with one
  // element but holds count of them.
  if (count > 0) std::memcpy(reinterpret_cast<BYTE*>(sid) + kSidHead, subs, sizeof(DWORD) * count);
  return sid;
}

std::uint64_t AuthorityValue(const SID_IDENTIFIER_AUTHORITY& a) {
  std::uint64_t v = 0;
  // The six authority bytes are big-endian, so {0,0,0,0,0,5} gives 5.
  for (BYTE b : a.Value) v = (v << 8) | b;
  return v;
}

DWORD SubAuthorityAt(const SID* sid, std::size_t i) {
  DWORD v;
  // Reading through memcpy at the computed offset reaches sub-authorities past the array's single
  // declared element.
  std::memcpy(&v, reinterpret_cast<const BYTE*>(sid) + kSidHead + sizeof(DWORD) * i, sizeof(v));
  return v;
}

// One decimal number of at most max; false for an empty, overlong or out-of-range one.
bool ReadNumber(std::wstring_view& text, std::uint64_t max, std::uint64_t& value) {
  std::size_t i = 0;
  value = 0;
  while (i < text.size() && text[i] >= L'0' && text[i] <= L'9') {
    value = value * 10 + static_cast<std::uint64_t>(text[i] - L'0');
    // The check runs after each digit. Because value was at most max before the step, value*10+9
    // fits in 64 bits for both limits used. Example: "4294967296" against 0xFFFFFFFF fails on its
    // last digit.
    if (value > max) return false;
    ++i;
  }
  if (i == 0) return false;
  text.remove_prefix(i);
  return true;
}

// The parts of a text SID, or false when malformed.
bool ParseSidText(std::wstring_view text, SID_IDENTIFIER_AUTHORITY& authority, std::vector<DWORD>& subs) {
  // Only revision 1 is accepted, with the S in either case.
  if (!text.starts_with(L"S-1-") && !text.starts_with(L"s-1-")) return false;
  text.remove_prefix(4);
  std::uint64_t value = 0;
  if (!ReadNumber(text, 0xFFFFFFFFFFFFull, value)) return false;
  // The 48-bit authority is stored big-endian, with its lowest byte in Value[5].
  for (int i = 5; i >= 0; --i, value >>= 8) authority.Value[i] = static_cast<BYTE>(value & 0xFF);
  subs.clear();
  while (!text.empty()) {
    // Each further part needs a leading '-', and a 16th sub-authority is refused. A trailing '-'
    // also fails, because ReadNumber then finds no digit.
    if (text.front() != L'-' || subs.size() == SID_MAX_SUB_AUTHORITIES) return false;
    text.remove_prefix(1);
    if (!ReadNumber(text, 0xFFFFFFFFull, value)) return false;
    subs.push_back(static_cast<DWORD>(value));
  }
  return true;
}

}  // namespace

BOOL AllocateAndInitializeSid(const SID_IDENTIFIER_AUTHORITY* authority, BYTE subAuthorityCount, DWORD s0, DWORD s1,
                              DWORD s2, DWORD s3, DWORD s4, DWORD s5, DWORD s6, DWORD s7, PSID* sid) {
  // Only counts up to 8 can be filled from the eight arguments.
  if (authority == nullptr || sid == nullptr || subAuthorityCount > 8) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const DWORD subs[8] = {s0, s1, s2, s3, s4, s5, s6, s7};
  *sid = NewSid(*authority, subs, subAuthorityCount);
  if (*sid == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  return TRUE;
}

void* FreeSid(PSID sid) {
  std::free(sid);
  return nullptr;
}

BOOL IsValidSid(PSID sid) {
  const auto* s = static_cast<const SID*>(sid);
  return s != nullptr && s->Revision == 1 && s->SubAuthorityCount <= SID_MAX_SUB_AUTHORITIES ? TRUE : FALSE;
}

DWORD GetLengthSid(PSID sid) {
  return IsValidSid(sid) ? static_cast<DWORD>(SidSize(static_cast<const SID*>(sid)->SubAuthorityCount)) : 0;
}

BOOL EqualSid(PSID a, PSID b) {
  if (!IsValidSid(a) || !IsValidSid(b)) {
    SetLastError(ERROR_INVALID_SID);
    return FALSE;
  }
  // The error is cleared so a caller can tell a FALSE for unequal SIDs from a FALSE for an invalid
  // one.
  SetLastError(ERROR_SUCCESS);
  const DWORD length = GetLengthSid(a);
  // The comparison covers the whole block, head included, so revision, count and authority must
  // match as well.
  return length == GetLengthSid(b) && std::memcmp(a, b, length) == 0 ? TRUE : FALSE;
}

std::wstring SidToString(PSID sid) {
  if (!IsValidSid(sid)) return {};
  const auto* s = static_cast<const SID*>(sid);
  std::wstring text = L"S-1-" + std::to_wstring(AuthorityValue(s->IdentifierAuthority));
  for (std::size_t i = 0; i < s->SubAuthorityCount; ++i) text += L"-" + std::to_wstring(SubAuthorityAt(s, i));
  return text;
}

BOOL ConvertSidToStringSidW(PSID sid, wchar_t** text) {
  if (text == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!IsValidSid(sid)) {
    SetLastError(ERROR_INVALID_SID);
    return FALSE;
  }
  const std::wstring s = SidToString(sid);
  // The extra character is the terminating NUL, which wmemcpy copies along with the text.
  auto* out = static_cast<wchar_t*>(std::malloc((s.size() + 1) * sizeof(wchar_t)));
  if (out == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  std::wmemcpy(out, s.c_str(), s.size() + 1);
  *text = out;
  return TRUE;
}

BOOL ConvertStringSidToSidW(const wchar_t* text, PSID* sid) {
  if (text == nullptr || sid == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  SID_IDENTIFIER_AUTHORITY authority{};
  std::vector<DWORD> subs;
  if (!ParseSidText(text, authority, subs)) {
    SetLastError(ERROR_INVALID_SID);
    return FALSE;
  }
  *sid = NewSid(authority, subs.data(), static_cast<BYTE>(subs.size()));
  if (*sid == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  return TRUE;
}

bool IsSidText(std::wstring_view text) {
  SID_IDENTIFIER_AUTHORITY authority{};
  std::vector<DWORD> subs;
  return ParseSidText(text, authority, subs);
}

// Example: uid 1000 gives "S-1-22-1-1000".
std::wstring OwnerSidTextForUid(uid_t uid) { return uid == 0 ? L"S-1-5-32-544" : L"S-1-22-1-" + std::to_wstring(uid); }

}  // namespace pal
