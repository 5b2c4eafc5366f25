// The real heddle with korvo-settings preparing the local settings, on temporary data roots: exit codes
// and the exact bytes of the restrictions file, other users' members, untrusted stored files, planted
// links, writers at the same moment and writers killed mid-write.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/Files.h"
#include "support/ChildProcess.h"
#include "support/ProgramRun.h"
#include "support/TempDataRoot.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using testing_support::ProgramRun;
using testing_support::ReadText;
using testing_support::RunProgram;
using testing_support::WriteText;

namespace heddle_process_test {

constexpr const char* kSid = "S-1-5-21-3105412736-1842087126-2750364911-1001";  // the default machine's user
// A second user's SID, used both for members of other users and as the SID of a machine profile.
constexpr const char* kOtherSid = "S-1-5-21-1004336348-1177238915-682003330-1002";
// Owner given to files and folders in the cases that need another user; only root can chown to it.
constexpr uid_t kOtherUid = 4242;

// The compact text of one user's restrictions, members in the order Heddle sets them.
struct User {
  // These defaults describe a locked user with no restrictions and zero limits, which is what a
  // lock writes when no settings are stored.
  bool locked = true;
  bool restrictExplicit = false, restrictMovies = false, restrictMusicVideos = false, restrictTVShows = false;
  std::string moviesLimit = "0", tvShowsLimit = "0", ratingSystemID = "0";

  // The JSON is compact, with no spaces and the numbers unquoted; the tests compare exact bytes,
  // so member order and spacing both matter.
  std::string Json() const {
    auto b = [](bool v) { return v ? "true" : "false"; };
    return std::string("{\"locked\":") + b(locked) + ",\"restrictExplicit\":" + b(restrictExplicit) +
           ",\"restrictMovies\":" + b(restrictMovies) + ",\"restrictMusicVideos\":" + b(restrictMusicVideos) +
           ",\"restrictTVShows\":" + b(restrictTVShows) + ",\"moviesLimit\":" + moviesLimit +
           ",\"tvShowsLimit\":" + tvShowsLimit + ",\"ratingSystemID\":" + ratingSystemID + "}";
  }
};

// Whether anything opened the watched files since they were watched (inotify's open events).
class OpenWatch {
 public:
  // The descriptor is non-blocking, so Opened answers at once when no event is queued.
  OpenWatch() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
  ~OpenWatch() { ::close(fd_); }
  OpenWatch(const OpenWatch&) = delete;
  OpenWatch& operator=(const OpenWatch&) = delete;

  // With IN_DONT_FOLLOW a path that is a link is watched as the link itself, not as its target.
  bool Watch(const fs::path& file) { return ::inotify_add_watch(fd_, file.c_str(), IN_OPEN | IN_DONT_FOLLOW) >= 0; }
  bool Opened() const {
    alignas(inotify_event) char events[4096];
    // A non-blocking read with nothing queued returns -1, so a positive count means at least one
    // open was seen since Watch; the read also drains the queue.
    return ::read(fd_, events, sizeof events) > 0;
  }

