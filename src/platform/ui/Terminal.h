// The terminal presentation of the user interface: windows appear as status lines, and a dialog (a title,
// a message and its buttons) is asked on the terminal when one is attached, or answered by a policy when
// none is (the machine profile's "ui" section or KORVO_DIALOG_ANSWER), so nothing ever waits on a closed
// input. Lines typed while no dialog is open go to a line handler (the application's words), and the end
// of input typed on a terminal (Ctrl-D) to an end-of-input handler; a terminal that goes away closes the
// questions it was asked without an answer.
// Any thread may print or ask; one reader thread serves the questions in the order they were asked.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/async/Async.h"

namespace pal {

struct DialogButton {
  std::wstring text;  // as shown
  std::wstring role;  // the name a policy may give: "primary", "secondary", "close", "ok", "cancel", ...
};

struct DialogRequest {
  std::wstring kind = L"dialog";  // "dialog" or "message box", for the printed lines
  std::wstring icon;              // "error", "warning", "question", "information" or empty
  std::wstring title;
  std::wstring message;
  std::vector<DialogButton> buttons;
};

// The answer: the index of the chosen button, or kDismissed when the dialog closed without one.
constexpr int kDismissed = -1;

struct DialogRecord {
  DialogRequest request;
  int answer = kDismissed;
  bool byPolicy = false;
};

class Terminal {
 public:
  struct Options {
    int inputFd = 0;
    int outputFd = 1;
    // Whether questions are asked on inputFd; false answers them all by the policy.
    bool interactive = false;
    // Where a question asked on the input is shown besides outputFd (the terminal itself, when the
    // output goes elsewhere), or -1.
    int promptFd = -1;
  };

  // The process's terminal: standard input and standard error, interactive when standard input is a
  // terminal.
  static std::shared_ptr<Terminal> Current();
  // Replaces the process's terminal (null restores the standard one); answers the previous one.
  static std::shared_ptr<Terminal> Install(std::shared_ptr<Terminal> terminal);

  explicit Terminal(Options options);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // One line of output (a status line, a dialog's text); the line break is added.
  void PrintLine(std::wstring_view line);
  // A line for the person who answers on the input (a question, what the program waits for): also shown
  // on the terminal that the answers come from when standard error goes elsewhere.
  void PrintAsked(std::wstring_view line);

  // Asks the question; the operation completes with the answer on the reader thread, or at once when the
  // policy answers. Never fails: a question asked on an input that closes is closed without an answer,
  // and one asked once the input is closed is answered by the policy.
  IAsyncOperation<int> AskAsync(DialogRequest request);
  // The same, waiting on the calling thread (for modal message boxes).
  int Ask(DialogRequest request);
  // Shows a dialog that offers nothing to choose (one button at most) and closes it with its first button
  // (kDismissed without buttons) at once, without waiting for anyone.
  int Inform(DialogRequest request);

  // Closes the questions open now without an answer (kDismissed), as a close of the program would close
  // its dialogs; the answers are delivered on the calling thread. Answers how many were closed.
  std::size_t DismissOpenQuestions(std::wstring_view why);
  // Whether a question waits for its answer, or its answer is being delivered.
  bool HasOpenQuestion() const;
  // Calls then once no question is open and every answer given has been delivered: at once when none
  // is open, else on the thread that delivers the last answer.
  void WhenNoQuestionOpen(std::function<void()> then);

  // Receives each line typed while no question is open (on the reader thread). Null stops it; when
  // SetLineHandler returns, the previous handler is not running any more (unless the reader itself
  // replaced it from inside the handler).
  void SetLineHandler(std::function<void(std::wstring)> handler);
  // Receives the end of input typed on the terminal (Ctrl-D at the start of a line) while no question is
  // open (on the reader thread); the terminal is read on. With a question open, the question is closed
  // without an answer instead. Null stops it.
  void SetEndOfInputHandler(std::function<void()> handler);

  // Whether questions are asked on the input now: an interactive terminal whose foreground job this
  // process is (a background job answers by the policy and reads nothing, so the terminal never stops it).
  bool IsInteractive() const;
  // Every dialog answered so far, in order; for tests and for following a run.
  std::vector<DialogRecord> Dialogs() const;
  // Every line printed so far (kept only while a test asks for it with KeepTranscript).
  std::vector<std::wstring> Transcript() const;
  void KeepTranscript(bool keep);

  // The policy's answer for a request (what AskAsync answers without a terminal), and where it came from.
  static int PolicyAnswer(const DialogRequest& request, std::wstring* source = nullptr);
  // The button named by an answer text (a number from 1, a role or a button's text, any case), kDismissed
  // for "none"; false when the text names nothing offered.
  static bool MatchAnswer(const DialogRequest& request, std::wstring_view text, int& index);

 private:
  struct Question {
    DialogRequest request;
    std::function<void(int)> answer;
  };

  void Submit(DialogRequest request, std::function<void(int)> answer);
  void AnswerByPolicy(DialogRequest request, const std::function<void(int)>& answer, std::wstring_view why);
  void Record(const DialogRequest& request, int answer, bool byPolicy);
  void PrintQuestion(const DialogRequest& request, bool asked = false);
  // Delivers answers taken off questions_ (counted in delivering_), then tells who waits for none to be open.
  void Deliver(std::vector<std::pair<Question, int>> answers);
  bool InForeground() const;
  void EnsureReader();  // mutex_ held
  void ReaderLoop();
  void OnLine(std::wstring line);
  void OnInputClosed();
  void OnEndOfInput();

  const Options options_;
  int stopPipe_[2] = {-1, -1};

  mutable std::mutex outputMutex_;
  bool keepTranscript_ = false;           // guarded by outputMutex_
  std::vector<std::wstring> transcript_;  // guarded by outputMutex_
  std::vector<DialogRecord> dialogs_;     // guarded by outputMutex_

  mutable std::mutex mutex_;
  std::deque<Question> questions_;                 // guarded by mutex_; the front one is being asked
  std::function<void(std::wstring)> lineHandler_;  // guarded by mutex_
  std::function<void()> endOfInputHandler_;        // guarded by mutex_
  bool inputClosed_ = false;                       // guarded by mutex_
  bool handlerRunning_ = false;                    // guarded by mutex_
  std::size_t delivering_ = 0;                     // guarded by mutex_; answers taken off questions_, not yet delivered
  std::vector<std::function<void()>> noQuestionWaiters_;  // guarded by mutex_
  std::condition_variable handlerDone_;
  std::thread reader_;  // started under mutex_
};

// Runs then on the queue once the questions open now are answered and the work that their answers
// queued there has run (at low priority, behind that work); when the queue refuses it, refused runs
// instead, on the thread that found the refusal.
void AfterOpenQuestions(const std::shared_ptr<Terminal>& terminal, const std::shared_ptr<DispatcherQueue>& queue,
                        std::function<void()> then, std::function<void()> refused = {});

// For tests: installs a terminal for the scope and restores the previous one after it.
class ScopedTerminal {
 public:
  explicit ScopedTerminal(std::shared_ptr<Terminal> terminal) : previous_(Terminal::Install(std::move(terminal))) {}
  ~ScopedTerminal() { Terminal::Install(previous_); }
  ScopedTerminal(const ScopedTerminal&) = delete;
  ScopedTerminal& operator=(const ScopedTerminal&) = delete;

 private:
  std::shared_ptr<Terminal> previous_;
};

}  // namespace pal
