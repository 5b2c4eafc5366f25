/*
 * Parses the process id that a writer put into a name and asks the kernel whether that process
 * still exists.
 */
#include "platform/process/ProcessIds.h"

#include <signal.h>

#include <cerrno>

namespace pal {

std::optional<pid_t> TakeDecimal(std::string_view& text) {
  constexpr std::size_t kMostDigits = 9;
  std::size_t n = 0;
  pid_t value = 0;
  while (n < text.size() && text[n] >= '0' && text[n] <= '9') {
    if (n == kMostDigits) return std::nullopt;
    value = value * 10 + (text[n] - '0');
    ++n;
  }
  if (n == 0) return std::nullopt;
  text.remove_prefix(n);
  return value;
}

// Signal 0 only checks; EPERM counts as running.
bool ProcessHasEnded(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace pal
