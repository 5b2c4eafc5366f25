/*
 * Models windows that have no pixels. Each Window registers itself with its handle in a
 * process-wide list, oldest first, and reports changes of visibility, placement, activation, title
 * and content as status lines on the current Terminal, raising its events after them. Requests
 * made through a handle arrive at OnHandleChanged, which applies them on the window's own thread
 * or queues them to its dispatcher queue. Close asks OnClosing; when the close proceeds, it marks
 * the window closed, unregisters it, destroys its handle, raises Closed and tells the application
 * whether the last shown window or the oldest shown one has gone. AppWindow forwards to its owning
 * Window while that lives.
 */
#include "platform/ui/Window.h"

#include <fmt/format.h>
#include <fmt/xchar.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/machine/Machine.h"
#include "platform/runtime/FailureLog.h"
#include "platform/ui/Terminal.h"

namespace pal {
namespace detail {
// The platform ends the application when its last shown window has closed (Application.cpp).
void LastWindowClosed();
// A window was activated: the application may tell the terminal what it waits for (Application.cpp).
void WindowActivated();
// The window that close requests reached has closed while next, another shown one, stays open: the
// application tells the terminal what it runs on for (Application.cpp).
void ShownWindowClosedBeforeOthers(const Window& next);
}  // namespace detail

namespace {

// A registry entry: the window's address and its handle, matched by FromHandle.
struct OpenWindow {
  Window* window;
  HWND handle;
};

struct Registry {
  std::mutex mutex;
  std::vector<OpenWindow> open;  // guarded by mutex, oldest first
  std::uint32_t lastNumber = 0;  // guarded by mutex
};

// Never deleted, so it stays usable while static objects are destroyed at exit.
Registry& TheRegistry() {
  static Registry* registry = new Registry();
  return *registry;
}

// Numbers start at 1 and are never reused in the process; the status lines name windows by them.
std::uint32_t NextNumber() {
  auto& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  return ++registry.lastNumber;
}

// Both Close and the destructor call this; the second call finds nothing to erase.
void Unregister(const Window* window) {
  auto& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  std::erase_if(registry.open, [window](const OpenWindow& w) { return w.window == window; });
}

// Example: {10, 20, 800, 600} prints as "10,20 800x600".
std::wstring Describe(const Rect& r) { return fmt::format(L"{},{} {}x{}", r.X, r.Y, r.Width, r.Height); }

}  // namespace

// ---- app window ----------------------------------------------------------------------------------

AppWindow::AppWindow(std::weak_ptr<Window> window)
    : window_(std::move(window)), presenter_(std::make_shared<OverlappedPresenter>()) {}

// Every AppWindow member goes through here, so use after the window is destroyed throws
// RO_E_CLOSED instead of reaching it.
std::shared_ptr<Window> AppWindow::Owner() const {
  auto window = window_.lock();
  if (!window) throw HResultError(RO_E_CLOSED, L"the window of this app window is gone");
  return window;
}

std::wstring AppWindow::Title() const { return Owner()->Title(); }

void AppWindow::Title(std::wstring value) { Owner()->Title(std::move(value)); }

void AppWindow::SetPresenter(AppWindowPresenterKind kind) {
  // Called only for its throw: a gone owner leaves the presenter unchanged.
  Owner();
  if (kind == AppWindowPresenterKind::Overlapped)
    presenter_ = std::make_shared<OverlappedPresenter>();
  else
    presenter_ = std::make_shared<AppWindowPresenter>(kind);
}

void AppWindow::MoveAndResize(const RectInt32& rect) {
  // SetBounds prints the placement and raises SizeChanged only when the size differs.
  Owner()->SetBounds({static_cast<float>(rect.X), static_cast<float>(rect.Y), static_cast<float>(rect.Width),
                      static_cast<float>(rect.Height)});
}

// ---- window --------------------------------------------------------------------------------------

Window::Window()
    : number_(NextNumber()),
      handle_(CreateWindowHandle(false, false)),
      thread_(GetCurrentThreadId()),
      queue_(DispatcherQueue::GetForCurrentThread()) {
  // Each construction sets the same static handler.
  SetWindowHandleObserver(&Window::OnHandleChanged);
  const auto machine = CurrentMachine();
  // Starts at the origin with the profile's window size; nothing is printed until the window is
  // shown.
  bounds_ = {0, 0, machine->ui.windowWidth, machine->ui.windowHeight};
  auto& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  // Until a shared_ptr owns the window, weak_from_this locks to null, so OpenWindows and
  // FromHandle skip the entry.
  registry.open.push_back({this, handle_});
}

Window::~Window() {
  // Also covers a window destroyed without Close; neither call does anything the second time.
  Unregister(this);
  ReleaseHandle();
}

void Window::ReleaseHandle() {
  // The exchange lets the handle be destroyed at most once, from Close or from the destructor.
  if (std::exchange(handleReleased_, true)) return;
  // The caller never sees the last error DestroyWindow leaves: the saved one is put back.
  const DWORD lastError = GetLastError();
  DestroyWindow(handle_);
  SetLastError(lastError);
}

// A closed window is never minimised, whatever its released handle would report.
bool Window::IsMinimized() const { return !closed_ && IsIconic(handle_) != FALSE; }

// Runs on the thread that made the request; a handle that no owned, registered window has is
// ignored.
void Window::OnHandleChanged(HWND handle, WindowHandleChange change) {
  auto window = FromHandle(handle);
  if (!window) return;
  if (GetCurrentThreadId() == window->thread_) {
    window->ApplyHandleChange(change);
    return;
  }
  // The model belongs to its thread: a request from elsewhere reaches it there, or not at all.
  if (auto queue = window->queue_.lock()) {
    // When the queue is gone or refuses, the change is dropped; the weak pointer keeps a destroyed
    // window from being touched.
    queue->TryEnqueue([weak = std::weak_ptr<Window>(window), change] {
      if (auto w = weak.lock()) w->ApplyHandleChange(change);
    });
  }
}

void Window::ApplyHandleChange(WindowHandleChange change) {
  if (closed_) return;
  // A request by handle answers through its return value only; a failure here must not escape into it.
  try {
    switch (change) {
      case WindowHandleChange::Shown: SetVisible(true); break;
      case WindowHandleChange::Hidden: SetVisible(false); break;
      // Minimising prints, drops activation and tells the show-state hook, but keeps the
      // rectangle.
      case WindowHandleChange::Minimized:
        Status(L"minimised");
        Deactivate();
        OnShowStateChanged(WindowShowState::Minimized);
        break;
      case WindowHandleChange::Maximized:
        Status(L"maximised");
        OnShowStateChanged(WindowShowState::Maximized);
        PlaceForShowState(WindowShowState::Maximized);
        break;
      case WindowHandleChange::Restored:
        Status(L"restored");
        OnShowStateChanged(WindowShowState::Normal);
        PlaceForShowState(WindowShowState::Normal);
        break;
      case WindowHandleChange::Activated: Activate(); break;
    }
  } catch (...) {
    LogCaughtException();
  }
}

// Null when no shared_ptr owns the window, so events raised then carry a null sender.
ObjectPtr Window::Self() {
  if (auto self = weak_from_this().lock()) return self;
  return nullptr;
}

std::shared_ptr<pal::AppWindow> Window::AppWindow() {
  // Created on first use and cached; it holds only a weak pointer back, so the two never keep each
  // other alive.
  if (!appWindow_) appWindow_ = std::make_shared<pal::AppWindow>(weak_from_this());
  return appWindow_;
}

void Window::Status(std::wstring_view what) const {
  Terminal::Current()->PrintLine(fmt::format(L"window {} \"{}\": {}", number_, title_, what));
}

void Window::Title(std::wstring value) {
  // The same title prints nothing; a change before the first show or after the close is stored
  // without a line.
  if (value == title_) return;
  title_ = std::move(value);
  if (shown_ && !closed_) Status(L"title changed");
}

void Window::Content(std::shared_ptr<UIElement> value) {
  content_ = std::move(value);
  // Unlike a title change, this is printed even before the window is shown.
  if (!closed_) Status(L"content: " + (content_ ? content_->Describe() : std::wstring(L"none")));
}

void Window::SetVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  // Example: the first show prints "shown at 0,0 WxH", raises VisibilityChanged, then SizeChanged
  // once; later hides and shows raise only VisibilityChanged.
  const bool first = visible && !std::exchange(shown_, true);
  NoteWindowState(handle_, visible, std::nullopt);
  Status(visible ? L"shown at " + Describe(bounds_) : std::wstring(L"hidden"));
  visibilityChanged_.Raise(Self(), std::make_shared<WindowVisibilityChangedEventArgs>(visible));
  if (first) OnFirstShown(bounds_);
}

