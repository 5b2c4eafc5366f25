// The platform's application (src/platform/ui/Application.cpp) on the stand-in framework, whose window and
// dispatcher it drives: its start, loop and exit, the last window's close, and the close requests of the
// terminal and the signals. It lives here because the platform's tests do not link the framework.
#include <gtest/gtest.h>

#include <csignal>
#include <future>
#include <thread>

#include "framework/services/Dispatcher.h"
#include "framework/standin/StandIn.h"
#include "framework/ui/Window.h"
#include "platform/ui/Application.h"
#include "support/StandInFramework.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

using namespace pal;
using testing_support::HrOf;
using testing_support::TestTerminal;

namespace {

// An application whose launch runs what the test gives it.
class TestApp final : public Application {
 public:
  explicit TestApp(std::function<void(TestApp&)> onLaunched) : onLaunched_(std::move(onLaunched)) {}
  void OnLaunched(const std::shared_ptr<LaunchActivatedEventArgs>&) override {
    launchedOn = std::this_thread::get_id();
    if (onLaunched_) onLaunched_(*this);
  }
  std::thread::id launchedOn;
  std::vector<std::string> events;

 private:
  std::function<void(TestApp&)> onLaunched_;
};

class ApplicationTest : public testing::Test {
 protected:
  void TearDown() override { Application::ReleaseForTesting(); }
  TestTerminal terminal_;
  testing_support::FreshStandIn standIn_;
};

}  // namespace

TEST_F(ApplicationTest, StartRunsTheCallbackAndTheLoopOnTheCallingThreadUntilExit) {
  std::shared_ptr<TestApp> app;
  std::thread::id callbackOn;
  std::vector<std::string> events;
  Application::Start([&] {
    callbackOn = std::this_thread::get_id();
    app = Application::Make<TestApp>([&](TestApp& self) {
      events.push_back("launched");
      auto queue = DispatcherQueue::GetForCurrentThread();
      queue->FrameworkShutdownStarting(
          [&](std::shared_ptr<DispatcherQueue> sender, std::shared_ptr<DispatcherQueueShutdownStartingEventArgs> args) {
            events.push_back("framework shutdown starting");
            auto deferral = args->GetDeferral();
            // The deferral keeps the loop running work until it is completed, here from a later work item.
            sender->TryEnqueue([&, deferral] {
              events.push_back("work during shutdown");
              deferral->Complete();
            });
          });
      self.Exit();
    });
    events.push_back("callback");
    return S_OK;
  });
  events.push_back("returned");
  EXPECT_EQ(callbackOn, std::this_thread::get_id());
  EXPECT_EQ(app->launchedOn, std::this_thread::get_id());
  EXPECT_EQ(events, (std::vector<std::string>{"callback", "launched", "framework shutdown starting",
                                              "work during shutdown", "returned"}));
  EXPECT_EQ(DispatcherQueue::GetForCurrentThread(), nullptr) << "the UI queue is gone after Start";
  EXPECT_EQ(ApplicationDispatcherQueue(), nullptr);
  // The platform still holds the application object: it lives until the process ends.
  const std::weak_ptr<TestApp> weak = app;
  app.reset();
  EXPECT_EQ(Application::Current(), weak.lock());
  EXPECT_FALSE(weak.expired());
}

TEST_F(ApplicationTest, AFailingCallbackStopsTheStartWithItsCode) {
  bool launched = false;
  EXPECT_EQ(HrOf([&] {
              Application::Start([&] {
                Application::Make<TestApp>([&](TestApp&) { launched = true; });
                return E_ACCESSDENIED;
              });
            }),
            E_ACCESSDENIED);
  EXPECT_EQ(HrOf([&] { Application::Start([]() -> HRESULT { throw HResultError(E_UNEXPECTED); }); }), E_UNEXPECTED);
  EXPECT_FALSE(launched);
  EXPECT_EQ(Application::Current(), nullptr);
  EXPECT_EQ(DispatcherQueue::GetForCurrentThread(), nullptr);
}

