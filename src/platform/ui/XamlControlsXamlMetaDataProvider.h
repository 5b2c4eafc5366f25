// The platform's own type-information provider for its controls and resource types
// ("Microsoft.UI.Xaml.XamlTypeInfo.XamlControlsXamlMetaDataProvider"), which a program's generated
// provider asks before the libraries' providers. It knows the platform types that the program's markup
// creates (the resource dictionary). UI thread.
#pragma once

#include <memory>

#include "platform/ui/XamlTypes.h"

namespace pal {

class XamlControlsXamlMetaDataProvider final : public IXamlMetadataProvider {
 public:
  static constexpr wchar_t ClassName[] = L"Microsoft.UI.Xaml.XamlTypeInfo.XamlControlsXamlMetaDataProvider";

  std::shared_ptr<IXamlType> GetXamlType(const TypeName& type) override;
  std::shared_ptr<IXamlType> GetXamlType(std::wstring_view fullName) override;
  std::vector<XmlnsDefinition> GetXmlnsDefinitions() override { return {}; }
  std::wstring GetRuntimeClassName() const override { return ClassName; }
};

}  // namespace pal
