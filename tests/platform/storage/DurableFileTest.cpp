// The durable replacement of a whole file: whatever was left at the temporary file's name is replaced,
// never written through, and a failed step names itself and leaves no temporary file behind.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/storage/DurableFile.h"
#include "support/TempDir.h"

using namespace pal;

using testing_support::WriteText;

TEST(DurableFile, WhateverLiesAtTheTemporaryNameIsReplacedAndNeverWrittenThrough) {
  testing_support::TempDir dir;
  const auto file = dir.Path() / "state.json";
  const auto temp = dir.Path() / "state.json.tmp";
  const auto victim = dir.Path() / "victim.txt";
  const struct {
    const char* name;
    std::function<void()> plant;
  } leftovers[] = {
      {"nothing", [] {}},
      {"a file of an interrupted write", [&] { WriteText(temp, "half a fi"); }},
      {"a link to another file", [&] { std::filesystem::create_symlink(victim, temp); }},
      // Opened for writing, a FIFO without a reader would hold the write for ever.
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(temp.c_str(), 0600), 0); }},
  };
  for (const auto& leftover : leftovers) {
    SCOPED_TRACE(leftover.name);
    WriteText(file, "old");
    WriteText(victim, "untouched");
    leftover.plant();
    EXPECT_FALSE(ReplaceFileDurably(file, temp, "new contents"));
    EXPECT_EQ(testing_support::ReadText(file), "new contents");
    EXPECT_FALSE(std::filesystem::is_symlink(file));
    EXPECT_EQ(testing_support::ReadText(victim), "untouched");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(temp)));
  }
}

TEST(DurableFile, AFailedStepIsNamedAndLeavesNoTemporaryFile) {
  testing_support::TempDir dir;
  // A folder where the file should be: the rename over it fails after the temporary file was written.
  const auto file = dir.Path() / "state.json";
  std::filesystem::create_directories(file / "inside");
  const auto temp = dir.Path() / "state.json.tmp";
  const auto failure = ReplaceFileDurably(file, temp, "new contents");
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->step, "cannot replace");
  EXPECT_EQ(failure->path, file);
  EXPECT_EQ(failure->error, EISDIR);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(temp)));
  EXPECT_TRUE(std::filesystem::is_directory(file / "inside"));

  // A missing folder: the temporary file cannot be made.
  const auto missing = dir.Path() / "gone" / "state.json";
  const auto refused = ReplaceFileDurably(missing, dir.Path() / "gone" / "state.json.tmp", "x");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->step, "cannot create");
  EXPECT_EQ(refused->error, ENOENT);
  EXPECT_EQ(FlushFolder(dir.Path() / "gone")->step, "cannot open the folder");
}
