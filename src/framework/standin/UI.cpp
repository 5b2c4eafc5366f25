// The stand-in's UI classes: the framework window class, the question dialog and the licence agreement
// over the terminal presentation, the main page with its link navigator, the resource dictionaries and
// the framework's type-information providers.
#include <fmt/format.h>
#include <fmt/xchar.h>

#include "framework/services/MainPageViewModel.h"
#include "framework/standin/Registration.h"
#include "framework/standin/World.h"
#include "framework/ui/AskUserDialog.h"
#include "framework/ui/LicenseAgreementControl.h"
#include "framework/ui/MainPage.h"
#include "framework/ui/ResourceDictionaries.h"
#include "framework/ui/Window.h"
#include "framework/ui/XamlMetaDataProviders.h"
#include "platform/runtime/PropertyValue.h"
#include "platform/ui/Terminal.h"

namespace Vexa::StandIn::detail {
namespace {

using namespace Vexa::UI;

class AskUserDialogImpl final : public pal::ContentDialog, public Controls::AskUserDialog {
 public:
  // The message is recorded quoted and then boxed as the dialog's whole content, replacing any
  // earlier content.
  void SetMessage(const std::wstring& message) override {
    Record(L"AskUserDialog.SetMessage(" + Quote(message) + L")");
    Content(pal::Box(message));
  }
  pal::IAsyncOperation<pal::ContentDialogResult> ShowAsync() override {
    // The record shows the title text and both button texts as they are when the dialog is shown.
    Record(fmt::format(L"AskUserDialog.ShowAsync() title {}, primary {}, close {}", Quote(TextOf(Title())),
                       Quote(PrimaryButtonText()), Quote(CloseButtonText())));
    // The base class is named explicitly; an unqualified call would resolve to this override and
    // call itself.
    const auto result = co_await pal::ContentDialog::ShowAsync();
    // The answer is recorded as the integer value of ContentDialogResult.
    Record(fmt::format(L"AskUserDialog: answered {}", static_cast<int>(result)));
    co_return result;
  }
  std::wstring GetRuntimeClassName() const override { return ClassName; }
};

class LicenseAgreementControlImpl final : public pal::FrameworkElement, public Controls::LicenseAgreementControl {
 public:
  static constexpr wchar_t kTitle[] = L"License Agreement";

  // Each call builds a fresh dialog. Only the Primary (Accept) result counts as acceptance; any
  // other result, such as Decline, gives false.
  pal::IAsyncOperation<bool> RequestAcceptanceAsync() override {
    Record(L"LicenseAgreementControl.RequestAcceptanceAsync()");
    // The dialog is held by a shared_ptr in the coroutine frame, so it outlives the co_await.
    auto dialog = std::make_shared<pal::ContentDialog>();
    dialog->Title(pal::Box(kTitle));
    dialog->Content(pal::Box(
        L"Korvo is licensed to you under the Zelvin software license terms. By choosing Accept you agree to them."));
    dialog->PrimaryButtonText(L"Accept");
    dialog->CloseButtonText(L"Decline");
    const bool accepted = (co_await dialog->ShowAsync()) == pal::ContentDialogResult::Primary;
    Record(L"LicenseAgreementControl: accepted " + Bool(accepted));
    co_return accepted;
  }
  std::wstring GetRuntimeClassName() const override { return ClassName; }
};

class LinkNavigator final : public Views::ILinkNavigator {
 public:
  // Every link, including an empty one, is appended to world.links under the lock and then
  // printed. The returned action is already complete, so awaiting it finishes at once.
  pal::IAsyncAction NavigateToLinkAsync(const std::wstring& link, bool fromLaunch) override {
    Record(L"MainPage.NavigateToLinkAsync(" + Quote(link) + L", " + Bool(fromLaunch) + L")");
    {
      auto& world = TheWorld();
      std::lock_guard lock(world.mutex);
      world.links.push_back(link);
    }
    // An empty link is printed as "its start page" and any other link in quotes; the suffix tells
    // a launch from a later activation.
    pal::Terminal::Current()->PrintLine(L"framework: main page navigates to " +
                                        (link.empty() ? std::wstring(L"its start page") : L"\"" + link + L"\"") +
                                        (fromLaunch ? L" (launch)" : L" (later activation)"));
    return pal::MakeCompletedAction();
  }
};

// Only its runtime class name is given.
class MainPageWindowElement final : public pal::FrameworkElement, public Controls::IWindowElement {
 public:
  std::wstring GetRuntimeClassName() const override { return L"Vexa.UI.Views.MainPageTitleBar"; }
};

class MainPageImpl final : public pal::FrameworkElement, public Views::MainPage {
 public:
  // A null view model is accepted and replaces the one held before.
  void SetViewModel(std::shared_ptr<Services::CommonModels::MainPageViewModel> viewModel) override {
    Record(std::wstring(L"MainPage.SetViewModel(") + (viewModel ? L"view model" : L"null") + L")");
    viewModel_ = std::move(viewModel);
  }
  // Every call returns the same element object.
  pal::ObjectPtr GetWindowElement() override { return element_; }
  std::shared_ptr<Views::ILinkNavigator> GetLinkNavigator() override {
    // The profile is read on each call, so the navigator turns into null whenever linkNavigator is
    // off.
    return Profile().linkNavigator ? navigator_ : nullptr;
  }
  std::wstring GetRuntimeClassName() const override { return ClassName; }

