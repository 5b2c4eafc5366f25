// The framework's composable window over the platform window model.
#include "framework/ui/Window.h"

#include <fmt/format.h>
#include <fmt/xchar.h>

#include <optional>

#include "framework/standin/World.h"

namespace Vexa::UI::Controls {

using StandIn::detail::Bool;
using StandIn::detail::Record;

namespace {
// Builds the "Window <n>." text that begins every record line of a window.
std::wstring Prefix(const Window& window) { return fmt::format(L"Window {}.", window.Number()); }
}  // namespace

// The record names the window's number from the moment it is created.
Window::Window() { Record(fmt::format(L"Window {} created", Number())); }

void Window::SetPlacement(const pal::Rect& placement) {
  Record(Prefix(*this) +
         fmt::format(L"SetPlacement({}, {}, {}, {})", placement.X, placement.Y, placement.Width, placement.Height));
  // The request is recorded before the bounds are applied.
  SetBounds(placement);
}

void Window::SetIcon(std::int32_t iconResourceId) {
  Record(Prefix(*this) + fmt::format(L"SetIcon({})", iconResourceId));
  // The icon id is only stored; this method does not pass it on to the platform window.
  icon_ = iconResourceId;
}

void Window::SetMinimumSize(const pal::Size& size) {
  Record(Prefix(*this) + fmt::format(L"SetMinimumSize({}, {})", size.Width, size.Height));
  // The minimum size is only stored here.
  minimumSize_ = size;
}

void Window::SetWindowState(std::int32_t state) {
  Record(Prefix(*this) + fmt::format(L"SetWindowState({})", state));
  // A request for the current state is still recorded, but nothing else happens: no show state, no
  // event and no placement.
  if (state == state_) return;
  // Other states are the framework's own; the platform window knows only these three.
  std::optional<pal::WindowShowState> showState;
  if (state == kWindowStateMinimized)
    showState = pal::WindowShowState::Minimized;
  else if (state == kWindowStateMaximized)
    showState = pal::WindowShowState::Maximized;
  else if (state == kWindowStateNormal)
    showState = pal::WindowShowState::Normal;
  // For a state other than the three, no platform show state is set, yet ChangeState below still
  // stores it and raises the event.
  if (showState) SetShowState(*showState);
  ChangeState(state);
  // The new state is told before the place and size it brings, so that who follows the geometry knows
  // which state that geometry belongs to.
  if (showState) PlaceForShowState(*showState);
}

void Window::ChangeState(std::int32_t state) {
  // The equality check makes a repeated state do nothing, so the event is raised once per real
  // change, whether the change comes through SetWindowState or from the platform through
  // OnShowStateChanged.
  if (state == state_) return;
  state_ = state;
  // The status line shows the new state as its number.
  Status(fmt::format(L"window state {}", state));
  stateChanged_.Raise(Self(), std::make_shared<WindowStateChangedEventArgs>(state));
}

// Platform show states map one to one onto the framework's three constants; the switch ignores any
// other value.
void Window::OnShowStateChanged(pal::WindowShowState now) {
  switch (now) {
    case pal::WindowShowState::Minimized: ChangeState(kWindowStateMinimized); break;
    case pal::WindowShowState::Maximized: ChangeState(kWindowStateMaximized); break;
    case pal::WindowShowState::Normal: ChangeState(kWindowStateNormal); break;
  }
}

void Window::SetWindowMode(std::int32_t mode) {
  Record(Prefix(*this) + fmt::format(L"SetWindowMode({})", mode));
  // The mode is only stored and recorded.
  mode_ = mode;
}

void Window::ResetWindowMode() {
  Record(Prefix(*this) + L"ResetWindowMode()");
  // Resetting stores 0 as the mode.
  mode_ = 0;
}

void Window::SetFirstWindowFlag(bool value) {
  Record(Prefix(*this) + L"SetFirstWindowFlag(" + Bool(value) + L")");
  // The flag is only stored; this method raises nothing.
  firstFlag_ = value;
}

void Window::SetSecondWindowFlag(bool value) {
  Record(Prefix(*this) + L"SetSecondWindowFlag(" + Bool(value) + L")");
  secondFlag_ = value;
}

void Window::SetWindowElement(std::shared_ptr<IWindowElement> element) {
  Record(Prefix(*this) + L"SetWindowElement(" + (element ? element->GetRuntimeClassName() : std::wstring(L"null")) +
         L")");
  // A null element is accepted and recorded as "null".
  element_ = std::move(element);
}

void Window::NotifyPowerSettingChanged(bool value) {
  Record(Prefix(*this) + L"PowerSettingChanged(" + Bool(value) + L")");
  // The value travels only in the event args; the window stores nothing.
  powerSettingChanged_.Raise(Self(), std::make_shared<PowerSettingChangedEventArgs>(value));
}

void Window::NotifySessionChanged(bool value) {
  Record(Prefix(*this) + L"SessionChanged(" + Bool(value) + L")");
  sessionChanged_.Raise(Self(), std::make_shared<SessionChangedEventArgs>(value));
}

// All handlers share one args object. The method returns false when any of them set Cancel, and
// true otherwise, which includes the case with no handlers.
bool Window::OnClosing() {
  auto args = std::make_shared<WindowClosingEventArgs>();
  Record(Prefix(*this) + L"WindowClosing");
  closing_.Raise(Self(), args);
  if (args->Cancel()) {
    Record(Prefix(*this) + L"WindowClosing cancelled");
    return false;
  }
  return true;
}

void Window::OnFirstShown(const pal::Rect& bounds) {
  // The base class handles the first showing before the position event reports the origin of the
  // shown bounds.
  pal::Window::OnFirstShown(bounds);
  positionChanged_.Raise(Self(), std::make_shared<WindowPositionChangedEventArgs>(pal::Point{bounds.X, bounds.Y}));
}

void Window::OnPlacementReported(const pal::Rect& bounds) {
  pal::Window::OnPlacementReported(bounds);
  // Every reported placement raises a position event, even when the origin has not moved.
  positionChanged_.Raise(Self(), std::make_shared<WindowPositionChangedEventArgs>(pal::Point{bounds.X, bounds.Y}));
}

void Window::OnBoundsChanged(const pal::Rect& previous, const pal::Rect& now) {
  pal::Window::OnBoundsChanged(previous, now);
  // Only a change of origin raises the event. A size-only change, such as 800 x 600 to 1024 x 768
  // at the same X and Y, raises nothing.
  if (previous.X != now.X || previous.Y != now.Y)
    positionChanged_.Raise(Self(), std::make_shared<WindowPositionChangedEventArgs>(pal::Point{now.X, now.Y}));
}

}  // namespace Vexa::UI::Controls
