/*
 * Turns SIGINT, SIGTERM and SIGHUP into bytes on a non-blocking pipe: the handler writes the
 * signal number to its write end, the application watches CloseSignalFd, calls TakeCloseSignal and
 * then CloseSignalAnswered once it has handled the request. g_unanswered links the handler and the
 * UI thread; the install mutex guards setup and removal only.
 */
#include "platform/process/ProcessSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

namespace pal {
namespace {

constexpr int kCloseSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::mutex g_installMutex;
bool g_installed = false;  // guarded by g_installMutex
std::atomic<int> g_requestRead{-1};
std::atomic<int> g_requestWrite{-1};
// A request was recorded and the UI thread has not answered it yet.
std::atomic<bool> g_unanswered{false};

// Counts the length by hand and calls only write, which a signal handler may use.
void WriteText(const char* text) {
  std::size_t length = 0;
  while (text[length] != '\0') ++length;
  [[maybe_unused]] auto n = ::write(2, text, length);
}

extern "C" void OnCloseSignal(int signal) {
  const int saved = errno;
  // exchange both records this request and reports whether one is still pending; e.g. a second
  // SIGINT ends the process with status 130.
  if (g_unanswered.exchange(true)) {
    WriteText("korvo: a second termination request while the first is still unanswered: ending the process\n");
    ::_exit(128 + signal);
  }
  const char code = static_cast<char>(signal);
  if (const int fd = g_requestWrite.load(); fd >= 0) [[maybe_unused]]
    auto n = ::write(fd, &code, 1);
  // write may change errno, which the interrupted code may be about to read.
  errno = saved;
}

}  // namespace

bool InstallProcessSignalHandling() {
  std::lock_guard lock(g_installMutex);
  if (g_installed) return false;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  sigaction(SIGTTOU, &ignore, nullptr);

  int fds[2];
  // On failure g_installed stays false, so a later call tries again; SIGPIPE and SIGTTOU are
  // ignored already.
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;  // the default actions stay
  g_requestRead = fds[0];
  g_requestWrite = fds[1];
  g_unanswered = false;
  struct sigaction action {};
  action.sa_handler = OnCloseSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : kCloseSignals) sigaddset(&action.sa_mask, signal);  // one handler at a time
  action.sa_flags = SA_RESTART;
  sigset_t unblock;
  sigemptyset(&unblock);
  for (int signal : kCloseSignals) {
    sigaction(signal, &action, nullptr);
    sigaddset(&unblock, signal);
  }
  // Affects the calling thread and the threads it creates later.
  pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
  g_installed = true;
  return true;
}

void RemoveCloseSignalHandling() {
  std::lock_guard lock(g_installMutex);
  if (!g_installed) return;
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  // Handlers go back to the default before the descriptors close, so none can write into a closed
  // or reused descriptor number.
  for (int signal : kCloseSignals) sigaction(signal, &byDefault, nullptr);
  ::close(g_requestWrite.exchange(-1));
  ::close(g_requestRead.exchange(-1));
  g_unanswered = false;
  g_installed = false;
}

int CloseSignalFd() { return g_requestRead.load(); }

int TakeCloseSignal() {
  const int fd = g_requestRead.load();
  char code = 0;
  for (;;) {
    // An empty non-blocking pipe fails with EAGAIN and answers 0; only EINTR is retried.
    const auto n = fd >= 0 ? ::read(fd, &code, 1) : 0;
    if (n < 0 && errno == EINTR) continue;
    return n == 1 ? code : 0;
  }
}

void CloseSignalAnswered() { g_unanswered = false; }

}  // namespace pal
