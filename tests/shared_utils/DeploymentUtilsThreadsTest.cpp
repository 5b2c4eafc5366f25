// The computed-once values of the deployment utilities and the resource strings, asked for by many threads
// at once in a fresh process.
#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "platform/machine/Machine.h"
#include "platform/runtime/FailureLog.h"
#include "shared_utils/DeploymentUtils.h"
#include "shared_utils/ResourceStrings.h"
#include "support/FreshProcess.h"

// Threads that all ask at once for the computed-once values get the same answers, and each value is
// computed by one initialiser only: the package-identity check below logs its odd answer exactly once.
TEST(FirstCallers, ShareOneComputationOfEachValue) {
  testing_support::InFreshProcess([] {
    pal::Machine m = pal::DefaultMachine();
    m.packageFullNameQueryResult = pal::ERROR_NOT_SUPPORTED;  // unpackaged, with a failure-log line
    m.stringTable[102] = L"Korvo Threads";
    pal::ScopedMachine machine(std::move(m));
    pal::DiagnosticsCapture capture;

    constexpr int kThreads = 8;
    std::latch start(kThreads);
    std::vector<std::wstring> names(kThreads), titles(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&, i] {
        start.arrive_and_wait();
        names[i] = SharedUtils::GetAppDisplayName();
        titles[i] = SharedUtils::GetResourceString(L"/Vexa.UI.Controls/Resources/AgentAlert_Title");
      });
    }
    for (auto& t : threads) t.join();

    for (int i = 0; i < kThreads; ++i) {
      EXPECT_EQ(names[i], L"Korvo Threads");
      EXPECT_EQ(titles[i], SharedUtils::GetResourceString(L"/Vexa.UI.Controls/Resources/AgentAlert_Title"));
    }
    EXPECT_FALSE(titles[0].empty());
    EXPECT_EQ(capture.Failures().size(), 1u);
  });
}
