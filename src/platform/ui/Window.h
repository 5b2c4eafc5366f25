// The platform window as a model: title, content, bounds, visibility, activation and closing, shown as
// status lines on the terminal. The app window (presenter, title, move-and-resize) and the native handle
// belong to it. Windows are made and used on the UI thread; their events are raised there. A window
// that closes while no other shown window is open ends the application, as the platform does.
// Each window has a native handle in the window-handle table (win32/WindowHandles.h) for its life:
// the table follows the model, and ShowWindow or BringWindowToTop on the handle show or activate the
// model (on the window's thread; from another thread through its dispatcher queue, when it has one).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/async/DispatcherQueue.h"
#include "platform/async/Events.h"
#include "platform/runtime/Inspectable.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/UIElement.h"
#include "platform/win32/WindowHandle.h"
#include "platform/win32/WindowHandles.h"

namespace pal {

class Window;

enum class WindowActivationState : int { CodeActivated = 0, Deactivated = 1, PointerActivated = 2 };

class WindowActivatedEventArgs final : public IInspectable {
 public:
  explicit WindowActivatedEventArgs(pal::WindowActivationState state) : state_(state) {}
  pal::WindowActivationState WindowActivationState() const { return state_; }
  bool Handled() const { return handled_; }
  void Handled(bool value) { handled_ = value; }

 private:
  pal::WindowActivationState state_;
  bool handled_ = false;
};

class WindowEventArgs final : public IInspectable {
 public:
  bool Handled() const { return handled_; }
  void Handled(bool value) { handled_ = value; }

 private:
  bool handled_ = false;
};

class WindowSizeChangedEventArgs final : public IInspectable {
 public:
  explicit WindowSizeChangedEventArgs(pal::Size size) : size_(size) {}
  pal::Size Size() const { return size_; }

 private:
  pal::Size size_;
};

class WindowVisibilityChangedEventArgs final : public IInspectable {
 public:
  explicit WindowVisibilityChangedEventArgs(bool visible) : visible_(visible) {}
  bool Visible() const { return visible_; }

 private:
  bool visible_;
};

// Whether a window is minimised, maximised or neither; the window-handle table keeps it (its style).
enum class WindowShowState : int { Normal = 0, Minimized = 1, Maximized = 2 };

// The screen's work area, which a maximised window fills.
constexpr Rect kScreenWorkArea{0, 0, 1920, 1080};

enum class AppWindowPresenterKind : int { Default = 0, CompactOverlay = 1, FullScreen = 2, Overlapped = 3 };

class AppWindowPresenter : public virtual IInspectable {
 public:
  explicit AppWindowPresenter(AppWindowPresenterKind kind) : kind_(kind) {}
  AppWindowPresenterKind Kind() const { return kind_; }

 private:
  AppWindowPresenterKind kind_;
};

class OverlappedPresenter final : public AppWindowPresenter {
 public:
  OverlappedPresenter() : AppWindowPresenter(AppWindowPresenterKind::Overlapped) {}
  bool IsMaximizable() const { return maximizable_; }
  void IsMaximizable(bool value) { maximizable_ = value; }
  bool IsMinimizable() const { return minimizable_; }
  void IsMinimizable(bool value) { minimizable_ = value; }
  bool IsResizable() const { return resizable_; }
  void IsResizable(bool value) { resizable_ = value; }

 private:
  bool maximizable_ = true;
  bool minimizable_ = true;
  bool resizable_ = true;
};

// The windowing side of a window. It holds its window weakly: once the window is gone, every operation
// fails with RO_E_CLOSED.
class AppWindow final : public IInspectable {
 public:
  explicit AppWindow(std::weak_ptr<Window> window);

  std::wstring Title() const;
  void Title(std::wstring value);
  void SetPresenter(AppWindowPresenterKind kind);
  std::shared_ptr<AppWindowPresenter> Presenter() const { return presenter_; }
  // Pixels; moves and resizes the window in one step.
  void MoveAndResize(const RectInt32& rect);

 private:
  std::shared_ptr<Window> Owner() const;

  std::weak_ptr<Window> window_;
  std::shared_ptr<AppWindowPresenter> presenter_;
};

// The native side of a window (the platform's IWindowNative).
class IWindowNative {
 public:
  virtual ~IWindowNative() = default;
  virtual HWND WindowHandle() const = 0;
};

class Window : public virtual IInspectable, public IWindowNative, public std::enable_shared_from_this<Window> {
 public:
  using ActivatedHandler = std::function<void(ObjectPtr, std::shared_ptr<WindowActivatedEventArgs>)>;
  using ClosedHandler = std::function<void(ObjectPtr, std::shared_ptr<WindowEventArgs>)>;
  using SizeChangedHandler = std::function<void(ObjectPtr, std::shared_ptr<WindowSizeChangedEventArgs>)>;
  using VisibilityChangedHandler = std::function<void(ObjectPtr, std::shared_ptr<WindowVisibilityChangedEventArgs>)>;

