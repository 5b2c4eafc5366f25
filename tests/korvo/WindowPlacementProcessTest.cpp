// The main window's place on the screen as a person sees it from a shell: a link from another shell
// brings a minimised window back, and a window closed as soon as it opened opens there again.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "support/KorvoProcessFixture.h"

namespace window_placement_process_test {

constexpr const char* kForceFailed = "error Failed to force window to foreground for deeplink";

class WindowPlacement : public testing_support::KorvoProcessTest {
 protected:
  nlohmann::json Settings() const { return testing_support::StoredSettings(root_ / "data"); }
  static nlohmann::json Single(double value) { return {{"type", "Single"}, {"value", value}}; }
};

// What the owner printed after the first occurrence of mark (empty when it never did).
std::string After(const std::string& text, const std::string& mark) {
  const auto at = text.find(mark);
  return at == std::string::npos ? std::string() : text.substr(at + mark.size());
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace window_placement_process_test

using namespace window_placement_process_test;

TEST_F(WindowPlacement, ALinkFromAnotherShellRestoresAMinimisedWindow) {
  const struct {
    const char* name;
    bool attachRefused;
    bool activated;  // the window also comes to the front
  } cases[] = {
      {"the foreground may be borrowed: restored and activated", false, true},
      {"the machine refuses to attach the threads: restored, left behind, and said so", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    nlohmann::json profile = {{"ui", {{"steps", {"minimise"}}}}, {"framework", {{"trace", true}}}};
    if (c.attachRefused) profile["windows"] = {{"attachThreadInputRefused", true}};
    const auto env = std::map<std::string, std::string>{
        {"KORVO_MACHINE", Profile(c.attachRefused ? "refused" : "allowed", profile.dump())}};
    auto owner = Korvo({}, env);
    const std::string minimised = "minimise: window 1 at (0, 0) size 1280 x 800, state 2";
    ASSERT_TRUE(owner->WaitForErr(minimised)) << owner->Err();

    auto link = Activate({"--protocol", "korvo://title/1"}, env);
    EXPECT_EQ(link->Wait(), 0) << link->Err();
    ASSERT_TRUE(owner->WaitForErr("MainPage.NavigateToLinkAsync(\"korvo://title/1\", false)")) << owner->Err();

    const auto later = After(owner->Err(), minimised);
    EXPECT_TRUE(Has(later, "window 1 \"Korvo\": restored\n")) << later;
    EXPECT_TRUE(Has(later, "window 1 \"Korvo\": window state 0\n")) << later;
    EXPECT_EQ(Has(later, "window 1 \"Korvo\": activated\n"), c.activated) << later;
    EXPECT_EQ(Has(later, std::string(kForceFailed) + "\n"), c.attachRefused) << later;
    owner->Signal(SIGTERM);
    EXPECT_EQ(owner->Wait(), 0) << owner->Err();
  }
}

TEST_F(WindowPlacement, AWindowClosedAtOnceOpensWhereItWasAtTheNextLaunch) {
  // The first run's window of 1280 x 800 lies within the layout values: nothing moves or sizes it.
  auto first = Korvo({}, {{"KORVO_MACHINE", Profile("first", R"({"ui": {"windowHeight": 800, "steps": ["close"]}})")}});
  EXPECT_EQ(first->Wait(), 0) << first->Err();
  const auto settings = Settings();
  EXPECT_EQ(settings["InitialWindowPositionX"], Single(0));
  EXPECT_EQ(settings["InitialWindowPositionY"], Single(0));
  EXPECT_EQ(settings["InitialWindowWidth"], Single(1280));
  EXPECT_EQ(settings["InitialWindowHeight"], Single(800));

  // A machine whose new windows are narrow (a first run would maximise them): the saved place wins.
  auto second = Korvo({}, {{"KORVO_MACHINE", Profile("second", R"({"ui": {"windowWidth": 900, "windowHeight": 600,
                                                                           "steps": ["close"]},
                                                                    "framework": {"trace": true}})")}});
  EXPECT_EQ(second->Wait(), 0) << second->Err();
  // Placed, then put in the normal state, then shown there.
  const auto placed = After(second->Err(), "Window 1.SetPlacement(0, 0, 1280, 800)\n");
  const auto normal = placed.find("framework: Window 1.SetWindowState(0)\n");
  const auto shown = placed.find("window 1 \"Korvo\": shown at 0,0 1280x800\n");
  EXPECT_NE(normal, std::string::npos) << second->Err();
  EXPECT_NE(shown, std::string::npos) << second->Err();
  EXPECT_LT(normal, shown) << second->Err();
  EXPECT_FALSE(Has(second->Err(), "SetWindowState(1)")) << second->Err();
}

TEST_F(WindowPlacement, TheFirstRunSizesTheWindowFromTheLayoutValuesAtTheirBoundaries) {
  const struct {
    int width;
    const char* placement;  // in the journal, or nothing when the window is left as it is
  } cases[] = {
      {1199, "Window 1.SetWindowState(1)"},              // narrower than the snap point: maximised
      {1200, nullptr},                                   // exactly the snap point: left alone
      {1970, nullptr},                                   // exactly the widest first-run width
      {2400, "Window 1.SetPlacement(0, 0, 1970, 800)"},  // narrowed to it, at the loaded position
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    std::filesystem::remove_all(root_ / "data");  // a first run each time
    const auto profile =
        Profile("first", R"({"ui": {"windowWidth": )" + std::to_string(c.width) +
                             R"(, "windowHeight": 800, "steps": ["close"]}, "framework": {"trace": true}})");
    auto run = Korvo({}, {{"KORVO_MACHINE", profile}});
    EXPECT_EQ(run->Wait(), 0) << run->Err();
    const auto err = run->Err();
    EXPECT_EQ(Has(err, "Window 1.SetWindowState("), c.placement != nullptr && Has(c.placement, "SetWindowState"))
        << err;
    EXPECT_EQ(Has(err, "Window 1.SetPlacement("), c.placement != nullptr && Has(c.placement, "SetPlacement")) << err;
    if (c.placement != nullptr) {
      EXPECT_TRUE(Has(err, c.placement)) << err;
    }
  }
}

TEST_F(WindowPlacement, AWindowRestoredFromMaximisedOpensWhereTheRestorePutItAtTheNextLaunch) {
  const auto run = [this](const std::string& name, const std::string& ui) {
    auto korvo = Korvo({}, {{"KORVO_MACHINE", Profile(name, R"({"ui": )" + ui + "}")}});
    EXPECT_EQ(korvo->Wait(), 0) << korvo->Err();
    return korvo->Err();
  };
  // Maximised, the window fills the screen and its rectangle from before is kept for the restore.
  const auto first = run("first", R"({"steps": ["move 10 20", "maximise", "close"]})");
  EXPECT_TRUE(Has(first, "maximise: window 1 at (0, 0) size 1920 x 1080, state 1")) << first;
  EXPECT_EQ(Settings()["InitialWindowPositionX"], Single(10));
  EXPECT_EQ(Settings()["InitialWindowWidth"], Single(1280));
  EXPECT_EQ(Settings()["InitialWindowState"]["value"], 1);

  // The next launch opens maximised over the machine's new-window rectangle, and the restore returns
  // there: that is where the window was, and where the launch after opens it.
  const auto second = run("second", R"({"steps": ["restore", "close"]})");
  EXPECT_TRUE(Has(second, "restore: window 1 at (0, 0) size 1280 x 800, state 0")) << second;
  const auto third = run("third", R"({"steps": ["close"]})");
  EXPECT_TRUE(Has(third, "window 1 \"Korvo\": shown at 0,0 1280x800")) << third;

  // A first launch on a narrow machine opens maximised with nothing saved: the restore reports the
  // machine's rectangle, and the close saves it instead of nothing.
  std::filesystem::remove_all(root_ / "data");
  run("narrow", R"({"windowWidth": 1000, "steps": ["restore", "close"]})");
  const auto settings = Settings();
  EXPECT_EQ(settings["InitialWindowWidth"], Single(1000));
  EXPECT_EQ(settings["InitialWindowHeight"], Single(800));
  EXPECT_EQ(settings["InitialWindowState"]["value"], 0);
}
