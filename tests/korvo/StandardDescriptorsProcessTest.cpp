// The program started with its standard output and error closed, as `korvo </dev/null >&- 2>&- &`: it
// runs as with them open, and nothing that it opens takes their place.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/KorvoProcessFixture.h"

using testing_support::KorvoProcessTest;
using testing_support::ProgramRun;

TEST_F(KorvoProcessTest, WithOutputAndErrorClosedTheWindowRunsItsStepsAndSavesWhereItWas) {
  const auto steps = Profile("steps", R"({"ui": {"steps": ["move 100 50", "resize 1500 900", "close"]}})");
  ProgramRun run({"/bin/sh", "-c", "exec \"$0\" </dev/null >&- 2>&-", KORVO_PROGRAM}, Env({{"KORVO_MACHINE", steps}}));
  EXPECT_EQ(run.Wait(), 0);
  std::ifstream in(root_ / "data" / "Packages" / "ZelvinInc.KorvoWin_h3r5tz0kq7vsc" / "Settings" / "settings.json");
  ASSERT_TRUE(in);
  const auto values = nlohmann::json::parse(in)["values"];
  // Closed at once by its own status lines, it would have saved zeros before any step ran.
  for (const auto& [name, value] : std::vector<std::pair<std::string, double>>{{"InitialWindowPositionX", 100},
                                                                               {"InitialWindowPositionY", 50},
                                                                               {"InitialWindowWidth", 1500},
                                                                               {"InitialWindowHeight", 900}})
    EXPECT_EQ(values[name], (nlohmann::json{{"type", "Single"}, {"value", value}})) << name;
}
