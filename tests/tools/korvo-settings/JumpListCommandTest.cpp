/*
 * Tests the settings tool's jump-list command in-process. RunTool calls korvo_tools::Run with
 * string streams and joins the standard output and the standard error into one string, so each
 * check compares the exit code and all printed text at once. Each test starts from a fresh data
 * root through TempDataRoot. The first test puts in a machine profile with ScopedMachine, then
 * stores a jump list and sees the source line change; the second writes the jump list file by hand
 * and checks how its bytes are printed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/machine/Machine.h"
#include "platform/machine/Package.h"
#include "platform/runtime/Text.h"
#include "platform/ui/JumpListFile.h"
#include "support/ScopedEnv.h"
#include "support/TempDataRoot.h"
#include "tools/korvo-settings/SettingsTool.h"

namespace jump_list_command_test {

// Output comes first and error after it in the joined text, so these checks do not tell which
// stream a line went to.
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
  // The tab inside the arguments comes out as a space ("/play 42") in the expected text, so that
  // tabs only ever separate fields.
  m.jumpList.prefill.items.push_back({pal::JumpListItemKind::Arguments, L"/play\t42", L"Film", L"", L"Tasks"});
  m.jumpList.prefill.items.push_back({pal::JumpListItemKind::Separator, L"", L"", L"", L""});
  pal::ScopedMachine scoped(m);
  EXPECT_EQ(RunTool({"jump-list"}),
            std::make_pair(0, std::string("Source\tmachine profile (never saved)\nSystemGroupKind\tRecent\n"
                                          "Arguments\t/play 42\tFilm\t\tTasks\nSeparator\n")));

  const std::wstring family = pal::PackageFamilyName(*m.currentPackage);
  // An empty list of kind None, once stored, becomes the source, and its empty item list replaces
  // every item of the profile.
  pal::StoreJumpList(family, {pal::JumpListSystemGroupKind::None, {}});
  EXPECT_EQ(RunTool({"jump-list"}),
            std::make_pair(0, "Source\t" + pal::JumpListFilePath(family).string() + "\nSystemGroupKind\tNone\n"));
  // The package name that climbs out of the root gives 1; the extra word is a usage error and
  // gives 2.
  EXPECT_EQ(RunTool({"--package", "../escape", "jump-list"}).first, 1);
  EXPECT_EQ(RunTool({"jump-list", "extra"}).first, 2);
}

TEST(JumpListCommand, NoControlCharacterOrStrayByteOfTheFileReachesTheTerminalRaw) {
  testing_support::TempDataRoot root;
  // A data root whose name holds a byte that is not UTF-8 and an ESC: the source line names it.
  const auto data = root.Path() / "data\xFF\x1B";
  // Declared after root, this is destroyed first, so KORVO_DATA is put back before root restores
  // it and removes its folder.
  testing_support::ScopedEnv env("KORVO_DATA", data.c_str());
  const std::wstring family = pal::PackageFamilyName(*pal::DefaultMachine().currentPackage);
  const auto file = pal::JumpListFilePath(family);
  std::filesystem::create_directories(file.parent_path());
  const struct {
    std::string json;   // a display name as the file holds it
    std::string shown;  // as jump-list prints it
  } cases[] = {
      {R"(\u001b[31mX)", "\\u001B[31mX"},
      {R"(csi\u009b2J)", "csi\\u009B2J"},
      {"raw\xC2\x9B"
       "2J",
       "raw\\u009B2J"},
      {R"(line\u2028break)", "line\\u2028break"},
      {R"(tab\tand\nbreak)", "tab and break"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    // The file is truncated on each pass, so each run sees only this case's single item.
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        << R"({"format": "korvo jump list", "version": 1, "systemGroupKind": "None", "items": [{"displayName": ")"
        << c.json << R"("}]})";
    // The item has only a display name, so the arguments field and the two last fields print empty
    // around it.
    EXPECT_EQ(RunTool({"jump-list"}),
              std::make_pair(0, "Source\t" + root.Path().string() + "/data\\xFF\\u001B/Packages/" +
                                    pal::ToUtf8(family) + "/JumpList/jumplist.json\nSystemGroupKind\tNone\n" +
                                    "Arguments\t\t" + c.shown + "\t\t\n"));
  }
}
