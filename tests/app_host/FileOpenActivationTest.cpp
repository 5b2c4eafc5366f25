// Opened files handed to the framework: one action for all of them, dispatched by the application's broker
// on the UI thread, completing once its work is queued; an empty list, a path that makes no URI, and a
// missing broker.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "app_host/ActivationData.h"
#include "framework/standin/StandIn.h"
#include "framework/ui/UIBroker.h"
#include "platform/runtime/Text.h"
#include "platform/ui/Application.h"
#include "support/StandInFramework.h"
#include "support/TempDataRoot.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

using namespace AppCommon;
using testing_support::CallsStartingWith;

namespace file_open_activation_test {

// The application's broker: the stand-in's, watched for the thread it is called on.
class WatchedBroker final : public Vexa::UI::Views::IUIBroker {
 public:
  void Start() override { inner_->Start(); }
  void Stop() override { inner_->Stop(); }
  pal::ObjectPtr DispatchAction(pal::ObjectPtr action) override {
    calledOn.set_value(std::this_thread::get_id());
    return inner_->DispatchAction(std::move(action));
  }
  std::promise<std::thread::id> calledOn;

 private:
  const std::shared_ptr<IUIBroker> inner_ = Vexa::UI::Views::UIBroker::Create();
};

class TestApp final : public pal::Application {};

class FileOpenTest : public testing::Test {
 protected:
  void SetUp() override {
    broker_ = std::make_shared<WatchedBroker>();
    app_->Resources()->Insert(L"UIBroker", broker_);
  }

  static std::vector<std::shared_ptr<pal::IStorageItem>> Files(std::vector<std::wstring> paths) {
    std::vector<std::shared_ptr<pal::IStorageItem>> files;
    for (auto& path : paths) files.push_back(std::make_shared<pal::StorageFile>(std::move(path)));
    return files;
  }

  testing_support::TempDataRoot root_;
  testing_support::TestTerminal terminal_;
  std::shared_ptr<TestApp> app_ = std::make_shared<TestApp>();
  std::shared_ptr<WatchedBroker> broker_;
  testing_support::QueueThread ui_;
  testing_support::FreshStandIn standIn_{{}, ui_.Queue()};
};

}  // namespace file_open_activation_test

using namespace file_open_activation_test;

TEST_F(FileOpenTest, TheFilesReachTheBrokerAsOneActionOnTheUIThreadInTheirOrder) {
  auto calledOn = broker_->calledOn.get_future();
  auto action = HandleFileOpenActivationAsync(Files({L"/media/b clip.mkv", L"/media/a.mp4"}));
  action.get();  // complete once queued, from this (non-UI) thread
  ASSERT_TRUE(testing_support::Ready(calledOn));
  EXPECT_EQ(calledOn.get(), ui_.Run([] { return std::this_thread::get_id(); }));
  EXPECT_EQ(CallsStartingWith(L"LoggingService.Log"),
            (std::vector<std::wstring>{
                L"LoggingService.Log(0, 1, \"HandleFileOpenActivationAsync: 'file:///media/b%20clip.mkv'\")",
                L"LoggingService.Log(0, 1, \"HandleFileOpenActivationAsync: 'file:///media/a.mp4'\")"}));
  EXPECT_EQ(CallsStartingWith(L"UIBroker.DispatchAction"),
            (std::vector<std::wstring>{L"UIBroker.DispatchAction: open \"file:///media/b%20clip.mkv\"",
                                       L"UIBroker.DispatchAction: open \"file:///media/a.mp4\""}));
}

TEST_F(FileOpenTest, TheActionCompletesOnceItsWorkIsQueuedNotWhenTheFrameworkHasRunIt) {
  std::promise<void> release;
  ui_.Queue()->TryEnqueue([held = release.get_future().share()] { held.wait(); });  // the UI thread is busy
  auto calledOn = broker_->calledOn.get_future();
  auto action = HandleFileOpenActivationAsync(Files({L"/media/a.mp4"}));
  EXPECT_EQ(action.Status(), pal::AsyncStatus::Completed);
  EXPECT_TRUE(CallsStartingWith(L"UIBroker").empty());
  release.set_value();
  ASSERT_TRUE(testing_support::Ready(calledOn));  // the queued work still runs, later
}

TEST_F(FileOpenTest, AnEmptyListStillDispatchesAnActionOverNoFiles) {
  auto calledOn = broker_->calledOn.get_future();
  HandleFileOpenActivationAsync({}).get();
  ASSERT_TRUE(testing_support::Ready(calledOn));
  EXPECT_EQ(CallsStartingWith(L"ActionHelper.CreateOpenUrisAction"),
            std::vector<std::wstring>{L"ActionHelper.CreateOpenUrisAction([])"});
}

TEST_F(FileOpenTest, APathNoUriCanBeMadeFromEndsTheActionAfterTheFilesBeforeIt) {
  auto action = HandleFileOpenActivationAsync(Files({L"/media/a.mp4", L"relative.mp4", L"/media/c.mp4"}));
  EXPECT_EQ(testing_support::HrOf([&] { action.get(); }), pal::E_INVALIDARG);
  // The caller tells this error, the opener's, from a failing framework call.
  EXPECT_THROW(action.get(), OutsideInputError);
  ui_.Run([] {});  // anything queued would have run by now
  EXPECT_EQ(CallsStartingWith(L"LoggingService.Log").size(), 1u);
  EXPECT_TRUE(CallsStartingWith(L"ActionHelper").empty());
  EXPECT_TRUE(CallsStartingWith(L"UIBroker").empty());
}

TEST_F(FileOpenTest, AMissingBrokerFailsOnlyTheQueuedWorkItem) {
  app_->Resources()->Remove(L"UIBroker");
  HandleFileOpenActivationAsync(Files({L"/media/a.mp4"})).get();
  ui_.Run([] {});
  EXPECT_TRUE(CallsStartingWith(L"UIBroker").empty());
  EXPECT_EQ(CallsStartingWith(L"Dispatcher: a handler failed"),
            std::vector<std::wstring>{L"Dispatcher: a handler failed with 0x80004003"});
}
