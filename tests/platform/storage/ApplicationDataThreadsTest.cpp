// The local settings from several threads at once: each thread opens the store on its own, and updates
// of different keys lose nothing.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/runtime/PropertyValue.h"
#include "platform/storage/ApplicationData.h"
#include "support/TempDataRoot.h"

using namespace pal;

TEST(SettingsBetweenThreads, ThreadsUpdatingDifferentKeysLoseNothing) {
  testing_support::TempDataRoot root;
  constexpr int kThreads = 4;
  constexpr int kWrites = 25;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      // Each thread opens the store on its own, as helpers on different threads do.
      auto values = ApplicationData::Current()->LocalSettings()->Values();
      for (int i = 0; i < kWrites; ++i) {
        values->Insert(std::to_wstring(t) + L"-" + std::to_wstring(i), PropertyValue::CreateInt32(i));
        values->HasKey(L"0-0");
      }
    });
  }
  for (auto& thread : threads) thread.join();
  auto values = ApplicationData::Current()->LocalSettings()->Values();
  EXPECT_EQ(values->Size(), static_cast<std::uint32_t>(kThreads * kWrites));
  for (int t = 0; t < kThreads; ++t)
    for (int i = 0; i < kWrites; ++i)
      EXPECT_EQ(TryUnbox<std::int32_t>(values->Lookup(std::to_wstring(t) + L"-" + std::to_wstring(i))), i);
}