TEST_F(ApplicationTest, ExitMayComeFromAnyThreadAndTheFrameworkDispatcherRunsOnTheUIThread) {
  std::thread::id handlerOn;
  std::thread helper;
  Application::Start([&] {
    Application::Make<TestApp>([&](TestApp& self) {
      helper = std::thread([&] {
        // From a thread of its own, through the framework's dispatcher, then Exit from here.
        std::promise<void> ran;
        EXPECT_TRUE(Vexa::Services::Dispatcher::GetUIDispatcher()->TryEnqueue([&] {
          handlerOn = std::this_thread::get_id();
          ran.set_value();
        }));
        ran.get_future().wait();
        self.Exit();
      });
    });
    return S_OK;
  });
  helper.join();
  EXPECT_EQ(handlerOn, std::this_thread::get_id());
}

TEST_F(ApplicationTest, TheLastShownWindowClosingEndsTheApplication) {
  std::shared_ptr<Window> hidden;
  Application::Start([&] {
    Application::Make<TestApp>([&](TestApp&) {
      hidden = std::make_shared<Window>();
      hidden->Close();  // never shown: the application goes on
      auto shown = std::make_shared<Window>();
      shown->Activate();
      auto second = std::make_shared<Window>();
      second->Activate();
      second->Close();  // another shown window is still open
      DispatcherQueue::GetForCurrentThread()->TryEnqueue([shown] { shown->Close(); });
    });
    return S_OK;
  });
  EXPECT_TRUE(terminal_.Printed(L"application: exiting"));
}

TEST_F(ApplicationTest, CtrlCOrSigtermAndCloseTypedOnTheTerminalAskTheMainWindowToClose) {
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  {
    // The terminal (and its reader thread) ends before the pipe is closed under it.
    TestTerminal terminal(true, pipeFds[0]);
    int closing = 0;
    std::shared_ptr<Vexa::UI::Controls::Window> window;
    Application::Start([&] {
      Application::Make<TestApp>([&](TestApp&) {
        window = std::make_shared<Vexa::UI::Controls::Window>();
        window->WindowClosing([&](ObjectPtr, std::shared_ptr<Vexa::UI::Controls::WindowClosingEventArgs> args) {
          if (++closing == 1) {
            // The first request (the signal) is cancelled, as a quit guard would; then the person types.
            args->Cancel(true);
            const char text[] = "hello\nclose\n";
            ASSERT_EQ(::write(pipeFds[1], text, sizeof text - 1), static_cast<ssize_t>(sizeof text - 1));
          }
        });
        window->Activate();
        std::raise(SIGTERM);
      });
      return S_OK;
    });
    EXPECT_EQ(closing, 2);
    EXPECT_TRUE(window->IsClosed());
    EXPECT_TRUE(terminal.Printed(L"close requested (SIGTERM)"));
    EXPECT_TRUE(terminal.Printed(L"\"hello\" is not a known word (\"close\" closes window " +
                                 std::to_wstring(window->Number()) + L" \"\"; \"help\" lists every word)"));
    EXPECT_TRUE(terminal.Printed(L"close requested (\"close\" typed on the terminal)"));
  }
  ::close(pipeFds[1]);
  ::close(pipeFds[0]);
}

TEST_F(ApplicationTest, AWordTypedWhileNoWindowIsOpenGetsAHintThatFitsThatState) {
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  {
    TestTerminal terminal(true, pipeFds[0]);
    Application::Start([&] {
      Application::Make<TestApp>([&](TestApp&) {
        const char text[] = "hello\nclose\n";
        ASSERT_EQ(::write(pipeFds[1], text, sizeof text - 1), static_cast<ssize_t>(sizeof text - 1));
      });
      return S_OK;
    });
    EXPECT_TRUE(terminal.Printed(
        L"\"hello\" is not a known word (no window is open: \"close\" or Ctrl-C ends the program; \"help\" lists "
        L"every word)"));
    EXPECT_FALSE(terminal.Printed(L"closes window"));
    EXPECT_TRUE(terminal.Printed(L"application: exiting"));
  }
  ::close(pipeFds[1]);
  ::close(pipeFds[0]);
}

TEST_F(ApplicationTest, ACloseRequestWithoutAWindowExits) {
  Application::Start([&] {
    Application::Make<TestApp>([&](TestApp&) { RequestMainWindowClose(L"test"); });
    return S_OK;
  });
  EXPECT_TRUE(terminal_.Printed(L"close requested (test), no window is shown: exiting"));
}
