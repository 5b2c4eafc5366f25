// Security identifiers (SIDs): the binary form the platform hands out, the standard text form
// "S-1-5-32-544", and the mapping of this machine's file owners to SIDs (uid 0 is the Administrators
// group, every other uid a Unix-user SID of its own). Pure functions; any thread.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/process/Win32Types.h"
#include "platform/runtime/Errors.h"

namespace pal {

using BYTE = std::uint8_t;
using PSID = void*;

struct SID_IDENTIFIER_AUTHORITY {
  BYTE Value[6];
};

constexpr SID_IDENTIFIER_AUTHORITY SECURITY_NT_AUTHORITY{{0, 0, 0, 0, 0, 5}};
constexpr DWORD SECURITY_BUILTIN_DOMAIN_RID = 32;
constexpr DWORD DOMAIN_ALIAS_RID_ADMINS = 544;
constexpr BYTE SID_MAX_SUB_AUTHORITIES = 15;
constexpr DWORD ERROR_INVALID_SID = 1337;

// The binary layout of a SID: a fixed head followed by SubAuthorityCount sub-authorities.
struct SID {
  BYTE Revision;
  BYTE SubAuthorityCount;
  SID_IDENTIFIER_AUTHORITY IdentifierAuthority;
  DWORD SubAuthority[1];
};

// A SID with up to eight sub-authorities, released with FreeSid. FALSE with ERROR_INVALID_PARAMETER for a
// count above 8 or a null output.
BOOL AllocateAndInitializeSid(const SID_IDENTIFIER_AUTHORITY* authority, BYTE subAuthorityCount, DWORD s0, DWORD s1,
                              DWORD s2, DWORD s3, DWORD s4, DWORD s5, DWORD s6, DWORD s7, PSID* sid);
void* FreeSid(PSID sid);
BOOL IsValidSid(PSID sid);
DWORD GetLengthSid(PSID sid);
// Equal revision, authority and sub-authorities; FALSE when either is not a valid SID.
BOOL EqualSid(PSID a, PSID b);

// The text form into one allocation released with LocalFree. FALSE with ERROR_INVALID_SID for an invalid SID.
BOOL ConvertSidToStringSidW(PSID sid, wchar_t** text);
// The binary form of a text SID ("S-1-<authority>-<sub>..." in decimal), released with LocalFree. FALSE with
// ERROR_INVALID_SID for a malformed text (no prefix, an empty or out-of-range number, more than 15 parts).
BOOL ConvertStringSidToSidW(const wchar_t* text, PSID* sid);

// Convenience for our own code (no allocation to release): the text form of a SID, or empty when invalid.
std::wstring SidToString(PSID sid);
// Whether text is a well-formed SID in text form.
bool IsSidText(std::wstring_view text);

// The owner SID that stands for a file owner's uid on this machine: uid 0 is BUILTIN\Administrators
// (S-1-5-32-544); any other uid is the Unix-user SID S-1-22-1-<uid>, which no other account shares.
std::wstring OwnerSidTextForUid(uid_t uid);

}  // namespace pal
