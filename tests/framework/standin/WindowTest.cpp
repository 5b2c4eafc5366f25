#include "StandInFixture.h"
#include "framework/ui/Window.h"

using namespace Vexa::UI::Controls;
using testing_support::Called;

namespace {

// Counts the window's closing events, cancelling the first `cancelFirst` of them.
struct ClosingCounter {
  // Number of WindowClosing events raised so far.
  int closing = 0;
  // Number of Closed events raised so far.
  int closed = 0;
  // How many closings, counted from the first, are cancelled.
  int cancelFirst = 0;

  void Watch(Window& window) {
    window.WindowClosing([this](pal::ObjectPtr, std::shared_ptr<WindowClosingEventArgs> args) {
      // The pre-increment numbers the closings from 1, so with cancelFirst 1 only the first is
      // cancelled and the second goes through.
      if (++closing <= cancelFirst) args->Cancel(true);
    });
    window.Closed([this](pal::ObjectPtr, auto) { ++closed; });
  }
};

}  // namespace

TEST_F(StandInTest, ACancelledClosingKeepsTheWindowOpenAndALaterCloseAsksAgain) {
  auto window = std::make_shared<Window>();
  ClosingCounter counter{.cancelFirst = 1};
  counter.Watch(*window);
  window->Activate();

  // This first close is cancelled: the closing is counted, but no Closed event follows and the
  // window stays visible.
  window->Close();
  EXPECT_EQ(counter.closing, 1);
  EXPECT_EQ(counter.closed, 0);
  EXPECT_FALSE(window->IsClosed());
  EXPECT_TRUE(window->Visible());
  EXPECT_TRUE(terminal_.Printed(L"stays open (the close was cancelled)"));

  // The second close asks again, is not cancelled, and the window closes.
  window->Close();
  EXPECT_EQ(counter.closing, 2);
  EXPECT_EQ(counter.closed, 1);
  EXPECT_TRUE(window->IsClosed());

  // A third close on a closed window raises no further WindowClosing.
  window->Close();
  EXPECT_EQ(counter.closing, 2) << "a closed window raises nothing more";
}

TEST_F(StandInTest, AUsersCloseRequestRaisesWindowClosingToo) {
  auto window = std::make_shared<Window>();
  ClosingCounter counter{.cancelFirst = 1};
  counter.Watch(*window);
  window->Activate();
  // A user's close request goes through the same WindowClosing, so the first one is cancelled as
  // well.
  window->UserRequestClose();
  EXPECT_FALSE(window->IsClosed());
  window->UserRequestClose();
  EXPECT_TRUE(window->IsClosed());
  EXPECT_EQ(counter.closing, 2);
}

TEST_F(StandInTest, PlacementReportsWhatChangedAndMaximiseAndRestoreReportTheirPlaceAfterTheState) {
  auto window = std::make_shared<Window>();
  std::vector<std::wstring> told;
  window->WindowPositionChanged([&](pal::ObjectPtr, auto args) {
    told.push_back(L"at " + std::to_wstring(int(args->Position().X)) + L"," + std::to_wstring(int(args->Position().Y)));
  });
  window->SizeChanged([&](pal::ObjectPtr, auto args) {
    told.push_back(L"size " + std::to_wstring(int(args->Size().Width)) + L"x" +
                   std::to_wstring(int(args->Size().Height)));
  });
  window->WindowStateChanged(
      [&](pal::ObjectPtr, auto args) { told.push_back(L"state " + std::to_wstring(args->WindowState())); });

  const auto start = window->Bounds();
  // Only the position differs from the start, so only "at 100,50" is reported; the next call
  // changes only the size, and the identical third call reports nothing.
  window->SetPlacement({100, 50, start.Width, start.Height});
  window->SetPlacement({100, 50, 1970, 900});
  window->SetPlacement({100, 50, 1970, 900});
  // Maximising reports the state first, then the screen's size 1920x1080 and place 0,0; repeating
  // the same state reports nothing.
  window->SetWindowState(1);  // fills the screen
  window->SetWindowState(1);
  // Restoring reports the state, then the earlier size 1970x900 and place 100,50: size before
  // position in both directions.
  window->SetWindowState(0);  // back where it was before
  window->SetWindowState(0);

  EXPECT_EQ(told, (std::vector<std::wstring>{L"at 100,50", L"size 1970x900", L"state 1", L"size 1920x1080", L"at 0,0",
                                             L"state 0", L"size 1970x900", L"at 100,50"}));
  // After the maximise and restore, the bounds are the placement set before them.
  EXPECT_EQ(window->Bounds(), (pal::Rect{100, 50, 1970, 900}));
  EXPECT_TRUE(Called(L"Window " + std::to_wstring(window->Number()) + L".SetPlacement(100, 50, 1970, 900)"));
}