  Window();
  ~Window() override;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  std::wstring Title() const { return title_; }
  void Title(std::wstring value);
  std::shared_ptr<UIElement> Content() const { return content_; }
  void Content(std::shared_ptr<UIElement> value);
  Rect Bounds() const { return bounds_; }
  bool Visible() const { return visible_; }
  ObjectPtr SystemBackdrop() const { return backdrop_; }
  void SystemBackdrop(ObjectPtr value) { backdrop_ = std::move(value); }
  std::shared_ptr<pal::AppWindow> AppWindow();
  HWND WindowHandle() const override { return handle_; }
  bool IsClosed() const { return closed_; }
  bool IsActive() const { return active_; }
  // Kept by the window-handle table (a closed window is not minimised).
  bool IsMinimized() const;
  // The window's number in status lines.
  std::uint32_t Number() const { return number_; }

  // Shows the window and makes it the active one. RO_E_CLOSED on a closed window.
  void Activate();
  // Closes the window unless OnClosing keeps it open; nothing on a closed window.
  void Close();

  EventToken Activated(ActivatedHandler handler) { return activated_.Add(std::move(handler)); }
  void Activated(EventToken token) { activated_.Remove(token); }
  EventToken Closed(ClosedHandler handler) { return closed_event_.Add(std::move(handler)); }
  void Closed(EventToken token) { closed_event_.Remove(token); }
  EventToken SizeChanged(SizeChangedHandler handler) { return sizeChanged_.Add(std::move(handler)); }
  void SizeChanged(EventToken token) { sizeChanged_.Remove(token); }
  EventToken VisibilityChanged(VisibilityChangedHandler handler) { return visibilityChanged_.Add(std::move(handler)); }
  void VisibilityChanged(EventToken token) { visibilityChanged_.Remove(token); }

  // What a person does to a window on a real screen, for tests and for the terminal's close request.
  void UserActivate(WindowActivationState state);
  void UserMoveAndResize(const Rect& bounds);
  void UserSetVisible(bool visible);
  // Shows the window minimised and deactivates it.
  void UserMinimize();
  void UserRequestClose() { Close(); }

  // The open windows, oldest first.
  static std::vector<std::shared_ptr<Window>> OpenWindows();
  // The window of a native handle, or null.
  static std::shared_ptr<Window> FromHandle(HWND handle);

  std::wstring GetRuntimeClassName() const override { return L"Microsoft.UI.Xaml.Window"; }

 protected:
  // Asked before the window closes, by Close and by a user's close request; false keeps it open.
  virtual bool OnClosing() { return true; }
  // Told after the bounds changed, before SizeChanged is raised.
  virtual void OnBoundsChanged(const Rect& previous, const Rect& now);
  // Told once, when the window is first shown: the platform reports a new window's size (SizeChanged,
  // raised here) and position then, although neither changed.
  virtual void OnFirstShown(const Rect& bounds);
  // Told when a request by handle, or the person, made the window minimised, maximised or neither.
  virtual void OnShowStateChanged(WindowShowState) {}
  // Minimises, maximises or restores the window in its handle's style, so that requests by handle see
  // it; minimising also deactivates it. Tells no one: the caller reports the change its own way.
  void SetShowState(WindowShowState state);
  // What the platform does to the bounds once the change to a state is told: maximised, the window fills
  // the work area; back to normal from maximised, it takes the rectangle it had before. Both report the
  // new place and size (OnPlacementReported) even where they did not change.
  void PlaceForShowState(WindowShowState state);
  // Told when the platform reports the window's place and size: raises SizeChanged.
  virtual void OnPlacementReported(const Rect& bounds);
  // Moves and resizes the window: SizeChanged when the size changed.
  void SetBounds(const Rect& bounds);
  // Prints one status line about the window.
  void Status(std::wstring_view what) const;
  ObjectPtr Self();

 private:
  friend class pal::AppWindow;
  void SetVisible(bool visible);
  void Deactivate();
  void ReleaseHandle();
  // The window-handle table's observer: a request by handle reaches the model here.
  static void OnHandleChanged(HWND handle, WindowHandleChange change);
  void ApplyHandleChange(WindowHandleChange change);

  const std::uint32_t number_;
  const HWND handle_;
  const DWORD thread_;                          // the thread that made the window and owns its handle
  const std::weak_ptr<DispatcherQueue> queue_;  // that thread's queue, when it has one
  bool handleReleased_ = false;
  std::wstring title_;
  std::shared_ptr<UIElement> content_;
  ObjectPtr backdrop_;
  Rect bounds_;
  bool visible_ = false;
  bool active_ = false;
  bool shown_ = false;                 // has been shown at least once
  std::optional<Rect> restoreBounds_;  // while maximised: where it was before
  bool closing_ = false;
  bool closed_ = false;
  std::shared_ptr<pal::AppWindow> appWindow_;

  Event<ObjectPtr, std::shared_ptr<WindowActivatedEventArgs>> activated_;
  Event<ObjectPtr, std::shared_ptr<WindowEventArgs>> closed_event_;
  Event<ObjectPtr, std::shared_ptr<WindowSizeChangedEventArgs>> sizeChanged_;
  Event<ObjectPtr, std::shared_ptr<WindowVisibilityChangedEventArgs>> visibilityChanged_;
};

}  // namespace pal
