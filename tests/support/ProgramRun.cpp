/*
 * Starts a program with pipes on its standard output and standard error, and one reader thread per
 * pipe that appends under mutex_ and wakes cv_. WaitFor blocks on cv_ until the text appears often
 * enough or its pipe closes. Wait polls once for the exit status and caches it. The destructor
 * kills a child that is still running, then joins the readers, which end when the pipes close.
 */
#include "support/ProgramRun.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "support/ChildProcess.h"

extern char** environ;

namespace testing_support {

std::vector<std::string> ChildEnvironment(const std::map<std::string, std::string>& env) {
  std::vector<std::string> envText;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    // Any KORVO_ variable, XDG_RUNTIME_DIR, and every name that env sets are left out of the
    // inherited environment; the names in env are then appended with their given values.
    if (name.rfind("KORVO_", 0) == 0 || name == "XDG_RUNTIME_DIR" || env.count(name) != 0) continue;
    envText.push_back(entry);
  }
  for (const auto& [name, value] : env) envText.push_back(name + "=" + value);
  return envText;
}

ProgramRun::ProgramRun(std::vector<std::string> argv, std::map<std::string, std::string> env) {
  int outPipe[2], errPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  if (::pipe2(errPipe, O_CLOEXEC) != 0) {
    for (int fd : outPipe) ::close(fd);
    throw std::runtime_error("pipe");
  }
  try {
    pid_ = Spawn(std::move(argv), ChildEnvironment(env), outPipe[1], errPipe[1]);
  } catch (...) {
    for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) ::close(fd);
    throw;
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  // The parent has already closed its write ends, because otherwise a reader would never see end
  // of file.
  out_.fd = outPipe[0];
  err_.fd = errPipe[0];
  out_.reader = std::thread([this] { Read(out_); });
  err_.reader = std::thread([this] { Read(err_); });
}

ProgramRun::~ProgramRun() {
  // A child that cannot be waited for is no longer there to kill.
  if (Wait(std::chrono::seconds(0)) == -1 && !status_) {
    ::kill(pid_, SIGKILL);
    Wait();
  }
  out_.reader.join();
  err_.reader.join();
  ::close(out_.fd);
  ::close(err_.fd);
}

void ProgramRun::Signal(int signal) const { ::kill(pid_, signal); }

void ProgramRun::Read(Stream& stream) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(stream.fd, buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) continue;
    // The lock is taken for end of file as well, so closed is set and notified under the same
    // mutex that WaitFor checks, and no wakeup is lost.
    std::lock_guard lock(mutex_);
    if (n <= 0) {
      stream.closed = true;
      cv_.notify_all();
      return;
    }
    stream.text.append(buffer, static_cast<std::size_t>(n));
    cv_.notify_all();
  }
}

bool ProgramRun::WaitFor(Stream& stream, const std::string& text, std::size_t times, std::chrono::seconds bound) {
  const auto found = [&] {
    std::size_t count = 0;
    for (auto at = stream.text.find(text); at != std::string::npos && count < times;
         at = stream.text.find(text, at + text.size()))
      ++count;
    return count >= times;
  };
  std::unique_lock lock(mutex_);
  // found() is checked again after the wait, so a timeout or a pipe that closed without the text
  // yields false; with times 2, one occurrence and a closed pipe, it returns false at once.
  return cv_.wait_for(lock, bound, [&] { return found() || stream.closed; }) && found();
}

bool ProgramRun::WaitForErr(const std::string& text, std::chrono::seconds bound) {
  return WaitFor(err_, text, 1, bound);
}
bool ProgramRun::WaitForOut(const std::string& text, std::chrono::seconds bound) {
  return WaitFor(out_, text, 1, bound);
}
bool ProgramRun::WaitForErrTimes(const std::string& text, std::size_t times, std::chrono::seconds bound) {
  return WaitFor(err_, text, times, bound);
}

int ProgramRun::Wait(std::chrono::seconds bound) {
  if (!status_) {
    status_ = PollChild(pid_, std::chrono::steady_clock::now() + bound);
    // -1 means the child was still running at the bound; status_ stays empty, so a later Wait
    // polls again.
    if (!status_) return -1;
    // Let the readers take what the child wrote last.
    std::unique_lock lock(mutex_);
    cv_.wait_for(lock, kHangBound, [&] { return out_.closed && err_.closed; });
  }
  return *status_;
}

std::string ProgramRun::Out() {
  std::lock_guard lock(mutex_);
  return out_.text;
}

std::string ProgramRun::Err() {
  std::lock_guard lock(mutex_);
  return err_.text;
}

}  // namespace testing_support
