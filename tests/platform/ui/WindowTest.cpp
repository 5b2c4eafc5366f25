/*
 * Tests the Window model: activation, closing, size events, the AppWindow that shares its state,
 * and the native handle table that follows the model. Recorder subscribes to four of a window's
 * events and appends each event's argument in the order it is raised. The tests then compare whole
 * sequences, which checks both how many events were raised and in what order. The handle tests run
 * under a ScopedMachine built from DefaultMachine, so the foreground window and ShowWindow answer
 * as that machine defines.
 */
#include <gtest/gtest.h>

#include "platform/machine/Machine.h"
#include "platform/ui/Window.h"
#include "platform/win32/WindowHandles.h"
#include "support/UiTestSupport.h"

using namespace pal;
using testing_support::HrOf;
using testing_support::TestTerminal;

namespace {

// Each vector gets one entry per raised event, and closed counts Closed events.
struct Recorder {
  std::vector<WindowActivationState> activations;
  std::vector<Size> sizes;
  std::vector<bool> visibility;
  int closed = 0;

  // The handlers capture this, so events are recorded into this recorder.
  void Watch(Window& w) {
    w.Activated([this](ObjectPtr, auto args) { activations.push_back(args->WindowActivationState()); });
    w.SizeChanged([this](ObjectPtr, auto args) { sizes.push_back(args->Size()); });
    w.VisibilityChanged([this](ObjectPtr, auto args) { visibility.push_back(args->Visible()); });
    w.Closed([this](ObjectPtr, auto) { ++closed; });
  }
};

}  // namespace

// Activating the second window deactivates the first. A second Activate on a window that is
// already active raises nothing. The first activation also made the first window visible, which
// gives one visibility entry.
TEST(Window, ActivationShowsTheWindowAndDeactivatesTheActiveOne) {
  TestTerminal terminal;
  auto first = std::make_shared<Window>();
  auto second = std::make_shared<Window>();
  Recorder a, b;
  a.Watch(*first);
  b.Watch(*second);

  first->Activate();
  second->Activate();
  second->Activate();  // already active: nothing new

  EXPECT_EQ(a.activations, (std::vector{WindowActivationState::CodeActivated, WindowActivationState::Deactivated}));
  EXPECT_EQ(b.activations, (std::vector{WindowActivationState::CodeActivated}));
  EXPECT_EQ(a.visibility, (std::vector{true}));
  EXPECT_TRUE(first->Visible());
  EXPECT_FALSE(first->IsActive());
  // The window is given no title, so the printed line shows it as "".
  EXPECT_TRUE(terminal.Printed(L"window " + std::to_wstring(second->Number()) + L" \"\": activated"));
}

// A second Close raises nothing. After closing, Activate throws RO_E_CLOSED, which HrOf turns into
// its HRESULT, and the handle no longer maps to the window.
TEST(Window, ClosingRaisesClosedOnceAndAClosedWindowCannotBeActivated) {
  TestTerminal terminal;
  auto window = std::make_shared<Window>();
  Recorder r;
  r.Watch(*window);
  const HWND handle = window->WindowHandle();
  // FromHandle maps the native handle back to the same shared Window.
  EXPECT_EQ(Window::FromHandle(handle), window);

  window->Activate();
  window->Close();
  window->Close();

  EXPECT_EQ(r.closed, 1);
  EXPECT_TRUE(window->IsClosed());
  EXPECT_EQ(HrOf([&] { window->Activate(); }), RO_E_CLOSED);
  EXPECT_EQ(Window::FromHandle(handle), nullptr);
  EXPECT_TRUE(terminal.Printed(L"closed"));
}

TEST(Window, SizeChangedOnlyWhenTheSizeChanges) {
  TestTerminal terminal;
  auto window = std::make_shared<Window>();
  Recorder r;
  r.Watch(*window);
  const Rect start = window->Bounds();

  // The width and height are cast because MoveAndResize takes std::int32_t values. Keeping the
  // current size makes this a move alone.
  window->AppWindow()->MoveAndResize(
      {10, 20, static_cast<std::int32_t>(start.Width), static_cast<std::int32_t>(start.Height)});
  EXPECT_TRUE(r.sizes.empty()) << "a move alone is no size change";
  // Moving and resizing together raise exactly one SizeChanged, with the new size 900×500.
  window->UserMoveAndResize({10, 20, 900, 500});
  EXPECT_EQ(window->Bounds(), (Rect{10, 20, 900, 500}));
  ASSERT_EQ(r.sizes.size(), 1u);
  EXPECT_EQ(r.sizes[0], (Size{900, 500}));
}

