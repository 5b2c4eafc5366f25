/*
 * Every way of ending the process meets in EndProcess, which gives a test's exit action the first
 * chance, then flushes the C streams and calls _exit; the current process's pseudo-handle is the
 * address of a private int.
 */
#include "platform/process/ProcessExit.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "platform/runtime/Errors.h"
#include "platform/runtime/Text.h"

namespace pal {
namespace {

std::atomic<ExitProcessAction> g_exitAction{nullptr};
int g_currentProcessPseudoHandle = 0;

[[noreturn]] void EndProcess(UINT exitCode) {
  // An action that returns falls through to the real end, so EndProcess never returns.
  if (auto action = g_exitAction.load()) {
    action(exitCode);
  }
  std::fflush(nullptr);
  // The status is the code's low byte on this system (an HRESULT 0x8007007E ends as 0x7E).
  _exit(static_cast<int>(exitCode));
}

}  // namespace

void ExitProcess(UINT exitCode) { EndProcess(exitCode); }

void ExitProcessSayingWhy(UINT exitCode, std::wstring_view why) {
  std::fputs(("korvo: " + ForTerminal(ToUtf8(why)) + "\n").c_str(), stderr);
  EndProcess(exitCode);
}

HANDLE GetCurrentProcess() { return &g_currentProcessPseudoHandle; }

BOOL TerminateProcess(HANDLE process, UINT exitCode) {
  if (process != GetCurrentProcess()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  EndProcess(exitCode);
}

// Returns the action it replaces so that a test can put it back.
ExitProcessAction SetExitProcessAction(ExitProcessAction action) { return g_exitAction.exchange(action); }

}  // namespace pal
