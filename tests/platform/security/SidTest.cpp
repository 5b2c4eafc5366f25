// SIDs in their binary and text forms, and the owner mapping of file owners.
#include <gtest/gtest.h>

#include <string>

#include "platform/process/CommandLine.h"
#include "platform/runtime/Text.h"
#include "platform/security/Sid.h"

namespace sid_test {

using namespace pal;

// Converts text to a binary SID and back, returning the text the platform writes, or the marker
// (refused) when parsing fails. Both allocations are released with LocalFree.
std::wstring RoundTrip(const wchar_t* text) {
  PSID sid = nullptr;
  if (!ConvertStringSidToSidW(text, &sid)) return L"(refused)";
  wchar_t* back = nullptr;
  EXPECT_TRUE(ConvertSidToStringSidW(sid, &back));
  std::wstring result = back;
  LocalFree(back);
  LocalFree(sid);
  return result;
}

TEST(Sid, TextFormsRoundTripAndMalformedOnesAreRefused) {
  // Accepted forms come back identical. The refusals cover a sixteenth sub-authority, a
  // sub-authority above 32 bits, empty components, revision 2, a trailing space and empty text.
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"S-1-5-32-544", L"S-1-5-32-544"},
      {L"S-1-5-21-4294967295-0-1-1001", L"S-1-5-21-4294967295-0-1-1001"},
      {L"S-1-0", L"S-1-0"},
      {L"S-1-5-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15", L"S-1-5-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15"},
      {L"S-1-5-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15-16", L"(refused)"},  // 16 sub-authorities
      {L"S-1-5-4294967296", L"(refused)"},
      {L"S-1-5-", L"(refused)"},
      {L"S-1--5", L"(refused)"},
      {L"S-2-5", L"(refused)"},
      {L"S-1-5-32-544 ", L"(refused)"},
      {L"", L"(refused)"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(RoundTrip(text), expected) << ToUtf8(text);
}

TEST(Sid, TheAdministratorsSidIsTheOwnerOfUidZeroOnly) {
  PSID administrators = nullptr;
  ASSERT_TRUE(AllocateAndInitializeSid(&SECURITY_NT_AUTHORITY, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS,
                                       0, 0, 0, 0, 0, 0, &administrators));
  EXPECT_EQ(SidToString(administrators), L"S-1-5-32-544");
  // Only uid 0 maps to the Administrators SID; 544, the same number as the Administrators alias,
  // must still map elsewhere.
  for (const auto& [uid, admin] : {std::pair{0u, true}, std::pair{1000u, false}, std::pair{544u, false}}) {
    PSID owner = nullptr;
    ASSERT_TRUE(ConvertStringSidToSidW(OwnerSidTextForUid(uid).c_str(), &owner));
    EXPECT_EQ(EqualSid(owner, administrators) != FALSE, admin) << uid;
    LocalFree(owner);
  }
  // Other uids become S-1-22-1 followed by the uid, so 1000 gives S-1-22-1-1000.
  EXPECT_EQ(OwnerSidTextForUid(1000), L"S-1-22-1-1000");
  // Comparing with a null SID yields false, not a match.
  EXPECT_FALSE(EqualSid(administrators, nullptr));
  FreeSid(administrators);
}

}  // namespace sid_test
