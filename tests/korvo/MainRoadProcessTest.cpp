// The program as a person runs it from a shell: the first-run questions, the main window and its saved
// geometry, later activations from another shell, and the ways it ends.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/KorvoProcessFixture.h"
#include "support/OutputChecks.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "support/TestSupport.h"

using testing_support::ProgramRun;
using testing_support::TempDir;

namespace {

constexpr const char* kWebView2Key =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr const char* kShownLine = "window 1 \"Korvo\": activated";

class MainRoad : public ::testing::Test {
 protected:
  // A profile that answers every dialog by title; the framework traces its calls.
  std::string Profile(const std::string& name, nlohmann::json profile) {
    if (!profile.contains("framework")) profile["framework"] = nlohmann::json::object();
    profile["framework"]["trace"] = true;
    return dir_.Write(name + ".json", profile.dump()).string();
  }

  std::map<std::string, std::string> Env(const std::string& profile) const {
    auto env = testing_support::DataRootEnvironment(dir_.Path());
    env.emplace("KORVO_MACHINE", profile);
    return env;
  }

  std::unique_ptr<ProgramRun> Korvo(const std::string& profile, std::vector<std::string> args = {}) {
    args.insert(args.begin(), KORVO_PROGRAM);
    return std::make_unique<ProgramRun>(std::move(args), Env(profile));
  }

  std::unique_ptr<ProgramRun> Activate(const std::string& profile, std::vector<std::string> args) {
    args.insert(args.begin(), KORVO_ACTIVATE);
    return std::make_unique<ProgramRun>(std::move(args), Env(profile));
  }

  nlohmann::json Settings() const { return testing_support::StoredSettings(dir_.Path() / "data"); }

  static nlohmann::json Single(double value) { return {{"type", "Single"}, {"value", value}}; }
  static nlohmann::json Int32(int value) { return {{"type", "Int32"}, {"value", value}}; }

  static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

  TempDir dir_;
};

const nlohmann::json kAccept = {{"License Agreement", "primary"}};

}  // namespace

TEST_F(MainRoad, TheLicenceIsAskedUntilAcceptedAndARefusalEndsWithZeroBeforeTheFramework) {
  const auto refuse = Profile("refuse", {{"ui", {{"dialogAnswers", {{"License Agreement", "close"}}}}}});
  auto first = Korvo(refuse);
  EXPECT_EQ(first->Wait(), 0) << first->Err();
  EXPECT_TRUE(Has(first->Err(), "LicenseAgreementControl: accepted false")) << first->Err();
  EXPECT_FALSE(Has(first->Err(), "TVServices.Initialize()")) << first->Err();
  EXPECT_FALSE(Settings().contains("AgreedToEULA"));

  const auto accept = Profile("accept", {{"ui", {{"dialogAnswers", kAccept}, {"steps", {"close"}}}}});
  auto second = Korvo(accept);
  EXPECT_EQ(second->Wait(), 0) << second->Err();
  EXPECT_TRUE(Has(second->Err(), kShownLine)) << second->Err();
  EXPECT_EQ(Settings()["AgreedToEULA"], (nlohmann::json{{"type", "Boolean"}, {"value", true}}));

  // Stored: no policy is needed any more, and nothing asks.
  auto third = Korvo(Profile("plain", {{"ui", {{"steps", {"close"}}}}}));
  EXPECT_EQ(third->Wait(), 0) << third->Err();
  EXPECT_FALSE(Has(third->Err(), "LicenseAgreementControl")) << third->Err();
  EXPECT_TRUE(Has(third->Err(), kShownLine)) << third->Err();
}

