#include <gtest/gtest.h>

#include <string>
#include <vector>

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
  })").string();
  process_tests::ProgramRun korvo({KORVO_PROGRAM}, {{"KORVO_MACHINE", profile},
                                                    {"KORVO_DATA", (dir.Path() / "data").string()},
                                                    {"XDG_RUNTIME_DIR", dir.Path().string()}});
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
  std::size_t at = 0;
  for (const auto& line : expected) {
    const auto found = out.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing, or out of order: " << line << "\n" << out;
    at = found + line.size();
  }
  EXPECT_EQ(out.find("window 4"), std::string::npos) << "a second Show made another window\n" << out;
}