TEST_F(StandInTest, TheFirstShowReportsThePositionAndSizeOnce) {
  auto window = std::make_shared<Window>();
  // The placement set before the first show is reported once, when the window is first activated.
  window->SetPlacement({30, 40, 1300, 700});  // before it is shown: reported again when it is
  std::vector<pal::Point> positions;
  std::vector<pal::Size> sizes;
  window->WindowPositionChanged([&](pal::ObjectPtr, auto args) { positions.push_back(args->Position()); });
  window->SizeChanged([&](pal::ObjectPtr, auto args) { sizes.push_back(args->Size()); });

  window->Activate();
  // Hiding the window and activating it again adds no second report.
  window->UserSetVisible(false);
  window->Activate();

  EXPECT_EQ(positions, (std::vector<pal::Point>{{30, 40}}));
  EXPECT_EQ(sizes, (std::vector<pal::Size>{{1300, 700}}));
}

TEST_F(StandInTest, MinimisedAndMaximisedShowInTheHandlesStyleAndARestoreByHandleChangesTheStateBack) {
  auto window = std::make_shared<Window>();
  window->Activate();
  const pal::HWND handle = window->WindowHandle();
  std::vector<std::int32_t> states;
  window->WindowStateChanged([&](pal::ObjectPtr, auto args) { states.push_back(args->WindowState()); });
  // The mask keeps only the minimise and maximise bits of the handle's style, so a normal window
  // gives 0.
  const auto style = [handle] {
    return pal::GetWindowLongW(handle, pal::GWL_STYLE) & (pal::WS_MINIMIZE | pal::WS_MAXIMIZE);
  };

  window->SetWindowState(kWindowStateMaximized);
  EXPECT_EQ(style(), pal::WS_MAXIMIZE);
  EXPECT_TRUE(window->IsActive());
  // Minimising from maximised also makes the window inactive.
  window->SetWindowState(kWindowStateMinimized);
  EXPECT_EQ(style(), pal::WS_MINIMIZE);
  EXPECT_FALSE(window->IsActive()) << "a minimised window is not the active one";

  // Restored by handle from minimised: back to maximised, as it was before.
  EXPECT_TRUE(pal::ShowWindow(handle, pal::SW_RESTORE));
  EXPECT_EQ(style(), pal::WS_MAXIMIZE);
  EXPECT_EQ(window->WindowState(), kWindowStateMaximized);
  // The second restore goes from maximised to normal and clears both style bits.
  EXPECT_TRUE(pal::ShowWindow(handle, pal::SW_RESTORE));
  EXPECT_EQ(style(), 0);
  EXPECT_EQ(window->WindowState(), kWindowStateNormal);
  window->UserMinimize();
  EXPECT_EQ(window->WindowState(), kWindowStateMinimized);
  window->SetWindowState(kWindowStateNormal);
  EXPECT_EQ(style(), 0);
  window->SetWindowState(5);  // a state of the framework's own leaves the handle as it is
  EXPECT_EQ(style(), 0);

  // Traced in order: maximise 1, minimise 2, the two restores by handle 1 and 0, the user's
  // minimise 2, normal 0, and 5; so restores by handle raise WindowStateChanged as well.
  EXPECT_EQ(states, (std::vector<std::int32_t>{1, 2, 1, 0, 2, 0, 5}));
  // The window has no title, so the printed line shows an empty quoted title after its number.
  EXPECT_TRUE(terminal_.Printed(L"window " + std::to_wstring(window->Number()) + L" \"\": restored"));
}

TEST_F(StandInTest, TheFrameworkWindowRecordsItsOperations) {
  auto window = std::make_shared<Window>();
  window->SetWindowMode(4);
  window->SetFirstWindowFlag(true);
  window->SetIcon(101);
  window->SetMinimumSize({890, 420});
  EXPECT_EQ(window->WindowMode(), 4);
  // ResetWindowMode returns the mode to 0, while the first-window flag, icon and minimum size keep
  // their values.
  window->ResetWindowMode();
  EXPECT_EQ(window->WindowMode(), 0);
  EXPECT_TRUE(window->FirstWindowFlag());
  EXPECT_EQ(window->Icon(), 101);
  EXPECT_EQ(window->MinimumSize(), (pal::Size{890, 420}));

  // The flags start opposite to the values notified, so the checks show that both handlers ran.
  bool power = false, session = true;
  window->PowerSettingChanged([&](pal::ObjectPtr, auto args) { power = args->Value(); });
  window->SessionChanged([&](pal::ObjectPtr, auto args) { session = args->Value(); });
  window->NotifyPowerSettingChanged(true);
  window->NotifySessionChanged(false);
  EXPECT_TRUE(power);
  EXPECT_FALSE(session);
}
