// The base of the main window class, in the form that the XAML build generates from the window's markup
// "ms-appx:///MainWindow.xaml": the framework's window, with the markup loaded once. UI thread.
#pragma once

#include "framework/ui/Window.h"
#include "platform/ui/ComponentConnector.h"

namespace Korvo {

class MainWindowBase : public Vexa::UI::Controls::Window, public pal::IComponentConnector {
 public:
  // Loads the markup the first time; later calls do nothing. The markup reads
  //   <controls:Window x:Class="Korvo.MainWindow" xmlns:controls="using:Vexa.UI.Controls" .../>
  // with no content, no named elements and no event handlers, so loading it makes and connects nothing.
  void InitializeComponent() { contentLoaded_ = true; }

  // The markup gives no element a connection id: there is nothing to wire and no binding.
  void Connect(std::int32_t, const pal::ObjectPtr&) override {}
  pal::ObjectPtr GetBindingConnector(std::int32_t, const pal::ObjectPtr&) override { return nullptr; }

 protected:
  MainWindowBase() = default;

 private:
  bool contentLoaded_ = false;
};

}  // namespace Korvo
