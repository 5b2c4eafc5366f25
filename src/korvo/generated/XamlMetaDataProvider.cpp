/*
 * Answers type lookups for markup reading: the program's own table first, then each chained
 * provider in its fixed order. The first non-null answer wins, and null means nobody knows the
 * name. Both GetXamlType overloads go through one template, so a lookup by TypeName and one by
 * full name take the same path.
 */
#include "korvo/generated/XamlMetaDataProvider.h"

#include "framework/ui/Window.h"
#include "framework/ui/XamlMetaDataProviders.h"
#include "korvo/MainWindow.h"
#include "platform/ui/XamlControlsXamlMetaDataProvider.h"

namespace Korvo {
namespace {

// The program's own types: "Korvo.MainWindow", a custom type without members on the framework's window.
std::shared_ptr<pal::IXamlType> FromTypeTable(std::wstring_view name) {
  // Only an exact match on the full name counts. The activator calls MainWindow::Create on each
  // activation, so each one makes a new window.
  if (name == MainWindow::ClassName)
    return std::make_shared<pal::XamlType>(MainWindow::ClassName, Vexa::UI::Controls::Window::ClassName,
                                           [] { return pal::ObjectPtr(MainWindow::Create()); });
  return nullptr;
}

std::wstring_view NameOf(const pal::TypeName& type) { return type.Name; }
std::wstring_view NameOf(std::wstring_view fullName) { return fullName; }

}  // namespace

const std::vector<std::shared_ptr<pal::IXamlMetadataProvider>>& XamlMetaDataProvider::OtherProviders() {
  if (otherProviders_.empty())
    otherProviders_ = {std::make_shared<pal::XamlControlsXamlMetaDataProvider>(),
                       Vexa::UI::Controls::XamlMetaDataProvider::Create(),
                       Vexa::UI::Views::XamlMetaDataProvider::Create()};
  return otherProviders_;
}

template <typename Key>
std::shared_ptr<pal::IXamlType> XamlMetaDataProvider::LookUp(const Key& key) {
  // The table is asked first, so the program's own type shadows any chained provider that knows
  // the same name.
  if (auto type = FromTypeTable(NameOf(key))) return type;
  for (const auto& provider : OtherProviders())
    if (auto type = provider->GetXamlType(key)) return type;
  return nullptr;
}

std::shared_ptr<pal::IXamlType> XamlMetaDataProvider::GetXamlType(const pal::TypeName& type) { return LookUp(type); }

std::shared_ptr<pal::IXamlType> XamlMetaDataProvider::GetXamlType(std::wstring_view fullName) {
  return LookUp(fullName);
}

}  // namespace Korvo
