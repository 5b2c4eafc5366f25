// The base of the application class, in the form that the XAML build generates from the application's
// markup "ms-appx:///App.xaml": it loads the markup once and keeps the program's own type-information
// provider, made on the first type lookup. UI thread.
#pragma once

#include <memory>

#include "korvo/generated/XamlMetaDataProvider.h"
#include "platform/ui/Application.h"

namespace Korvo {

class AppBase : public pal::Application {
 public:
  // Loads "ms-appx:///App.xaml" the first time: the application's resources, each object made from its
  // type as the application's type information answers it. Later calls do nothing. A type that nobody
  // knows fails with E_XAMLPARSEFAILED.
  void InitializeComponent();

 protected:
  AppBase() = default;
  XamlMetaDataProvider& AppProvider();

 private:
  bool contentLoaded_ = false;
  std::shared_ptr<XamlMetaDataProvider> appProvider_;
};

}  // namespace Korvo
