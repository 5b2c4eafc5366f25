// Runs a built program as a child process with a chosen environment and collects its standard output
// and error as it goes, so that a test can wait for a line (with a real-time safety bound) and for the
// exit code.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/HangBound.h"

namespace testing_support {

// The environment of a child: the test's own without the variables that start with KORVO_ and without
// XDG_RUNTIME_DIR, then env ("NAME=value" each).
std::vector<std::string> ChildEnvironment(const std::map<std::string, std::string>& env);

class ProgramRun {
 public:
  // env: variables to set, as ChildEnvironment adds them.
  ProgramRun(std::vector<std::string> argv, std::map<std::string, std::string> env);
  ~ProgramRun();  // kills the child if it still runs
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  pid_t Pid() const { return pid_; }
  void Signal(int signal) const;

  // True once the text has appeared on standard error (or standard output), false after the bound.
  bool WaitForErr(const std::string& text, std::chrono::seconds bound = kHangBound);
  bool WaitForOut(const std::string& text, std::chrono::seconds bound = kHangBound);
  // True once the text has appeared on standard error that many times (each apart), false after the bound.
  bool WaitForErrTimes(const std::string& text, std::size_t times, std::chrono::seconds bound = kHangBound);
  // The exit code, or 128 + the signal that ended it; -1 when it is still running after the bound, or when
  // it cannot be waited for (PollChild: the test fails then).
  int Wait(std::chrono::seconds bound = kHangBound);

  std::string Out();
  std::string Err();

 private:
  struct Stream {
    int fd = -1;
    std::string text;     // guarded by mutex_
    bool closed = false;  // guarded by mutex_
    std::thread reader;
  };
  void Read(Stream& stream);
  bool WaitFor(Stream& stream, const std::string& text, std::size_t times, std::chrono::seconds bound);

  pid_t pid_ = -1;
  std::optional<int> status_;  // once the child has ended: as Wait answers it
  std::mutex mutex_;
  std::condition_variable cv_;
  Stream out_, err_;
};

}  // namespace testing_support
