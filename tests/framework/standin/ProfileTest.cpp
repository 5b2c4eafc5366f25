// Reading the "framework" section of a machine profile: a profile's section overlays the one below it key
// by key, every setting, the playback section and the shutdown outcomes, and each mistake with the
// profile's one-line error.
#include <gtest/gtest.h>

#include "framework/standin/StandIn.h"
#include "platform/profile/MachineProfile.h"
#include "support/TempDir.h"
#include "support/UiTestSupport.h"

using namespace Vexa::StandIn;

namespace {
// Parsed under the name test.json, which every error message quotes.
FrameworkProfile Read(const std::string& json) {
  return ReadFrameworkProfile(pal::ParseMachineProfile(json, "test.json", {}));
}
// Gives the ProfileError text, or "(no error)" when reading succeeds, so a comparison fails
// visibly; other exceptions pass through.
std::string ErrorOf(const std::string& json) {
  try {
    Read(json);
  } catch (const pal::ProfileError& e) {
    return e.what();
  }
  return "(no error)";
}
}  // namespace

TEST(FrameworkProfile, AProfilesSectionOverlaysTheOneBelowKeyByKey) {
  // This profile is the lower layer, passed as the last argument below.
  const auto below = pal::ParseMachineProfile(
      R"({"framework": {"trace": true, "services": {"startDelayMs": 250}, "localSettings": {"a": true}}})",
      "below.json", {});
  const auto p = ReadFrameworkProfile(pal::ParseMachineProfile(
      R"({"framework": {"services": {"stopDelayMs": 5}, "localSettings": {"b": 1}}})", "test.json", {}, below));
  // trace comes only from the lower layer.
  EXPECT_TRUE(p.trace);
  // The upper services object does not replace the lower one: startDelayMs 250 survives beside the
  // upper stopDelayMs 5.
  EXPECT_EQ(p.startDelayMs, 250);
  EXPECT_EQ(p.stopDelayMs, 5);
  // The setting "a" comes from below and "b" from above, giving 2.
  EXPECT_EQ(p.localSettings.size(), 2u);
}

TEST(FrameworkProfile, TheDefaultMachineLeavesTheTraceOff) {
  // The default machine has no trace.
  EXPECT_FALSE(ReadFrameworkProfile(pal::DefaultMachine()).trace);
}

TEST(FrameworkProfile, ReadsEverySetting) {
  const auto p = Read(R"({"framework": {
    "trace": true, "agentStatus": 3,
    "services": {"startDelayMs": 250, "startFailure": "0x80004005", "stopDelayMs": -1, "stopFailure": -2147024891},
    "activities": [{"reason": 1, "canCancel": false}, {"reason": 4}],
    "downloadsRunning": true,
    "player": {"nowPlaying": true, "reportsStop": false, "stopFailure": null},
    "dataSource": {"texts": {"tab": "content"}},
    "hostContext": false, "mainPageViewModel": false, "linkNavigator": false, "loggingManager": false,
    "rightToLeft": true,
    "localSettings": {"tv-splashscreen-enable": true, "count": 1, "name": "x", "ratio": 0.5},
    "logFile": "/tmp/korvo-test.log"}})");
  // Every member of the large profile is checked against what it maps to.
  EXPECT_TRUE(p.trace);
  EXPECT_EQ(p.agentStatus, 3);
  EXPECT_EQ(p.startDelayMs, 250);
  // The text "0x80004005" reads as E_FAIL, and -1 for stopDelayMs means never.
  EXPECT_EQ(p.startFailure, pal::E_FAIL);
  EXPECT_EQ(p.stopDelayMs, -1);
  // The decimal stopFailure reads as E_ACCESSDENIED.
  EXPECT_EQ(p.stopFailure, pal::E_ACCESSDENIED);
  ASSERT_EQ(p.activities.size(), 2u);
  // Reason 1 reads as eConverting.
  EXPECT_EQ(p.activities[0].reason, Vexa::Services::BlockingReason::eConverting);
  EXPECT_FALSE(p.activities[0].canCancel);
  // canCancel defaults to true when omitted.
  EXPECT_TRUE(p.activities[1].canCancel);
  EXPECT_TRUE(p.downloadsRunning);
  EXPECT_TRUE(p.nowPlaying);
  // The player's reportsStop is stored as playerReportsStop.
  EXPECT_FALSE(p.playerReportsStop);
  // A null stopFailure reads as S_OK, meaning no failure.
  EXPECT_EQ(p.playerStopFailure, pal::S_OK);
  // dataSourceTexts is set only when a dataSource section is given.
  ASSERT_TRUE(p.dataSourceTexts);
  EXPECT_EQ(p.dataSourceTexts->at(L"tab"), L"content");
  EXPECT_FALSE(p.hostContext || p.mainPageViewModel || p.linkNavigator || p.loggingManager);
  EXPECT_TRUE(p.rightToLeft);
  // The settings keep document order, and each gets the variant type of its JSON value: true is
  // bool, 1 is int32, "x" is a wide string and 0.5 is double.
  ASSERT_EQ(p.localSettings.size(), 4u);
  EXPECT_EQ(std::get<bool>(p.localSettings[0].second), true);
  EXPECT_EQ(std::get<std::int32_t>(p.localSettings[1].second), 1);
  EXPECT_EQ(std::get<std::wstring>(p.localSettings[2].second), L"x");
  EXPECT_EQ(std::get<double>(p.localSettings[3].second), 0.5);
  // The log file path is read as given.
  EXPECT_EQ(p.logFile, "/tmp/korvo-test.log");
}

