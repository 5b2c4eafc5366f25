// The framework's XAML type-information providers "Vexa.UI.Controls.XamlMetaDataProvider" and
// "Vexa.UI.Views.XamlMetaDataProvider", made without arguments and asked by the program's generated
// provider for the framework's types. UI thread.
#pragma once

#include <memory>

#include "platform/runtime/ActivationFactory.h"
#include "platform/ui/XamlTypes.h"

namespace Vexa::UI::Controls {
class XamlMetaDataProvider {
 public:
  static constexpr wchar_t ClassName[] = L"Vexa.UI.Controls.XamlMetaDataProvider";
  XamlMetaDataProvider() = delete;
  static std::shared_ptr<pal::IXamlMetadataProvider> Create() {
    return pal::ActivateInstanceAs<pal::IXamlMetadataProvider>(ClassName);
  }
};
}  // namespace Vexa::UI::Controls

namespace Vexa::UI::Views {
class XamlMetaDataProvider {
 public:
  static constexpr wchar_t ClassName[] = L"Vexa.UI.Views.XamlMetaDataProvider";
  XamlMetaDataProvider() = delete;
  static std::shared_ptr<pal::IXamlMetadataProvider> Create() {
    return pal::ActivateInstanceAs<pal::IXamlMetadataProvider>(ClassName);
  }
};
}  // namespace Vexa::UI::Views
