/*
 * Tests ForceWindowToForeground on raw handles and on model Window objects, along with
 * GetWindowHandle. Most cases install a machine whose foreground is another program's window,
 * handle 65554 on thread 5000001. Each case then checks the boolean answer, which window ends up
 * in front, whether the window is shown and not minimised, and, in the raw-handle table, that the
 * calling thread is no longer attached to the other thread. The answer follows the raw results of
 * the Win32 steps, so it can be false even when the window does come forward.
 */
#include <gtest/gtest.h>

#include "platform/machine/Machine.h"
#include "shared_utils/WindowHelpers.h"
#include "support/UiTestSupport.h"

using namespace pal;
using SharedUtils::ForceWindowToForeground;
using SharedUtils::GetWindowHandle;
using testing_support::TestTerminal;

namespace {

// The foreground window of DefaultMachine, which the tests that install that machine unchanged
// expect to stay or return in front.
const HWND kOtherProgramWindow = reinterpret_cast<HWND>(std::uintptr_t{65554});

enum class Foreground { OtherProgram, OwnWindow, None };

struct Case {
  const char* name;
  bool visible;
  bool minimized;
  Foreground foreground;
  bool refuseAttach;
  bool destroyed;
  bool expected;      // the answer: the conjunction of the four raw results
  bool comesForward;  // the window is the foreground window afterwards
};

}  // namespace

