// The real korvo owner and the signals and terminals around it: a reader of its output that has gone,
// SIGHUP, a signal before the program is ready, and a start in the background of a terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/KorvoProcessFixture.h"

using process_tests::ChildEnvironment;
using process_tests::kOwnerLine;

namespace signals_process_test {

using Clock = std::chrono::steady_clock;

// Reads fd into text until it holds what, the input ends, or the real-time bound passes.
bool ReadUntil(int fd, std::string& text, const std::string& what, std::chrono::seconds bound = std::chrono::seconds(10)) {
  const auto deadline = Clock::now() + bound;
  while (text.find(what) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buffer[1024];
    const ssize_t n = ::read(fd, buffer, sizeof(buffer));
    if (n <= 0) return false;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

// The exit code of a child (128 + the signal that ended it), or -1 while it still runs after the bound.
int WaitChild(pid_t pid, std::chrono::seconds bound = std::chrono::seconds(20)) {
  const auto deadline = Clock::now() + bound;
  for (;;) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (Clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

struct Argv {
  explicit Argv(std::vector<std::string> items) : text(std::move(items)) {
    for (auto& item : text) pointers.push_back(item.data());
    pointers.push_back(nullptr);
  }
  std::vector<std::string> text;
  std::vector<char*> pointers;
};

class SignalsTest : public process_tests::KorvoProcessTest {
 protected:
  // korvo with standard output and error on one pipe (as `korvo 2>&1 | ...`) and the given signals
  // blocked when it starts (as a parent may leave them). Answers the pid; outRead_ is the pipe's end.
  pid_t Spawn(const std::vector<int>& blocked = {}) {
    Argv argv({KORVO_PROGRAM});
    Argv envp(ChildEnvironment(Env()));
    int out[2];
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t mask;
    sigemptyset(&mask);
    for (int signal : blocked) sigaddset(&mask, signal);
    posix_spawnattr_setsigmask(&attributes, &mask);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
    pid_t pid = -1;
    EXPECT_EQ(::posix_spawn(&pid, argv.pointers[0], &actions, &attributes, argv.pointers.data(), envp.pointers.data()), 0);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    outRead_ = out[0];
    return pid;
  }

  void TearDown() override {
    if (outRead_ >= 0) ::close(outRead_);
    KorvoProcessTest::TearDown();
  }

  int outRead_ = -1;
};

}  // namespace signals_process_test

using signals_process_test::SignalsTest;

TEST_F(SignalsTest, AReaderOfTheOutputThatHasGoneDoesNotKillTheOwner) {
  // korvo 2>&1 | head -c 100: the reader takes the first line and goes.
  const pid_t owner = Spawn();
  std::string out;
  ASSERT_TRUE(signals_process_test::ReadUntil(outRead_, out, kOwnerLine)) << out;
  ::close(std::exchange(outRead_, -1));
  auto second = Activate({"--protocol", "korvo://to-nobody"});
  EXPECT_EQ(second->Wait(), 0);
  ::kill(owner, SIGTERM);  // its close request prints lines too
  EXPECT_EQ(signals_process_test::WaitChild(owner), 0);  // not 141 (SIGPIPE)
}

TEST_F(SignalsTest, ASignalBeforeTheProgramIsReadyIsACloseRequest) {
  // The signal waits blocked across exec, as one that comes in the first milliseconds would find the
  // program without its handling; the program takes it once the application runs.
  const pid_t owner = Spawn({SIGTERM});
  ASSERT_EQ(::kill(owner, SIGTERM), 0);
  const int code = signals_process_test::WaitChild(owner);
  if (code == -1) {
    ::kill(owner, SIGKILL);
    ::waitpid(owner, nullptr, 0);
  }
  EXPECT_EQ(code, 0);
  std::string out;
  EXPECT_TRUE(signals_process_test::ReadUntil(outRead_, out, "close requested (SIGTERM)"))
      << out;
}

TEST_F(SignalsTest, SighupClosesLikeSigterm) {
  auto owner = StartOwner();
  owner->Signal(SIGHUP);
  EXPECT_EQ(owner->Wait(), 0);
  EXPECT_NE(owner->Err().find("close requested (SIGHUP)"), std::string::npos) << owner->Err();
}

TEST_F(SignalsTest, AnOwnerStartedInTheBackgroundOfATerminalIsNotStoppedByIt) {
  // A session with a terminal whose foreground job is a stand-in shell; korvo runs as a background job
  // of it (korvo &), with the terminal as its standard input and output.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string slaveName = ::ptsname(master);
  int err[2], report[2];
  ASSERT_EQ(::pipe2(err, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
  signals_process_test::Argv argv({KORVO_PROGRAM});
  signals_process_test::Argv envp(ChildEnvironment(Env()));
  constexpr int kJobStopped = 100;

  const pid_t shell = ::fork();
  ASSERT_GE(shell, 0);
  if (shell == 0) {
    // Only async-signal-safe calls from here on.
    ::setsid();
    const int slave = ::open(slaveName.c_str(), O_RDWR);
    if (slave < 0 || ::ioctl(slave, TIOCSCTTY, 0) != 0) ::_exit(90);
    const pid_t job = ::fork();
    if (job == 0) {
      ::setpgid(0, 0);
      ::dup2(slave, 0);
      ::dup2(slave, 1);
      ::dup2(err[1], 2);
      ::execve(argv.pointers[0], argv.pointers.data(), envp.pointers.data());
      ::_exit(91);
    }
    ::setpgid(job, job);
    [[maybe_unused]] auto n = ::write(report[1], &job, sizeof(job));
    int status = 0;
    ::waitpid(job, &status, WUNTRACED);
    if (WIFSTOPPED(status)) {
      ::kill(job, SIGKILL);
      ::_exit(kJobStopped);
    }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  }
  ::close(err[1]);
  ::close(report[1]);
  pid_t job = -1;
  ASSERT_EQ(::read(report[0], &job, sizeof(job)), static_cast<ssize_t>(sizeof(job)));

  std::string errors;
  ASSERT_TRUE(signals_process_test::ReadUntil(err[0], errors, kOwnerLine)) << errors;
  // A key press on the terminal: input for the foreground job, not for korvo.
  ASSERT_EQ(::write(master, "close\n", 6), 6);
  auto second = Activate({"--protocol", "korvo://while-in-background"});
  EXPECT_EQ(second->Wait(), 0);
  EXPECT_TRUE(signals_process_test::ReadUntil(err[0], errors, "korvo://while-in-background")) << errors;
  EXPECT_EQ(::waitpid(shell, nullptr, WNOHANG), 0) << "korvo was stopped by the terminal or ended";

  ::kill(job, SIGTERM);
  EXPECT_EQ(signals_process_test::WaitChild(shell), 0);
  for (int fd : {master, err[0], report[0]}) ::close(fd);
}
