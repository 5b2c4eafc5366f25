#include "StandInFixture.h"
#include "framework/ui/Window.h"

using namespace Vexa::UI::Controls;

namespace {

// Counts the window's closing events, cancelling the first `cancelFirst` of them.
struct ClosingCounter {
  // Counts every WindowClosing raise, cancelled or not, while closed counts only the Closed events
  // that follow an uncancelled closing.
  int closing = 0;
  int closed = 0;
  // With the default 0 no closing is cancelled; with 1 only the first is.
  int cancelFirst = 0;

  void Watch(Window& window) {
    window.WindowClosing([this](pal::ObjectPtr, std::shared_ptr<WindowClosingEventArgs> args) {
      // The pre-increment makes the first raise count 1, so with cancelFirst 1 raise 1 is
      // cancelled and raise 2 goes through.
      if (++closing <= cancelFirst) args->Cancel(true);
    });
    window.Closed([this](pal::ObjectPtr, auto) { ++closed; });
  }
};

}  // namespace

TEST_F(StandInTest, ACancelledClosingKeepsTheWindowOpenAndALaterCloseAsksAgain) {
  auto window = std::make_shared<Window>();
  // The designated initialiser leaves closing and closed at zero.
  ClosingCounter counter{.cancelFirst = 1};
  counter.Watch(*window);
  window->Activate();

  // The first close is cancelled: closing becomes 1, Closed is not raised, and the window stays
  // shown.
  window->Close();
  EXPECT_EQ(counter.closing, 1);
  EXPECT_EQ(counter.closed, 0);
  EXPECT_FALSE(window->IsClosed());
  EXPECT_TRUE(window->Visible());
  EXPECT_TRUE(terminal_.Printed(L"stays open (the close was cancelled)"));

  // Now closing reaches 2, which is above cancelFirst, so the close goes through and Closed is
  // raised once.
  window->Close();
  EXPECT_EQ(counter.closing, 2);
  EXPECT_EQ(counter.closed, 1);
  EXPECT_TRUE(window->IsClosed());

  window->Close();
  EXPECT_EQ(counter.closing, 2) << "a closed window raises nothing more";
}

TEST_F(StandInTest, AUsersCloseRequestRaisesWindowClosingToo) {
  auto window = std::make_shared<Window>();
  ClosingCounter counter{.cancelFirst = 1};
  counter.Watch(*window);
  window->Activate();
  // A user's request goes through the same WindowClosing handler, so the first is cancelled and
  // the second closes.
  window->UserRequestClose();
  EXPECT_FALSE(window->IsClosed());
  window->UserRequestClose();
  EXPECT_TRUE(window->IsClosed());
  EXPECT_EQ(counter.closing, 2);
}

TEST_F(StandInTest, PlacementRaisesPositionAndSizeChangesOnlyForWhatChanged) {
  auto window = std::make_shared<Window>();
  std::vector<pal::Point> positions;
  std::vector<pal::Size> sizes;
  std::vector<std::int32_t> states;
  window->WindowPositionChanged([&](pal::ObjectPtr, auto args) { positions.push_back(args->Position()); });
  window->SizeChanged([&](pal::ObjectPtr, auto args) { sizes.push_back(args->Size()); });
  window->WindowStateChanged([&](pal::ObjectPtr, auto args) { states.push_back(args->WindowState()); });

  // Keeping the start size makes the first placement a change of position only.
  const auto start = window->Bounds();
  window->SetPlacement({100, 50, start.Width, start.Height});
  // Only the size differs here, so this raises SizeChanged and no position change.
  window->SetPlacement({100, 50, 1970, 900});
  // An identical placement raises nothing.
  window->SetPlacement({100, 50, 1970, 900});
  window->SetWindowState(1);
  // A repeated state is suppressed, so states records 1 and then 0.
  window->SetWindowState(1);
  window->SetWindowState(0);

  EXPECT_EQ(positions, (std::vector<pal::Point>{{100, 50}}));
  EXPECT_EQ(sizes, (std::vector<pal::Size>{{1970, 900}}));
  EXPECT_EQ(states, (std::vector<std::int32_t>{1, 0}));
  // The journal names the window by its number and records the placement that changed the size.
  EXPECT_TRUE(Called(L"Window " + std::to_wstring(window->Number()) + L".SetPlacement(100, 50, 1970, 900)"));
}

TEST_F(StandInTest, TheFrameworkWindowRecordsItsOperations) {
  auto window = std::make_shared<Window>();
  window->SetWindowMode(4);
  window->SetFirstWindowFlag(true);
  window->SetIcon(101);
  window->SetMinimumSize({890, 420});
  EXPECT_EQ(window->WindowMode(), 4);
  // The reset puts only the mode back to 0; the flag, icon and minimum size set above are kept.
  window->ResetWindowMode();
  EXPECT_EQ(window->WindowMode(), 0);
  EXPECT_TRUE(window->FirstWindowFlag());
  EXPECT_EQ(window->Icon(), 101);
  EXPECT_EQ(window->MinimumSize(), (pal::Size{890, 420}));

  // Power starts false and session true so each handler's effect shows as a flip.
  bool power = false, session = true;
  window->PowerSettingChanged([&](pal::ObjectPtr, auto args) { power = args->Value(); });
  window->SessionChanged([&](pal::ObjectPtr, auto args) { session = args->Value(); });
  window->NotifyPowerSettingChanged(true);
  window->NotifySessionChanged(false);
  EXPECT_TRUE(power);
  EXPECT_FALSE(session);
}
