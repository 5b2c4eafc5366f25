// The program entry inside the test process: the end of the process is replaced by an exception that
// carries the exit code, the machine is built in code, and the key lives in a temporary folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include "app_host/ApplicationStart.h"
#include "app_host/main.h"
#include "platform/instance/InstanceChannel.h"
#include "platform/machine/Machine.h"
#include "platform/process/Com.h"
#include "platform/process/Module.h"
#include "platform/process/ProcessExit.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/FailureLog.h"
#include "support/FreshProcess.h"
#include "support/TempDataRoot.h"
#include "support/TestSupport.h"

using namespace pal;
using AppCommon::kSingleInstanceKey;
using AppCommon::WaitForRedirect;

namespace {

struct ProcessEnded {
  UINT code;
};

std::mutex g_startMutex;
std::function<void(std::shared_ptr<AppActivationArguments>)> g_start;  // guarded by g_startMutex

}  // namespace

// The program's application start callback, as this test plays it: it runs the test's start and then
// ends the application's loop, since there is no application object to exit.
Application::InitializationCallback MakeApplicationStartCallback(std::shared_ptr<AppActivationArguments> arguments) {
  return [arguments]() -> HRESULT {
    std::function<void(std::shared_ptr<AppActivationArguments>)> start;
    {
      std::lock_guard lock(g_startMutex);
      start = g_start;
    }
    if (start) start(arguments);
    ApplicationDispatcherQueue()->EnqueueEventLoopExit();
    return S_OK;
  };
}

namespace {

class ProgramEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousExit_ = SetExitProcessAction([](UINT code) { throw ProcessEnded{code}; });
    ResetComForTesting();
    machine_.emplace(DefaultMachine());
  }

  void TearDown() override {
    SetStart(nullptr);
    ResetAppInstanceForTesting();
    SetExitProcessAction(previousExit_);
    ResetComForTesting();
  }

  void SetStart(std::function<void(std::shared_ptr<AppActivationArguments>)> start) {
    std::lock_guard lock(g_startMutex);
    g_start = std::move(start);
  }

  // Runs the entry on this thread: its exit code, whether it returned or ended the process.
  UINT RunEntry() {
    ScopedMachine scoped(*machine_);
    try {
      return static_cast<UINT>(wWinMain(GetModuleHandleW(nullptr), nullptr, nullptr, 10));
    } catch (const ProcessEnded& ended) {
      return ended.code;
    }
  }

  // The folder of the keys, made as the entry makes it.
  std::filesystem::path Folder() const { return InstanceFolder(); }
  bool KeyFileExists() const {
    return std::filesystem::exists(Folder() / (InstanceFileStem(kSingleInstanceKey) + ".lock"));
  }
  // Steps the clock until the entry ends, each step only once the entry has seen the new time and gone back
  // to sleep (or ended), so a slow machine cannot let the clock run ahead of the wait. Answers how far the
  // clock went; gives up (a failure) past `bound`.
  static TimeSpan AdvanceUntilEnded(ManualClock& clock, std::future<unsigned>& exitCode, TimeSpan step,
                                    TimeSpan bound) {
    TimeSpan advanced{0};
    EXPECT_TRUE(clock.WaitForSleeper());
    while (exitCode.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
      if (advanced >= bound) {
        ADD_FAILURE() << "the entry did not end";
        break;
      }
      const auto sleeps = clock.SleepsBegun();
      clock.Advance(step);
      advanced += step;
      while (!clock.WaitForSleeper(sleeps, std::chrono::milliseconds(20)) &&
             exitCode.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
      }
    }
    return advanced;
  }

  // An owner whose window has closed: it answers every activation that it is closing, and says when it has.
  std::unique_ptr<ActivationListener> ClosingOwner(std::promise<void>& answered) const {
    return std::make_unique<ActivationListener>(
        KeyOwnership::TryAcquire(Folder(), kSingleInstanceKey), kSingleInstanceKey,
        [&answered](std::shared_ptr<AppActivationArguments>, const ActivationListener::Answer& answer) {
          if (answer(kInstanceClosing)) answered.set_value();
        },
        ActivationListener::Options{::geteuid(), std::chrono::milliseconds(5000), false});
  }

  // A socket at the key's address that listens but is no activation listener: the test plays the owner.
  int ListenAtTheKey() const {
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const auto path = Folder() / (InstanceFileStem(kSingleInstanceKey) + ".sock");
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
    EXPECT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    EXPECT_EQ(::listen(listening, 8), 0);
    return listening;
  }

  testing_support::TempDataRoot root_{testing_support::TempDataRoot::Runtime::Own};
  std::optional<Machine> machine_;
  ExitProcessAction previousExit_ = nullptr;
  DiagnosticsCapture capture_;
};