TEST(FrameworkProfile, WithoutASectionTheDefaultsApply) {
  const auto p = Read(R"({"description": "no framework section"})");
  // With no section, agentStatus is 0, mainPageViewModel is on and there are no data source texts.
  EXPECT_EQ(p.agentStatus, 0);
  EXPECT_TRUE(p.mainPageViewModel);
  EXPECT_FALSE(p.dataSourceTexts);
}

TEST(FrameworkProfile, AMalformedSectionGetsTheProfilesOneLineError) {
  struct Case {
    const char* json;
    const char* error;
  };
  // Each message names the file, the JSON path, what was expected and the value found with its
  // JSON type.
  const Case cases[] = {
      {R"({"framework": {"agentStatus": "x"}})",
       R"(machine profile test.json: at /framework/agentStatus: expected a 32-bit integer, found string "x")"},
      {R"({"framework": {"services": {"startDelayMs": -5}}})",
       "machine profile test.json: at /framework/services/startDelayMs: expected a delay in milliseconds, or -1 for "
       "never, found number -5"},
      {R"({"framework": {"services": {"startFailure": "E_FAIL"}}})",
       R"(machine profile test.json: at /framework/services/startFailure: expected an HRESULT: null, a number or a text such as "0x80004005", found string "E_FAIL")"},
      {R"({"framework": {"activities": [{"reason": 1, "canCancel": "yes"}]}})",
       R"(machine profile test.json: at /framework/activities/0/canCancel: expected true or false, found string "yes")"},
      {R"({"framework": {"localSettings": {"key": [1]}}})",
       "machine profile test.json: at /framework/localSettings/key: expected a Boolean, a string or a number, found "
       "array [1]"},
      {R"({"framework": []})", "machine profile test.json: at /framework: expected an object, found array []"},
      {R"({"ui": {"windowWidth": 0}})",
       "machine profile test.json: at /ui/windowWidth: expected a size from 1 to 100000, found number 0"},
      // Numbers near 2^64 once wrapped to -1: a start that never ends, a failure that is no failure.
      {R"({"framework": {"services": {"stopDelayMs": 18446744073709551615}}})",
       "machine profile test.json: at /framework/services/stopDelayMs: expected a 32-bit integer, found number "
       "18446744073709551615"},
      {R"({"framework": {"player": {"stopFailure": 18446744073709551615}}})",
       R"(machine profile test.json: at /framework/player/stopFailure: expected an HRESULT: null, a number or a text such as "0x80004005", found number 18446744073709551615)"},
      {R"({"framework": {"activities": [{"reason": 18446744073709551615}]}})",
       "machine profile test.json: at /framework/activities/0/reason: expected a 32-bit integer, found number "
       "18446744073709551615"},
  };
  // The JSON is streamed so a failure names its case.
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.json), c.error) << c.json;
  // A misspelt member is named, not ignored.
  const auto unknown = ErrorOf(R"({"framework": {"agentStatuss": 1}})");
  // rfind from position 0 tests the prefix only: the path, "unknown member" and the start of the
  // list of known names.
  EXPECT_EQ(unknown.rfind("machine profile test.json: at /framework/agentStatuss: unknown member; expected one of: "
                          "trace, agentStatus,",
                          0),
            0u)
      << unknown;
  // The error stays on one line.
  EXPECT_EQ(unknown.find('\n'), std::string::npos);
}

