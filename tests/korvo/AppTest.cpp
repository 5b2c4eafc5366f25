// The application object: its construction in the framework's fixed order and the automation switch,
// the type look-ups through its providers and their fall-backs, the theme resources, the splash screen's
// setting, and the order in which it releases what it holds.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppFixture.h"
#include "app_host/LocalSettings.h"
#include "framework/ui/XamlMetaDataProviders.h"
#include "korvo/App.h"
#include "platform/process/CommandLine.h"
#include "platform/runtime/ActivationFactory.h"
#include "platform/runtime/PropertyValue.h"
#include "platform/runtime/Text.h"
#include "platform/ui/ResourceDictionary.h"
#include "support/FrameworkMocks.h"

using namespace pal;
using Korvo::App;
using testing::NiceMock;
using testing::Return;
using testing_support::HrOf;

namespace {

// A controls library whose provider the test controls; its module calls do nothing.
struct MockControls {
  // library's initialiser reads provider through this. That works only because provider is
  // declared, and so initialised, first. scope installs the library for the object's lifetime and
  // is destroyed first.
  std::shared_ptr<NiceMock<mocks::MockXamlMetadataProvider>> provider =
      std::make_shared<NiceMock<mocks::MockXamlMetadataProvider>>();
  std::shared_ptr<NiceMock<mocks::MockControlsLibrary>> library = [this] {
    auto l = std::make_shared<NiceMock<mocks::MockControlsLibrary>>();
    ON_CALL(*l, ViewsXamlMetadataProvider()).WillByDefault(Return(provider));
    return l;
  }();
  Korvo::Controls::ScopedControlsLibrary scope{library};
};

}  // namespace

// The setting starts false, and the switch is on the command line. The journal proves the
// constructor wrote true before the container was made. It also proves the order: broker given the
// container, localization initialised, controls provider fetched, and only then a broker instance
// made.
TEST_F(KorvoTest, TheConstructorStoresTheSwitchBeforeTheContainerExistsAndHandsItOverBeforeLocalization) {
  AppCommon::SetBoolSetting(L"RunningUnderAutomation", false);
  ScopedCommandLine commandLine(L"korvo /runningUnderAutomation");
  std::vector<std::string> journal;

  auto container = std::make_shared<NiceMock<mocks::MockServiceProvider>>();
  ScopedActivationFactory containerClass(
      Vexa::Services::ServiceProvider::ClassName, MakeActivationFactory([&] {
        journal.push_back(std::string("container made, switch stored: ") +
                          (AppCommon::GetBoolSetting(L"RunningUnderAutomation") ? "true" : "false"));
        return ObjectPtr(container);
      }));
  // Overrides ActivateInstance so that each broker instance made is written into the journal.
  struct BrokerStatics : mocks::MockUIBrokerStatics {
    std::vector<std::string>* journal = nullptr;
    ObjectPtr ActivateInstance() override {
      journal->push_back("broker made");
      return std::make_shared<NiceMock<mocks::MockUIBroker>>();
    }
  };
  auto broker = std::make_shared<BrokerStatics>();
  broker->journal = &journal;
  // The broker must receive the very container object the factory returned.
  EXPECT_CALL(*broker, SetServiceProvider(std::shared_ptr<Vexa::Services::ServiceProvider>(container))).WillOnce([&] {
    journal.push_back("broker given the container");
  });
  ScopedActivationFactory brokerClass(Vexa::UI::Views::UIBroker::ClassName, broker);
  auto localization = std::make_shared<mocks::MockLocalizationServiceStatics>();
  EXPECT_CALL(*localization, Initialize()).WillOnce([&] { journal.push_back("localization initialised"); });
  ScopedActivationFactory localizationClass(Vexa::UI::LocalizationService::ClassName, localization);
  MockControls controls;
  EXPECT_CALL(*controls.library, ViewsXamlMetadataProvider()).WillOnce([&] {
    journal.push_back("controls provider");
    return controls.provider;
  });

  auto app = std::make_shared<App>(PlainLaunch());
  EXPECT_EQ(journal, (std::vector<std::string>{"container made, switch stored: true", "broker given the container",
                                               "localization initialised", "controls provider", "broker made"}));
  EXPECT_EQ(app->HighContrastAdjustment(), ApplicationHighContrastAdjustment::None);
  // The markup put the broker among the application's resources, and loads only once.
  EXPECT_TRUE(app->Resources()->HasKey(L"UIBroker"));
  app->InitializeComponent();
  // A second InitializeComponent makes no new broker and repeats none of the constructor's steps.
  EXPECT_EQ(journal.size(), 5u);
}