constexpr const char* kIdentityMessage =
    "message box [error] \"Korvo\": This application requires a package identity.\n";

}  // namespace

TEST_F(ProgramEntryTest, AFullyElevatedProcessEndsWithOneBeforeComAndKey) {
  // A process of its own: the package identity and the key are computed once per process.
  testing_support::InFreshProcess([&] {
    machine_->token.elevationType = 2;
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunEntry(), 1u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "korvo: the process runs fully elevated (as administrator); the program does not run elevated\n");
    const auto com = GetComCallRecord();
    EXPECT_EQ(com.mtaUsageIncrements, 0);
    EXPECT_EQ(com.initializeCalls, 0);
    EXPECT_FALSE(KeyFileExists());
  });
}

TEST_F(ProgramEntryTest, LimitedAndDefaultTokensGoOn) {
  // A process of its own: the package identity and the key are computed once per process.
  testing_support::InFreshProcess([&] {
    machine_->currentPackage.reset();  // stop at the next gate
    for (std::uint32_t type : {1u, 3u}) {
      machine_->token.elevationType = type;
      testing::internal::CaptureStderr();
      EXPECT_EQ(RunEntry(), 1u);
      EXPECT_EQ(testing::internal::GetCapturedStderr(), kIdentityMessage);
    }
  });
}

TEST_F(ProgramEntryTest, AFailingElevationQueryIsLoggedAndTheLaunchGoesOn) {
  // A process of its own: the package identity and the key are computed once per process.
  testing_support::InFreshProcess([&] {
    machine_->token.elevationQueryError = ERROR_ACCESS_DENIED;
    machine_->currentPackage.reset();
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunEntry(), 1u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), kIdentityMessage);
    const auto failures = capture_.Failures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].hr, HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
    const auto com = GetComCallRecord();
    EXPECT_EQ(com.mtaUsageIncrements, 1);
    EXPECT_EQ(com.initializeCalls, 1);
    EXPECT_EQ(com.lastInitializeFlags, COINIT_APARTMENTTHREADED);
  });
}

TEST_F(ProgramEntryTest, WithoutPackageIdentityOneMessageAndExitOneAndNoKey) {
  // A process of its own: the package identity and the key are computed once per process.
  testing_support::InFreshProcess([&] {
    machine_->currentPackage.reset();
    bool started = false;
    SetStart([&](auto) { started = true; });
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunEntry(), 1u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), kIdentityMessage);
    EXPECT_FALSE(KeyFileExists());
    EXPECT_FALSE(started);
  });
}

TEST_F(ProgramEntryTest, WithoutTheProductNameNoMessageAndAFailureAtMainLine48) {
  // A process of its own: the package identity and the key are computed once per process.
  testing_support::InFreshProcess([&] {
    machine_->currentPackage.reset();
    machine_->stringTable.clear();
    testing::internal::CaptureStderr();
    try {
      RunEntry();
      ADD_FAILURE() << "the entry went on";
    } catch (const HResultError& e) {
      EXPECT_EQ(e.code(), HRESULT_FROM_WIN32(ERROR_RESOURCE_NAME_NOT_FOUND));
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    const auto failures = capture_.Failures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].file, "main");
    EXPECT_EQ(failures[0].line, 48u);
  });
}

