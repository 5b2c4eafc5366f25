/*
 * Builds the application object: it records the activation and command line, writes the automation
 * flag, creates the service container and hands it to the UI broker, and initializes localization.
 * The controls library's provider is set before InitializeComponent. Type lookups ask the
 * generated provider first and that provider second. AddThemeResources asks the same provider for
 * the controls library's common resources, and IsSplashScreenEnabled reads one local setting.
 */
#include "korvo/App.h"

#include "app_host/LocalSettings.h"
#include "framework/controls/KorvoControls.h"
#include "framework/services/ApplicationDataService.h"
#include "framework/ui/LocalizationService.h"
#include "framework/ui/ResourceDictionaries.h"
#include "framework/ui/UIBroker.h"
#include "platform/process/CommandLine.h"
#include "platform/runtime/PropertyValue.h"
#include "platform/runtime/Text.h"
#include "platform/ui/ResourceDictionary.h"
#include "shared_utils/DeploymentUtils.h"

namespace Korvo {
namespace {

// A plain, case-sensitive substring search: a blank, a slash and the name, anywhere in the line.
constexpr std::wstring_view kAutomationSwitch = L" /runningUnderAutomation";
constexpr wchar_t kControlsCommonResources[] = L"Korvo.Controls.TVCommonResources";
constexpr wchar_t kSplashScreenSetting[] = L"tv-splashscreen-enable";

}  // namespace

App::App(const std::shared_ptr<pal::AppActivationArguments>& arguments) {
  activationArguments = arguments;
  const bool toast = arguments && arguments->Kind() == pal::ExtendedActivationKind::ToastNotification;
  // A toast activation keeps the command line empty, so the switch is never found and the flag is
  // written as false.
  commandLine = toast ? std::wstring() : std::wstring(pal::GetCommandLineW());
  dispatcherQueue = pal::DispatcherQueue::GetForCurrentThread();
  // Written on every start, so that a start without the switch clears an earlier true.
  AppCommon::SetBoolSetting(L"RunningUnderAutomation", commandLine.find(kAutomationSwitch) != std::wstring::npos);
  serviceProvider = Vexa::Services::ServiceProvider::Create();
  Vexa::UI::Views::UIBroker::SetServiceProvider(serviceProvider);
  Vexa::UI::LocalizationService::Initialize();
  HighContrastAdjustment(pal::ApplicationHighContrastAdjustment::None);
  // Set before InitializeComponent, so lookups made while the markup loads can already fall
  // through to it.
  controlsMetadataProvider = Korvo::Controls::ViewsXamlMetadataProvider();
  InitializeComponent();
}

App::~App() = default;

template <typename Key>
std::shared_ptr<pal::IXamlType> App::LookUpType(const Key& key) {
  // A null result from the generated provider passes the key on.
  if (auto type = AppProvider().GetXamlType(key)) return type;
  return controlsMetadataProvider ? controlsMetadataProvider->GetXamlType(key) : nullptr;
}

std::shared_ptr<pal::IXamlType> App::GetXamlType(const pal::TypeName& type) { return LookUpType(type); }

std::shared_ptr<pal::IXamlType> App::GetXamlType(std::wstring_view fullName) { return LookUpType(fullName); }

void App::AddThemeResources() {
  const auto merged = Resources()->MergedDictionaries();
  merged->Append(Vexa::UI::Views::ThemeResources::Create());
  merged->Append(Vexa::UI::Views::TVCommonResources::Create());
  // Asked directly: the controls library's dictionary, not whatever another provider might call so.
  const auto type =
      controlsMetadataProvider ? controlsMetadataProvider->GetXamlType(kControlsCommonResources) : nullptr;
  // A missing dictionary type throws instead of leaving the merged dictionaries without it.
  if (!type)
    throw pal::HResultError(pal::TYPE_E_ELEMENTNOTFOUND,
                            std::wstring(L"the controls library does not know the type ") + kControlsCommonResources);
  merged->Append(pal::As<pal::ResourceDictionary>(type->ActivateInstance()));
}

bool App::IsSplashScreenEnabled() {
  const auto data = Vexa::Services::ApplicationDataService::GetApplicationData();
  if (!data) return false;
  const auto settings = data->LocalSettings();
  const auto values = settings ? settings->Values() : nullptr;
  // Each missing link in the chain yields false, and so does a value of another type.
  if (!values || !values->HasKey(kSplashScreenSetting)) return false;
  return pal::TryUnbox<bool>(values->Lookup(kSplashScreenSetting)).value_or(false);
}

}  // namespace Korvo
