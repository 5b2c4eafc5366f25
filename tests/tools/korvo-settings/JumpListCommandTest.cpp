#include <gtest/gtest.h>

#include <sstream>

#include "platform/machine/Machine.h"
#include "platform/machine/Package.h"
#include "platform/ui/JumpListFile.h"
#include "support/TempDataRoot.h"
#include "tools/korvo-settings/SettingsTool.h"

namespace jump_list_command_test {

std::pair<int, std::string> RunTool(std::vector<std::string> args) {
  std::ostringstream out, err;
  const int code = korvo_tools::Run(args, out, err);
  return {code, out.str() + err.str()};
}

}  // namespace jump_list_command_test

using namespace jump_list_command_test;

TEST(JumpListCommand, ShowsTheMachinesListUntilOneIsSavedThenTheSavedOne) {
  testing_support::TempDataRoot root;
  pal::Machine m = pal::DefaultMachine();
  m.jumpList.prefill.items.push_back({pal::JumpListItemKind::Arguments, L"/play\t42", L"Film", L"", L"Tasks"});
  m.jumpList.prefill.items.push_back({pal::JumpListItemKind::Separator, L"", L"", L"", L""});
  pal::ScopedMachine scoped(m);
  EXPECT_EQ(RunTool({"jump-list"}),
            std::make_pair(0, std::string("Source\tmachine profile (never saved)\nSystemGroupKind\tRecent\n"
                                          "Arguments\t/play 42\tFilm\t\tTasks\nSeparator\n")));

  const std::wstring family = pal::PackageFamilyName(*m.currentPackage);
  pal::StoreJumpList(family, {pal::JumpListSystemGroupKind::None, {}});
  EXPECT_EQ(RunTool({"jump-list"}),
            std::make_pair(0, "Source\t" + pal::JumpListFilePath(family).string() + "\nSystemGroupKind\tNone\n"));
  EXPECT_EQ(RunTool({"--package", "../escape", "jump-list"}).first, 1);
  EXPECT_EQ(RunTool({"jump-list", "extra"}).first, 2);
}
