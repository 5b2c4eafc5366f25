// The machine profile's sections for the process token, COM, the module loader and Direct3D devices.
#include <gtest/gtest.h>

#include "ProfileRefusal.h"
#include "platform/profile/MachineProfile.h"

using namespace pal;

// Named fields overlay DefaultMachine, so com.mtaUsage stays S_OK and the hardware driver stays
// available. Result codes are accepted as hex strings or signed decimals, and "10_1" is stored as
// 0xa100. drivers[1] is the hardware entry, per the variable it is bound to.
TEST(MachineProfile, ProcessAndDeviceSectionsOverlayTheDefault) {
  const Machine m = ParseMachineProfile(R"({
      "token": {"elevationType": "full", "elevationQueryError": 5},
      "com": {"globalOptionsCreate": "0x80040154", "initialize": -2147418113},
      "libraryLoadErrors": {"Microsoft.WindowsAppRuntime.dll": 126},
      "direct3d": {"deviceManagerLock": "0x80004005",
                   "drivers": {"hardware": {"videoSupport": false, "maxFeatureLevel": "10_1"},
                               "warp": {"available": false, "failure": "0x887A0004"}}}})",
                                        "test.json", {});
  EXPECT_EQ(m.token.elevationType, 2u);
  EXPECT_EQ(m.token.elevationQueryError, 5u);
  EXPECT_EQ(m.com.globalOptionsCreate, REGDB_E_CLASSNOTREG);
  EXPECT_EQ(m.com.initialize, E_UNEXPECTED);
  EXPECT_EQ(m.com.mtaUsage, S_OK);
  EXPECT_EQ(m.libraryLoadErrors.at(L"Microsoft.WindowsAppRuntime.dll"), ERROR_MOD_NOT_FOUND);
  EXPECT_EQ(m.direct3d.deviceManagerLock, E_FAIL);
  const auto& hardware = m.direct3d.drivers[1];
  EXPECT_TRUE(hardware.available);  // kept from the default
  EXPECT_FALSE(hardware.videoSupport);
  EXPECT_EQ(hardware.maxFeatureLevel, 0xa100u);
  EXPECT_FALSE(m.direct3d.drivers[5].available);
}

// Each bad section is refused with a message that names its JSON path and what was expected.
// Misspelled members are refused as unknown, and a numeric string is not taken as a number.
TEST(MachineProfile, ProcessSectionMistakesNameTheirPlace) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {R"({"token": {"elevationType": "admin"}})",
       "at /token/elevationType: expected \"default\", \"full\" or \"limited\""},
      {R"({"com": {"mtaUsage": "0xZZ"}})", "at /com/mtaUsage: expected a result code"},
      {R"({"com": {"mtaUsag": 0}})", "at /com/mtaUsag: unknown member"},
      {R"({"direct3d": {"drivers": {"hardware": {"maxFeatureLevel": "13_0"}}}})",
       "at /direct3d/drivers/hardware/maxFeatureLevel: expected a feature level"},
      {R"({"libraryLoadErrors": {"a.dll": "126"}})", "at /libraryLoadErrors/a.dll: expected an unsigned 32-bit number"},
  };
  for (const auto& c : cases) {
    // The helper from ProfileRefusal.h returns the refusal's message for file name bad.json.
    const std::string error = profile_refusal::ParseError(c.text, "bad.json");
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.text << "\n -> " << error;
  }
}
