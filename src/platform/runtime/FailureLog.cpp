/*
 * Collects failure records and debug output for every live DiagnosticsCapture, optionally echoing
 * both to stderr, and ends the process on a fail-fast. Each capture shares a State with the global
 * list g_captures. Every write takes g_diagnosticsMutex and appends a copy to every registered
 * State, so captures see one common order. FailFast logs first, then runs any installed action,
 * then prints the cause and exits.
 */
#include "platform/runtime/FailureLog.h"

#include <fmt/format.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/runtime/Text.h"

namespace pal {

// This state is shared by the capture object and g_captures, so a write never touches a destroyed
// capture.
struct DiagnosticsCapture::State {
  std::vector<FailureRecord> failures;
  std::vector<std::wstring> debugOutput;
};

namespace {

std::mutex g_diagnosticsMutex;
std::vector<std::shared_ptr<DiagnosticsCapture::State>> g_captures;  // guarded by g_diagnosticsMutex
// The action is atomic, so SetFailFastAction and FailFast may race without the mutex.
std::atomic<FailFastAction> g_failFastAction{nullptr};

// The environment is read once, on the first write, and cached. Only the exact value "1" turns the
// echo on, and later changes to the variable have no effect.
bool EchoToStderr() {
  static const bool echo = [] {
    const char* v = std::getenv("KORVO_DIAGNOSTICS");
    return v != nullptr && std::string_view(v) == "1";
  }();
  return echo;
}

// Both separators count, so "src\\a/b.cpp" gives "b.cpp". A path without one comes back whole.
std::string BaseName(std::string_view path) {
  const auto slash = path.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// One lock spans the echo and the appends, so lines from different threads do not interleave.
void Record(FailureRecord record) {
  std::lock_guard lock(g_diagnosticsMutex);
  if (EchoToStderr()) {
    std::fputs(fmt::format("{}({}): failure 0x{:08X} {}\n", BaseName(record.file), record.line,
                           static_cast<std::uint32_t>(record.hr), ToUtf8(record.message))
                   .c_str(),
               stderr);
  }
  for (auto& capture : g_captures) capture->failures.push_back(record);
}

}  // namespace

void LogFailure(HRESULT hr, std::wstring_view message, pal::SourceLocation where) {
  Record({hr, std::wstring(message), where.file_name(), where.line(), where.function_name()});
}

void LogFailureAt(HRESULT hr, std::wstring_view message, std::string_view file, std::uint32_t line) {
  // The function name stays empty here, since no SourceLocation is given.
  Record({hr, std::wstring(message), std::string(file), line, {}});
}

void LogCaughtException(pal::SourceLocation where) { LogFailure(CaughtHr(), CaughtMessage(), where); }

void OutputDebugStringW(std::wstring_view text) {
  std::lock_guard lock(g_diagnosticsMutex);
  if (EchoToStderr()) {
    // Debug strings end with their own line break by the platform's habit; one line is printed either way.
    std::wstring_view line = text;
    // Only one trailing line break is dropped, so "a\n\n" prints two lines. Captures keep the text
    // unchanged.
    if (!line.empty() && line.back() == L'\n') line.remove_suffix(1);
    std::fputs((ForTerminal(ToUtf8(line)) + '\n').c_str(), stderr);
  }
  for (auto& capture : g_captures) capture->debugOutput.emplace_back(text);
}

// Registration happens under the lock. Records written before construction are not seen.
DiagnosticsCapture::DiagnosticsCapture() : state_(std::make_shared<State>()) {
  std::lock_guard lock(g_diagnosticsMutex);
  g_captures.push_back(state_);
}

DiagnosticsCapture::~DiagnosticsCapture() {
  std::lock_guard lock(g_diagnosticsMutex);
  // Removal compares the pointer, so only this capture's State leaves the list.
  std::erase(g_captures, state_);
}

// A copy is returned under the lock, so the caller can read it while other threads keep logging.
std::vector<FailureRecord> DiagnosticsCapture::Failures() const {
  std::lock_guard lock(g_diagnosticsMutex);
  return state_->failures;
}

std::vector<std::wstring> DiagnosticsCapture::DebugOutput() const {
  std::lock_guard lock(g_diagnosticsMutex);
  return state_->debugOutput;
}

void DiagnosticsCapture::Clear() {
  std::lock_guard lock(g_diagnosticsMutex);
  state_->failures.clear();
  state_->debugOutput.clear();
}

void FailFast(HRESULT hr, std::wstring_view message, pal::SourceLocation where) {
  LogFailure(hr, message, where);
  if (auto action = g_failFastAction.load()) {
    // If the action returns, control falls through to the message and the exit below.
    action(hr);
  }
  // The cause is what the person needs; the place is in the failure log line above (KORVO_DIAGNOSTICS=1).
  const std::wstring cause = message.empty() ? MessageForHr(hr) : std::wstring(message);
  std::fputs(fmt::format("korvo: fail-fast 0x{:08X}: {}\n", static_cast<std::uint32_t>(hr), ToUtf8(cause)).c_str(),
             stderr);
  // _exit does not flush stdio buffers and skips atexit handlers and static destructors, so stderr
  // is flushed by hand first.
  std::fflush(stderr);
  _exit(static_cast<int>(hr));
}

// The previous action is returned so that a test can put it back. A null action restores the plain
// exit.
FailFastAction SetFailFastAction(FailFastAction action) { return g_failFastAction.exchange(action); }

}  // namespace pal