// The setting is set true before each case, so a start without the switch must overwrite it with
// false. The cases show the match: any prefix, trailing letters accepted, exact case, a slash and
// a preceding blank.
TEST_F(KorvoTest, TheAutomationSwitchIsAPlainCaseSensitiveSubstringWrittenOnEveryStart) {
  const struct {
    const char* what;
    const wchar_t* commandLine;
    bool toast;
    bool stored;
  } cases[] = {
      {"after the program path", L"C:\\Korvo\\korvo.exe /runningUnderAutomation", false, true},
      {"with letters appended", L"korvo /runningUnderAutomationXYZ", false, true},
      {"after other arguments", L"korvo https://example.com/ /runningUnderAutomation", false, true},
      {"capital R", L"korvo /RunningUnderAutomation", false, false},
      {"hyphen for the slash", L"korvo -runningUnderAutomation", false, false},
      {"no blank before it", L"korvo/runningUnderAutomation", false, false},
      {"without the switch, over an earlier true", L"korvo", false, false},
      {"toast activation: its command line is empty", L"korvo /runningUnderAutomation", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AppCommon::SetBoolSetting(L"RunningUnderAutomation", true);
    ScopedCommandLine commandLine(c.commandLine);
    // In the toast case the process command line still holds the switch, yet false is stored. The
    // switch is read from the activation, whose command line is empty here.
    auto app = std::make_shared<App>(c.toast ? MakeToastActivation(L"action=x") : MakeLaunchActivation(c.commandLine));
    EXPECT_EQ(AppCommon::GetBoolSetting(L"RunningUnderAutomation"), c.stored);
  }
}

// The controls library's provider knows only the splash screen type. Lookups by name and by
// TypeName must agree on every case, and unknown names give null both ways.
TEST_F(KorvoTest, TypesComeFromTheOwnProviderThenTheControlsLibraryElseNull) {
  MockControls controls;
  auto splash = std::make_shared<XamlType>(L"Korvo.Controls.SplashScreen", L"", nullptr);
  ON_CALL(*controls.provider, GetXamlType(testing::An<std::wstring_view>())).WillByDefault([&](std::wstring_view name) {
    return name == L"Korvo.Controls.SplashScreen" ? std::shared_ptr<IXamlType>(splash) : nullptr;
  });
  ON_CALL(*controls.provider, GetXamlType(testing::An<const TypeName&>())).WillByDefault([&](const TypeName& type) {
    return type.Name == L"Korvo.Controls.SplashScreen" ? std::shared_ptr<IXamlType>(splash) : nullptr;
  });
  auto app = std::make_shared<App>(PlainLaunch());

  const struct {
    const wchar_t* name;
    const wchar_t* baseType;  // null: no provider knows it
    bool byControlsLibrary;
  } cases[] = {
      {L"Korvo.MainWindow", L"Vexa.UI.Controls.Window", false},
      {L"Vexa.UI.Views.MainPage", L"", false},  // through the framework's providers
      {L"Microsoft.UI.Xaml.ResourceDictionary", L"Microsoft.UI.Xaml.DependencyObject", false},
      {L"Korvo.Controls.SplashScreen", L"", true},
      {L"Korvo.Nothing", nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.name));
    // The controls library is asked only when the program's own provider knows nothing.
    const int asked = c.byControlsLibrary || c.baseType == nullptr ? 1 : 0;
    EXPECT_CALL(*controls.provider, GetXamlType(testing::Matcher<std::wstring_view>(std::wstring_view(c.name))))
        .Times(asked);
    EXPECT_CALL(*controls.provider,
                GetXamlType(testing::Matcher<const TypeName&>(testing::Field(&TypeName::Name, c.name))))
        .Times(asked);
    const auto byName = app->GetXamlType(std::wstring_view(c.name));
    const auto byTypeName = app->GetXamlType(TypeName{c.name, TypeKind::Custom});
    // Verifying and clearing per case keeps one case's Times() from carrying into the next.
    testing::Mock::VerifyAndClearExpectations(controls.provider.get());
    if (c.baseType == nullptr) {
      EXPECT_EQ(byName, nullptr);
      EXPECT_EQ(byTypeName, nullptr);
      continue;
    }
    ASSERT_NE(byName, nullptr);
    ASSERT_NE(byTypeName, nullptr);
    EXPECT_EQ(byName->FullName(), c.name);
    EXPECT_EQ(byTypeName->FullName(), c.name);
    EXPECT_EQ(byName->BaseTypeName(), c.baseType);
    if (c.byControlsLibrary) {
      // The library's type object comes back as it is, not wrapped or copied.
      EXPECT_EQ(byName, splash);
    }
  }
  EXPECT_TRUE(app->GetXmlnsDefinitions().empty());
}