TEST_F(ProgramEntryTest, ComSetUpFailuresStopTheEntry) {
  // A process of its own: the package identity and the key are computed once per process.
  testing_support::InFreshProcess([&] {
    machine_->com.mtaUsage = E_UNEXPECTED;
    try {
      RunEntry();
      ADD_FAILURE() << "the entry went on";
    } catch (const HResultError& e) {
      EXPECT_EQ(e.code(), E_UNEXPECTED);
    }
    auto failures = capture_.Failures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].file, "main");
    EXPECT_EQ(failures[0].line, 108u);
    EXPECT_EQ(GetComCallRecord().initializeCalls, 0);

    machine_->com.mtaUsage = S_OK;
    machine_->com.initialize = RPC_E_CHANGED_MODE;
    try {
      RunEntry();
      ADD_FAILURE() << "the entry went on";
    } catch (const HResultError& e) {
      EXPECT_EQ(e.code(), RPC_E_CHANGED_MODE);
    }
    EXPECT_FALSE(KeyFileExists());
  });
}

TEST_F(ProgramEntryTest, TheOwnerSetsTheComOptionThenStartsWithItsActivationAndReturnsZero) {
  // A process of its own: the package identity and the key are computed once per process.
  testing_support::InFreshProcess([&] {
    std::vector<std::string> seen;
    SetStart([&](std::shared_ptr<AppActivationArguments> args) {
      const auto com = GetComCallRecord();
      seen.push_back(com.globalOptions.count(COMGLB_EXCEPTION_HANDLING) == 1 &&
                             com.globalOptions.at(COMGLB_EXCEPTION_HANDLING) == COMGLB_EXCEPTION_DONOT_HANDLE_ANY
                         ? "option set"
                         : "option not set");
      seen.push_back(DescribeActivation(*args));
    });
    EXPECT_EQ(RunEntry(), 0u);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], "option set");
    EXPECT_EQ(seen[1], DescribeActivation(*CurrentProcessActivation()));
    EXPECT_EQ(AppInstance::GetCurrent()->Key(), kSingleInstanceKey);
  });
}

TEST_F(ProgramEntryTest, WithoutTheGlobalOptionsObjectTheOwnerStillStarts) {
  // A process of its own: the package identity and the key are computed once per process.
  testing_support::InFreshProcess([&] {
    machine_->com.globalOptionsCreate = REGDB_E_CLASSNOTREG;
    bool started = false;
    SetStart([&](auto) { started = true; });
    EXPECT_EQ(RunEntry(), 0u);
    EXPECT_TRUE(started);
    EXPECT_EQ(GetComCallRecord().globalOptions.count(COMGLB_EXCEPTION_HANDLING), 0u);
  });
}

TEST_F(ProgramEntryTest, ASecondInstanceForwardsItsActivationAndEndsWithZero) {
  // A process of its own: the package identity and the key are computed once per process.
  testing_support::InFreshProcess([&] {
    std::promise<std::string> received;
    auto listener = std::make_unique<ActivationListener>(
        KeyOwnership::TryAcquire(Folder(), kSingleInstanceKey), kSingleInstanceKey,
        [&](std::shared_ptr<AppActivationArguments> args, const ActivationListener::Answer& answer) {
          if (answer(S_OK)) received.set_value(DescribeActivation(*args));
        },
        ActivationListener::Options{::geteuid(), std::chrono::milliseconds(5000), false});
    bool started = false;
    SetStart([&](auto) { started = true; });
    EXPECT_EQ(RunEntry(), 0u);
    auto description = received.get_future();
    ASSERT_EQ(description.wait_for(testing_support::kHangBound), std::future_status::ready);
    EXPECT_EQ(description.get(), DescribeActivation(*CurrentProcessActivation()));
    EXPECT_FALSE(started);
  });
}