// The AppWindow reads and writes the window's own title. Once the last pointer to the window is
// dropped, the AppWindow fails with RO_E_CLOSED, so it does not keep the window alive.
TEST(Window, TheAppWindowSharesTheTitleAndOutlivesNoWindow) {
  TestTerminal terminal;
  auto window = std::make_shared<Window>();
  auto appWindow = window->AppWindow();
  appWindow->Title(L"Diagnostics");
  EXPECT_EQ(window->Title(), L"Diagnostics");
  appWindow->SetPresenter(AppWindowPresenterKind::Overlapped);
  auto presenter = std::dynamic_pointer_cast<OverlappedPresenter>(appWindow->Presenter());
  ASSERT_NE(presenter, nullptr);
  presenter->IsResizable(false);
  EXPECT_FALSE(presenter->IsResizable());

  window.reset();
  EXPECT_EQ(HrOf([&] { appWindow->Title(); }), RO_E_CLOSED);
}

TEST(Window, TheHandleTableFollowsTheModel) {
  TestTerminal terminal;
  ScopedMachine machine(DefaultMachine());
  // The machine provides another program's foreground window. Focus is expected to fall back to it
  // when this window is minimized or hidden.
  const HWND otherProgram = GetForegroundWindow();
  ASSERT_NE(otherProgram, nullptr);
  auto window = std::make_shared<Window>();
  const HWND handle = window->WindowHandle();
  EXPECT_TRUE(IsWindow(handle));
  EXPECT_EQ(GetWindowThreadProcessId(handle, nullptr), GetCurrentThreadId());
  // The handle is created on this thread and stays hidden until the model activates it.
  EXPECT_FALSE(IsWindowVisible(handle));

  window->Activate();
  EXPECT_TRUE(IsWindowVisible(handle));
  EXPECT_EQ(GetForegroundWindow(), handle);

  window->UserMinimize();
  EXPECT_TRUE(IsIconic(handle));
  EXPECT_FALSE(window->IsActive());
  EXPECT_EQ(GetForegroundWindow(), otherProgram) << "the person went back to the other program";

  window->UserActivate(WindowActivationState::PointerActivated);
  EXPECT_EQ(GetForegroundWindow(), handle);
  window->UserSetVisible(false);
  EXPECT_FALSE(IsWindowVisible(handle));
  EXPECT_EQ(GetForegroundWindow(), otherProgram);

  auto second = std::make_shared<Window>();
  const HWND secondHandle = second->WindowHandle();
  second->Activate();
  EXPECT_EQ(GetForegroundWindow(), secondHandle);
  // Dropping the last shared pointer destroys the native window even without Close.
  second.reset();  // a window that dies without closing releases its handle too
  EXPECT_FALSE(IsWindow(secondHandle));
  window->Close();
  EXPECT_FALSE(IsWindow(handle));
}

TEST(Window, RequestsByHandleShowAndActivateTheModel) {
  TestTerminal terminal;
  ScopedMachine machine(DefaultMachine());
  auto first = std::make_shared<Window>();
  auto second = std::make_shared<Window>();
  Recorder r;
  r.Watch(*second);
  first->Activate();
  const HWND handle = second->WindowHandle();

  // ShowWindow returns whether the window was visible before the call. It returns false here
  // because the window starts hidden, and true for the later calls.
  EXPECT_FALSE(ShowWindow(handle, SW_SHOWNA));  // shown, not activated
  EXPECT_TRUE(second->Visible());
  EXPECT_FALSE(second->IsActive());

  EXPECT_TRUE(BringWindowToTop(handle));
  EXPECT_TRUE(second->IsActive());
  EXPECT_FALSE(first->IsActive());
  // BringWindowToTop activates the model and records CodeActivated, the same state as Activate,
  // and only once.
  EXPECT_EQ(r.activations, (std::vector{WindowActivationState::CodeActivated}));

  EXPECT_TRUE(ShowWindow(handle, SW_MINIMIZE));
  EXPECT_TRUE(second->IsMinimized());
  EXPECT_FALSE(second->IsActive());

  EXPECT_TRUE(ShowWindow(handle, SW_HIDE));
  EXPECT_FALSE(second->Visible());
  EXPECT_EQ(r.visibility, (std::vector{true, false}));
  // A hidden window keeps its handle mapping.
  EXPECT_EQ(Window::FromHandle(handle), second);
}
