// Activations redirected from later starts of the program: a link whose hand-over the finishing UI queue
// drops unrun ends the activation without another line.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "AppFixture.h"
#include "AppLaunchFixture.h"
#include "korvo/App.h"
#include "support/TestSupport.h"

using app_launch_test::AppLaunchTest;
using Korvo::App;
using testing_support::CallsStartingWith;
using testing_support::LoggedInfo;

TEST_F(KorvoTest, ALinkWhoseHandOverTheFinishingUIQueueDropsUnrunEndsTheActivationWithoutAnotherLine) {
  testing_support::QueueThread ui;
  const auto queue = ui.Queue();
  const auto app = ui.Run([] { return std::make_shared<App>(pal::MakeLaunchActivation(L"korvo")); });
  std::shared_ptr<pal::DispatcherQueueDeferral> deferral;
  queue->ShutdownStarting([&](auto, auto args) { deferral = args->GetDeferral(); });
  queue->EnqueueEventLoopExit();
  Vexa::StandIn::ClearCalls();
  // Within one work item: the activation, on a thread of its own, queues the rest of its handler behind
  // this item; the deferral's release then lets the queue finish before it reaches it.
  queue->TryEnqueue([&] {
    std::thread([&] {
      app->OnNewAppInstanceActivated(nullptr,
                                     pal::MakeProtocolActivation(std::make_shared<pal::Uri>(L"korvo://title/1")));
    }).join();
    deferral->Complete();
  });
  ui.Shutdown();
  // Run, the rest would have logged that there is no window to bring forward.
  EXPECT_EQ(CallsStartingWith(L"LoggingService.Log"),
            std::vector<std::wstring>{
                LoggedInfo(L"OnNewAppInstanceActivated activation args (Protocol): 'korvo://title/1'")});
  EXPECT_TRUE(CallsStartingWith(L"MainPage").empty());
}

TEST_F(AppLaunchTest, ALinkTakenBeforeTheCloseReachesTheMainPageBeforeTheWindowGoes) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  Vexa::StandIn::ClearCalls();
  // Within one work item: the activation, on a thread of its own, queues the rest of its handler behind
  // this item, and the window then closes before the queue reaches it.
  ui_.Run([&] {
    std::thread([&] {
      app_->OnNewAppInstanceActivated(nullptr,
                                      pal::MakeProtocolActivation(std::make_shared<pal::Uri>(L"korvo://title/7")));
    }).join();
    window_->Close();
  });
  ui_.Run([] {});  // the queued rest of the handler has had its turn
  EXPECT_EQ(CallsStartingWith(L"MainPage.NavigateToLinkAsync"),
            std::vector<std::wstring>{L"MainPage.NavigateToLinkAsync(\"korvo://title/7\", false)"});
  EXPECT_LT(testing_support::IndexStartingWith(L"MainPage.NavigateToLinkAsync"),
            testing_support::IndexStartingWith(L"Korvo.Controls.Module.Shutdown()"));
  // Its turn found the link handed over: no second hand-over, and no window to miss.
  EXPECT_EQ(CallsStartingWith(L"LoggingService.Log(0, 2"), std::vector<std::wstring>{});
}