TEST_F(KorvoTest, TheMainWindowTypeMakesAMainWindow) {
  auto app = std::make_shared<App>(PlainLaunch());
  // Activating the program's main window type yields a real window object, not only metadata.
  const auto window = app->GetXamlType(L"Korvo.MainWindow")->ActivateInstance();
  EXPECT_EQ(window->GetRuntimeClassName(), L"Korvo.MainWindow");
  EXPECT_NE(TryAs<Vexa::UI::Controls::IWindow>(window), nullptr);
}

// A dictionary merged before the call keeps index 0. The three theme dictionaries follow at 1 to 3
// in this order, and make the keys below resolvable.
TEST_F(KorvoTest, AddThemeResourcesAppendsTheThreeDictionariesAfterTheMarkupsInOrder) {
  auto app = std::make_shared<App>(PlainLaunch());
  const auto merged = app->Resources()->MergedDictionaries();
  auto earlier = std::make_shared<ResourceDictionary>();
  merged->Append(earlier);
  app->AddThemeResources();
  ASSERT_EQ(merged->Size(), 4u);
  EXPECT_EQ(merged->GetAt(0), earlier);
  EXPECT_EQ(merged->GetAt(1)->GetRuntimeClassName(), L"Vexa.UI.Views.ThemeResources");
  EXPECT_EQ(merged->GetAt(2)->GetRuntimeClassName(), L"Vexa.UI.Views.TVCommonResources");
  EXPECT_EQ(merged->GetAt(3)->GetRuntimeClassName(), L"Korvo.Controls.TVCommonResources");
  // What the launch and the window look up by key is now reachable from the application's resources.
  for (const wchar_t* key : {L"UIBroker", L"NormalWindowSnapPoint", L"NavigationOpenPaneWidth", L"MaxContentAreaWidth"})
    EXPECT_TRUE(app->Resources()->HasKey(key)) << ToUtf8(key);
}

TEST_F(KorvoTest, AddThemeResourcesFailsWhenTheControlsLibraryGivesNoDictionary) {
  MockControls controls;
  auto app = std::make_shared<App>(PlainLaunch());
  auto notADictionary = std::make_shared<XamlType>(L"Korvo.Controls.TVCommonResources", L"", [] {
    return ObjectPtr(std::make_shared<ResourceDictionaryCollection>());
  });
  // The two WillOnce answers are served in order. A missing type gives TYPE_E_ELEMENTNOTFOUND. A
  // type whose instance is a collection rather than a dictionary gives E_NOINTERFACE.
  EXPECT_CALL(*controls.provider, GetXamlType(testing::Matcher<std::wstring_view>(L"Korvo.Controls.TVCommonResources")))
      .WillOnce(Return(nullptr))
      .WillOnce(Return(notADictionary));
  EXPECT_EQ(HrOf([&] { app->AddThemeResources(); }), TYPE_E_ELEMENTNOTFOUND);
  EXPECT_EQ(HrOf([&] { app->AddThemeResources(); }), E_NOINTERFACE);
}

// Only a Boolean true enables the splash screen. A string "true", the Int32 1, false and an absent
// value all leave it off.
TEST_F(KorvoTest, TheSplashScreenIsEnabledOnlyByTheBooleanTrue) {
  using Setting = std::pair<std::wstring, PropertyValue::Value>;
  const struct {
    const char* what;
    std::vector<Setting> settings;
    bool enabled;
  } cases[] = {
      {"absent", {}, false},
      {"String \"true\"", {{L"tv-splashscreen-enable", std::wstring(L"true")}}, false},
      {"Int32 1", {{L"tv-splashscreen-enable", std::int32_t{1}}}, false},
      {"Boolean false", {{L"tv-splashscreen-enable", false}}, false},
      {"Boolean true", {{L"tv-splashscreen-enable", true}}, true},
  };
  for (const auto& c : cases) {
    Vexa::StandIn::FrameworkProfile profile;
    profile.localSettings = c.settings;
    // Each case configures a fresh profile, so settings from the previous case do not remain.
    Vexa::StandIn::Configure(profile);
    EXPECT_EQ(App::IsSplashScreenEnabled(), c.enabled) << c.what;
  }
}

