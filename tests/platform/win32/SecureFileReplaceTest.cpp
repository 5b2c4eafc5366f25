// The safe replacement of an elevated writer: it creates the folders that nobody else can write, replaces
// the file whole, and only what the writer read, holding the file alone while it writes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "FileOpening.h"
#include "platform/runtime/Clock.h"
#include "platform/win32/Files.h"
#include "platform/win32/SecureFileReplace.h"
#include "support/TempDir.h"

namespace secure_file_replace_test {

using namespace pal;
namespace fs = std::filesystem;
using testing_support::ReadText;
using namespace file_opening;

// The id of a process that has ended.
pid_t EndedProcess() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

TEST(SecureFileReplace, CreatesTheFoldersNobodyElseCanWriteAndReplacesTheFileWhole) {
  testing_support::TempDir dir;
  const fs::path file = dir.Path() / "system" / "data" / "app" / "f";
  ASSERT_EQ(ReplaceFileSecurely(file.wstring(), 2, nullptr, "a longer old text"), ERROR_SUCCESS);
  for (const auto& folder : {file.parent_path(), file.parent_path().parent_path()}) {
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0022, 0u) << folder;
  }
  const fs::path oldName = dir.Path() / "old";
  fs::create_hard_link(file, oldName);
  {
    const unique_handle held(Open(file, GENERIC_READ, 0));
    ASSERT_EQ(ReplaceFileSecurely(file.wstring(), 2, held.get(), "new"), ERROR_SUCCESS);
  }
  EXPECT_EQ(ReadText(file), "new");
  EXPECT_EQ(ReadText(oldName), "a longer old text");  // replaced, not written through
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);

  ASSERT_EQ(::mkfifo((file.parent_path() / "pipe").c_str(), 0600), 0);
  EXPECT_EQ(ReplaceFileSecurely((file.parent_path() / "pipe").wstring(), 2, nullptr, "x"), ERROR_ACCESS_DENIED);
}

TEST(SecureFileReplace, ReplacesOnlyWhatTheWriterReadAndHoldsAlone) {
  testing_support::TempDir dir;
  const fs::path file = dir.Path() / "data" / "app" / "f";
  ASSERT_EQ(ReplaceFileSecurely(file.wstring(), 2, nullptr, "first"), ERROR_SUCCESS);
  // A writer that found no file does not replace one that appeared since.
  EXPECT_EQ(ReplaceFileSecurely(file.wstring(), 2, nullptr, "other"), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(ReadText(file), "first");
  {
    // Read under a lock that others share: refused while another handle has the file open too.
    const unique_handle shared(Open(file, GENERIC_READ, kShareAll));
    const unique_handle reader(Open(file, GENERIC_READ, kShareAll));
    EXPECT_EQ(ReplaceFileSecurely(file.wstring(), 2, shared.get(), "other"), ERROR_SHARING_VIOLATION);
  }
  EXPECT_EQ(ReadText(file), "first");
  // Another writer replaced the file after this one opened it: what this one read is gone.
  const unique_handle stale(Open(file, GENERIC_READ, 0));
  const fs::path moved = dir.Path() / "moved";
  fs::rename(file, moved);
  std::ofstream(file) << "second";
  EXPECT_EQ(ReplaceFileSecurely(file.wstring(), 2, stale.get(), "third"), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(ReadText(file), "second");
}

TEST(SecureFileReplace, RemovesOnlyRegularFilesThatEndedOrStaleWritersLeftAtItsTemporaryNames) {
  testing_support::TempDir dir;
  const fs::path file = dir.Path() / "data" / "app" / "f";
  ASSERT_EQ(ReplaceFileSecurely(file.wstring(), 2, nullptr, "first"), ERROR_SUCCESS);
  const fs::path folder = file.parent_path();
  const fs::path target = dir.Path() / "target";
  std::ofstream(target) << "kept";
  const std::string running = std::to_string(::getppid());
  std::string ended[3];
  for (auto& pid : ended) pid = std::to_string(EndedProcess());
  enum Kind { File, Link, Folder };
  struct Case {
    std::string name;
    Kind kind;
    bool removedAtOnce;  // else kept, until it is an hour old when it is a running writer's
    bool removedWhenStale;
  };
  const Case cases[] = {
      {".f." + ended[0] + ".new", File, true, true},   {".f." + ended[0] + ".7.tmp", File, true, true},
      {".f." + running + ".new", File, false, true},   {".f." + running + ".0.tmp", File, false, true},
      {".f." + ended[1] + ".new", Link, false, false}, {".f." + ended[2] + ".new", Folder, false, false},
      {".g." + ended[0] + ".new", File, false, false}, {".f." + ended[0] + ".new.x", File, false, false},
      {".f." + ended[0] + ".tmp", File, false, false}, {".f.x" + ended[0] + ".new", File, false, false},
      {"f." + ended[0] + ".new", File, false, false},
  };
  for (const auto& c : cases) {
    const fs::path at = folder / c.name;
    if (c.kind == File) std::ofstream(at) << "left";
    if (c.kind == Link) fs::create_symlink(target, at);
    if (c.kind == Folder) fs::create_directory(at);
  }
  auto replace = [&](const char* text) {
    const unique_handle held(Open(file, GENERIC_READ, 0));
    ASSERT_EQ(ReplaceFileSecurely(file.wstring(), 2, held.get(), text), ERROR_SUCCESS);
  };
  replace("second");
  for (const auto& c : cases) EXPECT_EQ(fs::exists(fs::symlink_status(folder / c.name)), !c.removedAtOnce) << c.name;
  auto clock = std::make_shared<ManualClock>();
  clock->SetSystemTime(std::chrono::system_clock::now() + std::chrono::minutes(61));
  const ScopedClock later(clock);
  replace("third");
  for (const auto& c : cases) EXPECT_EQ(fs::exists(fs::symlink_status(folder / c.name)), !c.removedWhenStale) << c.name;
  EXPECT_EQ(ReadText(target), "kept");
  EXPECT_EQ(ReadText(file), "third");
}

}  // namespace secure_file_replace_test