TEST_F(MainRoad, AMissingPrerequisiteShowsItsDialogAndEndsWithZeroBeforeAnyModuleStarts) {
  const nlohmann::json noWebView2 = {{"registry", {{kWebView2Key, {{"pv", {{"type", "REG_SZ"}, {"value", ""}}}}}}},
                                     {"webView2", {{"failure", "0x80070002"}}}};
  const nlohmann::json noMediaFeaturePack = {{"systemDirectoryFiles", {"kernel32.dll", "ntdll.dll"}}};
  nlohmann::json neither = noWebView2;
  neither.update(noMediaFeaturePack);
  // An older version of the other product runs: its dialog has only a way out.
  const nlohmann::json olderProductRunning = {
      {"namedObjects", {{{"name", "Grellow-{A47F1C2E-8D35-4B96-9E0A-3C5B7D21F864}"}, {"type", "mutex"}}}},
      {"installerProducts",
       {{{"productCode", "{0D1E2F3A-4B5C-4D6E-8F70-8192A3B4C5D6}"},
         {"upgradeCode", "{5B7E2C94-D31F-4A68-9E05-7C8A1F3B6D20}"},
         {"properties", {{"VersionString", "12.10.0"}, {"ProductName", "Grellow"}}}}}}};
  const struct {
    const char* what;
    nlohmann::json profile;
    const char* title;
    const char* notShown;  // a later check's title
  } cases[] = {
      {"no WebView2", noWebView2, "WebView2 Runtime required", "Media Feature Pack required"},
      {"no Media Feature Pack", noMediaFeaturePack, "Media Feature Pack required", "WebView2 Runtime required"},
      {"neither: the first check ends the launch", neither, "WebView2 Runtime required", "Media Feature Pack required"},
      {"older product running: its dialog ends the launch before the licence", olderProductRunning,
       "Update Grellow to continue", "License Agreement"},
  };
  const auto jumpListFile =
      dir_.Path() / "data" / "Packages" / "ZelvinInc.KorvoWin_h3r5tz0kq7vsc" / "JumpList" / "jumplist.json";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(jumpListFile);
    auto profile = c.profile;
    profile["ui"] = {{"dialogAnswer", "close"}};
    // The taskbar's list from an earlier version: the launch clears it even when it goes no further.
    profile["jumpList"] = {{"prefill", {{"systemGroupKind", "Recent"}, {"items", {{{"arguments", "/play 42"}}}}}}};
    auto run = Korvo(Profile("missing", profile));
    EXPECT_EQ(run->Wait(), 0) << run->Err();
    EXPECT_TRUE(Has(run->Out() + run->Err(), c.title)) << run->Out() << run->Err();
    EXPECT_FALSE(Has(run->Out() + run->Err(), c.notShown)) << run->Out() << run->Err();
    EXPECT_FALSE(Has(run->Err(), "TVServices.Initialize()")) << run->Err();
    EXPECT_FALSE(Has(run->Err(), "AppContext.Initialize()")) << run->Err();
    EXPECT_FALSE(Has(run->Err(), kShownLine)) << run->Err();
    std::ifstream stored(jumpListFile);
    ASSERT_TRUE(stored) << "the jump list was never saved";
    const auto list = nlohmann::json::parse(stored);
    EXPECT_EQ(list["systemGroupKind"], "None");
    EXPECT_EQ(list["items"], nlohmann::json::array());
  }
}

TEST_F(MainRoad, AWindowsVersionWithTheNoticeShowsItAfterTheLicenceAndTheWindowStillOpens) {
  const auto notice = "Update Windows for the best experience";
  auto run = Korvo(Profile(
      "notice",
      {{"os", {{"major", 10}, {"minor", 0}, {"build", 22000}, {"nativeMachine", "x64"}}},
       {"ui", {{"dialogAnswers", {{"License Agreement", "primary"}, {notice, "close"}}}, {"steps", {"close"}}}}}));
  EXPECT_EQ(run->Wait(), 0) << run->Err();
  EXPECT_TRUE(
      testing_support::InOrder(run->Err(), {"License Agreement", notice, "TVServices.Initialize()", kShownLine}))
      << run->Err();
}

TEST_F(MainRoad, TheWindowOpensAtTheFirstRunSizeFollowsMovesAndOpensWhereItWasLeft) {
  // First run: the machine's window of 1280 x 800 is within the layout values and stays as it is.
  auto first = Korvo(Profile(
      "first",
      {{"ui",
        {{"dialogAnswers", kAccept}, {"windowHeight", 800}, {"steps", {"move 100 50", "resize 1500 900", "close"}}}}}));
  EXPECT_EQ(first->Wait(), 0) << first->Err();
  EXPECT_TRUE(Has(first->Err(), "window 1 \"Korvo\": shown at")) << first->Err();
  EXPECT_TRUE(Has(first->Err(), "MainPage.NavigateToLinkAsync(\"\", true)")) << first->Err();
  auto settings = Settings();
  EXPECT_EQ(settings["InitialWindowPositionX"], Single(100));
  EXPECT_EQ(settings["InitialWindowPositionY"], Single(50));
  EXPECT_EQ(settings["InitialWindowWidth"], Single(1500));
  EXPECT_EQ(settings["InitialWindowHeight"], Single(900));
  EXPECT_EQ(settings["InitialWindowState"], Int32(0));

  // Next launch: placed where it was left; maximised, its rectangle stays the one before.
  auto second = Korvo(Profile("second", {{"ui", {{"steps", {"maximise", "move 5 5", "close"}}}}}));
  EXPECT_EQ(second->Wait(), 0) << second->Err();
  EXPECT_TRUE(Has(second->Err(), "SetPlacement(100, 50, 1500, 900)")) << second->Err();
  settings = Settings();
  EXPECT_EQ(settings["InitialWindowPositionX"], Single(100));
  EXPECT_EQ(settings["InitialWindowWidth"], Single(1500));
  EXPECT_EQ(settings["InitialWindowState"], Int32(1));

  // Maximised last time: only the state is applied.
  auto third = Korvo(Profile("third", {{"ui", {{"steps", {"close"}}}}}));
  EXPECT_EQ(third->Wait(), 0) << third->Err();
  EXPECT_TRUE(Has(third->Err(), "SetWindowState(1)")) << third->Err();
  EXPECT_FALSE(Has(third->Err(), "SetPlacement(")) << third->Err();
}

