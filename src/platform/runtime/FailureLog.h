// The failure log and the debugger output of the platform, as this machine provides them.
// Both echo to standard error when KORVO_DIAGNOSTICS=1 is set, and a test can capture both.
// Any thread may write; writes are serialised.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include "platform/runtime/SourceLocation.h"

#include "platform/runtime/Errors.h"

namespace pal {

struct FailureRecord {
  HRESULT hr = S_OK;
  std::wstring message;
  std::string file;  // the call site's file, as the compiler names it
  std::uint32_t line = 0;
  std::string function;
};

// Records a failure that the caller handles and goes on from (the platform's "log and continue").
void LogFailure(HRESULT hr, std::wstring_view message = {}, pal::SourceLocation where = pal::SourceLocation::current());
// Records the exception being handled; call only in a catch block.
void LogCaughtException(pal::SourceLocation where = pal::SourceLocation::current());
// Records a failure with an explicit file and line, for the call sites whose reported place is fixed.
void LogFailureAt(HRESULT hr, std::wstring_view message, std::string_view file, std::uint32_t line);

// OutputDebugStringW: the text as given, no line break added.
void OutputDebugStringW(std::wstring_view text);

// While alive, collects every failure record and all debugger output of the process.
class DiagnosticsCapture {
 public:
  DiagnosticsCapture();
  ~DiagnosticsCapture();
  DiagnosticsCapture(const DiagnosticsCapture&) = delete;
  DiagnosticsCapture& operator=(const DiagnosticsCapture&) = delete;

  std::vector<FailureRecord> Failures() const;
  // Every OutputDebugStringW call, one entry each.
  std::vector<std::wstring> DebugOutput() const;
  void Clear();

  struct State;

 private:
  std::shared_ptr<State> state_;
};

// Ends the process at once with the code, after a failure-log line (the platform's fail-fast).
// Tests replace the action so that a fail-fast is observable instead of fatal.
[[noreturn]] void FailFast(HRESULT hr, std::wstring_view message = {},
                           pal::SourceLocation where = pal::SourceLocation::current());
using FailFastAction = void (*)(HRESULT hr);
// Installs an action that runs in place of ending the process; it must not return (throw instead).
FailFastAction SetFailFastAction(FailFastAction action);

}  // namespace pal
