// The diagnostics window's factory asked for on the UI thread and on another at once: both get the same one,
// and the show off the UI thread is refused before it touches the window.
#include <gtest/gtest.h>

#include <latch>
#include <thread>

#include "korvo/DiagnosticsWindow.h"
#include "korvo/RuntimeClasses.h"
#include "platform/ui/CoreApplication.h"
#include "support/StandInFramework.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

using namespace pal;
using Korvo::DiagnosticsWindow;
using testing_support::HrOf;

TEST(DiagnosticsFactory, TwoShowsOnTwoThreadsAtOnceShareOneFactory) {
  testing_support::FreshStandIn standIn;
  testing_support::TestTerminal terminal;
  testing_support::QueueThread ui;
  for (int round = 0; round < 20; ++round) {
    const auto properties = CoreApplication::Properties();
    if (properties->HasKey(DiagnosticsWindow::ClassName)) properties->Remove(DiagnosticsWindow::ClassName);
    std::latch start(2);
    std::shared_ptr<Korvo::IDiagnosticsWindowStatics> onUI, elsewhere;
    HRESULT uiResult = E_FAIL, elsewhereResult = S_OK;
    ui.Queue()->TryEnqueue([&] {
      start.arrive_and_wait();
      onUI = DiagnosticsWindow::Statics();
      uiResult = HrOf([&] { onUI->Show(nullptr); });
    });
    std::thread other([&] {
      start.arrive_and_wait();
      elsewhere = DiagnosticsWindow::Statics();
      elsewhereResult = HrOf([&] { elsewhere->Show(nullptr); });
    });
    other.join();
    ui.Run([] {});
    ASSERT_NE(onUI, nullptr);
    EXPECT_EQ(onUI, elsewhere);
    EXPECT_EQ(properties->Lookup(DiagnosticsWindow::ClassName), ObjectPtr(onUI));
    EXPECT_EQ(uiResult, S_OK);
    EXPECT_EQ(elsewhereResult, RPC_E_WRONG_THREAD);  // refused before it touches the window
    ui.Run([] { DiagnosticsWindow::Close(); });
  }
}
