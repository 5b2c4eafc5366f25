// Settings shared between processes: concurrent writers, writers killed mid-write, and the settings
// tool as a program.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/runtime/PropertyValue.h"
#include "platform/storage/ApplicationData.h"
#include "platform/storage/SettingsFormat.h"
#include "support/ChildProcess.h"
#include "support/OutputChecks.h"
#include "support/TempDataRoot.h"
#include "support/TempDir.h"

using namespace pal;
using testing_support::EndedWithOneLine;
using testing_support::ReadText;
using testing_support::ReadUntil;
using testing_support::RunProgram;
using testing_support::WaitChild;

namespace {

std::shared_ptr<ApplicationDataContainerSettings> Values() {
  return ApplicationData::Current()->LocalSettings()->Values();
}

// Runs body in a child process; the child ends with 0 when body returns, 3 when it throws.
template <typename Body>
pid_t Spawn(Body body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    int code = 0;
    try {
      body();
    } catch (...) {
      code = 3;
    }
    ::_exit(code);
  }
  return pid;
}

}  // namespace

TEST(SettingsBetweenProcesses, TwoProcessesUpdatingDifferentKeysLoseNothing) {
  testing_support::TempDataRoot root;
  constexpr int kWrites = 150;
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  auto writer = [&](const wchar_t* prefix) {
    return Spawn([&, prefix] {
      char go;
      if (::read(start[0], &go, 1) != 1) throw 1;
      auto values = Values();
      for (int i = 0; i < kWrites; ++i) values->Insert(prefix + std::to_wstring(i), PropertyValue::CreateInt32(i));
    });
  };
  const pid_t a = writer(L"a");
  const pid_t b = writer(L"b");
  ASSERT_EQ(::write(start[1], "gg", 2), 2);  // both start together
  EXPECT_EQ(WaitChild(a), 0);
  EXPECT_EQ(WaitChild(b), 0);
  ::close(start[0]);
  ::close(start[1]);

  auto values = Values();
  EXPECT_EQ(values->Size(), 2u * kWrites);
  for (int i = 0; i < kWrites; ++i) {
    EXPECT_EQ(TryUnbox<std::int32_t>(values->Lookup(L"a" + std::to_wstring(i))), i);
    EXPECT_EQ(TryUnbox<std::int32_t>(values->Lookup(L"b" + std::to_wstring(i))), i);
  }
}

TEST(SettingsBetweenProcesses, AWriterKilledAtAnyMomentLeavesAWholeFileHoldingAPrefixOfItsWrites) {
  testing_support::TempDataRoot root;
  const auto file = root.SettingsFile();
  const std::wstring payload(3000, L'p');  // a larger file takes longer to write
  int written = 0;                         // keys k0 .. k(written-1) are known to be stored
  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE(round);
    int acks[2];
    ASSERT_EQ(::pipe(acks), 0);
    const int first = written;
    const pid_t child = Spawn([&] {
      ::close(acks[0]);
      auto values = Values();
      for (int i = first;; ++i) {
        values->Insert(L"payload", PropertyValue::CreateString(payload + std::to_wstring(i)));
        values->Insert(L"k" + std::to_wstring(i), PropertyValue::CreateInt32(i));
        if (::write(acks[1], "+", 1) != 1) throw 1;
      }
    });
    ::close(acks[1]);
    // Let a few writes land (a different number each round), then kill in the middle of the next.
    const int wanted = round % 4 + 1;
    std::string got;
    ASSERT_TRUE(ReadUntil(acks[0], got, std::string(wanted, '+'))) << got.size() << " acknowledged";
    ::kill(child, SIGKILL);
    const int code = WaitChild(child);
    ::close(acks[0]);
    ASSERT_EQ(code, 128 + SIGKILL);

    // The file reads back whole, by itself, without being moved aside.
    SettingsNode node;
    ASSERT_NO_THROW(node = DecodeSettings(ReadText(file)));
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
      ASSERT_FALSE(entry.path().filename().string().starts_with("settings.json.unreadable")) << entry.path();

    // It holds k0 .. k(n-1) for some n at least as far as acknowledged, and nothing else.
    int n = 0;
    while (node.values.contains(L"k" + std::to_wstring(n))) {
      ASSERT_EQ(std::get<std::int32_t>(node.values.at(L"k" + std::to_wstring(n))), n);
      ++n;
    }
    EXPECT_GE(n, first + wanted);
    EXPECT_EQ(node.values.size(), static_cast<std::size_t>(n) + 1);  // the keys and the payload
    written = n;
  }
  // The store goes on normally after all that, and no temporary file of a killed writer stays.
  Values()->Insert(L"after", PropertyValue::CreateBoolean(true));
  EXPECT_EQ(Values()->Size(), static_cast<std::uint32_t>(written) + 2);
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
    names.insert(entry.path().filename());
  EXPECT_EQ(names, (std::set<std::string>{"settings.json", "settings.lock"}));
}

TEST(SettingsToolProgram, AsAProgramItWritesThePackagesStoreAndReportsAnUnreadableFile) {
  testing_support::TempDataRoot root;
  auto run = [&](const std::vector<std::string>& args) {
    return RunProgram(KORVO_SETTINGS_TOOL, args, {{"KORVO_DATA", root.Path().string()}});
  };
  ASSERT_EQ(run({"--container", "Restrictions", "write", "ratingSystemID", "UInt32", "7"}).exitCode, 0);
  auto restrictions = ApplicationData::Current()->LocalSettings()->CreateContainer(
      L"Restrictions", ApplicationDataCreateDisposition::Existing);
  EXPECT_EQ(TryUnbox<std::uint32_t>(restrictions->Values()->Lookup(L"ratingSystemID")), 7u);

  std::ofstream(root.SettingsFile(), std::ios::binary | std::ios::trunc) << "{ damaged";
  const auto damaged = run({"write", "k", "Boolean", "true"});
  EXPECT_TRUE(EndedWithOneLine(damaged, 0));
  EXPECT_NE(damaged.err.find("cannot be read back"), std::string::npos) << damaged.err;
  EXPECT_EQ(Values()->Size(), 1u);

  EXPECT_EQ(run({"write", "k", "Int32", "nope"}).exitCode, 2);
}

TEST(SettingsToolProgram, ASingleAtItsLimitReadsBackAndEveryOtherSettingStays) {
  // The limit was once written as a decimal that read back out of range, and the next access moved
  // the whole file aside, the licence acceptance with it.
  testing_support::TempDataRoot root;
  auto run = [&](const std::vector<std::string>& args) {
    return RunProgram(KORVO_SETTINGS_TOOL, args, {{"KORVO_DATA", root.Path().string()}});
  };
  ASSERT_EQ(run({"write", "AgreedToEULA", "Boolean", "true"}).exitCode, 0);
  for (const char* limit : {"3.4028235e38", "-3.4028235e38", "1e-45", "-0"}) {
    SCOPED_TRACE(limit);
    const auto written = run({"write", "W", "Single", limit});
    ASSERT_EQ(written.exitCode, 0) << written.out << written.err;
    const auto list = run({"list"});
    ASSERT_EQ(list.exitCode, 0);
    const std::string listed = list.out + list.err;
    EXPECT_NE(listed.find("AgreedToEULA\tBoolean\ttrue\n"), std::string::npos) << listed;
    EXPECT_NE(listed.find("W\tSingle\t"), std::string::npos) << listed;
    EXPECT_EQ(listed.find("cannot be read back"), std::string::npos) << listed;
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root.SettingsFile().parent_path()),
                          std::filesystem::directory_iterator()),
            2);  // the file and its lock: nothing moved aside
}
