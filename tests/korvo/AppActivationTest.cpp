// Activations redirected from later starts of the program: a link whose hand-over the finishing UI queue
// drops unrun ends the activation without another line.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "AppFixture.h"
#include "AppLaunchFixture.h"
#include "korvo/App.h"
#include "support/TestSupport.h"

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
