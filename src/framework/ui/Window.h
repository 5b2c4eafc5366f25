// The framework's composable window class "Vexa.UI.Controls.Window": a platform window that also is the
// framework's IWindow. The program's main window derives from it; the playback window is one. A close
// request (the user's, or Close) first raises WindowClosing; a handler that sets Cancel keeps the
// window open, and a later request raises WindowClosing again. The window states minimised and maximised
// are also the platform window's (its handle's style), so a restore by handle changes the state back.
// UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "framework/ui/IWindow.h"
#include "platform/ui/Window.h"

namespace Vexa::UI::Controls {

class Window : public pal::Window, public virtual IWindow {
 public:
  static constexpr wchar_t ClassName[] = L"Vexa.UI.Controls.Window";

  Window();

  void SetPlacement(const pal::Rect& placement) override;
  void SetIcon(std::int32_t iconResourceId) override;
  void SetMinimumSize(const pal::Size& size) override;
  void SetWindowState(std::int32_t state) override;
  void SetWindowMode(std::int32_t mode) override;
  void ResetWindowMode() override;
  void SetFirstWindowFlag(bool value) override;
  void SetSecondWindowFlag(bool value) override;
  void SetWindowElement(std::shared_ptr<IWindowElement> element) override;

  pal::EventToken WindowClosing(Handler<WindowClosingEventArgs> handler) override {
    return closing_.Add(std::move(handler));
  }
  void WindowClosing(pal::EventToken token) override { closing_.Remove(token); }
  pal::EventToken WindowPositionChanged(Handler<WindowPositionChangedEventArgs> handler) override {
    return positionChanged_.Add(std::move(handler));
  }
  void WindowPositionChanged(pal::EventToken token) override { positionChanged_.Remove(token); }
  pal::EventToken WindowStateChanged(Handler<WindowStateChangedEventArgs> handler) override {
    return stateChanged_.Add(std::move(handler));
  }
  void WindowStateChanged(pal::EventToken token) override { stateChanged_.Remove(token); }
  pal::EventToken PowerSettingChanged(Handler<PowerSettingChangedEventArgs> handler) override {
    return powerSettingChanged_.Add(std::move(handler));
  }
  void PowerSettingChanged(pal::EventToken token) override { powerSettingChanged_.Remove(token); }
  pal::EventToken SessionChanged(Handler<SessionChangedEventArgs> handler) override {
    return sessionChanged_.Add(std::move(handler));
  }
  void SessionChanged(pal::EventToken token) override { sessionChanged_.Remove(token); }

  // What the framework would learn from the system, for tests and for following a run.
  void NotifyPowerSettingChanged(bool value);
  void NotifySessionChanged(bool value);

  // The state kept by the stand-in, for tests.
  std::int32_t WindowState() const { return state_; }
  std::int32_t WindowMode() const { return mode_; }
  std::int32_t Icon() const { return icon_; }
  pal::Size MinimumSize() const { return minimumSize_; }
  bool FirstWindowFlag() const { return firstFlag_; }
  bool SecondWindowFlag() const { return secondFlag_; }
  std::shared_ptr<IWindowElement> WindowElement() const { return element_; }

  std::wstring GetRuntimeClassName() const override { return ClassName; }

 protected:
  bool OnClosing() override;
  void OnBoundsChanged(const pal::Rect& previous, const pal::Rect& now) override;
  void OnFirstShown(const pal::Rect& bounds) override;
  void OnPlacementReported(const pal::Rect& bounds) override;
  void OnShowStateChanged(pal::WindowShowState now) override;

 private:
  void ChangeState(std::int32_t state);

  std::int32_t state_ = kWindowStateNormal;
  std::int32_t mode_ = 0;
  std::int32_t icon_ = 0;
  pal::Size minimumSize_;
  bool firstFlag_ = false;
  bool secondFlag_ = false;
  std::shared_ptr<IWindowElement> element_;

  pal::Event<pal::ObjectPtr, std::shared_ptr<WindowClosingEventArgs>> closing_;
  pal::Event<pal::ObjectPtr, std::shared_ptr<WindowPositionChangedEventArgs>> positionChanged_;
  pal::Event<pal::ObjectPtr, std::shared_ptr<WindowStateChangedEventArgs>> stateChanged_;
  pal::Event<pal::ObjectPtr, std::shared_ptr<PowerSettingChangedEventArgs>> powerSettingChanged_;
  pal::Event<pal::ObjectPtr, std::shared_ptr<SessionChangedEventArgs>> sessionChanged_;
};

}  // namespace Vexa::UI::Controls
