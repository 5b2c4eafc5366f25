// Helpers for tests of the user-interface side: the HRESULT that a call fails with, an environment
// variable set for a scope, and a terminal whose output is kept for the test instead of printed.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "platform/runtime/Errors.h"
#include "platform/ui/Terminal.h"
#include "support/ScopedEnv.h"

namespace testing_support {

// The code of the HResultError that f throws; S_OK when it throws none.
template <typename F>
pal::HRESULT HrOf(F&& f) {
  try {
    f();
  } catch (const pal::HResultError& e) {
    return e.code();
  }
  return pal::S_OK;
}

// A terminal installed for the scope, printing to /dev/null and keeping its transcript. Interactive
// terminals read from the given descriptor (a pipe the test writes answers into).
class TestTerminal {
 public:
  explicit TestTerminal(bool interactive = false, int inputFd = -1)
      : devNull_{::open("/dev/null", O_WRONLY | O_CLOEXEC)},
        terminal_(std::make_shared<pal::Terminal>(pal::Terminal::Options{inputFd, devNull_.fd, interactive})),
        scope_(terminal_) {
    terminal_->KeepTranscript(true);
  }

  pal::Terminal& operator*() const { return *terminal_; }
  pal::Terminal* operator->() const { return terminal_.get(); }
  std::shared_ptr<pal::Terminal> Get() const { return terminal_; }

  // Whether some printed line contains text.
  bool Printed(const std::wstring& text) const {
    for (const auto& line : terminal_->Transcript())
      if (line.find(text) != std::wstring::npos) return true;
    return false;
  }

 private:
  struct Fd {
    int fd;
    ~Fd() { ::close(fd); }
  };
  Fd devNull_;  // closed after the terminal is gone
  std::shared_ptr<pal::Terminal> terminal_;
  pal::ScopedTerminal scope_;
};

}  // namespace testing_support
