#include <gtest/gtest.h>

#include "platform/Machine.h"
#include "shared_utils/WindowHelpers.h"

using namespace pal;

namespace {

const HWND kOtherProgramWindow = reinterpret_cast<HWND>(std::uintptr_t{65554});

enum class Foreground { OtherProgram, OwnWindow, None };

struct Case {
  const char* name;
  bool visible;
  bool minimized;
  Foreground foreground;
  bool refuseAttach;
  bool destroyed;
  bool expected;          // the answer: the conjunction of the four raw results
  bool comesForward;      // the window is the foreground window afterwards
};

}  // namespace

TEST(ForceWindowToForeground, AnswersTheConjunctionOfTheFourRawResults) {
  const Case cases[] = {
      {"visible window, other program in front", true, false, Foreground::OtherProgram, false, false, true, true},
      {"minimised window is restored", true, true, Foreground::OtherProgram, false, false, true, true},
      {"hidden window: shown, but ShowWindow answers false", false, false, Foreground::OtherProgram, false, false,
       false, true},
      {"own window in front: attaching to the same thread fails", true, false, Foreground::OwnWindow, false, false,
       false, true},
      {"no foreground window: nothing to attach to", true, false, Foreground::None, false, false, false, true},
      {"attachment refused: the window stays behind", true, false, Foreground::OtherProgram, true, false, false,
       false},
      {"destroyed window", true, false, Foreground::OtherProgram, false, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m = DefaultMachine();
    m.otherWindows = {{65554, 5000001, 4100, true, false}};
    m.foregroundWindow = c.foreground == Foreground::OtherProgram ? 65554 : 0;
    m.attachThreadInputRefused = c.refuseAttach;
    ScopedMachine machine(m);
    const HWND window = CreateWindowHandle(c.visible, c.minimized);
    if (c.foreground == Foreground::OwnWindow) {
      const HWND own = CreateWindowHandle(true, false);
      ASSERT_TRUE(SetForegroundWindow(own));
    }
    if (c.destroyed) DestroyWindow(window);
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

TEST(ForceWindowToForeground, ANullHandleAnswersFalseAndChangesNothing) {
  ScopedMachine machine(DefaultMachine());
  const HWND hidden = CreateWindowHandle(false, false);
  EXPECT_FALSE(ForceWindowToForeground(nullptr));
  EXPECT_EQ(GetForegroundWindow(), kOtherProgramWindow);
  EXPECT_FALSE(IsWindowVisible(hidden));
}
