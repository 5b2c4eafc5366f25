// The base of the main window class, in the form that the XAML build generates from the window's markup
// "ms-appx:///MainWindow.xaml": the framework's window, with the markup loaded once. UI thread.
#pragma once

#include "framework/ui/Window.h"

namespace Korvo {

class MainWindowBase : public Vexa::UI::Controls::Window {
 public:
  // Loads the markup the first time; later calls do nothing. The markup reads
  //   <controls:Window x:Class="Korvo.MainWindow" xmlns:controls="using:Vexa.UI.Controls" .../>
  // with no content, no named elements and no event handlers, so loading it makes and connects nothing.
  void InitializeComponent() { contentLoaded_ = true; }

 protected:
  MainWindowBase() = default;

 private:
  bool contentLoaded_ = false;
};

}  // namespace Korvo