TEST_F(KorvoTest, TheSplashScreenIsOffWhenTheFrameworkHasNoDataOrSettings) {
  auto statics = std::make_shared<mocks::MockApplicationDataServiceStatics>();
  ScopedActivationFactory dataClass(Vexa::Services::ApplicationDataService::ClassName, statics);
  auto data = std::make_shared<mocks::MockApplicationData>();
  auto container = std::make_shared<mocks::MockApplicationDataContainer>();
  // Each call meets one more link of the chain. The first has no application data, the second no
  // local settings, the third no values. Each one yields false instead of failing.
  EXPECT_CALL(*statics, GetApplicationData()).WillOnce(Return(nullptr)).WillRepeatedly(Return(data));
  EXPECT_CALL(*data, LocalSettings()).WillOnce(Return(nullptr)).WillRepeatedly(Return(container));
  EXPECT_CALL(*container, Values()).WillOnce(Return(nullptr));
  EXPECT_FALSE(App::IsSplashScreenEnabled());
  EXPECT_FALSE(App::IsSplashScreenEnabled());
  EXPECT_FALSE(App::IsSplashScreenEnabled());
}

namespace app_test {

// Framework objects that write their own release into a journal.
template <typename Mock>
struct Journaled : NiceMock<Mock> {
  // The destructor writes the name into the journal, so the journal records release order. The
  // journal is held by reference and must outlive the object.
  Journaled(std::vector<std::string>& journal, std::string name) : journal_(journal), name_(std::move(name)) {}
  ~Journaled() override { journal_.push_back(name_); }
  std::vector<std::string>& journal_;
  std::string name_;
};

// A framework provider in front of the stand-in's own (which the application's markup needs): it answers
// as the stand-in does, except for kAnyType, which it knows when it is told to and reports being asked.
constexpr std::wstring_view kAnyType = L"Any.Type";
// The TypeName overload always forwards to the real provider. The name overload forwards every
// name but kAnyType. For kAnyType it records its own name in asked and returns a type whose base
// type name is that name, so BaseTypeName tells which provider answered.
struct FrameworkProvider : Journaled<mocks::MockXamlMetadataProvider> {
  FrameworkProvider(std::vector<std::string>& journal, std::string name, std::vector<std::string>& asked,
                    std::shared_ptr<pal::IXamlMetadataProvider> real)
      : Journaled(journal, std::move(name)) {
    ON_CALL(*this, GetXamlType(testing::An<const TypeName&>())).WillByDefault([real](const TypeName& t) {
      return real->GetXamlType(t);
    });
    ON_CALL(*this, GetXamlType(testing::An<std::wstring_view>()))
        .WillByDefault([this, real, &asked](std::wstring_view n) {
          if (n != kAnyType) return real->GetXamlType(n);
          asked.push_back(name_);
          return knowsAnyType
                     ? std::shared_ptr<IXamlType>(std::make_shared<XamlType>(std::wstring(n), FromUtf8(name_), nullptr))
                     : nullptr;
        });
  }
  bool knowsAnyType = true;
};

// Replaces a framework provider class by FrameworkProvider objects; last is the one made last.
struct ScopedFrameworkProvider {
  // real is activated from the class before scope replaces its factory, and the member order
  // guarantees that sequence. Each activation afterwards makes a new FrameworkProvider over real
  // and keeps the newest in last.
  ScopedFrameworkProvider(const wchar_t* className, std::vector<std::string>& journal, const char* name,
                          std::vector<std::string>& asked)
      : real(pal::ActivateInstanceAs<pal::IXamlMetadataProvider>(className)),
        scope(className, MakeActivationFactory([this, &journal, name, &asked] {
                return ObjectPtr(last = std::make_shared<FrameworkProvider>(journal, name, asked, real));
              })) {}
  std::shared_ptr<pal::IXamlMetadataProvider> real;
  std::shared_ptr<FrameworkProvider> last;
  ScopedActivationFactory scope;
};

}  // namespace app_test

