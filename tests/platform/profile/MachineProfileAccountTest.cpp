// The machine profile's sections for the current user and the program-data folder: each mistake stops
// with one line naming its place.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "ProfileRefusal.h"
#include "platform/profile/MachineProfile.h"

using namespace pal;

TEST(AccountProfile, MistakesStopWithOneLineNamingThePlace) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"user": {"sid": "S-1-5-x"}})", "at /user/sid: expected a SID in its text form"},
      {R"({"user": {"name": "x"}})", "at /user/name: unknown member"},
      {R"({"programData": {"queryError": -1}})", "at /programData/queryError: expected an unsigned 32-bit number"},
  };
  for (const auto& [text, expected] : cases) {
    const std::string error = profile_refusal::ParseError(text, "test.json");
    EXPECT_NE(error.find(expected), std::string::npos) << text << "\n -> " << error;
  }
}
