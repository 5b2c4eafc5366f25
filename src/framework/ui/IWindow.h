// The framework's window interface (Vexa.UI.Controls.IWindow): placement, icon, minimum size, window
// state and mode, and the element that the page gives for the window; events for closing (cancellable),
// position, window state, power and session changes. Everything on the UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/async/Events.h"
#include "platform/runtime/Inspectable.h"
#include "platform/ui/Geometry.h"

namespace Vexa::UI::Controls {

// Cancel starts false. Handlers share the one flag, so a later handler can clear what an earlier
// one set.
class WindowClosingEventArgs final : public pal::IInspectable {
 public:
  bool Cancel() const { return cancel_; }
  void Cancel(bool value) { cancel_ = value; }

 private:
  bool cancel_ = false;
};

class WindowPositionChangedEventArgs final : public pal::IInspectable {
 public:
  // Carries only the point it is built with; nothing else about the move is included.
  explicit WindowPositionChangedEventArgs(pal::Point position) : position_(position) {}
  pal::Point Position() const { return position_; }

 private:
  pal::Point position_;
};

class WindowStateChangedEventArgs final : public pal::IInspectable {
 public:
  // The state uses the framework's numbering, kWindowStateNormal, kWindowStateMaximized or
  // kWindowStateMinimized, and is passed through unchecked.
  explicit WindowStateChangedEventArgs(std::int32_t state) : state_(state) {}
  std::int32_t WindowState() const { return state_; }

 private:
  std::int32_t state_;
};

class PowerSettingChangedEventArgs final : public pal::IInspectable {
 public:
  // Holds only the single flag it is built with.
  explicit PowerSettingChangedEventArgs(bool value) : value_(value) {}
  bool Value() const { return value_; }

 private:
  bool value_;
};

class SessionChangedEventArgs final : public pal::IInspectable {
 public:
  // Holds only the single flag it is built with.
  explicit SessionChangedEventArgs(bool value) : value_(value) {}
  bool Value() const { return value_; }

 private:
  bool value_;
};

// The framework's window-element interface: what a page gives for its window's SetWindowElement.
class IWindowElement : public virtual pal::IInspectable {};

// Window states as the framework numbers them.
constexpr std::int32_t kWindowStateNormal = 0;
constexpr std::int32_t kWindowStateMaximized = 1;
constexpr std::int32_t kWindowStateMinimized = 2;

// Each event has two overloads of one name. Adding a handler returns a token, and passing that
// token to the other overload removes the handler.
class IWindow : public virtual pal::IInspectable {
 public:
  // Handlers receive the sender as a plain object pointer and the event's arguments as a shared
  // pointer. This lets a closing handler set Cancel on the same object the window then reads.
  template <typename Args>
  using Handler = std::function<void(pal::ObjectPtr sender, std::shared_ptr<Args> args)>;

  virtual void SetPlacement(const pal::Rect& placement) = 0;
  virtual void SetIcon(std::int32_t iconResourceId) = 0;
  virtual void SetMinimumSize(const pal::Size& size) = 0;
  virtual void SetWindowState(std::int32_t state) = 0;
  virtual void SetWindowMode(std::int32_t mode) = 0;
  virtual void ResetWindowMode() = 0;
  virtual void SetFirstWindowFlag(bool value) = 0;
  virtual void SetSecondWindowFlag(bool value) = 0;
  // Takes the element that a page gives for its window.
  virtual void SetWindowElement(std::shared_ptr<IWindowElement> element) = 0;

  // The closing event's arguments are mutable, unlike those of the other events, so handlers can
  // answer through Cancel.
  virtual pal::EventToken WindowClosing(Handler<WindowClosingEventArgs> handler) = 0;
  virtual void WindowClosing(pal::EventToken token) = 0;
  virtual pal::EventToken WindowPositionChanged(Handler<WindowPositionChangedEventArgs> handler) = 0;
  virtual void WindowPositionChanged(pal::EventToken token) = 0;
  virtual pal::EventToken WindowStateChanged(Handler<WindowStateChangedEventArgs> handler) = 0;
  virtual void WindowStateChanged(pal::EventToken token) = 0;
  // A power change carries only a bool, with no detail of which setting changed.
  virtual pal::EventToken PowerSettingChanged(Handler<PowerSettingChangedEventArgs> handler) = 0;
  virtual void PowerSettingChanged(pal::EventToken token) = 0;
  // A session change likewise carries only a bool.
  virtual pal::EventToken SessionChanged(Handler<SessionChangedEventArgs> handler) = 0;
  virtual void SessionChanged(pal::EventToken token) = 0;
};

}  // namespace Vexa::UI::Controls
