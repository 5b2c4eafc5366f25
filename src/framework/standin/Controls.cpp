// The stand-in controls library Korvo.Controls: its module, and its type provider with the three types
// that the shell creates by name.
#include <mutex>

#include "framework/controls/KorvoControls.h"
#include "framework/standin/World.h"
#include "platform/ui/ResourceDictionary.h"
#include "platform/ui/UIElement.h"

namespace Korvo::Controls {
namespace {

using Vexa::StandIn::detail::Record;

// The runtime class name is whatever name the element was built with, so the two UserControl types
// can be told apart by name.
class NamedElement final : public pal::FrameworkElement {
 public:
  explicit NamedElement(std::wstring name) : name_(std::move(name)) {}
  std::wstring GetRuntimeClassName() const override { return name_; }

 private:
  std::wstring name_;
};

class CommonResources final : public pal::ResourceDictionary {
 public:
  std::wstring GetRuntimeClassName() const override { return L"Korvo.Controls.TVCommonResources"; }
};

class ViewsProvider final : public pal::IXamlMetadataProvider {
 public:
  // Forwards the Name of the TypeName to the string-view overload.
  std::shared_ptr<pal::IXamlType> GetXamlType(const pal::TypeName& type) override { return GetXamlType(type.Name); }
  std::shared_ptr<pal::IXamlType> GetXamlType(std::wstring_view fullName) override {
    // The comparisons are exact and case-sensitive; any other name, including one that differs
    // only in case, yields null.
    if (fullName == L"Korvo.Controls.TVCommonResources")
      return std::make_shared<pal::XamlType>(std::wstring(fullName), L"Microsoft.UI.Xaml.ResourceDictionary",
                                             [] { return pal::ObjectPtr(std::make_shared<CommonResources>()); });
    if (fullName == L"Korvo.Controls.SplashScreen" || fullName == L"Korvo.Controls.DiagnosticsDisplay") {
      // The name is copied into an owned string and captured by value, because fullName is only a
      // view while the creating lambda may run after this call returns.
      std::wstring name(fullName);
      return std::make_shared<pal::XamlType>(name, L"Microsoft.UI.Xaml.Controls.UserControl",
                                             [name] { return pal::ObjectPtr(std::make_shared<NamedElement>(name)); });
    }
    return nullptr;
  }
  // No xmlns definitions are offered.
  std::vector<pal::XmlnsDefinition> GetXmlnsDefinitions() override { return {}; }
  std::wstring GetRuntimeClassName() const override { return L"Korvo.Controls.XamlMetaDataProvider"; }
};

class StandInLibrary final : public IControlsLibrary {
 public:
  void Startup() override { Record(L"Korvo.Controls.Module.Startup()"); }
  void Shutdown() override { Record(L"Korvo.Controls.Module.Shutdown()"); }
  // Records the call and builds a fresh provider on every call.
  std::shared_ptr<pal::IXamlMetadataProvider> ViewsXamlMetadataProvider() override {
    Record(L"Korvo.Controls.ViewsXamlMetadataProvider()");
    return std::make_shared<ViewsProvider>();
  }
};

std::mutex g_mutex;
// Null until Library or InstallControlsLibrary first fills it.
std::shared_ptr<IControlsLibrary> g_library;  // guarded by g_mutex; null: the stand-in

// Creates a StandInLibrary lazily on first use and returns a copy of the pointer, so the caller
// works with it outside the lock.
std::shared_ptr<IControlsLibrary> Library() {
  std::lock_guard lock(g_mutex);
  if (!g_library) g_library = std::make_shared<StandInLibrary>();
  return g_library;
}

}  // namespace

// Installs the given library, or a fresh StandInLibrary when it is null, and returns the previous
// one; a StandInLibrary is made first when none existed yet, so the returned value is never null.
std::shared_ptr<IControlsLibrary> InstallControlsLibrary(std::shared_ptr<IControlsLibrary> library) {
  std::lock_guard lock(g_mutex);
  if (!library) library = std::make_shared<StandInLibrary>();
  if (!g_library) g_library = std::make_shared<StandInLibrary>();
  return std::exchange(g_library, std::move(library));
}

// Each call goes through Library, so it reaches whichever library is installed at that moment.
void Module::Startup() { Library()->Startup(); }
void Module::Shutdown() { Library()->Shutdown(); }
std::shared_ptr<pal::IXamlMetadataProvider> ViewsXamlMetadataProvider() {
  return Library()->ViewsXamlMetadataProvider();
}

}  // namespace Korvo::Controls