// The platform's own controls provider answers first. Then come the framework's controls provider,
// its views provider and, last, the controls library. A provider is asked only if all before it
// gave nothing.
TEST_F(KorvoTest, TypesFallBackFromTheProgramToThePlatformTheFrameworksControlsItsViewsThenTheControlsLibrary) {
  std::vector<std::string> journal, asked;
  app_test::ScopedFrameworkProvider controlsClass(Vexa::UI::Controls::XamlMetaDataProvider::ClassName, journal,
                                                  "framework controls", asked);
  app_test::ScopedFrameworkProvider viewsClass(Vexa::UI::Views::XamlMetaDataProvider::ClassName, journal,
                                               "framework views", asked);
  MockControls controls;
  ON_CALL(*controls.provider, GetXamlType(testing::An<std::wstring_view>())).WillByDefault([&](std::wstring_view) {
    asked.push_back("controls library");
    return nullptr;
  });
  auto app = std::make_shared<App>(PlainLaunch());
  // The program's provider and its fall-backs are made on the first lookup, and only then is last
  // set.
  ASSERT_NE(app->GetXamlType(L"Korvo.MainWindow"), nullptr);  // makes the program's provider and its fall-backs
  auto frameworkControls = controlsClass.last;
  auto frameworkViews = viewsClass.last;
  ASSERT_TRUE(frameworkControls && frameworkViews);

  EXPECT_EQ(app->GetXamlType(L"Microsoft.UI.Xaml.ResourceDictionary")->BaseTypeName(),
            L"Microsoft.UI.Xaml.DependencyObject");  // the platform's controls provider comes first
  const struct {
    bool controlsKnow, viewsKnow;
    const wchar_t* answeredBy;  // null: nobody
    std::vector<std::string> asked;
  } cases[] = {
      {true, true, L"framework controls", {"framework controls"}},
      {false, true, L"framework views", {"framework controls", "framework views"}},
      {false, false, nullptr, {"framework controls", "framework views", "controls library"}},
  };
  for (const auto& c : cases) {
    frameworkControls->knowsAnyType = c.controlsKnow;
    frameworkViews->knowsAnyType = c.viewsKnow;
    asked.clear();
    const auto type = app->GetXamlType(app_test::kAnyType);
    // A null type is compared as an empty string so that one EXPECT covers the nobody case.
    EXPECT_EQ(type ? type->BaseTypeName() : L"", c.answeredBy ? c.answeredBy : L"");
    EXPECT_EQ(asked, c.asked);
  }
}

// Releasing the App must let go of the controls library's provider first, then the container, then
// the program's provider. Each object journals its own destruction.
TEST_F(KorvoTest, DestructionReleasesTheControlsProviderThenTheContainerThenTheProgramsProvider) {
  std::vector<std::string> journal, asked;
  ScopedActivationFactory containerClass(
      Vexa::Services::ServiceProvider::ClassName, MakeActivationFactory([&] {
        return ObjectPtr(std::make_shared<app_test::Journaled<mocks::MockServiceProvider>>(journal, "container"));
      }));
  // A broker that keeps nothing, so that the application holds the container's last reference.
  struct Broker : NiceMock<mocks::MockUIBrokerStatics> {
    ObjectPtr ActivateInstance() override { return std::make_shared<NiceMock<mocks::MockUIBroker>>(); }
  };
  ScopedActivationFactory brokerClass(Vexa::UI::Views::UIBroker::ClassName, std::make_shared<Broker>());
  app_test::ScopedFrameworkProvider viewsClass(Vexa::UI::Views::XamlMetaDataProvider::ClassName, journal,
                                               "the program's provider (its framework views fall-back)", asked);
  auto library = std::make_shared<NiceMock<mocks::MockControlsLibrary>>();
  ON_CALL(*library, ViewsXamlMetadataProvider()).WillByDefault([&] {
    return std::shared_ptr<pal::IXamlMetadataProvider>(
        std::make_shared<app_test::Journaled<mocks::MockXamlMetadataProvider>>(journal, "controls library provider"));
  });
  Korvo::Controls::ScopedControlsLibrary scope{library};

  auto app = std::make_shared<App>(PlainLaunch());
  app->GetXamlType(L"Korvo.Nothing");  // the program's provider exists from the first lookup
  // Drops the fixture's own reference, so the program's provider dies only with the App.
  viewsClass.last.reset();
  // Releases during setup are discarded, so only what the App's destruction frees is compared.
  journal.clear();
  app.reset();
  EXPECT_EQ(journal, (std::vector<std::string>{"controls library provider", "container",
                                               "the program's provider (its framework views fall-back)"}));
}
