// The framework's resource dictionaries "Vexa.UI.Views.ThemeResources" and
// "Vexa.UI.Views.TVCommonResources", made without arguments and merged into the application's
// resources at launch. UI thread.
#pragma once

#include <memory>

#include "platform/runtime/ActivationFactory.h"
#include "platform/ui/ResourceDictionary.h"

namespace Vexa::UI::Views {

class ThemeResources {
 public:
  static constexpr wchar_t ClassName[] = L"Vexa.UI.Views.ThemeResources";
  ThemeResources() = delete;
  static std::shared_ptr<pal::ResourceDictionary> Create() {
    return pal::ActivateInstanceAs<pal::ResourceDictionary>(ClassName);
  }
};

class TVCommonResources {
 public:
  static constexpr wchar_t ClassName[] = L"Vexa.UI.Views.TVCommonResources";
  TVCommonResources() = delete;
  static std::shared_ptr<pal::ResourceDictionary> Create() {
    return pal::ActivateInstanceAs<pal::ResourceDictionary>(ClassName);
  }
};

}  // namespace Vexa::UI::Views
