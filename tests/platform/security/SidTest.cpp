// SIDs in their binary and text forms, the token's user, the owner mapping of file owners, and the
// profile's user and program-data sections.
#include <gtest/gtest.h>

#include <string>

#include "platform/process/CommandLine.h"
#include "platform/profile/MachineProfile.h"
#include "platform/security/ProcessToken.h"
#include "platform/runtime/Text.h"
#include "platform/security/Sid.h"
#include "platform/win32/KnownFolders.h"
#include "support/TempDataRoot.h"

namespace sid_test {

using namespace pal;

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
  ASSERT_TRUE(AllocateAndInitializeSid(&SECURITY_NT_AUTHORITY, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                       DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &administrators));
  EXPECT_EQ(SidToString(administrators), L"S-1-5-32-544");
  for (const auto& [uid, admin] : {std::pair{0u, true}, std::pair{1000u, false}, std::pair{544u, false}}) {
    PSID owner = nullptr;
    ASSERT_TRUE(ConvertStringSidToSidW(OwnerSidTextForUid(uid).c_str(), &owner));
    EXPECT_EQ(EqualSid(owner, administrators) != FALSE, admin) << uid;
    LocalFree(owner);
  }
  EXPECT_EQ(OwnerSidTextForUid(1000), L"S-1-22-1-1000");
  EXPECT_FALSE(EqualSid(administrators, nullptr));
  FreeSid(administrators);
}

TEST(TokenUser, AnswersTheMachinesUserBehindTheStructureOrTheQueryError) {
  Machine m = DefaultMachine();
  m.user.sid = L"S-1-5-21-7-8-9-1002";
  ScopedMachine machine(m);
  DWORD size = 0;
  EXPECT_FALSE(GetTokenInformation(GetCurrentProcessToken(), TokenUser, nullptr, 0, &size));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  ASSERT_GT(size, sizeof(TOKEN_USER));
  std::vector<TOKEN_USER> buffer(size / sizeof(TOKEN_USER) + 1);
  ASSERT_TRUE(GetTokenInformation(GetCurrentProcessToken(), TokenUser, buffer.data(), size, &size));
  EXPECT_EQ(SidToString(buffer[0].User.Sid), L"S-1-5-21-7-8-9-1002");

  m.user.queryError = 1314;
  ScopedMachine failing(m);
  EXPECT_FALSE(GetTokenInformation(GetCurrentProcessToken(), TokenUser, nullptr, 0, &size));
  EXPECT_EQ(GetLastError(), 1314u);
}

TEST(ProgramDataFolder, IsUnderTheDataRootUnlessTheMachineMakesItFail) {
  testing_support::TempDataRoot root;
  wchar_t* path = nullptr;
  ASSERT_EQ(SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &path), S_OK);
  EXPECT_EQ(std::wstring(path), (root.Path() / "ProgramData").wstring());
  CoTaskMemFree(path);
  EXPECT_EQ(SHGetKnownFolderPath(GUID{1, 2, 3, {}}, 0, nullptr, &path), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));

  Machine m = ParseMachineProfile(R"({"programData": {"queryError": 5}, "user": {"sid": "S-1-5-21-1-1002"}})",
                                  "test.json", {});
  EXPECT_EQ(m.user.sid, L"S-1-5-21-1-1002");
  ScopedMachine machine(m);
  EXPECT_EQ(SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &path), E_ACCESSDENIED);
  EXPECT_EQ(path, nullptr);
}

TEST(AccountProfile, MistakesStopWithOneLineNamingThePlace) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"user": {"sid": "S-1-5-x"}})", "at /user/sid: expected a SID in its text form"},
      {R"({"user": {"name": "x"}})", "at /user/name: unknown member"},
      {R"({"programData": {"queryError": -1}})", "at /programData/queryError: expected an unsigned 32-bit number"},
  };
  for (const auto& [text, expected] : cases) {
    std::string error = "(no error)";
    try {
      ParseMachineProfile(text, "test.json", {});
    } catch (const ProfileError& e) {
      error = e.what();
    }
    EXPECT_NE(error.find(expected), std::string::npos) << text << "\n -> " << error;
  }
}

}  // namespace sid_test
