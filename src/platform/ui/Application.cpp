#include "platform/ui/Application.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <thread>

#include "platform/instance/AppInstance.h"
#include "platform/process/ProcessSignals.h"
#include "platform/runtime/ActivationFactory.h"
#include "platform/runtime/ErrorInfo.h"
#include "platform/runtime/FailureLog.h"
#include "platform/runtime/Text.h"
#include "platform/ui/Terminal.h"
#include "platform/ui/TerminalWords.h"
#include "platform/ui/Window.h"

namespace pal {
namespace {

std::mutex g_mutex;
Application* g_application = nullptr;  // guarded by g_mutex
// Never destroyed: the application object lives until the process ends, past every static destructor.
std::shared_ptr<Application>& g_held = *new std::shared_ptr<Application>;  // guarded by g_mutex
std::shared_ptr<DispatcherQueue> g_uiQueue;                                // guarded by g_mutex
// Lines typed on the terminal are read as words (while an application runs).
std::atomic<bool> g_readingWords{false};
// The running application is ending (Exit, or a close request that found no window); set anew by Start.
std::atomic<bool> g_ending{false};
std::atomic<bool> g_exitCalled{false};

// ---- close requests from the user -----------------------------------------------------------------

constexpr const wchar_t* kCloseWords[] = {L"close", L"quit", L"exit", L"q"};

const wchar_t* SignalName(int signal) {
  switch (signal) {
    case SIGINT: return L"Ctrl-C";
    case SIGHUP: return L"SIGHUP";
    default: return L"SIGTERM";
  }
}

// The window that a close request reaches now (the oldest shown one), or null. On the UI thread.
std::shared_ptr<Window> WindowToClose() {
  for (const auto& window : Window::OpenWindows())
    if (window->Visible() || window->IsActive()) return window;
  return nullptr;
}

std::wstring Named(const Window& window) {
  return L"window " + std::to_wstring(window.Number()) + L" \"" + window.Title() + L"\"";
}

// For a person who typed an unknown word: the word, and what a close word would do now (the main window
// may have gone while another window keeps the program running). On the UI thread.
std::wstring UnknownWordHint(std::wstring_view word) {
  const auto window = WindowToClose();
  return L"\"" + std::wstring(word) + L"\" is not a known word (" +
         (window ? L"\"close\" closes " + Named(*window)
                 : std::wstring(L"no window is open: \"close\" or Ctrl-C ends the program")) +
         L"; \"help\" lists every word)";
}

// While alive, turns Ctrl-C, SIGTERM, SIGHUP and "close" typed on the terminal into close requests on the
// UI queue. The process's signal handling records the signals (also those that came before the loop);
// this takes them.
class UserCloseRequests {
 public:
  explicit UserCloseRequests(std::shared_ptr<DispatcherQueue> queue)
      : queue_(std::move(queue)), terminal_(Terminal::Current()), ownsSignals_(InstallProcessSignalHandling()) {
    if (CloseSignalFd() >= 0 && ::pipe2(stopPipe_, O_CLOEXEC) == 0) watcher_ = std::thread([this] { Watch(); });
    for (const wchar_t* word : kCloseWords) {
      TerminalWords::Add(word, std::wstring(word) + L": close the main window (without one: exit)",
                         [this, word](const std::wstring&, std::wstring_view origin) {
                           Post(L"\"" + std::wstring(word) + L"\" " + std::wstring(origin), false);
                           return MakeCompletedAction();
                         });
    }
    terminal_->SetLineHandler([this](std::wstring line) {
      if (!line.empty() && !TerminalWords::Run(line))
        queue_->TryEnqueue([terminal = terminal_, word = TerminalWords::Split(line).first] {
          terminal->PrintLine(UnknownWordHint(word));
        });
    });
    // Ctrl-D is how a person at a terminal says they are done, as in a shell: a close request like "close".
    terminal_->SetEndOfInputHandler([this] { Post(L"Ctrl-D", false); });
    g_readingWords = true;
  }

