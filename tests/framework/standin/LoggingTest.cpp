/*
 * Tests that LoggingService writes each message as one line, prefixed with a UTC timestamp and a
 * level name, to the profile's log file and to standard error. The call journal keeps the raw
 * text.
 */
#include <filesystem>
#include <fstream>

#include "StandInFixture.h"
#include "framework/services/LoggingService.h"
#include "platform/runtime/Clock.h"
#include "support/TempDir.h"

using namespace Vexa::Services;
using testing_support::Called;

namespace {
// Gives an empty list when the file cannot be opened, since getline fails at once.
std::vector<std::string> LinesOf(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}
}  // namespace

TEST_F(StandInTest, TheLogFileReceivesOneLinePerMessage) {
  const testing_support::TempDir dir;
  // The logs folder does not exist yet.
  const auto file = dir.Path() / "logs" / "framework.log";  // its folder made by the first line
  Vexa::StandIn::FrameworkProfile profile;
  profile.logFile = file;
  Vexa::StandIn::Configure(profile);
  auto clock = std::make_shared<pal::ManualClock>();
  // The manual clock pins the timestamp; its .123 is the last three digits of the milliseconds.
  clock->SetSystemTime(pal::SystemTime(std::chrono::milliseconds(1700000000123)));
  pal::ScopedClock scopedClock(clock);

  testing::internal::CaptureStderr();
  LoggingService::Log(0, kLogLevelInformation, L"OnLaunch activation args (Launch): ''");
  // The newline and tab are written as backslash escapes and the trailing newline is dropped, so
  // the message stays on one line.
  LoggingService::Log(0, kLogLevelError, L"Warning: Missing argument\n\tOne of:\n");
  // A level with no name is written as "level" plus its number; the é becomes its two UTF-8 bytes.
  LoggingService::Log(0, 7, L"caf\u00e9");
  const std::string stderrText = testing::internal::GetCapturedStderr();

  const std::vector<std::string> expected = {
      "2023-11-14T22:13:20.123Z info OnLaunch activation args (Launch): ''",
      "2023-11-14T22:13:20.123Z error Warning: Missing argument\\n\\tOne of:",
      "2023-11-14T22:13:20.123Z level7 caf\xc3\xa9",
  };
  EXPECT_EQ(LinesOf(file), expected);
  EXPECT_EQ(stderrText, expected[0] + "\n" + expected[1] + "\n" + expected[2] + "\n");
  // The journal shows kLogLevelError as its number 2 and keeps the raw control characters.
  EXPECT_TRUE(Called(L"LoggingService.Log(0, 2, \"Warning: Missing argument\n\tOne of:\n\")"))
      << "the journal keeps the message as given";
}
