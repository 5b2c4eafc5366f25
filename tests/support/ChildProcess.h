// What the tests that start child processes share: the exit code of a wait status, a wait with a
// real-time safety bound, argument arrays for exec, a program started on given descriptors, a
// pseudo-terminal, reading a descriptor up to a text, and a program run to its end with its output
// collected.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/HangBound.h"

namespace testing_support {

// The exit code that a wait status stands for: the status the child exited with, or 128 + the signal
// that ended it (as a shell reports it).
int ExitCodeOf(int waitStatus);

// Polls a child of the test until it ends or the real-time deadline passes. Answers its exit code
// (ExitCodeOf) once it has ended, -1 when it cannot be waited for (the test fails then), or nothing when it
// still runs at the deadline.
std::optional<int> PollChild(pid_t pid, std::chrono::steady_clock::time_point deadline);

// Waits for a child of the test to end, for at most the bound in real time: a child still running then is
// killed and reaped, and the test fails, so that a hung child can never hold the run. Answers the exit code
// (ExitCodeOf), or -1 when the bound passed.
int WaitChild(pid_t pid, std::chrono::milliseconds bound = kHangBound);

// The id of a process that has ended: a child that exited at once and was reaped (so the id names no
// process until the system hands it out again, which it does only after many others).
pid_t EndedProcessId();

// NUL-terminated arrays of C strings for execve and posix_spawn, made before a fork so that the child
// allocates nothing.
class CStrings {
 public:
  explicit CStrings(std::vector<std::string> items);
  CStrings(const CStrings&) = delete;
  CStrings& operator=(const CStrings&) = delete;
  char* const* Get() const { return pointers_.data(); }
  const char* First() const { return pointers_.front(); }

 private:
  std::vector<std::string> text_;
  std::vector<char*> pointers_;
};

// Starts a program (argv[0] is its path) with exactly the environment env ("NAME=value" each), its
// standard input on /dev/null and its standard output and error on outFd and errFd (they may be one),
// the given signals blocked as it starts (as a parent may leave them), in a process group of its own.
// Throws when it cannot start.
pid_t Spawn(std::vector<std::string> argv, std::vector<std::string> env, int outFd, int errFd,
            const std::vector<int>& blocked = {});

// Opens a new pseudo-terminal: answers its master side (-1 when it cannot) and the name of the terminal.
int OpenPseudoTerminal(std::string& terminalName);
// In a child after fork (async-signal-safe): starts a new session whose controlling terminal is the named
// one; answers its descriptor, or -1.
int TakeControllingTerminal(const char* terminalName);

// Reads fd into text until it holds what (searched for from `from` on), the input ends, or the real-time
// bound passes; answers whether it holds it.
bool ReadUntil(int fd, std::string& text, const std::string& what, std::size_t from = 0,
               std::chrono::seconds bound = kHangBound);
// Adds whatever fd holds now to text, waiting at most a moment for more.
void Drain(int fd, std::string& text);

struct ProgramResult {
  int exitCode = -1;  // the exit code as ExitCodeOf answers it; -1 when the program outlived the bound
  std::string out;
  std::string err;
};

// Runs a built program to its end, with the environment that ProgramRun gives it (the test's own without
// KORVO_* and XDG_RUNTIME_DIR, then `environment`). A program still running after the bound is killed and
// fails the test.
ProgramResult RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& environment,
                         std::chrono::seconds bound = kHangBound);

}  // namespace testing_support
