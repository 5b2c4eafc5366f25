// Elements of the user interface: what a window shows as its Content. On this machine an element has no
// pixels; the window's status lines name it. Elements belong to the UI thread, like the platform's.
#pragma once

#include <string>

#include "platform/runtime/Inspectable.h"

namespace pal {

enum class FlowDirection : int { LeftToRight = 0, RightToLeft = 1 };

class UIElement : public virtual IInspectable {
 public:
  // What the status lines call the element: its runtime class name, else "element".
  std::wstring Describe() const {
    auto name = GetRuntimeClassName();
    return name.empty() ? L"element" : name;
  }
};

class FrameworkElement : public UIElement {
 public:
  pal::FlowDirection FlowDirection() const { return flowDirection_; }
  void FlowDirection(pal::FlowDirection value) { flowDirection_ = value; }
  ObjectPtr DataContext() const { return dataContext_; }
  void DataContext(ObjectPtr value) { dataContext_ = std::move(value); }

 private:
  pal::FlowDirection flowDirection_ = pal::FlowDirection::LeftToRight;
  ObjectPtr dataContext_;
};

// The platform's Mica backdrop, with its defaults; a window's SystemBackdrop.
class MicaBackdrop final : public IInspectable {
 public:
  std::wstring GetRuntimeClassName() const override { return L"Microsoft.UI.Xaml.Media.MicaBackdrop"; }
};

}  // namespace pal