TEST_F(ProgramEntryTest, AnOwnerThatNeverAnswersIsWaitedForTenSecondsOnTheProcessClock) {
  // A process of its own: the package identity and the key are computed once per process.
  testing_support::InFreshProcess([&] {
    // An owner that holds the key and a socket but never accepts: the message sits in its backlog.
    auto ownership = KeyOwnership::TryAcquire(Folder(), kSingleInstanceKey);
    ASSERT_TRUE(ownership);
    const int silent = ListenAtTheKey();
    ASSERT_FALSE(HasFailure());

    auto clock = std::make_shared<ManualClock>();
    ScopedClock scopedClock(clock);
    std::atomic<bool> started{false};
    SetStart([&](auto) { started = true; });
    auto exitCode = std::async(std::launch::async, [this] { return RunEntry(); });
    const auto advanced = AdvanceUntilEnded(*clock, exitCode, Milliseconds(100), Milliseconds(60'000));
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(exitCode.get(), 0u);
    EXPECT_GE(advanced, Milliseconds(10'000));
    EXPECT_LE(advanced, Milliseconds(12'000));
    EXPECT_FALSE(started);
    // The redirect still waits on the thread pool; closing the silent owner fails it, and it records that.
    ::close(silent);
    const auto bound = std::chrono::steady_clock::now() + testing_support::kHangBound;
    while (capture_.Failures().empty() && std::chrono::steady_clock::now() < bound)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(capture_.Failures().size(), 1u);
  });
}

TEST_F(ProgramEntryTest, ALaunchThatMeetsAClosingOwnerStartsWithItsActivationOnceTheOwnerHasEnded) {
  // A process of its own: the package identity and the key are computed once per process.
  testing_support::InFreshProcess([&] {
    std::promise<void> answered;
    auto closingOwner = ClosingOwner(answered);
    std::promise<std::string> started;
    SetStart([&](std::shared_ptr<AppActivationArguments> args) { started.set_value(DescribeActivation(*args)); });
    auto exitCode = std::async(std::launch::async, [this] { return RunEntry(); });
    ASSERT_EQ(answered.get_future().wait_for(testing_support::kHangBound), std::future_status::ready);
    // The launch waits for the key rather than ending: nothing has started yet.
    auto start = started.get_future();
    EXPECT_EQ(start.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    closingOwner.reset();  // the owner has ended: its key is free
    ASSERT_EQ(start.wait_for(testing_support::kHangBound), std::future_status::ready);
    EXPECT_EQ(start.get(), DescribeActivation(*CurrentProcessActivation()));
    EXPECT_EQ(exitCode.get(), 0u);
    EXPECT_TRUE(capture_.Failures().empty());  // a closing owner is no failure
  });
}

TEST_F(ProgramEntryTest, AnOwnerThatEndsWithoutAnsweringLeavesTheKeyToTheLaunch) {
  // A process of its own: the package identity and the key are computed once per process.
  testing_support::InFreshProcess([&] {
    // An owner that reads the message and ends before it answers: it took nothing.
    auto ownership = KeyOwnership::TryAcquire(Folder(), kSingleInstanceKey);
    ASSERT_TRUE(ownership);
    const int listening = ListenAtTheKey();
    ASSERT_FALSE(HasFailure());
    std::thread owner([&] {
      const int connection = ::accept(listening, nullptr, nullptr);
      std::uint8_t header[4];
      [[maybe_unused]] auto n = ::recv(connection, header, sizeof(header), MSG_WAITALL);
      ownership.reset();
      ::close(connection);
      ::close(listening);
    });
    std::string started;
    SetStart([&](std::shared_ptr<AppActivationArguments> args) { started = DescribeActivation(*args); });
    EXPECT_EQ(RunEntry(), 0u);
    owner.join();
    EXPECT_EQ(started, DescribeActivation(*CurrentProcessActivation()));
  });
}

TEST_F(ProgramEntryTest, AnOwnerThatGoesBeforeItAnswersLeavesTheActivationToWhoeverOwnsTheKeyThen) {
  // A process of its own: the package identity and the key are computed once per process.
  testing_support::InFreshProcess([&] {
    // The first owner reads the message, and another takes the key before the first's connection closes.
    auto ownership = KeyOwnership::TryAcquire(Folder(), kSingleInstanceKey);
    ASSERT_TRUE(ownership);
    const int listening = ListenAtTheKey();
    ASSERT_FALSE(HasFailure());
    std::promise<std::string> received;
    std::unique_ptr<ActivationListener> next;
    std::thread owner([&] {
      const int connection = ::accept(listening, nullptr, nullptr);
      std::uint8_t header[4];
      [[maybe_unused]] auto n = ::recv(connection, header, sizeof(header), MSG_WAITALL);
      ownership.reset();
      ::close(listening);
      next = std::make_unique<ActivationListener>(
          KeyOwnership::TryAcquire(Folder(), kSingleInstanceKey), kSingleInstanceKey,
          [&](std::shared_ptr<AppActivationArguments> args, const ActivationListener::Answer& answer) {
            if (answer(S_OK)) received.set_value(DescribeActivation(*args));
          },
          ActivationListener::Options{::geteuid(), std::chrono::milliseconds(5000), false});
      ::close(connection);
    });
    bool started = false;
    SetStart([&](auto) { started = true; });
    EXPECT_EQ(RunEntry(), 0u);
    owner.join();
    auto description = received.get_future();
    ASSERT_EQ(description.wait_for(testing_support::kHangBound), std::future_status::ready);
    EXPECT_EQ(description.get(), DescribeActivation(*CurrentProcessActivation()));
    EXPECT_FALSE(started);
  });
}

TEST_F(ProgramEntryTest, AClosingOwnerThatDoesNotEndEndsTheLaunchWithOneAndWhy) {
  // A process of its own: the package identity and the key are computed once per process.
  testing_support::InFreshProcess([&] {
    std::promise<void> answered;
    auto closingOwner = ClosingOwner(answered);
    auto clock = std::make_shared<ManualClock>();
    ScopedClock scopedClock(clock);
    std::atomic<bool> started{false};
    SetStart([&](auto) { started = true; });
    testing::internal::CaptureStderr();
    auto exitCode = std::async(std::launch::async, [this] { return RunEntry(); });
    ASSERT_EQ(answered.get_future().wait_for(testing_support::kHangBound), std::future_status::ready);
    // The clock moves only once the launch waits for the closing owner, so that the wait is timed from
    // its start.
    const auto waitingLine = [&] {
      for (const auto& line : capture_.DebugOutput())
        if (line.find(L"the running instance is closing; waiting for it to end") != std::wstring::npos) return true;
      return false;
    };
    ASSERT_TRUE(testing_support::Eventually(waitingLine));
    const auto advanced = AdvanceUntilEnded(*clock, exitCode, Milliseconds(50), Milliseconds(120'000));
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(exitCode.get(), 1u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "korvo: the running instance is closing and did not end within 30 seconds; start the program again "
              "once it has ended\n");
    EXPECT_GE(advanced, Milliseconds(30'000));
    EXPECT_LE(advanced, Milliseconds(30'050));
    EXPECT_FALSE(started);
  });
}

TEST_F(ProgramEntryTest, WaitForRedirectEndsWhenSignalledOrAfterTenSeconds) {
  auto signalled = std::make_shared<Win32Event>(false, true);
  WaitForRedirect(signalled);  // returns at once
  EXPECT_TRUE(capture_.DebugOutput().empty());

  auto clock = std::make_shared<ManualClock>();
  ScopedClock scopedClock(clock);
  auto never = std::make_shared<Win32Event>(false, false);
  const SteadyTime begin = clock->SteadyNow();
  auto waited = std::async(std::launch::async, [never, &clock] {
    WaitForRedirect(never);
    return clock->SteadyNow();
  });
  // Not a moment before 10 s on the process clock, and not a moment after: the time moves only once the
  // wait has taken its start.
  ASSERT_TRUE(clock->WaitForSleeper());
  clock->Advance(Milliseconds(9'999));
  EXPECT_EQ(waited.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
  clock->Advance(Milliseconds(1));
  ASSERT_EQ(waited.wait_for(testing_support::kHangBound), std::future_status::ready);
  EXPECT_EQ(waited.get() - begin, Milliseconds(10'000));
  // The timeout is told to whoever follows the diagnostics.
  EXPECT_THAT(capture_.DebugOutput(),
              testing::ElementsAre(testing::HasSubstr(L"did not take the activation within 10 seconds")));
}
