#include "platform/ui/Terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <future>

#include "platform/machine/Machine.h"
#include "platform/runtime/FileDescriptor.h"
#include "platform/runtime/Text.h"

namespace pal {
namespace {

std::mutex g_currentMutex;
std::shared_ptr<Terminal>* g_current = nullptr;  // guarded by g_currentMutex; never destroyed

// The terminal that a question read from standard input is shown on, when standard error goes elsewhere
// (korvo 2>file): a person must see what they answer, as with any program's prompt. -1 when standard
// error is that terminal already, or there is none.
int PromptOutput() {
  if (::isatty(0) != 1) return -1;
  struct stat input {
  }, error{};
  if (::fstat(0, &input) != 0 || (::fstat(2, &error) == 0 && S_ISCHR(error.st_mode) && error.st_rdev == input.st_rdev))
    return -1;
  // The terminal that the answers are read from (the controlling one, /dev/tty, when it has no name).
  const char* name = ::ttyname(0);
  return ::open(name != nullptr ? name : "/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
}

std::shared_ptr<Terminal> MakeStandardTerminal() {
  // The standard terminal lives until the process ends: its reader may be blocked in a read at exit.
  // It prints on standard error, with every other line of the program, so that 2>file keeps them in order.
  static Terminal* standard = new Terminal({0, 2, ::isatty(0) == 1, PromptOutput()});
  return std::shared_ptr<Terminal>(standard, [](Terminal*) {});
}

// A closed or full output loses the line, never the program.
void WriteLine(int fd, const std::string& bytes) { static_cast<void>(WriteAll(fd, bytes)); }

std::wstring Trim(std::wstring_view text) {
  const auto first = text.find_first_not_of(L" \t\r\n");
  if (first == std::wstring_view::npos) return {};
  const auto last = text.find_last_not_of(L" \t\r\n");
  return std::wstring(text.substr(first, last - first + 1));
}

std::wstring ButtonList(const DialogRequest& request) {
  std::wstring list;
  for (std::size_t i = 0; i < request.buttons.size(); ++i) {
    if (!list.empty()) list += L"  ";
    const auto& button = request.buttons[i];
    list += L"[" + std::to_wstring(i + 1) + L"] " + button.text;
    // The role too, which a policy may name and which tells which button the program reads as which.
    if (!button.role.empty() && !EqualsIgnoreCase(button.role, button.text)) list += L" (" + button.role + L")";
  }
  return list.empty() ? L"(no buttons)" : list;
}

std::wstring Heading(const DialogRequest& request) {
  std::wstring heading = request.kind;
  if (!request.icon.empty()) heading += L" [" + request.icon + L"]";
  return heading + L" \"" + request.title + L"\":";
}

std::wstring AnswerText(const DialogRequest& request, int index) {
  if (index == kDismissed) return L"dismissed without a button";
  return L"[" + std::to_wstring(index + 1) + L"] " + request.buttons[static_cast<std::size_t>(index)].text;
}

// A read of nothing from a terminal that is still there is the end of input that its user typed; a
// terminal that hung up says so in the poll, or answers its attributes with an error.
bool StillATerminal(int fd, short revents) {
  if ((revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return false;
  termios attributes{};
  return ::tcgetattr(fd, &attributes) == 0;
}

std::wstring Prompt(const DialogRequest& request) {
  if (request.buttons.empty()) return L"  press Enter to close it";
  return L"  choose 1-" + std::to_wstring(request.buttons.size()) + L" or a button's name:";
}

}  // namespace

std::shared_ptr<Terminal> Terminal::Current() {
  std::lock_guard lock(g_currentMutex);
  if (g_current == nullptr) g_current = new std::shared_ptr<Terminal>(MakeStandardTerminal());
  return *g_current;
}

std::shared_ptr<Terminal> Terminal::Install(std::shared_ptr<Terminal> terminal) {
  if (!terminal) terminal = MakeStandardTerminal();
  std::lock_guard lock(g_currentMutex);
  if (g_current == nullptr) g_current = new std::shared_ptr<Terminal>(MakeStandardTerminal());
  return std::exchange(*g_current, std::move(terminal));
}

Terminal::Terminal(Options options) : options_(options) {
  if (::pipe2(stopPipe_, O_CLOEXEC) != 0) stopPipe_[0] = stopPipe_[1] = -1;
}

Terminal::~Terminal() {
  if (reader_.joinable()) {
    const char stop = 's';
    [[maybe_unused]] auto written = ::write(stopPipe_[1], &stop, 1);
    reader_.join();
  }
  // Questions still open when the terminal goes are closed, so that nobody waits on them.
  DismissOpenQuestions(L"the terminal was closed");
  for (int fd : stopPipe_)
    if (fd >= 0) ::close(fd);
}

void Terminal::PrintLine(std::wstring_view line) {
  std::string bytes = ForTerminal(ToUtf8(line));
  bytes += '\n';
  std::lock_guard lock(outputMutex_);
  if (keepTranscript_) transcript_.emplace_back(line);
  WriteLine(options_.outputFd, bytes);
}

void Terminal::PrintAsked(std::wstring_view line) {
  PrintLine(line);
  if (options_.promptFd < 0) return;
  std::lock_guard lock(outputMutex_);
  WriteLine(options_.promptFd, ForTerminal(ToUtf8(line)) + '\n');
}

bool Terminal::IsInteractive() const { return options_.interactive && InForeground(); }

bool Terminal::InForeground() const {
  // Only a terminal has a foreground job; any other input (a pipe, a file) is always ours to read.
  const pid_t foreground = ::tcgetpgrp(options_.inputFd);
  return foreground < 0 || foreground == ::getpgrp();
}

std::vector<DialogRecord> Terminal::Dialogs() const {
  std::lock_guard lock(outputMutex_);
  return dialogs_;
}

std::vector<std::wstring> Terminal::Transcript() const {
  std::lock_guard lock(outputMutex_);
  return transcript_;
}

void Terminal::KeepTranscript(bool keep) {
  std::lock_guard lock(outputMutex_);
  keepTranscript_ = keep;
}

bool Terminal::MatchAnswer(const DialogRequest& request, std::wstring_view text, int& index) {
  const std::wstring answer = Trim(text);
  if (EqualsIgnoreCase(answer, L"none")) {
    index = kDismissed;
    return true;
  }
  if (!answer.empty() && answer.find_first_not_of(L"0123456789") == std::wstring::npos && answer.size() < 4) {
    const auto number = std::stoul(answer);
    if (number >= 1 && number <= request.buttons.size()) {
      index = static_cast<int>(number - 1);
      return true;
    }
    return false;
  }
  for (std::size_t i = 0; i < request.buttons.size(); ++i) {
    const auto& button = request.buttons[i];
    if (EqualsIgnoreCase(answer, button.role) || (!button.text.empty() && EqualsIgnoreCase(answer, button.text))) {
      index = static_cast<int>(i);
      return true;
    }
  }
  return false;
}

int Terminal::PolicyAnswer(const DialogRequest& request, std::wstring* source) {
  const auto machine = CurrentMachine();
  std::wstring answer, from;
  if (auto it = machine->ui.dialogAnswers.find(request.title); it != machine->ui.dialogAnswers.end()) {
    answer = it->second;
    from = L"machine profile, ui/dialogAnswers";
  } else if (const char* env = std::getenv("KORVO_DIALOG_ANSWER"); env != nullptr && *env != '\0') {
    answer = FromUtf8(env);
    from = L"KORVO_DIALOG_ANSWER";
  } else if (!machine->ui.dialogAnswer.empty()) {
    answer = machine->ui.dialogAnswer;
    from = L"machine profile, ui/dialogAnswer";
  } else {
    answer = L"none";
    from = L"default";
  }
  int index = kDismissed;
  if (!MatchAnswer(request, answer, index)) {
    index = kDismissed;
    from += L"; \"" + answer + L"\" names no offered button";
  } else {
    from += L": " + answer;
  }
  if (source != nullptr) *source = std::move(from);
  return index;
}

void Terminal::Record(const DialogRequest& request, int answer, bool byPolicy) {
  std::lock_guard lock(outputMutex_);
  dialogs_.push_back({request, answer, byPolicy});
}

void Terminal::PrintQuestion(const DialogRequest& request, bool asked) {
  const auto print = [&](std::wstring_view line) { asked ? PrintAsked(line) : PrintLine(line); };
  print(Heading(request));
  for (std::size_t start = 0; start <= request.message.size();) {
    const auto end = request.message.find(L'\n', start);
    print(L"  " + request.message.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
    if (end == std::wstring::npos) break;
    start = end + 1;
  }
  print(L"  " + ButtonList(request));
}

void Terminal::AnswerByPolicy(DialogRequest request, const std::function<void(int)>& answer, std::wstring_view why) {
  std::wstring source;
  const int index = PolicyAnswer(request, &source);
  PrintQuestion(request);
  PrintLine(L"  " + std::wstring(why) + L"; answered by policy (" + source + L"): " + AnswerText(request, index));
  Record(request, index, true);
  if (answer) answer(index);
}

void Terminal::Submit(DialogRequest request, std::function<void(int)> answer) {
  std::unique_lock lock(mutex_);
  // A background job that read its terminal would be stopped by it: it answers as without one.
  const bool background = options_.interactive && !InForeground();
  if (!options_.interactive || inputClosed_ || background) {
    lock.unlock();
    AnswerByPolicy(std::move(request), answer,
                   background             ? L"this program runs in the background of its terminal"
                   : options_.interactive ? L"the terminal's input is closed"
                                          : L"no terminal is attached");
    return;
  }
  const bool first = questions_.empty();
  if (first) {
    PrintQuestion(request, true);
    PrintAsked(Prompt(request));
  }
  questions_.push_back({std::move(request), std::move(answer)});
  EnsureReader();
}

IAsyncOperation<int> Terminal::AskAsync(DialogRequest request) {
  auto [operation, completer] = MakePendingOperation<int>();
  auto done = std::make_shared<AsyncCompleter<int>>(std::move(completer));
  Submit(std::move(request), [done](int index) { done->Complete(index); });
  return operation;
}

int Terminal::Ask(DialogRequest request) {
  auto answered = std::make_shared<std::promise<int>>();
  auto future = answered->get_future();
  Submit(std::move(request), [answered](int index) { answered->set_value(index); });
  return future.get();
}

int Terminal::Inform(DialogRequest request) {
  const int index = request.buttons.empty() ? kDismissed : 0;
  std::wstring line = Heading(request) + L" " + request.message;
  PrintLine(line);
  Record(request, index, false);
  return index;
}

void Terminal::SetLineHandler(std::function<void(std::wstring)> handler) {
  std::function<void(std::wstring)> previous;  // destroyed outside the lock
  std::unique_lock lock(mutex_);
  const bool wanted = static_cast<bool>(handler);
  previous = std::exchange(lineHandler_, std::move(handler));
  if (std::this_thread::get_id() != reader_.get_id()) handlerDone_.wait(lock, [this] { return !handlerRunning_; });
  if (wanted && options_.interactive && !inputClosed_) EnsureReader();
}

void Terminal::SetEndOfInputHandler(std::function<void()> handler) {
  std::function<void()> previous;  // destroyed outside the lock
  std::unique_lock lock(mutex_);
  previous = std::exchange(endOfInputHandler_, std::move(handler));
  if (std::this_thread::get_id() != reader_.get_id()) handlerDone_.wait(lock, [this] { return !handlerRunning_; });
}

void Terminal::EnsureReader() {
  if (!reader_.joinable() && stopPipe_[0] >= 0) reader_ = std::thread([this] { ReaderLoop(); });
}

void Terminal::ReaderLoop() {
  // With SIGTTIN blocked, a read from the background (were the job moved there between the check and
  // the read) fails with EIO instead of stopping the whole process.
  sigset_t ttin;
  sigemptyset(&ttin);
  sigaddset(&ttin, SIGTTIN);
  pthread_sigmask(SIG_BLOCK, &ttin, nullptr);
  std::string pending;
  for (;;) {
    if (!InForeground()) {
      // Another job has the terminal: what is typed is its input. Look again now and then (after fg).
      pollfd stop{stopPipe_[0], POLLIN, 0};
      if (::poll(&stop, 1, 250) > 0) return;
      continue;
    }
    pollfd fds[2] = {{options_.inputFd, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      OnInputClosed();
      return;
    }
    if (fds[1].revents != 0) return;
    if (fds[0].revents == 0) continue;
    char chunk[512];
    const auto n = ::read(options_.inputFd, chunk, sizeof chunk);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || (errno == EIO && !InForeground()))) continue;
    if (n == 0 && StillATerminal(options_.inputFd, fds[0].revents)) {
      // Its user typed the end of input; a terminal is read on after it, as a shell reads on.
      OnEndOfInput();
      continue;
    }
    if (n <= 0) {
      OnInputClosed();
      return;
    }
    pending.append(chunk, static_cast<std::size_t>(n));
    for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
      std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      OnLine(FromUtf8(line));
    }
    // A line without end that grows without bound is taken as it stands.
    if (pending.size() > 4096) OnLine(FromUtf8(std::exchange(pending, {})));
  }
}

void Terminal::OnLine(std::wstring line) {
  std::unique_lock lock(mutex_);
  if (questions_.empty()) {
    auto handler = lineHandler_;
    if (!handler) return;
    handlerRunning_ = true;
    lock.unlock();
    try {
      handler(Trim(line));
    } catch (...) {
      PrintLine(L"(the typed line could not be handled: " + CaughtMessage() + L")");
    }
    lock.lock();
    handlerRunning_ = false;
    handlerDone_.notify_all();
    return;
  }
  auto& front = questions_.front();
  int index = kDismissed;
  const bool valid = front.request.buttons.empty() || (MatchAnswer(front.request, line, index) && index != kDismissed);
  if (!valid) {
    PrintAsked(L"  \"" + Trim(line) + L"\" is not one of the offered buttons");
    PrintAsked(Prompt(front.request));
    return;
  }
  std::vector<std::pair<Question, int>> answered;
  answered.emplace_back(std::move(front), index);
  questions_.pop_front();
  ++delivering_;
  PrintAsked(L"  answered on the terminal: " + AnswerText(answered.front().first.request, index));
  if (!questions_.empty()) {
    PrintQuestion(questions_.front().request, true);
    PrintAsked(Prompt(questions_.front().request));
  }
  lock.unlock();
  Deliver(std::move(answered));
}

void Terminal::OnInputClosed() {
  {
    std::lock_guard lock(mutex_);
    inputClosed_ = true;
  }
  // Nobody can answer what the terminal was asked any more, and no policy answers for the person who was
  // asked: the questions close as their dialogs would. Questions asked from now on go to the policy.
  DismissOpenQuestions(L"the terminal's input is closed");
}

void Terminal::OnEndOfInput() {
  std::unique_lock lock(mutex_);
  if (!questions_.empty()) {
    lock.unlock();
    DismissOpenQuestions(L"Ctrl-D");
    return;
  }
  auto handler = endOfInputHandler_;
  if (!handler) return;
  handlerRunning_ = true;
  lock.unlock();
  try {
    handler();
  } catch (...) {
    PrintLine(L"(the end of input could not be handled: " + CaughtMessage() + L")");
  }
  lock.lock();
  handlerRunning_ = false;
  handlerDone_.notify_all();
}

std::size_t Terminal::DismissOpenQuestions(std::wstring_view why) {
  std::vector<std::pair<Question, int>> open;
  {
    std::lock_guard lock(mutex_);
    for (auto& q : questions_) open.emplace_back(std::move(q), kDismissed);
    questions_.clear();
    delivering_ += open.size();
  }
  const std::size_t count = open.size();
  for (const auto& [question, index] : open)
    PrintAsked(L"  " + std::wstring(why) + L": \"" + question.request.title + L"\" closed without an answer");
  Deliver(std::move(open));
  return count;
}

bool Terminal::HasOpenQuestion() const {
  std::lock_guard lock(mutex_);
  return !questions_.empty() || delivering_ > 0;
}

void Terminal::WhenNoQuestionOpen(std::function<void()> then) {
  {
    std::lock_guard lock(mutex_);
    if (!questions_.empty() || delivering_ > 0) {
      noQuestionWaiters_.push_back(std::move(then));
      return;
    }
  }
  then();
}

void Terminal::Deliver(std::vector<std::pair<Question, int>> answers) {
  for (auto& [question, index] : answers) {
    Record(question.request, index, false);
    question.answer(index);
  }
  std::vector<std::function<void()>> waiters;
  {
    std::lock_guard lock(mutex_);
    delivering_ -= answers.size();
    if (questions_.empty() && delivering_ == 0) waiters.swap(noQuestionWaiters_);
  }
  for (auto& then : waiters) then();
}

void AfterOpenQuestions(const std::shared_ptr<Terminal>& terminal, const std::shared_ptr<DispatcherQueue>& queue,
                        std::function<void()> then, std::function<void()> refused) {
  terminal->WhenNoQuestionOpen([terminal, queue, then = std::move(then), refused = std::move(refused)] {
    // Low priority: behind the work that the answers queued, so that the program has acted on them.
    const bool queued = queue->TryEnqueue(DispatcherQueuePriority::Low, [terminal, queue, then, refused] {
      if (terminal->HasOpenQuestion())
        AfterOpenQuestions(terminal, queue, then, refused);  // the answers asked something more
      else
        then();
    });
    if (!queued && refused) refused();
  });
}

}  // namespace pal
