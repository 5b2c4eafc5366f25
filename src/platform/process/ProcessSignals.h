// The signals of the process, set up once, before anything else runs, so that none of them can end the
// program in a way that it did not choose:
// - SIGPIPE is ignored: a status line written to a reader that has gone fails, never kills.
// - SIGTTOU is ignored: writing to the terminal from a background job never stops the program.
// - SIGINT, SIGTERM and SIGHUP are close requests. The handler only records one; the running application
//   takes it (CloseSignalFd becomes readable) and asks its main window to close. A request that comes
//   before the application runs waits for it. A second signal while the first is still unanswered ends
//   the process at once (128 + the signal): the program is stuck, and the person asked twice.
// The handler is async-signal-safe; the other functions may be called from any thread.
#pragma once

namespace pal {

// Installs the handling (a second call does nothing) and unblocks the close signals, which a parent may
// have blocked across exec. Answers whether this call installed it.
bool InstallProcessSignalHandling();
// For tests that installed it through an application run: the close signals get their default action
// back. Pending requests are forgotten.
void RemoveCloseSignalHandling();

// Readable while a close request waits; -1 before the handling is installed.
int CloseSignalFd();
// The signal of the oldest waiting request, or 0 when none waits.
int TakeCloseSignal();
// The taken request has been answered on the UI thread: a later signal is a new request again.
void CloseSignalAnswered();

}  // namespace pal