void Window::OnFirstShown(const Rect& bounds) {
  sizeChanged_.Raise(Self(), std::make_shared<WindowSizeChangedEventArgs>(Size{bounds.Width, bounds.Height}));
}

// Only records the state against the handle; it prints nothing and moves nothing here.
void Window::SetShowState(WindowShowState state) {
  if (closed_) return;
  switch (state) {
    case WindowShowState::Minimized:
      // A maximised window stays maximised underneath: restoring brings it back maximised.
      NoteWindowState(handle_, std::nullopt, std::nullopt, true);
      Deactivate();
      break;
    case WindowShowState::Maximized: NoteWindowState(handle_, std::nullopt, std::nullopt, false, true); break;
    case WindowShowState::Normal: NoteWindowState(handle_, std::nullopt, std::nullopt, false, false); break;
  }
}

void Window::PlaceForShowState(WindowShowState state) {
  if (closed_) return;
  Rect now;
  if (state == WindowShowState::Maximized) {
    // Saved only on the first maximise, so maximising twice still restores to the size before the
    // first.
    if (!restoreBounds_) restoreBounds_ = bounds_;
    now = kScreenWorkArea;
  } else if (state == WindowShowState::Normal && restoreBounds_) {
    // Restoring consumes the saved bounds; Normal without saved bounds changes nothing.
    now = *std::exchange(restoreBounds_, std::nullopt);
  } else {
    return;  // minimised, or normal already: the rectangle stays
  }
  const Rect previous = std::exchange(bounds_, now);
  // The qualified name calls this class's version even where a subclass overrides it.
  Window::OnBoundsChanged(previous, now);  // the status line; the reports follow in full
  // Raised even when the new rectangle has the size of the old one.
  OnPlacementReported(now);
}

