/*
 * Implements the POSIX helpers that tests use to start and watch child processes. WaitChild builds
 * on PollChild, which polls with WNOHANG against a real-time deadline; a child still running at
 * the bound is killed and reaped. CStrings builds exec-style argument arrays before a fork, and
 * Spawn uses them with posix_spawn. The pseudo-terminal and reading helpers serve tests that talk
 * to a child, and RunProgram hands starting and collecting output to ProgramRun.
 */
#include "support/ChildProcess.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "support/ProgramRun.h"

namespace testing_support {

// A child ended by signal 9 gives 137, as a shell reports it.
int ExitCodeOf(int waitStatus) { return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus); }

std::optional<int> PollChild(pid_t pid, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    int status = 0;
    // WNOHANG returns 0 while the child still runs, so the loop sleeps 2 ms between checks until
    // the deadline.
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return ExitCodeOf(status);
    // EINTR is simply retried; any other error fails the test and answers -1.
    if (done == -1 && errno != EINTR) {
      ADD_FAILURE() << "cannot wait for child " << pid << ": " << std::strerror(errno);
      return -1;
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

int WaitChild(pid_t pid, std::chrono::milliseconds bound) {
  // When the deadline passes, the child is killed and then reaped with a blocking waitpid, so it
  // does not stay a zombie.
  if (const auto code = PollChild(pid, std::chrono::steady_clock::now() + bound)) return *code;
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  ADD_FAILURE() << "child " << pid << " still ran after " << bound.count() << " ms: killed";
  return -1;
}

pid_t EndedProcessId() {
  const pid_t pid = ::fork();
  // The child leaves through _exit, so the forked copy runs no atexit handlers or test teardown.
  if (pid == 0) ::_exit(0);
  if (pid < 0) throw std::runtime_error("cannot fork");
  // Reaped here, so the returned id names no live process.
  EXPECT_EQ(WaitChild(pid), 0);
  return pid;
}

CStrings::CStrings(std::vector<std::string> items) : text_(std::move(items)) {
  // pointers_ points into the strings held in text_, so text_ must not change after this. Copying
  // is deleted because a copy's pointers would still point into the original.
  for (auto& item : text_) pointers_.push_back(item.data());
  // The trailing nullptr ends the array, as exec and posix_spawn require.
  pointers_.push_back(nullptr);
}

pid_t Spawn(std::vector<std::string> argv, std::vector<std::string> env, int outFd, int errFd,
            const std::vector<int>& blocked) {
  const CStrings args(std::move(argv));
  const CStrings envp(std::move(env));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // dup2 onto descriptors 1 and 2 works even when outFd and errFd are the same descriptor.
  posix_spawn_file_actions_adddup2(&actions, outFd, 1);
  posix_spawn_file_actions_adddup2(&actions, errFd, 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t mask;
  sigemptyset(&mask);
  for (int signal : blocked) sigaddset(&mask, signal);
  posix_spawnattr_setsigmask(&attributes, &mask);
  // A process group of its own: a child that a test stops (SIGSTOP) must not be caught up in what the
  // kernel does to the test's own group (an orphaned group with a stopped member gets SIGHUP and SIGCONT).
  posix_spawnattr_setpgroup(&attributes, 0);
  // The signal mask and process group set above take effect only with these flags.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, args.First(), &actions, &attributes, args.Get(), envp.Get());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error number instead of setting errno, so rc is what goes to strerror.
  if (rc != 0) throw std::runtime_error(std::string("cannot start ") + args.First() + ": " + std::strerror(rc));
  return pid;
}

int OpenPseudoTerminal(std::string& terminalName) {
  // O_NOCTTY keeps the master from becoming the test's controlling terminal, and O_CLOEXEC keeps
  // it out of programs started later.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return -1;
  // grantpt and unlockpt must both succeed before ptsname can name the slave side; on any failure
  // the master is closed.
  const char* name = ::grantpt(master) == 0 && ::unlockpt(master) == 0 ? ::ptsname(master) : nullptr;
  if (name == nullptr) {
    ::close(master);
    return -1;
  }
  terminalName = name;
  return master;
}

int TakeControllingTerminal(const char* terminalName) {
  ::setsid();
  const int terminal = ::open(terminalName, O_RDWR);
  if (terminal < 0 || ::ioctl(terminal, TIOCSCTTY, 0) != 0) return -1;
  return terminal;
}

bool ReadUntil(int fd, std::string& text, const std::string& what, std::size_t from, std::chrono::seconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  // The search starts at from, so text that was already checked before that offset is not matched
  // again.
  while (text.find(what, from) == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    // A poll timeout or interruption loops back, so the time left until the deadline is worked out
    // again.
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buffer[1024];
    const ssize_t n = ::read(fd, buffer, sizeof(buffer));
    // End of input or a read error answers false, even before the deadline.
    if (n <= 0) return false;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

void Drain(int fd, std::string& text) {
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    // Stops after 50 ms with nothing new, at end of input, or on an error.
    if (::poll(&p, 1, 50) <= 0) return;
    char buffer[1024];
    const ssize_t n = ::read(fd, buffer, sizeof(buffer));
    if (n <= 0) return;
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

ProgramResult RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& environment, std::chrono::seconds bound) {
  std::vector<std::string> argv{program.string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  ProgramRun run(std::move(argv), environment);
  ProgramResult result;
  result.exitCode = run.Wait(bound);
  // An exit code of -1 marks a run that outlived the bound.
  if (result.exitCode == -1) ADD_FAILURE() << program << " still ran after " << bound.count() << " s: killed";
  result.out = run.Out();
  result.err = run.Err();
  return result;
}

}  // namespace testing_support