 private:
  int fd_;
};

// The id of a process that has ended.
pid_t EndedProcess() {
  // The child exits at once and the parent reaps it, so the answered pid names a process that has
  // ended.
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

// A folder's names, each with whether it is a link, a folder or else.
std::map<std::string, fs::file_type> Listing(const fs::path& folder) {
  std::map<std::string, fs::file_type> names;
  // symlink_status reports a link as a link rather than as its target, so a link swapped in for a
  // file changes the listing.
  for (const auto& entry : fs::directory_iterator(folder))
    names[entry.path().filename().string()] = entry.symlink_status().type();
  return names;
}

std::string Member(const std::string& sid, const User& user) { return "\"" + sid + "\":" + user.Json(); }

// ASCII text as the file holds it: UTF-16LE, no byte-order mark.
std::string Utf16(const std::string& ascii) {
  std::string bytes;
  // Each byte is followed by a zero byte: "{}" becomes the four bytes '{', 0, '}', 0; only ASCII
  // input gives correct UTF-16LE.
  for (char c : ascii) bytes += {c, '\0'};
  return bytes;
}

class HeddleProcess : public ::testing::Test {
 protected:
  fs::path Folder() const { return root_.Path() / "ProgramData" / "Zelvin"; }
  fs::path File() const { return Folder() / "Korvo.Restrictions"; }

  // The programs run on this test's data root.
  std::map<std::string, std::string> Env(std::map<std::string, std::string> env = {}) const {
    // emplace leaves an existing key alone, so a caller's own KORVO_DATA would win over the test's
    // data root.
    env.emplace("KORVO_DATA", root_.Path().string());
    return env;
  }
  testing_support::ProgramResult Heddle(std::vector<std::string> args, std::map<std::string, std::string> env = {}) {
    // KORVO_HEDDLE is the program's path; the result carries heddle's exit code and output for the
    // checks.
    return RunProgram(KORVO_HEDDLE, args, Env(std::move(env)));
  }
  // Starts heddle without waiting for it.
  std::unique_ptr<ProgramRun> StartHeddle(const std::string& word, const std::string& machine) const {
    return std::make_unique<ProgramRun>(std::vector<std::string>{KORVO_HEDDLE, word},
                                        Env({{"KORVO_MACHINE", machine}}));
  }
  void Setting(const std::string& name, const std::string& type, const std::string& value) {
    // The tool writes one typed value into the Restrictions container, and a failed write stops
    // the test at once.
    const auto r = RunProgram(KORVO_SETTINGS_TOOL, {"--container", "Restrictions", "write", name, type, value}, Env());
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  // A machine profile in a scratch folder; answers the environment that selects it.
  std::map<std::string, std::string> Machine(const std::string& json) {
    // Each profile gets a new numbered file name, so an earlier environment still points at its
    // own profile.
    return {{"KORVO_MACHINE", scratch_.Write("machine" + std::to_string(++profiles_) + ".json", json).string()}};
  }
  // A stored file as an earlier run (or someone else) left it.
  void Store(const std::string& bytes) {
    fs::create_directories(Folder());
    scratch_.Write("stored", bytes);
    // The bytes are written in the scratch folder and copied over, so the file is a regular file
    // of the test's user and replaces any earlier one.
    fs::copy_file(scratch_.Path() / "stored", File(), fs::copy_options::overwrite_existing);
  }
  static bool IsRoot() { return ::geteuid() == 0; }

  testing_support::TempDataRoot root_;
  testing_support::TempDir scratch_;
  int profiles_ = 0;
};

TEST_F(HeddleProcess, LockWithoutRestrictionsContainerWritesTheDefaults) {
  const auto r = Heddle({"lock"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The file is one JSON object keyed by SID, in UTF-16LE with no byte-order mark.
  EXPECT_EQ(ReadText(File()), Utf16("{" + Member(kSid, User{}) + "}"));
  // The settings are only read: the container is not created.
  EXPECT_EQ(ReadText(root_.SettingsFile()).find("Restrictions"), std::string::npos);
}

TEST_F(HeddleProcess, CopiesStoredValuesAndOnlyTheirOwnTypes) {
  Setting("restrictExplicit", "Boolean", "true");
  Setting("restrictTVShows", "String", "true");  // not a Boolean: false
  // The largest UInt32 is copied exactly, digit for digit.
  Setting("moviesLimit", "UInt32", "4294967295");
  Setting("tvShowsLimit", "Int32", "400");  // a signed number: 0
  Setting("ratingSystemID", "UInt32", "7");
  ASSERT_EQ(Heddle({"lock"}).exitCode, 0);
  const User expected{.restrictExplicit = true, .moviesLimit = "4294967295", .ratingSystemID = "7"};
  EXPECT_EQ(ReadText(File()), Utf16("{" + Member(kSid, expected) + "}"));
}

TEST_F(HeddleProcess, UnlockReplacesOnlyTheCurrentUsersMemberWhereItStands) {
  // Another user's member with a nested array and a space inside a string, to show that the other
  // members are kept byte for byte.
  const std::string other = "\"S-1-5-21-9-9-9-1003\":{\"locked\":true,\"x\":[1,\"a b\"]}";
  Setting("restrictMovies", "Boolean", "true");
  // Also behind a byte-order mark, which Heddle never writes.
  for (const std::string mark : {"", "\xFF\xFE"}) {
    Store(mark + Utf16("{" + other + "," + Member(kSid, User{}) + ",\"odd\":null}"));
    ASSERT_EQ(Heddle({"unlock"}).exitCode, 0) << mark.size();
    // Only the current user's member changes, to unlocked with restrictMovies from the settings,
    // and it stays between the other member and "odd"; the byte-order mark is not written back.
    EXPECT_EQ(ReadText(File()),
              Utf16("{" + other + "," + Member(kSid, User{.locked = false, .restrictMovies = true}) + ",\"odd\":null}"))
        << mark.size();
  }
}

TEST_F(HeddleProcess, ASecondUserAddsAMemberAndLeavesTheFirstUnchanged) {
  ASSERT_EQ(Heddle({"lock"}).exitCode, 0);
  Setting("moviesLimit", "UInt32", "12");
  // The second run's profile names another SID; the limit set after the first lock appears only in
  // that second, appended member.
  ASSERT_EQ(Heddle({"unlock"}, Machine(std::string("{\"user\":{\"sid\":\"") + kOtherSid + "\"}}")).exitCode, 0);
  EXPECT_EQ(ReadText(File()), Utf16("{" + Member(kSid, User{}) + "," +
                                    Member(kOtherSid, User{.locked = false, .moviesLimit = "12"}) + "}"));
}

TEST_F(HeddleProcess, TheFirstArgumentDecides) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    bool locked;
  };
  // Each case shows that a first argument beginning with "lock" or "unlock" in lower case decides,
  // and that later arguments are ignored; any other first argument, or none, exits 1 and writes
  // nothing.
  const Case cases[] = {
      {{"lockX"}, 0, true},
      {{"unlockdown", "lock"}, 0, false},
      {{"lock", "unlock"}, 0, true},
      {{"Unlock"}, 1, false},
      {{"LOCK"}, 1, false},
      {{"loc"}, 1, false},
      {{""}, 1, false},
      {{}, 1, false},
      {{"/lock"}, 1, false},
  };
  for (const auto& c : cases) {
    std::error_code ec;
    // Removing through an error code keeps a missing file from being an error on the first case.
    fs::remove(File(), ec);
    const auto r = Heddle(c.args);
    const std::string name = c.args.empty() ? "(none)" : c.args.front();
    EXPECT_EQ(r.exitCode, c.exitCode) << name;
    if (c.exitCode == 0)
      EXPECT_EQ(ReadText(File()), Utf16("{" + Member(kSid, User{.locked = c.locked}) + "}")) << name;
    else
      EXPECT_FALSE(fs::exists(File())) << name;
  }
}

TEST_F(HeddleProcess, RunsWithoutPathOrUserWriteNothing) {
  // Each profile either gives no package heddle writes for or makes the user or program-data query
  // fail; each run must exit 1 and create no folder.
  const char* profiles[] = {
      R"({"package": null})",
      R"({"package": {"name": "ZelvinInc.korvowin", "publisherId": "h3r5tz0kq7vsc", "version": "1.0.0.0"}})",
      R"({"package": {"name": "ZelvinInc.Grellow", "publisherId": "h3r5tz0kq7vsc", "version": "1.0.0.0"}})",
      R"({"user": {"queryError": 1314}})",
      R"({"programData": {"queryError": 2}})",
  };
  for (const char* profile : profiles) {
    EXPECT_EQ(Heddle({"lock"}, Machine(profile)).exitCode, 1) << profile;
    EXPECT_FALSE(fs::exists(root_.Path() / "ProgramData" / "Zelvin")) << profile;
  }
}

TEST_F(HeddleProcess, EachAppHasItsOwnFile) {
  // Each package gets its own file name, and none of them writes the default restrictions file.
  for (auto [package, file] : {std::pair{"ZelvinInc.Pellund", "Pellund.Restrictions"},
                               std::pair{"ZelvinInc.TovrinWin", "Tovrin.Restrictions"}}) {
    const auto env = Machine(std::string("{\"package\":{\"name\":\"") + package +
                             "\",\"publisherId\":\"q8fw2lmk7rd3x\",\"version\":\"1.0.0.0\"}}");
    ASSERT_EQ(Heddle({"lock"}, env).exitCode, 0) << package;
    EXPECT_EQ(ReadText(Folder() / file), Utf16("{" + Member(kSid, User{}) + "}")) << package;
  }
  EXPECT_FALSE(fs::exists(File()));
}

TEST_F(HeddleProcess, StoredContentThatDoesNotCountIsReplacedByTheCurrentUserAlone) {
  const std::string other = "{\"S-1-5-21-9-9-9-1003\":{\"locked\":true}}";
  struct Case {
    const char* what;
    std::string bytes;
    bool otherOwner;
  };
  // The cases cover a file owned by another user, an odd length of 7 bytes that cannot be UTF-16,
  // a JSON array, a truncated object and UTF-8 text; each is replaced by the current user's member
  // alone.
  const Case cases[] = {
      {"owned by another user", Utf16(other), true},
      {"7 bytes", std::string("{\0}\0 \0\x41", 7), false},
      {"a JSON array", Utf16("[" + other + "]"), false},
      {"unparsable", Utf16(other.substr(0, other.size() - 1)), false},
      {"UTF-8 rather than UTF-16", other, false},
  };
  for (const auto& c : cases) {
    if (c.otherOwner && !IsRoot()) continue;  // only the administrators can hand a file to another user
    Store(c.bytes);
    if (c.otherOwner) {
      ASSERT_EQ(::chown(File().c_str(), kOtherUid, kOtherUid), 0);
    }
    // A second name for the old file shows whether it was written through or replaced.
    const fs::path oldName = scratch_.Path() / "old";
    fs::remove(oldName);
    // A hard link to the stored file keeps the old bytes reachable if heddle replaces the file
    // rather than writing into it.
    fs::create_hard_link(File(), oldName);

    ASSERT_EQ(Heddle({"lock"}).exitCode, 0) << c.what;
    EXPECT_EQ(ReadText(File()), Utf16("{" + Member(kSid, User{}) + "}")) << c.what;
    // The old name still holds the old bytes, so heddle replaced the file and did not write
    // through it.
    EXPECT_EQ(ReadText(oldName), c.bytes) << c.what;
    struct stat st {};
    ASSERT_EQ(::stat(File().c_str(), &st), 0);
    // The new file belongs to the user heddle runs as, even when the old one belonged to another
    // user.
    EXPECT_EQ(st.st_uid, ::geteuid()) << c.what;
  }
}

TEST_F(HeddleProcess, AStoredFileBeyondTheReadBoundIsKeptAndTheRunFails) {
  // The bound is 8 MiB, 8388608 bytes.
  constexpr std::size_t kBound = 8 * 1024 * 1024;
  const std::string other = Member(kOtherSid, User{});
  // The other user's member, then spaces (which JSON allows) up to the size.
  auto padded = [&](std::size_t size) {
    std::string bytes = Utf16("{" + other + "}");
    while (bytes.size() < size) bytes += Utf16(" ");
    // The spaces are two bytes each, so cutting to an odd size such as kBound + 1 splits the last
    // space.
    return bytes.substr(0, size);
  };
  struct Case {
    std::size_t size;
    int exitCode;
  };
  // Exactly the bound is read and rewritten; one or two bytes more make the run fail and leave the
  // file as it was.
  for (const Case c : {Case{kBound, 0}, Case{kBound + 1, 1}, Case{kBound + 2, 1}}) {
    const std::string stored = padded(c.size);
    Store(stored);
    EXPECT_EQ(Heddle({"unlock"}).exitCode, c.exitCode) << c.size;
    if (c.exitCode == 0)
      EXPECT_EQ(ReadText(File()), Utf16("{" + other + "," + Member(kSid, User{.locked = false}) + "}")) << c.size;
    else
      EXPECT_TRUE(ReadText(File()) == stored) << c.size;
  }
}

TEST_F(HeddleProcess, AWriteThatWouldPassTheReadBoundFailsAndKeepsTheStoredFile) {
  constexpr std::size_t kBound = 8 * 1024 * 1024;
  const std::string added = "," + Member(kSid, User{});
  // A compact document whose rewrite, with the current user's member added, has the given size.
  auto document = [&](std::size_t rewritten) {
    // fixed is the rewrite's size without any x; each x adds two bytes, so the rewrite is exactly
    // the size asked for, and the stored document is smaller by the added member.
    const std::size_t fixed = Utf16("{\"big\":\"\"" + added + "}").size();
    return Utf16("{\"big\":\"" + std::string((rewritten - fixed) / 2, 'x') + "\"}");
  };
  struct Case {
    std::size_t rewritten;
    int exitCode;
  };
  // A rewrite of exactly the bound is written; two bytes more fail although the stored file itself
  // is under the bound.
  for (const Case c : {Case{kBound, 0}, Case{kBound + 2, 1}}) {
    const std::string stored = document(c.rewritten);
    Store(stored);
    EXPECT_EQ(Heddle({"lock"}).exitCode, c.exitCode) << c.rewritten;
    const std::string now = ReadText(File());
    // On success the new size equals the computed rewrite, which also shows the rewrite is
    // compact.
    EXPECT_EQ(now.size(), c.exitCode == 0 ? c.rewritten : stored.size()) << c.rewritten;
    if (c.exitCode != 0) {
      EXPECT_TRUE(now == stored) << c.rewritten;
    }
  }
}

TEST_F(HeddleProcess, PlantedLinksAndForeignFoldersAreNeverWrittenThrough) {
  const fs::path elsewhere = scratch_.Path() / "elsewhere";
  fs::create_directories(elsewhere);
  const std::string victim = "do not touch";
  const fs::path victimFile = scratch_.Write("victim", victim);
  struct Case {
    const char* what;
    std::function<void()> plant;
  };
  // The cases are a link at the file, a dangling link, links at the app's folder or at the
  // program-data folder, an app folder others can write or another user owns, and a folder where
  // the file should be.
  const Case cases[] = {
      {"a link at the file",
       [&] {
         fs::create_directories(Folder());
         fs::create_symlink(victimFile, File());
       }},
      {"a dangling link at the file",
       [&] {
         fs::create_directories(Folder());
         fs::create_symlink(elsewhere / "new", File());
       }},
      {"a link at the Zelvin folder",
       [&] {
         fs::create_directories(Folder().parent_path());
         fs::create_directory_symlink(elsewhere, Folder());
       }},
      {"a link at the program-data folder", [&] { fs::create_directory_symlink(elsewhere, Folder().parent_path()); }},
      {"a Zelvin folder that others can write",
       [&] {
         fs::create_directories(Folder());
         // perms::all gives everyone read, write and execute on the folder.
         fs::permissions(Folder(), fs::perms::all);
       }},
      {"a Zelvin folder of another user",
       [&] {
         fs::create_directories(Folder());
         ASSERT_EQ(::chown(Folder().c_str(), kOtherUid, kOtherUid), 0);
       }},
      {"a folder at the file's place", [&] { fs::create_directories(File()); }},
  };
  for (const auto& c : cases) {
    // The case of another user's folder needs chown, so it is skipped unless the test runs as
    // root.
    if (std::string(c.what).find("another user") != std::string::npos && !IsRoot()) continue;
    // Each case starts without any program-data tree, so one case's plant cannot affect the next.
    fs::remove_all(root_.Path() / "ProgramData");
    c.plant();
    EXPECT_EQ(Heddle({"lock"}).exitCode, 1) << c.what;
    EXPECT_EQ(ReadText(victimFile), victim) << c.what;
    EXPECT_TRUE(fs::is_empty(elsewhere)) << c.what;
    std::error_code ec;
    // Through the error code a missing path also counts as not a regular file, and a link at the
    // file is not followed.
    EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(File(), ec))) << c.what;
  }
}

TEST_F(HeddleProcess, NothingIsOpenedBeforeTheFoldersAreCheckedNorThroughALinkNorButARegularFile) {
  if (!IsRoot()) GTEST_SKIP() << "needs root-only files, devices and another user's folder";
  const fs::path elsewhere = scratch_.Path() / "elsewhere";
  const std::string stored = Utf16("{" + Member(kOtherSid, User{}) + "}");
  // A file only root may read, as the target of a planted link.
  auto rootOnly = [&] {
    const fs::path secret = scratch_.Write("secret", stored);
    fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
    return secret;
  };
  // As /dev/null; a machine that lets nobody make devices has none to plant (an empty path skips the case).
  auto device = [](const fs::path& at) {
    // A failed mknod answers an empty path, which makes the loop skip the case.
    return ::mknod(at.c_str(), S_IFCHR | 0600, ::makedev(1, 3)) == 0 ? at : fs::path();
  };
  struct Case {
    const char* what;
    std::function<fs::path()> plant;  // answers what must not be opened
  };
  const Case cases[] = {
      {"a link to a root-only file",
       [&] {
         fs::create_symlink(rootOnly(), File());
         return scratch_.Path() / "secret";
       }},
      {"a file in a Zelvin folder that others can write",
       [&] {
         Store(stored);
         fs::permissions(Folder(), fs::perms::all);
         return File();
       }},
      {"a link to a root-only file in a Zelvin folder that others can write",
       [&] {
         fs::permissions(Folder(), fs::perms::all);
         fs::create_symlink(rootOnly(), File());
         return scratch_.Path() / "secret";
       }},
      {"a file in a Zelvin folder of another user",
       [&] {
         Store(stored);
         // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions
         // returning void and this lambda returns a path.
         EXPECT_EQ(::chown(Folder().c_str(), kOtherUid, kOtherUid), 0);
         return File();
       }},
      {"a file behind a link at the Zelvin folder",
       [&] {
         // The folder made before the plant is removed so that a link to elsewhere can take its
         // place.
         fs::remove(Folder());
         fs::create_directories(elsewhere);
         WriteText(elsewhere / File().filename(), stored);
         fs::create_directory_symlink(elsewhere, Folder());
         return elsewhere / File().filename();
       }},
      {"a pipe",
       [&] {
         EXPECT_EQ(::mkfifo(File().c_str(), 0600), 0);
         return File();
       }},
      {"a device", [&] { return device(File()); }},
      {"a link to a device",
       [&] {
         const fs::path made = device(scratch_.Path() / "device");
         if (!made.empty()) fs::create_symlink(made, File());
         return made;
       }},
  };
  for (const auto& c : cases) {
    fs::remove_all(root_.Path() / "ProgramData");
    fs::remove_all(elsewhere);
    // The secret and device from a previous case are removed, so each plant starts clean.
    for (const char* name : {"secret", "device"}) fs::remove(scratch_.Path() / name);
    fs::create_directories(Folder());
    const fs::path untouched = c.plant();
    // A device case that could not be planted is skipped.
    if (untouched.empty()) continue;
    // The watch starts after the plant, so only opens made by heddle are seen.
    OpenWatch watch;
    ASSERT_TRUE(watch.Watch(untouched)) << c.what;
    EXPECT_EQ(Heddle({"lock"}).exitCode, 1) << c.what;
    // Heddle must exit 1 without ever opening the watched path.
    EXPECT_FALSE(watch.Opened()) << c.what;
  }
}

TEST_F(HeddleProcess, TheUsersSettingsAreReadWithoutFollowingCreatingOrMovingAnything) {
  // The settings folder, listed before and after each run to show nothing was created, moved or
  // removed.
  const fs::path settings = root_.SettingsFile().parent_path();
  const fs::path lockTarget = scratch_.Path() / "lock-target";
  // An open string: the settings reader's parse error quotes all of it.
  const std::string secret = "\"SECRET-7f3a9 root's own words";
  struct Case {
    const char* what;
    std::function<void()> plant;
  };
  const Case cases[] = {
      {"a link to a root-only file, and a link at the lock file",
       [&] {
         const fs::path target = scratch_.Write("secret", secret);
         fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
         fs::remove(settings / "settings.json");
         fs::create_symlink(target, settings / "settings.json");
         fs::create_symlink(lockTarget, settings / "settings.lock");
       }},
      {"a file that is not in the settings format", [&] { WriteText(settings / "settings.json", secret); }},
      {"a link to a readable settings file",
       [&] {
         fs::rename(settings / "settings.json", scratch_.Path() / "valid.json");
         fs::create_symlink(scratch_.Path() / "valid.json", settings / "settings.json");
       }},
      {"a link at the settings folder",
       [&] {
         fs::rename(settings, scratch_.Path() / "Settings");
         fs::create_directory_symlink(scratch_.Path() / "Settings", settings);
       }},
      {"a pipe",
       [&] {
         fs::remove(settings / "settings.json");
         ASSERT_EQ(::mkfifo((settings / "settings.json").c_str(), 0600), 0);
       }},
      {"a file beyond the store's bound", [&] { fs::resize_file(settings / "settings.json", 64 * 1024 * 1024 + 1); }},
  };
  for (const auto& c : cases) {
    // Each case rebuilds the Packages tree under the data root, then writes one valid setting for
    // the plant to spoil.
    fs::remove_all(root_.Path() / "Packages");
    for (const char* name : {"secret", "valid.json", "Settings", "lock-target"}) fs::remove_all(scratch_.Path() / name);
    Setting("moviesLimit", "UInt32", "400");
    // The lock file is removed so the listing shows whether heddle creates one.
    fs::remove(settings / "settings.lock");
    c.plant();
    const auto before = Listing(settings);
    // Diagnostics are turned on, so any content of a read file would appear in the output checked
    // below.
    const auto r = Heddle({"lock"}, {{"KORVO_DIAGNOSTICS", "1"}});
    EXPECT_EQ(r.exitCode, 1) << c.what;
    EXPECT_FALSE(fs::exists(File())) << c.what;
    EXPECT_EQ(Listing(settings), before) << c.what;
    // The planted lock link must not lead heddle to create its target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(lockTarget))) << c.what;
    // No part of the secret's text may reach the output or the error stream.
    EXPECT_EQ((r.out + r.err).find("SECRET"), std::string::npos) << c.what << ": " << r.err;
  }
}

TEST_F(HeddleProcess, AWriterRemovesWhatAnEndedWriterLeftAtItsTemporaryName) {
  Store(Utf16("{" + Member(kOtherSid, User{}) + "}"));
  // Temporary names take the form ".Korvo.Restrictions.<pid>.new"; this one uses the pid of a
  // process that has ended, and the next the test's own pid, which is running.
  const fs::path ended = Folder() / (".Korvo.Restrictions." + std::to_string(EndedProcess()) + ".new");
  const fs::path running = Folder() / (".Korvo.Restrictions." + std::to_string(::getpid()) + ".new");
  WriteText(ended, "left by a killed writer");
  WriteText(running, "in use by a writer still running");
  ASSERT_EQ(Heddle({"lock"}).exitCode, 0);
  // The ended writer's file is removed, while the running writer's file is left untouched.
  EXPECT_FALSE(fs::exists(ended));
  EXPECT_EQ(ReadText(running), "in use by a writer still running");
}

TEST_F(HeddleProcess, AWriterFailsWhileAnotherHandleHoldsTheFileAndSucceedsAfterwards) {
  ASSERT_EQ(Heddle({"lock"}).exitCode, 0);
  const std::string locked = ReadText(File());
  const std::wstring path = File().wstring();
  struct Case {
    const char* what;
    pal::DWORD access, share;
  };
  const Case cases[] = {
      {"a reader that shares reading and writing", pal::GENERIC_READ, pal::FILE_SHARE_READ | pal::FILE_SHARE_WRITE},
      {"a writer that shares nothing", pal::GENERIC_WRITE, 0},
  };
  for (const auto& c : cases) {
    // CreateFileW keeps the file open with the case's access and sharing for as long as heddle
    // runs.
    const pal::HANDLE held = pal::CreateFileW(path.c_str(), c.access, c.share, nullptr, pal::OPEN_EXISTING,
                                              pal::FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, pal::INVALID_HANDLE_VALUE) << c.what;
    // Both a reader that shares reading and writing and a writer that shares nothing make heddle
    // fail and leave the file as it was.
    EXPECT_EQ(Heddle({"unlock"}).exitCode, 1) << c.what;
    EXPECT_EQ(ReadText(File()), locked) << c.what;
    pal::CloseHandle(held);
  }
  // Once the handle is closed, the same unlock succeeds.
  EXPECT_EQ(Heddle({"unlock"}).exitCode, 0);
  EXPECT_EQ(ReadText(File()), Utf16("{" + Member(kSid, User{.locked = false}) + "}"));
}

TEST_F(HeddleProcess, WritersAtOnceNeverLoseAMemberTheyReportedWritten) {
  // Users that differ by the profile's SID, all writing at once to one file that already holds a third
  // member, and in every fourth round to no file yet.
  constexpr int kWriters = 6;
  std::vector<std::string> sids, machines;
  for (int i = 0; i < kWriters; ++i) {
    sids.push_back("S-1-5-21-7-7-7-" + std::to_string(2000 + i));
    // The profile path is taken out of the environment Machine answers, for StartHeddle to pass
    // on.
    machines.push_back(Machine("{\"user\":{\"sid\":\"" + sids.back() + "\"}}").at("KORVO_MACHINE"));
  }
  const std::string kept = Member(kOtherSid, User{});
  for (int round = 0; round < 24; ++round) {
    // Rounds 3, 7, 11 and so on, six of the 24, start with no file at all.
    const bool stored = round % 4 != 3;
    std::error_code ec;
    fs::remove(File(), ec);
    if (stored) Store(Utf16("{" + kept + "}"));
    std::vector<std::unique_ptr<ProgramRun>> runs;
    // Every writer is started before any is waited on, so they run at the same time.
    for (const auto& machine : machines) runs.push_back(StartHeddle("lock", machine));
    std::vector<int> codes;
    for (const auto& run : runs) codes.push_back(run->Wait());
    const std::string now = ReadText(File());
    if (stored) {
      // In a round that started with a stored file, the kept member must survive every writer.
      ASSERT_NE(now.find(Utf16(kept)), std::string::npos) << "round " << round;
    }
    int written = 0;
    for (int i = 0; i < kWriters; ++i) {
      // Each exit is 0 or 1; a writer that exits 0 must find its member in the final file, and
      // each round at least one must succeed.
      ASSERT_TRUE(codes[i] == 0 || codes[i] == 1) << "round " << round << ": " << codes[i];
      if (codes[i] != 0) continue;
      ++written;
      // Ended with 0: its member is in the file.
      ASSERT_NE(now.find(Utf16(Member(sids[i], User{}))), std::string::npos) << "round " << round << ", writer " << i;
    }
    ASSERT_GE(written, 1) << "round " << round;
  }
}

TEST_F(HeddleProcess, AWriterKilledMidWriteLeavesTheOldOrTheNewFile) {
  // A document large enough that the write takes a while: many other users' members.
  std::string others;
  // Four thousand other users' members make the write long enough to be killed part way through.
  for (int i = 0; i < 4000; ++i) others += "\"S-1-5-21-9-9-9-" + std::to_string(i) + "\":{\"locked\":true},";
  const std::string lockedDoc = Utf16("{" + others + Member(kSid, User{}) + "}");
  const std::string unlockedDoc = Utf16("{" + others + Member(kSid, User{.locked = false}) + "}");
  Store(lockedDoc);
  const std::string machine = Machine("{}").at("KORVO_MACHINE");
  // The fixed seed gives the same delays on every run.
  std::mt19937 random(12345);
  for (int round = 0; round < 24; ++round) {
    // Rounds alternate unlock and lock, so each round either changes the file or, if killed in
    // time, leaves it as it was.
    const auto run = StartHeddle(round % 2 == 0 ? "unlock" : "lock", machine);
    // Kill it somewhere in its run (about a tenth of a second here), from at once to after it has finished.
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 150000));
    run->Signal(SIGKILL);
    run->Wait();
    const std::string now = ReadText(File());
    // The file must equal one whole document, old or new, and never a mix or a truncated one.
    ASSERT_TRUE(now == lockedDoc || now == unlockedDoc) << "round " << round << ": " << now.size() << " bytes";
  }
}

}  // namespace heddle_process_test
