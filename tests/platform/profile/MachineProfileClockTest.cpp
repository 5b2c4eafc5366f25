// The profile's "clock" section: how fast the described machine's time runs, bounded like every field.
#include <gtest/gtest.h>

#include <string>

#include "ProfileRefusal.h"
#include "platform/profile/MachineProfile.h"

using namespace pal;

TEST(MachineClockProfile, TheRateIsAWholeNumberFromOneToTenThousand) {
  EXPECT_EQ(DefaultMachine().clock.rate, 1u);
  EXPECT_EQ(ParseMachineProfile(R"({"clock": {"rate": 1000}})", "p.json", "/").clock.rate, 1000u);
  EXPECT_EQ(ParseMachineProfile(R"({"clock": {"rate": 10000}})", "p.json", "/").clock.rate, 10000u);
  EXPECT_EQ(ParseMachineProfile(R"({"clock": {}})", "p.json", "/").clock.rate, 1u);

  const struct {
    const char* text;
    const char* line;
  } bad[] = {
      {R"({"clock": {"rate": 0}})",
       "machine profile p.json: at /clock/rate: expected a whole number from 1 to 10000, found number 0"},
      {R"({"clock": {"rate": 10001}})",
       "machine profile p.json: at /clock/rate: expected a whole number from 1 to 10000, found number 10001"},
      {R"({"clock": {"rate": -1}})",
       "machine profile p.json: at /clock/rate: expected a whole number from 1 to 10000, found number -1"},
      {R"({"clock": {"rate": 2.5}})",
       "machine profile p.json: at /clock/rate: expected a whole number from 1 to 10000, found number 2.5"},
      {R"({"clock": {"rate": 1e300}})",
       "machine profile p.json: at /clock/rate: expected a whole number from 1 to 10000, found number 1e+300"},
      {R"({"clock": {"rate": "fast"}})",
       "machine profile p.json: at /clock/rate: expected a whole number from 1 to 10000, found string \"fast\""},
      {R"({"clock": {"speed": 2}})", "machine profile p.json: at /clock/speed: unknown member; expected one of: rate"},
      {R"({"clock": 1000})", "machine profile p.json: at /clock: expected an object, found number 1000"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(profile_refusal::ParseError(c.text, "p.json", "/"), c.line);
  }
}