  ~UserCloseRequests() {
    g_readingWords = false;
    terminal_->SetEndOfInputHandler(nullptr);
    terminal_->SetLineHandler(nullptr);
    for (const wchar_t* word : kCloseWords) TerminalWords::Remove(word);
    if (watcher_.joinable()) {
      const char stop = 's';
      [[maybe_unused]] auto n = ::write(stopPipe_[1], &stop, 1);
      watcher_.join();
    }
    // A test's application run gives the signals back; the program's own handling stays for its life.
    if (ownsSignals_) RemoveCloseSignalHandling();
    for (int fd : stopPipe_)
      if (fd >= 0) ::close(fd);
  }

  UserCloseRequests(const UserCloseRequests&) = delete;
  UserCloseRequests& operator=(const UserCloseRequests&) = delete;

 private:
  void Watch() {
    for (;;) {
      pollfd fds[2] = {{CloseSignalFd(), POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents != 0) return;
      while (const int signal = TakeCloseSignal()) Post(SignalName(signal), true);
    }
  }

  void Post(std::wstring source, bool bySignal) {
    const bool queued = queue_->TryEnqueue([source = std::move(source), bySignal, terminal = terminal_] {
      RequestMainWindowClose(source);
      // A signal is answered once the question that its close raised (the quit guard's) is answered:
      // a second signal while it is open ends the process, as a second Ctrl-C does in any program.
      if (bySignal) terminal->WhenNoQuestionOpen([] { CloseSignalAnswered(); });
    });
    if (!queued && bySignal) CloseSignalAnswered();  // the loop is ending anyway
  }

  std::shared_ptr<DispatcherQueue> queue_;
  std::shared_ptr<Terminal> terminal_;
  const bool ownsSignals_;
  int stopPipe_[2] = {-1, -1};
  std::thread watcher_;
};

}  // namespace

namespace detail {
void LastWindowClosed() {
  if (auto app = Application::Current()) app->Exit();
}

void ShownWindowClosedBeforeOthers(const Window& next) {
  // The program runs on for the windows left: a person at the terminal learns which, and how to end it.
  if (!g_readingWords) return;
  Terminal::Current()->PrintAsked(L"the program runs on while " + Named(next) +
                                  L" is open: \"close\" or Ctrl-C closes it");
}

void WindowActivated() {
  // Once, when the first window appears: a person at the terminal learns what the program waits for.
  static std::atomic<bool> told{false};
  if (!g_readingWords || !Terminal::Current()->IsInteractive() || told.exchange(true)) return;
  Terminal::Current()->PrintAsked(L"type \"help\" for the words; \"close\" or Ctrl-C quits");
}
}  // namespace detail

Application::Application() : resources_(std::make_shared<ResourceDictionary>()) {
  std::lock_guard lock(g_mutex);
  if (g_application != nullptr) throw HResultError(E_ILLEGAL_STATE_CHANGE, L"an application object already exists");
  g_application = this;
}

Application::~Application() {
  std::lock_guard lock(g_mutex);
  if (g_application == this) g_application = nullptr;
}

std::shared_ptr<Application> Application::Current() {
  std::lock_guard lock(g_mutex);
  return g_application != nullptr ? g_application->weak_from_this().lock() : nullptr;
}

void Application::Hold(std::shared_ptr<Application> app) {
  std::shared_ptr<Application> previous;
  std::lock_guard lock(g_mutex);
  previous = std::exchange(g_held, std::move(app));
}

void Application::LetGo() {
  std::shared_ptr<Application> held;  // destroyed outside the lock
  std::lock_guard lock(g_mutex);
  held = std::move(g_held);
}

void Application::OnLaunched(const std::shared_ptr<LaunchActivatedEventArgs>&) {}

void Application::Exit() {
  auto queue = ApplicationDispatcherQueue();
  if (!queue) return;
  // Nothing will act on an activation from now on: its sender is told so, and looks for the next owner.
  EndActivationIntake();
  g_ending = true;
  // A close request without a window and a launch that ends at its checks may both exit: the end is one.
  if (g_exitCalled.exchange(true)) return;
  Terminal::Current()->PrintLine(L"application: exiting");
  queue->EnqueueEventLoopExit();
}

bool Application::IsEnding() { return g_ending; }

std::shared_ptr<DispatcherQueue> ApplicationDispatcherQueue() {
  std::lock_guard lock(g_mutex);
  return g_uiQueue;
}

void RequestMainWindowClose(std::wstring_view source) {
  auto terminal = Terminal::Current();
  for (const auto& window : Window::OpenWindows()) {
    if (!window->Visible() && !window->IsActive()) continue;
    terminal->PrintLine(L"close requested (" + std::wstring(source) + L")");
    window->UserRequestClose();
    return;
  }
  // Before the questions close, so that the code that takes their answers sees it; only an application
  // that runs is ending.
  if (ApplicationDispatcherQueue()) g_ending = true;
  terminal->PrintLine(L"close requested (" + std::wstring(source) + L"), no window is shown: exiting");
  const auto exit = [] {
    if (auto app = Application::Current())
      app->Exit();
    else if (auto queue = ApplicationDispatcherQueue())
      queue->EnqueueEventLoopExit();
  };
  // A question open without a window (a start-up dialog) is closed as the program ends, and the program
  // ends once it has taken that answer: dropped unrun at the exit, the waiting code would never resume.
  terminal->DismissOpenQuestions(L"the program is ending");
  const auto queue = ApplicationDispatcherQueue();
  if (queue && queue->HasThreadAccess())
    AfterOpenQuestions(terminal, queue, exit, exit);
  else
    exit();
}

void Application::Start(InitializationCallback callback) {
  auto controller = DispatcherQueueController::CreateOnCurrentThread();
  auto queue = controller->DispatcherQueue();
  {
    std::lock_guard lock(g_mutex);
    if (g_uiQueue) throw HResultError(E_ILLEGAL_METHOD_CALL, L"the application is already running");
    g_uiQueue = queue;
  }
  // The application object stays held: it lives until the process ends.
  struct Cleanup {
    ~Cleanup() {
      EndActivationIntake();
      g_ending = false;  // the next application of the process (a test's) starts afresh
      g_exitCalled = false;
      std::shared_ptr<DispatcherQueue> uiQueue;
      std::lock_guard lock(g_mutex);
      uiQueue = std::move(g_uiQueue);
    }
  } cleanup;
  g_ending = false;
  g_exitCalled = false;
  // Everything of the application is registered before any of it runs, its terminal words included.
  CompleteDeferredActivationFactoryRegistrations();
  UserCloseRequests closeRequests(queue);

  HRESULT hr = S_OK;
  std::wstring cause;
  try {
    if (callback) hr = callback();
    if (FAILED(hr)) cause = TakeErrorInfo(hr);
  } catch (...) {
    hr = CaughtHr();
    cause = CaughtMessage();
  }
  if (FAILED(hr)) {
    // Whatever the callback queued is dropped in order, then the start fails with the callback's code.
    queue->EnqueueEventLoopExit();
    queue->RunEventLoop();
    LetGo();  // an object made by a failed start never became the application
    throw HResultError(hr, L"the application's initialization callback failed" + (cause.empty() ? L"" : L": " + cause));
  }
  if (auto app = Current()) {
    queue->TryEnqueue([app] {
      try {
        app->OnLaunched(std::make_shared<LaunchActivatedEventArgs>(L""));
      } catch (...) {
        FailFast(CaughtHr(), L"OnLaunched failed: " + CaughtMessage());
      }
    });
    // After the launch, the profile's steps, as if a person typed them.
    queue->TryEnqueue([] { StartProfileSteps(); });
  }
  queue->RunEventLoop();
}

}  // namespace pal
