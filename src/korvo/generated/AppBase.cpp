#include "korvo/generated/AppBase.h"

#include "platform/ui/ResourceDictionary.h"

namespace Korvo {
namespace {

// The application markup as the XAML build compiles it. The markup reads:
//
//   <Application x:Class="Korvo.App" xmlns:views="using:Vexa.UI.Views" ...>
//     <Application.Resources>
//       <ResourceDictionary>
//         <views:UIBroker x:Key="UIBroker"/>
//       </ResourceDictionary>
//     </Application.Resources>
//   </Application>
//
// The framework's dictionaries are merged at launch, so the layout metrics that the window reads come
// from them; the markup itself holds the UI broker that the launch starts.
constexpr wchar_t kAppMarkup[] = L"ms-appx:///App.xaml";
constexpr wchar_t kResourcesType[] = L"Microsoft.UI.Xaml.ResourceDictionary";

struct MarkupResource {
  const wchar_t* key;
  const wchar_t* type;
};
constexpr MarkupResource kAppResources[] = {{L"UIBroker", L"Vexa.UI.Views.UIBroker"}};

std::shared_ptr<pal::IXamlType> RequireType(pal::IXamlMetadataProvider& provider, const pal::TypeName& name) {
  auto type = provider.GetXamlType(name);
  if (!type)
    throw pal::HResultError(pal::E_XAMLPARSEFAILED,
                            std::wstring(kAppMarkup) + L": the type " + name.Name + L" is unknown");
  return type;
}

}  // namespace

XamlMetaDataProvider& AppBase::AppProvider() {
  if (!appProvider_) appProvider_ = std::make_shared<XamlMetaDataProvider>();
  return *appProvider_;
}

void AppBase::InitializeComponent() {
  if (contentLoaded_) return;
  contentLoaded_ = true;
  // The markup reader asks the application object's own type information, as the platform does. This
  // also runs inside the application's constructor, so the object is reached by its type, not a reference.
  auto* provider = dynamic_cast<pal::IXamlMetadataProvider*>(this);
  if (provider == nullptr)
    throw pal::HResultError(pal::E_XAMLPARSEFAILED,
                            std::wstring(kAppMarkup) + L": the application object gives no type information");
  auto resources = pal::As<pal::ResourceDictionary>(
      RequireType(*provider, {kResourcesType, pal::TypeKind::Metadata})->ActivateInstance());
  for (const auto& resource : kAppResources)
    resources->Insert(resource.key, RequireType(*provider, {resource.type, pal::TypeKind::Custom})->ActivateInstance());
  Resources(std::move(resources));
}

}  // namespace Korvo
