/*
 * Answers type queries by full name for one type only, the resource dictionary, whose type object
 * makes a new ResourceDictionary on each activation; any other name gets null.
 */
#include "platform/ui/XamlControlsXamlMetaDataProvider.h"

#include "platform/ui/ResourceDictionary.h"

namespace pal {

std::shared_ptr<IXamlType> XamlControlsXamlMetaDataProvider::GetXamlType(const TypeName& type) {
  // Only the name is matched; the kind in the TypeName is not looked at.
  return GetXamlType(type.Name);
}

std::shared_ptr<IXamlType> XamlControlsXamlMetaDataProvider::GetXamlType(std::wstring_view fullName) {
  if (fullName == L"Microsoft.UI.Xaml.ResourceDictionary")
    return std::make_shared<XamlType>(std::wstring(fullName), L"Microsoft.UI.Xaml.DependencyObject",
                                      [] { return ObjectPtr(std::make_shared<ResourceDictionary>()); });
  return nullptr;
}

}  // namespace pal
