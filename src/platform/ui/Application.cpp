#include "platform/ui/Application.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <thread>

#include "platform/ErrorInfo.h"
#include "platform/FailureLog.h"
#include "platform/Text.h"
#include "platform/ui/Terminal.h"
#include "platform/ui/Window.h"

namespace pal {
namespace {

std::mutex g_mutex;
Application* g_application = nullptr;             // guarded by g_mutex
std::shared_ptr<Application> g_held;              // guarded by g_mutex
std::shared_ptr<DispatcherQueue> g_uiQueue;       // guarded by g_mutex

// ---- close requests from the user -----------------------------------------------------------------

// Written by the signal handler (async-signal-safe), read by the watcher thread.
std::atomic<int> g_signalPipe{-1};

extern "C" void OnTerminationSignal(int signal) {
  const int saved = errno;
  const char code = static_cast<char>(signal);
  if (const int fd = g_signalPipe.load(); fd >= 0) [[maybe_unused]] auto n = ::write(fd, &code, 1);
  errno = saved;
}

bool IsCloseWord(const std::wstring& line) {
  for (const wchar_t* word : {L"close", L"quit", L"exit", L"q"})
    if (EqualsIgnoreCase(line, word)) return true;
  return false;
}

// What a close word would do now, for a person who typed something else. Windows live on the UI thread.
std::wstring CloseHint() {
  for (const auto& window : Window::OpenWindows())
    if (window->Visible() || window->IsActive()) return L"(type \"close\" to close the main window)";
  return L"(no window is open: type \"close\" or press Ctrl-C to end the program)";
}

// While alive, turns Ctrl-C, SIGTERM and "close" typed on the terminal into close requests on the UI
// queue. A signal that arrives while the previous one still waits for the UI thread ends the process:
// the UI thread is stuck, and the person asked twice.
class UserCloseRequests {
 public:
  explicit UserCloseRequests(std::shared_ptr<DispatcherQueue> queue)
      : queue_(std::move(queue)), terminal_(Terminal::Current()) {
    if (::pipe2(signalPipe_, O_CLOEXEC | O_NONBLOCK) == 0 && ::pipe2(stopPipe_, O_CLOEXEC) == 0) {
      g_signalPipe = signalPipe_[1];
      struct sigaction action {};
      action.sa_handler = OnTerminationSignal;
      sigemptyset(&action.sa_mask);
      action.sa_flags = SA_RESTART;
      sigaction(SIGINT, &action, &previousInt_);
      sigaction(SIGTERM, &action, &previousTerm_);
      watcher_ = std::thread([this] { Watch(); });
    }
    terminal_->SetLineHandler([this](std::wstring line) {
      if (IsCloseWord(line))
        Post(L"\"" + line + L"\" typed on the terminal");
      else if (!line.empty())
        queue_->TryEnqueue([terminal = terminal_] { terminal->PrintLine(CloseHint()); });
    });
  }

  ~UserCloseRequests() {
    terminal_->SetLineHandler(nullptr);
    if (watcher_.joinable()) {
      sigaction(SIGINT, &previousInt_, nullptr);
      sigaction(SIGTERM, &previousTerm_, nullptr);
      g_signalPipe = -1;
      const char stop = 's';
      [[maybe_unused]] auto n = ::write(stopPipe_[1], &stop, 1);
      watcher_.join();
    }
    for (int fd : {signalPipe_[0], signalPipe_[1], stopPipe_[0], stopPipe_[1]})
      if (fd >= 0) ::close(fd);
  }

  UserCloseRequests(const UserCloseRequests&) = delete;
  UserCloseRequests& operator=(const UserCloseRequests&) = delete;

 private:
  void Watch() {
    for (;;) {
      pollfd fds[2] = {{signalPipe_[0], POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents != 0) return;
      char code = 0;
      while (::read(signalPipe_[0], &code, 1) == 1) {
        if (waiting_.load()) {
          terminal_->PrintLine(L"second termination request while the UI thread is busy: ending the process");
          ::_exit(128 + code);
        }
        Post(code == SIGINT ? L"Ctrl-C" : L"SIGTERM");
      }
    }
  }

  void Post(std::wstring source) {
    waiting_ = true;
    queue_->TryEnqueue([this, source = std::move(source)] {
      waiting_ = false;
      RequestMainWindowClose(source);
    });
  }

  std::shared_ptr<DispatcherQueue> queue_;
  std::shared_ptr<Terminal> terminal_;
  int signalPipe_[2] = {-1, -1};
  int stopPipe_[2] = {-1, -1};
  struct sigaction previousInt_ {};
  struct sigaction previousTerm_ {};
  std::atomic<bool> waiting_{false};
  std::thread watcher_;
};

}  // namespace

namespace detail {
void LastWindowClosed() {
  if (auto app = Application::Current()) app->Exit();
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

void Application::OnLaunched(const std::shared_ptr<LaunchActivatedEventArgs>&) {}

void Application::Exit() {
  auto queue = ApplicationDispatcherQueue();
  if (!queue) return;
  Terminal::Current()->PrintLine(L"application: exiting");
  queue->EnqueueEventLoopExit();
}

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
  terminal->PrintLine(L"close requested (" + std::wstring(source) + L"), no window is shown: exiting");
  if (auto app = Application::Current())
    app->Exit();
  else if (auto queue = ApplicationDispatcherQueue())
    queue->EnqueueEventLoopExit();
}

void Application::Start(InitializationCallback callback) {
  auto controller = DispatcherQueueController::CreateOnCurrentThread();
  auto queue = controller->DispatcherQueue();
  {
    std::lock_guard lock(g_mutex);
    if (g_uiQueue) throw HResultError(E_ILLEGAL_METHOD_CALL, L"the application is already running");
    g_uiQueue = queue;
  }
  struct Cleanup {
    ~Cleanup() {
      std::shared_ptr<Application> held;
      std::shared_ptr<DispatcherQueue> uiQueue;
      {
        std::lock_guard lock(g_mutex);
        held = std::move(g_held);
        uiQueue = std::move(g_uiQueue);
      }
    }
  } cleanup;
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
  }
  queue->RunEventLoop();
}

}  // namespace pal
