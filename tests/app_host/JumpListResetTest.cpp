// The jump-list reset on the stand-in platform: a loaded list ends empty without a system group and is
// stored so; an unsupported platform or an absent list changes nothing; a failure is logged once at the
// reset's fixed place and goes no further.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "HostFixture.h"
#include "app_host/JumpListReset.h"
#include "platform/machine/Package.h"
#include "platform/ui/JumpListFile.h"
#include "support/TempDir.h"

using pal::JumpListData;
using pal::Machine;

namespace jump_list_reset_test {

JumpListData Cluttered() {
  JumpListData list;
  list.systemGroupKind = pal::JumpListSystemGroupKind::Recent;
  list.items.push_back({pal::JumpListItemKind::Arguments, L"/play 42", L"Film", L"", L"Tasks"});
  list.items.push_back({pal::JumpListItemKind::Separator, L"", L"", L"", L""});
  return list;
}

const std::wstring& Family() {
  static const std::wstring family = pal::PackageFamilyName(*pal::DefaultMachine().currentPackage);
  return family;
}

}  // namespace jump_list_reset_test

using namespace jump_list_reset_test;

class JumpListResetTest : public HostFixture {};

TEST_F(JumpListResetTest, LeavesNoEntriesAndNoSystemGroup) {
  const struct {
    const char* what;
    void (*change)(Machine&);
    bool storedBefore;
    std::optional<JumpListData> storedAfter;
    pal::HRESULT logged;  // S_OK: nothing logged
  } cases[] = {
      {"the platform's list", [](Machine& m) { m.jumpList.prefill = Cluttered(); }, false,
       JumpListData{pal::JumpListSystemGroupKind::None, {}}, pal::S_OK},
      {"a list saved before", [](Machine&) {}, true, JumpListData{pal::JumpListSystemGroupKind::None, {}}, pal::S_OK},
      {"no jump lists here", [](Machine& m) { m.jumpList.supported = false; }, false, std::nullopt, pal::S_OK},
      {"no list", [](Machine& m) { m.jumpList.loadYieldsNone = true; }, false, std::nullopt, pal::S_OK},
      {"a failing load", [](Machine& m) { m.jumpList.loadFailure = pal::E_ACCESSDENIED; }, false, std::nullopt,
       pal::E_ACCESSDENIED},
      {"a failing save", [](Machine& m) { m.jumpList.saveFailure = pal::E_FAIL; }, true, Cluttered(), pal::E_FAIL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(pal::JumpListFilePath(Family()).parent_path());
    if (c.storedBefore) pal::StoreJumpList(Family(), Cluttered());
    Machine m = pal::DefaultMachine();
    c.change(m);
    Install(m);
    diagnostics_.Clear();
    AppCommon::ClearJumpList();
    EXPECT_EQ(pal::ReadStoredJumpList(Family()), c.storedAfter);
    const auto failures = diagnostics_.Failures();
    if (c.logged == pal::S_OK) {
      EXPECT_TRUE(failures.empty());
    } else {
      ASSERT_EQ(failures.size(), 1u);
      EXPECT_EQ(failures[0].hr, c.logged);
      EXPECT_EQ(failures[0].file, "AppCommon");
      EXPECT_EQ(failures[0].line, 77u);
    }
  }
  // A stored list that cannot be read back fails the load the same way, and stays for a person to look at.
  std::filesystem::remove_all(pal::JumpListFilePath(Family()).parent_path());
  std::filesystem::create_directories(pal::JumpListFilePath(Family()).parent_path());
  { std::ofstream(pal::JumpListFilePath(Family())) << "{"; }
  Install(pal::DefaultMachine());
  diagnostics_.Clear();
  AppCommon::ClearJumpList();
  const auto failures = diagnostics_.Failures();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].hr, pal::HRESULT_FROM_WIN32(pal::ERROR_INVALID_DATA));
  EXPECT_EQ(failures[0].line, 77u);
  EXPECT_EQ(testing_support::ReadText(pal::JumpListFilePath(Family())), "{");
}