TEST_F(MainRoad, LaterActivationsFromAnotherShellReachTheRunningWindow) {
  const auto profile = Profile("owner", {{"ui", {{"dialogAnswers", kAccept}}}});
  auto owner = Korvo(profile);
  ASSERT_TRUE(owner->WaitForErr(kShownLine)) << owner->Err() << owner->Err();

  const struct {
    std::vector<std::string> korvo;     // the program itself with these arguments, when not empty
    std::vector<std::string> activate;  // else korvo-activate with these
    std::vector<std::string> lines;     // on the owner's standard error, in any order
  } cases[] = {
      // An option, not a link: were it missed, its second word would be navigated to, before the next link.
      {{"-SetPrefBool", "Foo", "1"}, {}, {"OnNewAppInstanceActivated activation args (Launch):"}},
      {{"korvo://title/1"},
       {},
       {"OnNewAppInstanceActivated deep link (Launch): 'korvo://title/1'",
        "MainPage.NavigateToLinkAsync(\"korvo://title/1\", false)"}},
      // The parser's error on an empty argument carries no code.
      {{""}, {}, {"error OnNewAppInstanceActivated -- Exception\n"}},
      {{"/url", "korvo://title/2"}, {}, {"MainPage.NavigateToLinkAsync(\"korvo://title/2\", false)"}},
      {{},
       {"--protocol", "korvo://title/3"},
       {"OnNewAppInstanceActivated activation args (Protocol): 'korvo://title/3'",
        "MainPage.NavigateToLinkAsync(\"korvo://title/3\", false)"}},
      {{},
       {"--file", "open", "/media/a.mkv"},
       {"OnNewAppInstanceActivated activation args (File->'open'): opening 1 files", "UIBroker.DispatchAction: open"}},
      {{},
       {"--file", "Open", "/media/a.mkv"},
       {"OnNewAppInstanceActivated activation args (File->'Open'): Error, not supported!"}},
      {{},
       {"--toast", R"(action=play;dict={"toastIdentifier":"t1","toastKind":2})"},
       {"OnNewAppInstanceActivated activation args (ToastNotification)",
        "NotificationService.HandleNotificationAsync(kind 2, "}},
      {{}, {"--toast", "garbage"}, {"HandleToastActivationAsync: Invalid argument"}},
      {{}, {"--kind", "5"}, {"OnNewAppInstanceActivated unhandled activation kind (5)"}},
      // Outside text reaches the terminal with its control characters made visible.
      {{"korvo://title/\x1b]0;owned\x07\x1b[2J"},
       {},
       {"OnNewAppInstanceActivated deep link (Launch): 'korvo://title/\\u001B]0;owned\\u0007\\u001B[2J'"}},
  };
  for (const auto& c : cases) {
    auto second = c.korvo.empty() ? Activate(profile, c.activate) : Korvo(profile, c.korvo);
    EXPECT_EQ(second->Wait(), 0) << second->Err();
    for (const auto& line : c.lines) EXPECT_TRUE(owner->WaitForErr(line)) << line << "\n" << owner->Err();
  }
  // The option is applied after its line is logged: wait (bounded) until the owner's write has landed.
  const nlohmann::json stored{{"type", "Boolean"}, {"value", true}};
  testing_support::Eventually([&] { return Settings()["Foo"] == stored; });
  EXPECT_EQ(Settings()["Foo"], stored);
  // The preference option navigates nowhere: the link after it was navigated to, and nothing before it.
  EXPECT_FALSE(Has(owner->Err(), "deep link (Launch): 'Foo'")) << owner->Err();
  EXPECT_FALSE(Has(owner->Err(), "NavigateToLinkAsync(\"Foo\"")) << owner->Err();
  EXPECT_FALSE(Has(owner->Err(), "\x1b")) << owner->Err();

  owner->Signal(SIGTERM);
  EXPECT_EQ(owner->Wait(), 0) << owner->Err();
  EXPECT_TRUE(Has(owner->Err(), "AppContext.Uninitialize()")) << owner->Err();
}

