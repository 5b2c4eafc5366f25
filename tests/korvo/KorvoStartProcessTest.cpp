/*
 * Runs the Korvo program as a separate process on a temporary data root and checks how a start
 * goes. It covers the main window's title, the order of traced framework calls on standard error,
 * and the automation flag written to stored settings. It also covers the one-line exits for an
 * unreadable profile, resource file or settings folder. Env combines a test's variables with the
 * environment for dir_, and Run starts the program once with a given machine profile. Tests that
 * keep the program running end it with SIGTERM and expect exit code zero.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include <signal.h>

#include <nlohmann/json.hpp>

#include "support/ChildProcess.h"
#include "support/KorvoProcessFixture.h"
#include "support/OutputChecks.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

using testing_support::ProgramResult;
using testing_support::RunProgram;
using testing_support::TempDir;

namespace {

class KorvoStart : public ::testing::Test {
 protected:
  // The programs run on this test's data root and runtime folder.
  std::map<std::string, std::string> Env(std::map<std::string, std::string> env = {}) const {
    // std::map::merge moves only keys the caller did not already set, so a caller's value wins
    // over the data root's entry of the same name.
    env.merge(testing_support::DataRootEnvironment(dir_.Path()));
    return env;
  }
  // Runs the program with no arguments and KORVO_MACHINE set to the given path, returning its
  // output and exit once it ends.
  ProgramResult Run(const std::string& machineFile) {
    return RunProgram(KORVO_PROGRAM, {}, Env({{"KORVO_MACHINE", machineFile}}));
  }

  TempDir dir_;
};

}  // namespace

TEST_F(KorvoStart, TheMainWindowIsTitledFromThePackagesResourcesAndTheOwnerEndsWithZeroOnSigterm) {
  // Only a profile naming resourcesFile reads r.json: the empty profile keeps the default title,
  // while m.json takes AppDisplayName from map M.
  dir_.Write("r.json", R"({"mainMap": "M", "maps": {"M": {"Resources": {"AppDisplayName": "Korvo Nightly"}}}})");
  // Each case pairs a KORVO_MACHINE value with the activation line expected on standard error.
  const struct {
    std::string profile;
    const char* line;
  } cases[] = {
      {"", "window 1 \"Korvo\": activated"},
      {dir_.Write("m.json", R"({"resourcesFile": "r.json"})").string(), "window 1 \"Korvo Nightly\": activated"},
  };
  for (const auto& c : cases) {
    testing_support::ProgramRun owner({KORVO_PROGRAM},
                                      Env({{"KORVO_MACHINE", c.profile}, {"KORVO_DIALOG_ANSWER", "primary"}}));
    EXPECT_TRUE(owner.WaitForErr(c.line)) << owner.Out() << owner.Err();
    // The requested end: the program must exit with 0 rather than die by the signal.
    owner.Signal(SIGTERM);
    EXPECT_EQ(owner.Wait(), 0) << owner.Err();
  }
}

TEST_F(KorvoStart, TheOwnerConstructsTheApplicationStoresTheAutomationFlagAndEndsWithZeroOnSigterm) {
  // Turning on the framework trace produces the "framework: " lines checked below.
  const auto profile = dir_.Write("m.json", R"({"framework": {"trace": true}})").string();
  const auto settings =
      dir_.Path() / "data" / "Packages" / "ZelvinInc.KorvoWin_h3r5tz0kq7vsc" / "Settings" / "settings.json";
  // The second start has no switch and overwrites the first one's true.
  for (const bool automation : {true, false}) {
    SCOPED_TRACE(automation ? "with the switch" : "without the switch");
    std::vector<std::string> argv = {KORVO_PROGRAM};
    if (automation) argv.push_back("/runningUnderAutomation");
    testing_support::ProgramRun owner(argv, Env({{"KORVO_MACHINE", profile}, {"KORVO_DIALOG_ANSWER", "primary"}}));
    ASSERT_TRUE(owner.WaitForErr("window 1 \"Korvo\": activated")) << owner.Out() << owner.Err();
    // Waiting for the last launch step ensures every earlier line is already in Err before it is
    // copied.
    ASSERT_TRUE(owner.WaitForErr("MainPage.NavigateToLinkAsync(\"\", true)\n"))
        << owner.Err();  // the streams are read apart
    // The application object was made before the launch ran, handing the container over first; the
    // launch then went through its steps in order.
    const std::string err = owner.Err();
    // rfind with position 0 can match only at the start, so standard error must begin with exactly
    // these five lines.
    EXPECT_EQ(err.rfind("framework: ServiceProvider created\n"
                        "framework: UIBroker.SetServiceProvider(container)\n"
                        "framework: LocalizationService.Initialize()\n"
                        "framework: Korvo.Controls.ViewsXamlMetadataProvider()\n"
                        "framework: Window 1 created\n",
                        0),
              0u)
        << err;
    // InOrder checks only the relative order, so other lines may fall between these steps.
    ASSERT_TRUE(testing_support::InOrder(
        err, {"AppContext.Initialize()", "ServiceProvider.RegisterFactory(0, factory)", "TVServices.Initialize()",
              "TVModels.Initialize()", "TVControls.Initialize()", "Korvo.Controls.Module.Startup()", "UIBroker.Start()",
              "ServiceProvider.StartAsync()", "ServiceBridge.SetHostContext(host context)",
              "ServiceBridge.RegisterVideoPlaybackClient(client)", "OnLaunch activation args (Launch): ''",
              "MainPageViewModel.CreateAsync(container) -> view model", "MainPage.SetViewModel(view model)",
              "Window 1.SetMinimumSize(890, 420)", "EventBus.RaiseUserActivity", "Window 1.SetSecondWindowFlag(false)",
              "EventBus.RaiseWindowActivated(null, 0)", "MainPage.NavigateToLinkAsync(\"\", true)"}));
    const auto stored = nlohmann::json::parse(std::ifstream(settings));
    // Settings are stored as objects with a type and a value, so the flag reads back as a Boolean
    // entry.
    EXPECT_EQ(stored["values"]["RunningUnderAutomation"], (nlohmann::json{{"type", "Boolean"}, {"value", automation}}));
    owner.Signal(SIGTERM);
    EXPECT_EQ(owner.Wait(), 0) << owner.Err();
  }
}

TEST_F(KorvoStart, ABadProfileOrResourceFileStopsWithOneLine) {
  struct Case {
    const char* what;
    const char* profile;    // null: the profile file does not exist
    const char* resources;  // written as r.json when not null
    std::string line;       // the start of the one line on standard error, after the folder
  };
  // The 99th nested {"a": opens at column 31 + 5 * 98 + 1 = 522 and brings the depth to 101, which
  // gives the column expected below.
  std::string deepTree = R"({"mainMap": "M", "maps": {"M": )";
  for (int i = 0; i < 65000; ++i) deepTree += R"({"a":)";
  // The closing string has 65000 braces for the nested objects plus two for "maps" and the root.
  deepTree += "\"x\"" + std::string(65000, '}') + "}}";
  const Case cases[] = {
      {"missing profile", nullptr, nullptr, "m.json: cannot be read: No such file or directory"},
      // These once aborted (exit 134) or crashed with nothing printed.
      {"number beyond a double in profile", R"({"os": {"major": 1e400}})", nullptr,
       "m.json: at line 1, column 18: expected a number of finite size, found 1e400"},
      {"deep resource tree", R"({"resourcesFile": "r.json"})", deepTree.c_str(),
       "r.json: at line 1, column 522: expected objects and arrays nested at most 100 deep"},
      {"wrapped number in framework section", R"({"framework": {"services": {"startDelayMs": 18446744073709551615}}})",
       nullptr,
       "m.json: at /framework/services/startDelayMs: expected a 32-bit integer, found number 18446744073709551615"},
      {"malformed profile", "{\"os\": ", nullptr, "m.json: at line 1, column 8: expected well-formed JSON"},
      {"wrong type in profile", R"({"os": {"build": "22631"}})", nullptr,
       "m.json: at /os/build: expected an unsigned 32-bit number, found string \"22631\""},
      {"missing resource file", R"({"resourcesFile": "absent.json"})", nullptr,
       "absent.json: cannot be read: No such file or directory"},
      {"malformed resource file", R"({"resourcesFile": "r.json"})", "{\"maps\": [",
       "r.json: at line 1, column 11: expected well-formed JSON"},
      {"wrong type in resource file", R"({"resourcesFile": "r.json"})",
       R"({"mainMap": "M", "maps": {"M": {"Resources": {"AppDisplayName": null}}}})",
       "r.json: at /maps/M/Resources/AppDisplayName: expected a string resource or an object of resources, found null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh folder per case keeps one case's m.json or r.json from reaching the next, while the
    // data root stays dir_.
    TempDir dir;
    const auto profile = dir.Path() / "m.json";
    if (c.profile != nullptr) dir.Write("m.json", c.profile);
    if (c.resources != nullptr) dir.Write("r.json", c.resources);
    const auto result = Run(profile.string());
    // Exit code 2 for every case here.
    EXPECT_TRUE(testing_support::EndedWithOneLine(result, 2));  // one line, nothing else
    EXPECT_EQ(result.out, "");
    // For example "absent.json: ..." is not a profile line, so it gets the "resource file "
    // prefix.
    const std::string kind = c.line.starts_with("m.json") ? "machine profile " : "resource file ";
    // Appending an empty path element gives the folder with a trailing separator, so the expected
    // text reads as "machine profile <folder>/m.json: ...".
    const std::string expected = kind + (dir.Path() / "").string() + c.line;
    // Only the expected prefix is compared, so anything after it on the line is allowed.
    EXPECT_EQ(result.err.substr(0, expected.size()), expected) << result.err;
  }
}

TEST_F(KorvoStart, SettingsThatCannotBeOpenedEndTheStartWithOneLineNamingTheCause) {
  // The package's folder is a file, so its settings folder cannot be made.
  std::filesystem::create_directories(dir_.Path() / "data" / "Packages");
  // A regular file takes the path where the package folder would be created.
  dir_.Write("data/Packages/ZelvinInc.KorvoWin_h3r5tz0kq7vsc", "not a folder");
  const auto result = RunProgram(KORVO_PROGRAM, {}, Env());
  EXPECT_TRUE(testing_support::EndedWithOneLine(result, 5));  // E_FAIL's low byte
  EXPECT_TRUE(
      result.err.starts_with("korvo: fail-fast 0x80004005: the application's initialization callback failed: "
                             "local settings: cannot create the folder "))
      << result.err;
  // The operating system's error text follows the folder name.
  EXPECT_NE(result.err.find("Not a directory"), std::string::npos) << result.err;
}