// One failing raw step makes the answer false even when the window still comes forward. A hidden
// window is shown, but ShowWindow reports that it was hidden. Attaching to one's own thread fails,
// and with no foreground window there is nothing to attach to. Only a refused attachment or a
// destroyed window leaves the previous foreground in place.
TEST(ForceWindowToForeground, AnswersTheConjunctionOfTheFourRawResults) {
  const Case cases[] = {
      {"visible window, other program in front", true, false, Foreground::OtherProgram, false, false, true, true},
      {"minimised window is restored", true, true, Foreground::OtherProgram, false, false, true, true},
      {"hidden window: shown, but ShowWindow answers false", false, false, Foreground::OtherProgram, false, false,
       false, true},
      {"own window in front: attaching to the same thread fails", true, false, Foreground::OwnWindow, false, false,
       false, true},
      {"no foreground window: nothing to attach to", true, false, Foreground::None, false, false, false, true},
      {"attachment refused: the window stays behind", true, false, Foreground::OtherProgram, true, false, false, false},
      {"destroyed window", true, false, Foreground::OtherProgram, false, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m = DefaultMachine();
    m.otherWindows = {{65554, 5000001, 4100, true, false}};
    // Both OwnWindow and None start with no foreground; OwnWindow then brings a second own window
    // forward below.
    m.foregroundWindow = c.foreground == Foreground::OtherProgram ? 65554 : 0;
    m.attachThreadInputRefused = c.refuseAttach;
    ScopedMachine machine(m);
    const HWND window = CreateWindowHandle(c.visible, c.minimized);
    if (c.foreground == Foreground::OwnWindow) {
      const HWND own = CreateWindowHandle(true, false);
      ASSERT_TRUE(SetForegroundWindow(own));
    }
    if (c.destroyed) DestroyWindow(window);
    // Recorded so that a window that does not come forward can be checked to have left the
    // foreground where it was.
    const HWND before = GetForegroundWindow();

    EXPECT_EQ(ForceWindowToForeground(window), c.expected);

    EXPECT_EQ(GetForegroundWindow() == window, c.comesForward);
    if (!c.comesForward) {
      EXPECT_EQ(GetForegroundWindow(), before);
    }
    if (!c.destroyed) {
      EXPECT_TRUE(IsWindowVisible(window));
      EXPECT_FALSE(IsIconic(window));
    }
    // The threads never stay attached.
    EXPECT_FALSE(AttachThreadInput(5000001, GetCurrentThreadId(), FALSE));
  }
}

// A window that is maximised and not minimised must not be restored, since restoring would undo
// the maximise. A maximised window that is then minimised must come back maximised.
TEST(ForceWindowToForeground, RestoresOnlyAMinimisedWindowSoAMaximisedOneStaysMaximised) {
  for (const bool minimisedToo : {false, true}) {
    SCOPED_TRACE(minimisedToo ? "maximised, then minimised" : "maximised");
    Machine m = DefaultMachine();
    m.otherWindows = {{65554, 5000001, 4100, true, false}};
    m.foregroundWindow = 65554;
    ScopedMachine machine(m);
    const HWND window = CreateWindowHandle(true, false);
    ShowWindow(window, SW_MAXIMIZE);
    if (minimisedToo) ShowWindow(window, SW_MINIMIZE);
    ForceWindowToForeground(window);
    EXPECT_TRUE(IsZoomed(window));
    EXPECT_FALSE(IsIconic(window));
    DestroyWindow(window);
  }
}

TEST(ForceWindowToForeground, ANullHandleAnswersFalseAndChangesNothing) {
  // The foreground of DefaultMachine is kept as it is, and a null handle must neither show the
  // hidden window nor move the foreground.
  ScopedMachine machine(DefaultMachine());
  const HWND hidden = CreateWindowHandle(false, false);
  EXPECT_FALSE(ForceWindowToForeground(HWND{}));
  EXPECT_EQ(GetForegroundWindow(), kOtherProgramWindow);
  EXPECT_FALSE(IsWindowVisible(hidden));
}

// ---- real windows of the window model ------------------------------------------------------------

namespace {

// A window that was active until the person switched to another program (the machine's foreground
// window), then left the way the case says.
std::shared_ptr<Window> WindowBehindAnotherProgram(void (*leave)(Window&)) {
  auto window = std::make_shared<Window>();
  // Activating and then deactivating by the user leaves the window as if the person had switched
  // away, with the machine's other window in front.
  window->Activate();
  window->UserActivate(WindowActivationState::Deactivated);
  leave(*window);
  return window;
}

}  // namespace

TEST(ForceWindowToForeground, BringsARealWindowForwardFromBehindAnotherProgram) {
  const struct {
    const char* name;
    void (*leave)(Window&);
    bool expected;
  } cases[] = {
      {"minimised: restored", [](Window& w) { w.UserMinimize(); }, true},
      {"not minimised: shown", [](Window&) {}, true},
      {"hidden: shown, but ShowWindow answers that it was hidden", [](Window& w) { w.UserSetVisible(false); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestTerminal terminal;
    ScopedMachine machine(DefaultMachine());
    auto window = WindowBehindAnotherProgram(c.leave);
    ASSERT_EQ(GetForegroundWindow(), kOtherProgramWindow);
    int activations = 0;
    // Only activations by code are counted, so the activation made by ForceWindowToForeground must
    // happen exactly once.
    window->Activated([&activations](ObjectPtr, auto args) {
      if (args->WindowActivationState() == WindowActivationState::CodeActivated) ++activations;
    });

    EXPECT_EQ(ForceWindowToForeground(window), c.expected);

    EXPECT_EQ(GetForegroundWindow(), window->WindowHandle());
    EXPECT_TRUE(window->Visible());
    EXPECT_TRUE(window->IsActive());
    EXPECT_EQ(activations, 1);
    EXPECT_FALSE(window->IsMinimized());
    EXPECT_FALSE(IsIconic(window->WindowHandle()));
  }
}

// The window is created under the machine in force before the ScopedMachine below, and its handle
// must still resolve to the same Window and work under the new machine.
TEST(ForceWindowToForeground, AWindowMadeBeforeAnotherMachineWasInstalledKeepsItsHandle) {
  TestTerminal terminal;
  auto window = WindowBehindAnotherProgram([](Window& w) { w.UserMinimize(); });
  const HWND handle = GetWindowHandle(window);
  ASSERT_EQ(handle, window->WindowHandle());

  Machine m = DefaultMachine();
  m.otherWindows = {{70000, 5000002, 4200, true, false}};
  m.foregroundWindow = 70000;
  ScopedMachine machine(m);
  EXPECT_EQ(Window::FromHandle(handle), window);
  EXPECT_TRUE(IsIconic(handle));

  EXPECT_TRUE(ForceWindowToForeground(window));
  EXPECT_EQ(GetForegroundWindow(), handle);
  EXPECT_TRUE(window->IsActive());

  // A closed window's handle is gone: a clear false, and the foreground goes back to the other program.
  window->Close();
  EXPECT_FALSE(IsWindow(handle));
  EXPECT_EQ(GetForegroundWindow(), reinterpret_cast<HWND>(std::uintptr_t{70000}));
  EXPECT_FALSE(ForceWindowToForeground(window));
}

TEST(ForceWindowToForeground, ANullWindowAnswersFalseWithoutAnyWin32Call) {
  Machine m = DefaultMachine();
  m.attachThreadInputRefused = true;  // an attempt to attach would leave ERROR_ACCESS_DENIED behind
  ScopedMachine machine(m);
  EXPECT_EQ(GetWindowHandle(nullptr), nullptr);

  // A last-error value set beforehand must survive the call, which shows that no Win32 call ran.
  SetLastError(ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(ForceWindowToForeground(std::shared_ptr<Window>{}));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetForegroundWindow(), kOtherProgramWindow);
}