TEST_F(MainRoad, ClosingPassesTheQuitGuardAndStopsTheFrameworkInOrder) {
  const nlohmann::json activities = {{"activities", {{{"reason", 1}, {"canCancel", true}}}}};
  // Declined: the window stays, and stays after a second attempt.
  {
    auto declined = Korvo(Profile(
        "declined", {{"framework", activities}, {"ui", {{"dialogAnswers", kAccept}, {"dialogAnswer", "close"}}}}));
    ASSERT_TRUE(declined->WaitForErr(kShownLine)) << declined->Err() << declined->Err();
    for (std::size_t attempt = 1; attempt <= 2; ++attempt) {
      declined->Signal(SIGINT);
      EXPECT_TRUE(declined->WaitForErrTimes("WindowClosing cancelled", attempt)) << declined->Err();
      EXPECT_TRUE(declined->WaitForErrTimes("DialogPresenter: answered", attempt)) << declined->Err();
      // Told once the answer is known; from then on the signal is answered and the next one asks again.
      EXPECT_TRUE(declined->WaitForErrTimes("stays open (the close was cancelled)", attempt)) << declined->Err();
    }
    EXPECT_EQ(declined->Wait(std::chrono::seconds(0)), -1);
    EXPECT_FALSE(Settings().contains("InitialWindowState"));
  }
  // Confirmed: the window closes, the geometry is saved and the framework stops in order.
  auto confirmed = Korvo(Profile("confirmed", {{"framework", activities}, {"ui", {{"dialogAnswer", "primary"}}}}));
  ASSERT_TRUE(confirmed->WaitForErr(kShownLine)) << confirmed->Err() << confirmed->Err();
  confirmed->Signal(SIGTERM);
  EXPECT_EQ(confirmed->Wait(), 0) << confirmed->Err();
  const std::string err = confirmed->Err();
  EXPECT_TRUE(Has(err, "WindowClosing cancelled")) << err;
  EXPECT_TRUE(testing_support::InOrder(
      err, {"TVControls.Uninitialize()", "TVServices.Uninitialize()", "HostContext.NotifyClosed()", "UIBroker.Stop()",
            "ServiceProvider.StopAsync()", "AppContext.Uninitialize()"}));
  EXPECT_EQ(Settings()["InitialWindowState"], Int32(0));
}

TEST_F(MainRoad, AServicesStopThatNeverCompletesEndsTheProcessWithZeroAfterTenSeconds) {
  // The machine's clock runs 50 times fast: the watchdog's ten seconds take 200 ms.
  const auto started = std::chrono::steady_clock::now();
  auto run = Korvo(Profile("stuck", {{"clock", {{"rate", 50}}},
                                     {"framework", {{"services", {{"stopDelayMs", -1}}}}},
                                     {"ui", {{"dialogAnswers", kAccept}, {"steps", {"close"}}}}}));
  // The watchdog starts before the services are told to stop.
  ASSERT_TRUE(run->WaitForErr("ServiceProvider.StopAsync()")) << run->Err();
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(run->Wait(), 0) << run->Err();
  const auto ended = std::chrono::steady_clock::now();
  const auto waited = ended - begin;
  // Counted from before the start, however late the line reached this test: the watchdog's whole 200 ms
  // lie within it.
  EXPECT_GE(ended - started, std::chrono::milliseconds(200));
  // On the real clock it would have waited the whole ten seconds: less shows the machine's clock timed it.
  EXPECT_LT(waited, std::chrono::seconds(10));
  // Ended by the watchdog: the stop never completed, so nothing after it ran.
  EXPECT_FALSE(Has(run->Err(), "AppContext.Uninitialize()")) << run->Err();
  EXPECT_EQ(Settings()["InitialWindowState"], Int32(0));  // saved before the services' stop
}

TEST_F(MainRoad, TheAgentAlertAndTheLoadErrorUseTheirDialogs) {
  auto agent = Korvo(Profile(
      "agent", {{"framework", {{"agentStatus", 3}}}, {"ui", {{"dialogAnswers", kAccept}, {"steps", {"close"}}}}}));
  EXPECT_EQ(agent->Wait(), 0) << agent->Err();
  const std::string agentErr = agent->Err();
  const auto alert = agentErr.find("Something went wrong");
  ASSERT_NE(alert, std::string::npos) << agent->Err() << agentErr;
  EXPECT_NE(agentErr.find("ServiceProvider.HandleAgentStatus(3)", alert), std::string::npos) << agentErr;

  const auto before = Settings();
  auto load = Korvo(Profile("load", {{"framework", {{"mainPageViewModel", false}}}}));
  EXPECT_EQ(load->Wait(), 0) << load->Err();
  EXPECT_TRUE(Has(load->Err() + load->Err(), "Couldn't start")) << load->Err() << load->Err();
  EXPECT_FALSE(Has(load->Err(), "MainPage created")) << load->Err();
  EXPECT_EQ(Settings(), before);  // nothing saved
}
