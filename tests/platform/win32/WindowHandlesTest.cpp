// Window handles across threads: a request from another thread reaches the window on its own thread.
#include <gtest/gtest.h>

#include <thread>

#include "platform/machine/Machine.h"
#include "platform/ui/Window.h"
#include "platform/win32/WindowHandles.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

using namespace pal;
using testing_support::QueueThread;
using testing_support::TestTerminal;

TEST(WindowHandleRequests, ARequestFromAnotherThreadReachesTheWindowOnItsOwnThread) {
  TestTerminal terminal;
  Machine m = DefaultMachine();
  m.foregroundWindow = 0;  // nothing in front, so any thread may activate
  ScopedMachine machine(m);
  QueueThread ui;
  const auto uiThread = ui.Run([] { return std::this_thread::get_id(); });
  std::shared_ptr<Window> window = ui.Run([] { return std::make_shared<Window>(); });
  std::thread::id activatedOn;
  ui.Run([&] { window->Activated([&](ObjectPtr, auto) { activatedOn = std::this_thread::get_id(); }); });

  EXPECT_FALSE(ShowWindow(window->WindowHandle(), SW_SHOW));

  // The change was queued before this runs.
  ui.Run([&] {
    EXPECT_TRUE(window->Visible());
    EXPECT_TRUE(window->IsActive());
    window.reset();
  });
  EXPECT_EQ(activatedOn, uiThread);
}
