// The durable replacement of a whole file: whatever lies at a temporary name is stepped around, never
// written through, and removed only when the writer that left it has ended; a failed step names itself
// and leaves no temporary file behind.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "platform/storage/DurableFile.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

using namespace pal;

using testing_support::WriteText;

namespace {

// The name this process's next write of file takes first.
std::filesystem::path FirstTemporaryName(const std::filesystem::path& file) {
  return file.string() + ".tmp-" + std::to_string(::getpid()) + "-0";
}

bool Exists(const std::filesystem::path& path) {
  return std::filesystem::exists(std::filesystem::symlink_status(path));
}

// The names in a folder.
std::set<std::string> Names(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

}  // namespace

TEST(DurableFile, WhateverLiesAtATemporaryNameIsSteppedAroundAndNeverWrittenThrough) {
  testing_support::TempDir dir;
  const auto file = dir.Path() / "state.json";
  const auto temp = FirstTemporaryName(file);
  const auto victim = dir.Path() / "victim.txt";
  const struct {
    const char* name;
    std::function<void()> plant;
  } leftovers[] = {
      {"nothing", [] {}},
      {"a file of another write", [&] { WriteText(temp, "half a fi"); }},
      {"a link to another file", [&] { std::filesystem::create_symlink(victim, temp); }},
      // Opened for writing, a FIFO without a reader would hold the write for ever.
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(temp.c_str(), 0600), 0); }},
      {"a folder", [&] { std::filesystem::create_directories(temp / "inside"); }},
  };
  for (const auto& leftover : leftovers) {
    SCOPED_TRACE(leftover.name);
    WriteText(file, "old");
    WriteText(victim, "untouched");
    leftover.plant();
    const auto before = Names(dir.Path());
    EXPECT_FALSE(ReplaceFileDurably(file, "new contents"));
    EXPECT_EQ(testing_support::ReadText(file), "new contents");
    EXPECT_FALSE(std::filesystem::is_symlink(file));
    EXPECT_EQ(testing_support::ReadText(victim), "untouched");
    // This process still runs: what lies at its names may be a write under way, and stays.
    EXPECT_EQ(Names(dir.Path()), before);
    std::filesystem::remove_all(temp);
  }
}

TEST(DurableFile, OnlyWhatAWriterThatHasEndedLeftAtItsTemporaryNamesIsRemoved) {
  testing_support::TempDir dir;
  const auto file = dir.Path() / "state.json";
  const std::string ended = std::to_string(testing_support::EndedProcessId());
  const std::string running = std::to_string(::getpid());
  const struct {
    std::string name;
    bool removed;
  } cases[] = {
      {"state.json.tmp-" + ended + "-0", true},
      {"state.json.tmp-" + ended + "-17", true},
      {"state.json.tmp-" + ended, true},  // as older builds named it
      {"state.json.tmp-" + running + "-0", false},
      {"state.json.tmp-" + running, false},
      {"state.json.tmp-" + ended + "-0x", false},
      {"state.json.tmp-" + ended + "-", false},
      {"state.json.tmp-" + ended + "-1-2", false},
      {"state.json.tmp-x" + ended, false},
      {"state.json.tmp-0", false},
      {"state.json.tmp", false},
      {"state.json", false},
      {"other.json.tmp-" + ended + "-0", false},
  };
  for (const auto& c : cases) WriteText(dir.Path() / c.name, "x");
  const auto folder = dir.Path() / ("state.json.tmp-" + ended + "-1");
  std::filesystem::create_directories(folder / "inside");
  const auto link = dir.Path() / ("state.json.tmp-" + ended + "-2");
  std::filesystem::create_symlink(dir.Path() / "state.json", link);

  RemoveLeftoverTemporaryFiles(file);
  for (const auto& c : cases) EXPECT_EQ(Exists(dir.Path() / c.name), !c.removed) << c.name;
  EXPECT_TRUE(std::filesystem::is_directory(folder / "inside"));
  EXPECT_FALSE(Exists(link));
  EXPECT_EQ(testing_support::ReadText(dir.Path() / "state.json"), "x");  // the link's target
}

TEST(DurableFile, AFailedStepIsNamedAndLeavesNoTemporaryFile) {
  testing_support::TempDir dir;
  // A folder where the file should be: the rename over it fails after the temporary file was written.
  const auto file = dir.Path() / "state.json";
  std::filesystem::create_directories(file / "inside");
  const auto failure = ReplaceFileDurably(file, "new contents");
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->step, "cannot replace");
  EXPECT_EQ(failure->path, file);
  EXPECT_EQ(failure->error, EISDIR);
  EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"state.json"});
  EXPECT_TRUE(std::filesystem::is_directory(file / "inside"));

  // A missing folder: the temporary file cannot be made.
  const auto missing = dir.Path() / "gone" / "state.json";
  const auto refused = ReplaceFileDurably(missing, "x");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->step, "cannot create");
  EXPECT_EQ(refused->error, ENOENT);
  EXPECT_EQ(FlushFolder(dir.Path() / "gone")->step, "cannot open the folder");
}
