// The application's end as the single instance sees it: from the application's exit on, nothing will act
// on an activation, and its senders are told that it is closing, those waiting for a first handler too.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>

#include "platform/instance/AppInstance.h"
#include "platform/instance/InstanceChannel.h"
#include "platform/ui/Application.h"
#include "support/TempDataRoot.h"

using namespace pal;

namespace {

// An application that exits as soon as it is launched, and then, still on the UI thread, waits (bounded)
// for what the sender was answered: whatever it is was answered by the exit, not by the loop's end.
class ExitingApplication final : public Application {
 public:
  explicit ExitingApplication(std::shared_future<HRESULT> answer) : answer_(std::move(answer)) {}
  void OnLaunched(const std::shared_ptr<LaunchActivatedEventArgs>&) override {
    Exit();
    answeredBeforeTheLoopEnded = answer_.wait_for(testing_support::kHangBound) == std::future_status::ready;
  }
  bool answeredBeforeTheLoopEnded = false;

 private:
  std::shared_future<HRESULT> answer_;
};

}  // namespace

TEST(ApplicationTest, AnExitingApplicationTellsTheSenderWaitingForItsFirstHandlerThatItIsClosing) {
  testing_support::TempDataRoot root{testing_support::TempDataRoot::Runtime::Own};
  const auto folder = InstanceFolder();
  ASSERT_TRUE(AppInstance::FindOrRegisterForKey(L"Key-Application")->IsCurrent());
  const auto answer = std::async(std::launch::async, [&] {
                        try {
                          SendActivationToKeyOwner(folder, L"Key-Application",
                                                   *MakeProtocolActivation(std::make_shared<Uri>(L"korvo://held")));
                          return S_OK;
                        } catch (const HResultError& e) {
                          return e.code();
                        }
                      }).share();
  EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);  // held
  std::shared_ptr<ExitingApplication> app;
  Application::Start([&] {
    app = Application::Make<ExitingApplication>(answer);
    return S_OK;
  });
  EXPECT_TRUE(app->answeredBeforeTheLoopEnded);
  EXPECT_EQ(answer.get(), kInstanceClosing);
  app.reset();
  Application::ReleaseForTesting();
  ResetAppInstanceForTesting();
}
