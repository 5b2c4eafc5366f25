#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/KorvoProcessFixture.h"
#include "support/OutputChecks.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

using testing_support::TempDir;

// The profile's steps make the stand-in framework call the program's playback client and diagnostics
// window after the launch, and each answer is printed: the way a run without a terminal drives them.
TEST(PlaybackWordsProcess, ProfileStepsReachTheClientAndTheDiagnosticsWindowInOrder) {
  TempDir dir;
  const auto profile = dir.Write("m.json", R"({
    "framework": {
      "dataSource": {"texts": {"info": "new info", "cast": "the cast", "bad": "unparsable"}},
      "playback": {"tabCache": {"info": {"content": "old info", "stale": true}}, "parserRejects": ["unparsable"]}
    },
    "ui": {"dialogAnswers": {"License Agreement": "primary"},
           "steps": ["play 42", "player open", "tab info", "tab cast", "tab bad", "nonsense",
                     "diagnostics hello", "diagnostics again", "diagnostics close", "close"]}
  })")
                           .string();
  auto env = testing_support::DataRootEnvironment(dir.Path());
  env.emplace("KORVO_MACHINE", profile);
  testing_support::ProgramRun korvo({KORVO_PROGRAM}, env);
  // The last step closes the main window, which ends the program.
  ASSERT_EQ(korvo.Wait(), 0) << korvo.Out() << korvo.Err();
  const std::vector<std::string> expected = {
      "> play 42",
      "play: StartPlaybackWithParametersAsync(id=42) completed with false",
      "playback client: PlaybackWindowVisibilityChanged 0 (open)",
      "tab: GetDynamicPlayerTabContentAsync(\"info\") completed with \"new info\"",  // stale, patched in place
      "tab: GetDynamicPlayerTabContentAsync(\"cast\") completed with \"the cast\"",  // a miss, fetched
      "tab: GetDynamicPlayerTabContentAsync(\"bad\") failed with 0x80070057",
      "(\"nonsense\" is not a known word; \"help\" lists them)",
      "window 3 \"Diagnostics\": placed at 0,0 800x900",
      "window 3 \"Diagnostics\": content: Korvo.Controls.DiagnosticsDisplay",
      "diagnostics: Show(\"hello\") returned",
      "diagnostics: Show(\"again\") returned",
      "window 3 \"Diagnostics\": closed",
      "diagnostics: Close returned",
  };
  const std::string out = korvo.Err();  // the program's lines and the words' answers share standard error
  ASSERT_TRUE(testing_support::InOrder(out, expected));
  EXPECT_EQ(out.find("window 4"), std::string::npos) << "a second Show made another window\n" << out;
}