void Window::OnPlacementReported(const Rect& bounds) {
  sizeChanged_.Raise(Self(), std::make_shared<WindowSizeChangedEventArgs>(Size{bounds.Width, bounds.Height}));
}

void Window::Deactivate() {
  // An inactive window prints and raises nothing, so deactivating every other window stays quiet.
  if (!active_) return;
  active_ = false;
  NoteWindowState(handle_, std::nullopt, false);
  Status(L"deactivated");
  activated_.Raise(Self(), std::make_shared<WindowActivatedEventArgs>(WindowActivationState::Deactivated));
}

void Window::Activate() {
  // Throws on a closed window, unlike the User methods, which ignore one; activating also shows
  // it.
  if (closed_) throw HResultError(RO_E_CLOSED, L"the window is closed");
  SetVisible(true);
  if (active_) return;
  // Only one window stays active: each other open window is deactivated first.
  for (const auto& other : OpenWindows())
    if (other.get() != this) other->Deactivate();
  active_ = true;
  NoteWindowState(handle_, std::nullopt, true);
  Status(L"activated");
  // The application is told before the Activated handlers run.
  detail::WindowActivated();
  activated_.Raise(Self(), std::make_shared<WindowActivatedEventArgs>(WindowActivationState::CodeActivated));
}

// Unlike Activate, prints no status line, does not show the window, and raises Activated even when
// it already was active.
void Window::UserActivate(WindowActivationState state) {
  if (closed_) return;
  if (state == WindowActivationState::Deactivated) {
    Deactivate();
    return;
  }
  for (const auto& other : OpenWindows())
    if (other.get() != this) other->Deactivate();
  active_ = true;
  NoteWindowState(handle_, std::nullopt, true);
  activated_.Raise(Self(), std::make_shared<WindowActivatedEventArgs>(state));
}

void Window::UserMoveAndResize(const Rect& bounds) {
  if (!closed_) SetBounds(bounds);
}

