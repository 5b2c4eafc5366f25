// Heddle's reading of the local settings and of the token's user, in-process.
#include <gtest/gtest.h>

#include <string>

#include "heddle/Restrictions.h"
#include "platform/machine/Machine.h"
#include "platform/runtime/FailureLog.h"
#include "platform/runtime/PropertyValue.h"
#include "platform/runtime/Text.h"
#include "platform/storage/ApplicationData.h"
#include "support/TempDataRoot.h"

namespace restrictions_test {

using namespace Heddle;

// With no Restrictions container, reads answer false and 0. Then each case stores one boxed type
// under the same key, and only a Boolean reads as a bool and only a UInt32 as a number; other
// types read as false and 0 rather than being converted.
TEST(ReadRestriction, AnswersOnlyValuesOfTheirOwnTypeAndNeverCreatesTheContainer) {
  testing_support::TempDataRoot root;
  const auto settings = pal::ApplicationData::Current()->LocalSettings();
  EXPECT_FALSE(ReadRestrictionBool(L"restrictMovies"));
  EXPECT_EQ(ReadRestrictionUInt32(L"moviesLimit"), 0u);
  // The two reads above must not have created the container as a side effect.
  EXPECT_FALSE(settings->Containers()->HasKey(L"Restrictions"));

  const auto values =
      settings->CreateContainer(L"Restrictions", pal::ApplicationDataCreateDisposition::Always)->Values();
  struct Case {
    const wchar_t* what;
    pal::ObjectPtr value;
    bool asBool;
    std::uint32_t asUInt32;
  };
  // Int32 400 and Double 400.0 both read as 0, and the string "true" reads as false: a value is
  // never converted across types.
  const Case cases[] = {
      {L"Boolean true", pal::Box(true), true, 0},
      {L"UInt32 max", pal::Box(std::uint32_t{4294967295u}), false, 4294967295u},
      {L"Int32", pal::Box(std::int32_t{400}), false, 0},
      {L"Double", pal::Box(400.0), false, 0},
      {L"String", pal::Box(L"true"), false, 0},
  };
  for (const auto& c : cases) {
    // Insert replaces the value under the one key, so each case's reads see only that case's
    // value.
    values->Insert(L"value", c.value);
    EXPECT_EQ(ReadRestrictionBool(L"value"), c.asBool) << pal::ToUtf8(c.what);
    EXPECT_EQ(ReadRestrictionUInt32(L"value"), c.asUInt32) << pal::ToUtf8(c.what);
  }
}

TEST(GetCurrentUserSid, IsTheMachinesUserOrEmptyWithTheFailureRecorded) {
  EXPECT_EQ(GetCurrentUserSid(), pal::DefaultMachine().user.sid);

  pal::Machine other = pal::DefaultMachine();
  other.user.sid = L"S-1-5-21-1-2-3-1002";
  {
    // Scoped to this block so the machine is restored before the failing query below is installed.
    pal::ScopedMachine machine(other);
    EXPECT_EQ(GetCurrentUserSid(), L"S-1-5-21-1-2-3-1002");
  }
  // A failed query of the token's user gives an empty SID and exactly one recorded failure, whose
  // HRESULT wraps the Win32 code and whose file is Restrictions.cpp.
  other.user.queryError = 1314;  // ERROR_PRIVILEGE_NOT_HELD
  pal::ScopedMachine machine(other);
  pal::DiagnosticsCapture capture;
  EXPECT_EQ(GetCurrentUserSid(), L"");
  const auto failures = capture.Failures();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].hr, pal::HRESULT_FROM_WIN32(1314));
  EXPECT_NE(failures[0].file.find("Restrictions.cpp"), std::string::npos);
}

TEST(BuildUserRestrictions, SetsTheMembersInTheirOrder) {
  testing_support::TempDataRoot root;
  const auto values = pal::ApplicationData::Current()
                          ->LocalSettings()
                          ->CreateContainer(L"Restrictions", pal::ApplicationDataCreateDisposition::Always)
                          ->Values();
  values->Insert(L"ratingSystemID", pal::Box(std::uint32_t{3}));
  values->Insert(L"restrictMusicVideos", pal::Box(true));
  // The members come out in a fixed order, not the order they were stored in. Unset members read
  // as false or 0, and locked comes from the argument.
  EXPECT_EQ(BuildUserRestrictions(false)->Stringify(),
            L"{\"locked\":false,\"restrictExplicit\":false,\"restrictMovies\":false,\"restrictMusicVideos\":true,"
            L"\"restrictTVShows\":false,\"moviesLimit\":0,\"tvShowsLimit\":0,\"ratingSystemID\":3}");
}

}  // namespace restrictions_test
