/*
 * Tests how the playback part of a framework profile is read. ReadPlayback splices a JSON fragment
 * in as framework.playback, parses it under the name test.json and reads the framework settings.
 * Each test therefore gives only the playback object.
 */
#include <gtest/gtest.h>

#include "framework/standin/StandIn.h"
#include "platform/profile/MachineProfile.h"

using namespace Vexa::StandIn;

namespace playback_profile_test {
// The fragment is spliced as text, so it must itself be a complete JSON value.
FrameworkProfile ReadPlayback(const std::string& playback) {
  return ReadFrameworkProfile(pal::ParseMachineProfile(R"({"framework": {"playback": )" + playback + "}}", "test.json", {}));
}
}  // namespace playback_profile_test

using namespace playback_profile_test;

TEST(PlaybackProfile, ReadsThePlayerAndTheTabCache) {
  const auto p = ReadPlayback(R"({"windowFlag": true, "dynamicTabs": false, "fullscreen": true,
      "tabCache": {"info": {"content": "old", "stale": true}, "cast": {"content": "names"}},
      "parserRejects": ["bad"], "patchFailure": "0x80004005"})").playback;
  EXPECT_TRUE(p.windowFlag && p.fullscreen);
  EXPECT_FALSE(p.dynamicTabs);
  // The tab cache keeps document order, so "info" comes first.
  ASSERT_EQ(p.tabCache.size(), 2u);
  EXPECT_EQ(p.tabCache[0].key, L"info");
  EXPECT_EQ(p.tabCache[0].content, L"old");
  EXPECT_TRUE(p.tabCache[0].stale);
  // stale is false when omitted.
  EXPECT_FALSE(p.tabCache[1].stale);
  EXPECT_EQ(p.parserRejects, std::vector<std::wstring>{L"bad"});
  // The text form of the HRESULT is parsed.
  EXPECT_EQ(p.patchFailure, pal::E_FAIL);
}

TEST(PlaybackProfile, AMistakeNamesItsPlace) {
  // Respectively a miscased member, a missing content, a numeric content, a parserRejects that is
  // not an array, and an unparsable patchFailure.
  for (const char* bad : {R"({"windowflag": true})", R"({"tabCache": {"info": {"stale": true}}})",
                          R"({"tabCache": {"info": {"content": 1}}})", R"({"parserRejects": "bad"})",
                          R"({"patchFailure": "oops"})"}) {
    try {
      ReadPlayback(bad);
      ADD_FAILURE() << "accepted " << bad;
    } catch (const pal::ProfileError& e) {
      // Every error must name the JSON path it arose under.
      EXPECT_NE(std::string(e.what()).find("/framework/playback"), std::string::npos) << e.what();
    }
  }
}