void Window::UserSetVisible(bool visible) {
  if (!closed_) SetVisible(visible);
}

void Window::UserMinimize() {
  if (closed_) return;
  // A hidden window is shown before it is minimised.
  SetVisible(true);
  NoteWindowState(handle_, std::nullopt, std::nullopt, true);
  Status(L"minimised");
  Deactivate();
  OnShowStateChanged(WindowShowState::Minimized);
}

void Window::OnBoundsChanged(const Rect&, const Rect& now) {
  if (!closed_) Status(L"placed at " + Describe(now));
}

void Window::SetBounds(const Rect& bounds) {
  // Equal bounds do nothing; a move without a resize prints but raises no SizeChanged.
  if (bounds == bounds_) return;
  const Rect previous = std::exchange(bounds_, bounds);
  OnBoundsChanged(previous, bounds);
  if (previous.Width != bounds.Width || previous.Height != bounds.Height)
    sizeChanged_.Raise(Self(), std::make_shared<WindowSizeChangedEventArgs>(Size{bounds.Width, bounds.Height}));
}

void Window::Close() {
  // closing_ stops a closing handler from closing again; a throw from OnClosing resets it and
  // propagates, leaving the window open.
  if (closed_ || closing_) return;
  closing_ = true;
  bool proceed = false;
  try {
    proceed = OnClosing();
  } catch (...) {
    closing_ = false;
    throw;
  }
  closing_ = false;
  if (!proceed) {
    // The close may wait for an answer (a question its closing handler asked): the outcome is told once
    // the questions are answered and the program has acted on them, and not when the window closed.
    const auto queue = queue_.lock();
    // Without a queue, or off the window's thread, the cancellation is printed at once.
    if (!queue || !queue->HasThreadAccess()) {
      Status(L"stays open (the close was cancelled)");
      return;
    }
    AfterOpenQuestions(Terminal::Current(), queue, [weak = weak_from_this()] {
      if (const auto window = weak.lock(); window && !window->closed_)
        window->Status(L"stays open (the close was cancelled)");
    });
    return;
  }
  auto self = Self();  // the window lives until its Closed handlers have run
  const bool wasShown = shown_;
  // The first open window, in registry order, that is visible or active; asked before and after
  // the close.
  const auto oldestShown = [] {
    for (const auto& window : OpenWindows())
      if (window->visible_ || window->active_) return window;
    return std::shared_ptr<Window>();
  };
  // Worked out before the flags are cleared, since afterwards this window would no longer qualify.
  const bool wasOldestShown = oldestShown().get() == this;
  closed_ = true;
  active_ = false;
  visible_ = false;
  Status(L"closed");
  Unregister(this);
  ReleaseHandle();
  // Raised after unregistering, so Closed handlers no longer find the window among OpenWindows.
  closed_event_.Raise(self, std::make_shared<WindowEventArgs>());
  // A window never shown ends nothing and hands nothing on.
  if (!wasShown) return;
  const auto open = OpenWindows();
  // Example: with A and B shown and A older, closing A calls ShownWindowClosedBeforeOthers(B);
  // closing B after that calls LastWindowClosed.
  if (std::none_of(open.begin(), open.end(), [](const auto& w) { return w->shown_; })) {
    detail::LastWindowClosed();
    return;
  }
  if (const auto next = oldestShown(); wasOldestShown && next) detail::ShownWindowClosedBeforeOthers(*next);
}

// Takes strong references under the lock, so callers walk the copy without it; entries no
// shared_ptr owns are skipped.
std::vector<std::shared_ptr<Window>> Window::OpenWindows() {
  auto& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  std::vector<std::shared_ptr<Window>> windows;
  for (const auto& w : registry.open)
    if (auto window = w.window->weak_from_this().lock()) windows.push_back(std::move(window));
  return windows;
}

// The first entry with that handle; null also when its window is not owned by a shared_ptr.
std::shared_ptr<Window> Window::FromHandle(HWND handle) {
  auto& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  for (const auto& w : registry.open)
    if (w.handle == handle) return w.window->weak_from_this().lock();
  return nullptr;
}

}  // namespace pal