TEST(FrameworkProfileDeathTest, AProgramStopsWithTheLineAndCode2LikeForTheRestOfTheProfile) {
  // The threadsafe style starts each child afresh, so the child loads its profile from the start.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Each profile is written by the child that reads it, in a folder that is static so that the exit which
  // ends the child removes it (a folder of the test's own scope would outlive the child).
  EXPECT_EXIT(
      {
        static const testing_support::TempDir dir;
        const auto framework = dir.Write("framework.json", R"({"framework": {"agentStatus": true}})");
        testing_support::ScopedEnv env("KORVO_MACHINE", framework.c_str());
        pal::LoadMachineForProcess();
        LoadFrameworkForProcess();
      },
      testing::ExitedWithCode(2),
      "^machine profile .*framework.json: at /framework/agentStatus: expected a 32-bit integer, found boolean true\n$");
  // The platform's own os section fails the same way, with exit code 2 and the one-line message.
  EXPECT_EXIT(
      {
        static const testing_support::TempDir dir;
        const auto os = dir.Write("os.json", R"({"os": {"build": true}})");
        testing_support::ScopedEnv env("KORVO_MACHINE", os.c_str());
        pal::LoadMachineForProcess();
      },
      testing::ExitedWithCode(2),
      "^machine profile .*os.json: at /os/build: expected an unsigned 32-bit number, found boolean true\n$");
}

namespace playback_profile_test {
// Splices a playback fragment in as framework.playback and reads it as a profile named test.json.
FrameworkProfile ReadPlayback(const std::string& playback) {
  return ReadFrameworkProfile(
      pal::ParseMachineProfile(R"({"framework": {"playback": )" + playback + "}}", "test.json", {}));
}
}  // namespace playback_profile_test

using namespace playback_profile_test;

// The player flags, two cached tabs, the parser's rejected texts and the patch failure are read
// together.
TEST(PlaybackProfile, ReadsThePlayerAndTheTabCache) {
  const auto p = ReadPlayback(R"({"windowFlag": true, "dynamicTabs": false, "fullscreen": true,
      "tabCache": {"info": {"content": "old", "stale": true}, "cast": {"content": "names"}},
      "parserRejects": ["bad"], "patchFailure": "0x80004005"})")
                     .playback;
  EXPECT_TRUE(p.windowFlag && p.fullscreen);
  EXPECT_FALSE(p.dynamicTabs);
  // Cached tabs keep document order.
  ASSERT_EQ(p.tabCache.size(), 2u);
  EXPECT_EQ(p.tabCache[0].key, L"info");
  EXPECT_EQ(p.tabCache[0].content, L"old");
  EXPECT_TRUE(p.tabCache[0].stale);
  // A tab without stale is not stale.
  EXPECT_FALSE(p.tabCache[1].stale);
  EXPECT_EQ(p.parserRejects, std::vector<std::wstring>{L"bad"});
  // The text HRESULT reads as E_FAIL.
  EXPECT_EQ(p.patchFailure, pal::E_FAIL);
}

TEST(PlaybackProfile, AMistakeNamesItsPlace) {
  // A miscased member, a missing content, a numeric content, a non-array parserRejects and an
  // unparsable patchFailure.
  for (const char* bad :
       {R"({"windowflag": true})", R"({"tabCache": {"info": {"stale": true}}})",
        R"({"tabCache": {"info": {"content": 1}}})", R"({"parserRejects": "bad"})", R"({"patchFailure": "oops"})"}) {
    try {
      ReadPlayback(bad);
      ADD_FAILURE() << "accepted " << bad;
    } catch (const pal::ProfileError& e) {
      // The message must contain the playback path.
      EXPECT_NE(std::string(e.what()).find("/framework/playback"), std::string::npos) << e.what();
    }
  }
}

// The shutdown outcomes come from three sections: services, appContext and player.
TEST(FrameworkProfile, ReadsTheShutdownOutcomes) {
  const auto p = Read(R"({"framework": {"services": {"teardownFailure": "0x80004005"},
                                        "appContext": {"uninitializeFailure": -2147024891},
                                        "player": {"stopDelayMs": -1}}})");
  EXPECT_EQ(p.teardownFailure, pal::E_FAIL);
  // The decimal failure reads as E_ACCESSDENIED.
  EXPECT_EQ(p.uninitializeFailure, pal::E_ACCESSDENIED);
  EXPECT_EQ(p.playerStopDelayMs, -1);
  // An empty profile gives no failures and a player stop delay of 0.
  const auto defaults = Read("{}");
  EXPECT_EQ(defaults.teardownFailure, pal::S_OK);
  EXPECT_EQ(defaults.uninitializeFailure, pal::S_OK);
  EXPECT_EQ(defaults.playerStopDelayMs, 0);
  try {
    // -1 is the only negative delay accepted, so -2 is an error.
    Read(R"({"framework": {"player": {"stopDelayMs": -2}}})");
    ADD_FAILURE() << "no error";
  } catch (const pal::ProfileError& e) {
    // STREQ compares the whole message, not just a prefix.
    EXPECT_STREQ(e.what(),
                 "machine profile test.json: at /framework/player/stopDelayMs: expected a delay in milliseconds, "
                 "or -1 for never, found number -2");
  }
}
