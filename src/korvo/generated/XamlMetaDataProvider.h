// The program's own type-information provider "Korvo.XamlMetaDataProvider", in the form that the XAML
// build generates from the program's markup and the framework's metadata: it answers the program's own
// types from its table, and a type that the table lacks by asking, in this order, the platform's controls
// provider, the framework's controls provider and the framework's views provider (made on the first such
// lookup and then kept). UI thread, while markup is read and when the application looks a type up.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/ui/XamlTypes.h"

namespace Korvo {

class XamlMetaDataProvider final : public pal::IXamlMetadataProvider {
 public:
  static constexpr wchar_t ClassName[] = L"Korvo.XamlMetaDataProvider";

  std::shared_ptr<pal::IXamlType> GetXamlType(const pal::TypeName& type) override;
  std::shared_ptr<pal::IXamlType> GetXamlType(std::wstring_view fullName) override;
  std::vector<pal::XmlnsDefinition> GetXmlnsDefinitions() override { return {}; }
  std::wstring GetRuntimeClassName() const override { return ClassName; }

 private:
  template <typename Key>
  std::shared_ptr<pal::IXamlType> LookUp(const Key& key);
  const std::vector<std::shared_ptr<pal::IXamlMetadataProvider>>& OtherProviders();

  std::vector<std::shared_ptr<pal::IXamlMetadataProvider>> otherProviders_;  // empty until first needed
};

}  // namespace Korvo