 private:
  std::shared_ptr<Services::CommonModels::MainPageViewModel> viewModel_;
  const std::shared_ptr<MainPageWindowElement> element_ = std::make_shared<MainPageWindowElement>();
  const std::shared_ptr<LinkNavigator> navigator_ = std::make_shared<LinkNavigator>();
};

// A resource dictionary of the framework, known by its class name.
class NamedDictionary final : public pal::ResourceDictionary {
 public:
  // The object reports the class name it was built with, so a dictionary activated by a class name
  // also carries that name as its runtime class.
  explicit NamedDictionary(std::wstring name) : name_(std::move(name)) {}
  std::wstring GetRuntimeClassName() const override { return name_; }

 private:
  std::wstring name_;
};

// Each activation builds a new dictionary, so changes to one are not seen in another.
std::shared_ptr<pal::ResourceDictionary> MakeThemeResources() {
  auto dictionary = std::make_shared<NamedDictionary>(Views::ThemeResources::ClassName);
  dictionary->Insert(L"SystemAccentColor", pal::Box(L"#FF0A84FF"));
  return dictionary;
}

// The layout metrics of the framework's pages, which the host reads to size its first window.
std::shared_ptr<pal::ResourceDictionary> MakeCommonResources() {
  // The values are boxed doubles, so readers must unbox them as double.
  auto dictionary = std::make_shared<NamedDictionary>(Views::TVCommonResources::ClassName);
  dictionary->Insert(L"NormalWindowSnapPoint", pal::Box(1200.0));
  dictionary->Insert(L"NavigationOpenPaneWidth", pal::Box(290.0));
  dictionary->Insert(L"MaxContentAreaWidth", pal::Box(1680.0));
  return dictionary;
}

// A type provider that knows the framework's classes of one namespace through the activation registry.
class RegistryTypeProvider final : public pal::IXamlMetadataProvider {
 public:
  RegistryTypeProvider(std::wstring className, std::wstring prefix)
      : className_(std::move(className)), prefix_(std::move(prefix)) {}

  // The TypeName overload only forwards its Name.
  std::shared_ptr<pal::IXamlType> GetXamlType(const pal::TypeName& type) override { return GetXamlType(type.Name); }
  std::shared_ptr<pal::IXamlType> GetXamlType(std::wstring_view fullName) override {
    const std::wstring name(fullName);
    // The name must begin with prefix_, which rfind at position 0 checks, and must have a
    // registered factory; otherwise the result is null. With the prefix "Vexa.UI.Views.", a
    // registered "Vexa.UI.Views.MainPage" qualifies, while "Vexa.UI.Controls.Window" gives null.
    if (name.rfind(prefix_, 0) != 0 || !pal::IsActivationFactoryRegistered(name)) return nullptr;
    // The activator captures the name by value and asks the registry on each call, so every
    // activation makes a new instance from the factory registered at that time.
    return std::make_shared<pal::XamlType>(name, L"", [name] { return pal::ActivateInstance(name); });
  }
  // No xmlns definitions are offered.
  std::vector<pal::XmlnsDefinition> GetXmlnsDefinitions() override { return {}; }
  std::wstring GetRuntimeClassName() const override { return className_; }

 private:
  std::wstring className_;
  std::wstring prefix_;
};

}  // namespace

// Every factory lambda makes a new object on each activation, and the MainPage factory records
// each creation.
void RegisterUI() {
  pal::RegisterActivationFactory(Controls::Window::ClassName, pal::MakeActivationFactory([] {
                                   return pal::ObjectPtr(std::make_shared<Controls::Window>());
                                 }));
  pal::RegisterActivationFactory(Controls::AskUserDialog::ClassName, pal::MakeActivationFactory([] {
                                   return pal::ObjectPtr(std::make_shared<AskUserDialogImpl>());
                                 }));
  pal::RegisterActivationFactory(Controls::LicenseAgreementControl::ClassName, pal::MakeActivationFactory([] {
                                   return pal::ObjectPtr(std::make_shared<LicenseAgreementControlImpl>());
                                 }));
  pal::RegisterActivationFactory(Views::MainPage::ClassName, pal::MakeActivationFactory([] {
                                   Record(L"MainPage created");
                                   return pal::ObjectPtr(std::make_shared<MainPageImpl>());
                                 }));
  pal::RegisterActivationFactory(Views::ThemeResources::ClassName,
                                 pal::MakeActivationFactory([] { return pal::ObjectPtr(MakeThemeResources()); }));
  pal::RegisterActivationFactory(Views::TVCommonResources::ClassName,
                                 pal::MakeActivationFactory([] { return pal::ObjectPtr(MakeCommonResources()); }));
  // The two providers differ only in class name and prefix, so each resolves only the registered
  // names of its own namespace.
  pal::RegisterActivationFactory(Controls::XamlMetaDataProvider::ClassName, pal::MakeActivationFactory([] {
                                   return pal::ObjectPtr(std::make_shared<RegistryTypeProvider>(
                                       Controls::XamlMetaDataProvider::ClassName, L"Vexa.UI.Controls."));
                                 }));
  pal::RegisterActivationFactory(Views::XamlMetaDataProvider::ClassName, pal::MakeActivationFactory([] {
                                   return pal::ObjectPtr(std::make_shared<RegistryTypeProvider>(
                                       Views::XamlMetaDataProvider::ClassName, L"Vexa.UI.Views."));
                                 }));
}

}  // namespace Vexa::StandIn::detail
