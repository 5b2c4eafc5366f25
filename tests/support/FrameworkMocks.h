// gmock mocks of the framework boundary and of the controls library, for the system's tests. Register a
// statics or factory mock in place of the stand-in with pal::ScopedActivationFactory under the class's
// ClassName; install a controls-library mock with Korvo::Controls::ScopedControlsLibrary.
#pragma once

#include <gmock/gmock.h>

#include "framework/Modules.h"
#include "framework/controls/KorvoControls.h"
#include "framework/services/ActionHelper.h"
#include "framework/services/ActivityService.h"
#include "framework/services/AppContext.h"
#include "framework/services/ApplicationDataService.h"
#include "framework/services/DialogService.h"
#include "framework/services/Dispatcher.h"
#include "framework/services/DynamicPlayerTabs.h"
#include "framework/services/EventBus.h"
#include "framework/services/HostContext.h"
#include "framework/services/LoggingService.h"
#include "framework/services/MainPageViewModel.h"
#include "framework/services/NotificationService.h"
#include "framework/services/Player.h"
#include "framework/services/ServiceBridge.h"
#include "framework/services/ServiceProvider.h"
#include "framework/services/TVLoggingManager.h"
#include "framework/services/VideoPlayback.h"
#include "framework/ui/AskUserDialog.h"
#include "framework/ui/ContentParsing.h"
#include "framework/ui/IWindow.h"
#include "framework/ui/LicenseAgreementControl.h"
#include "framework/ui/LocalizationService.h"
#include "framework/ui/MainPage.h"
#include "framework/ui/PlaybackViews.h"
#include "framework/ui/UIBroker.h"
#include "framework/ui/ViewModels.h"
#include "platform/ui/Window.h"
#include "platform/ui/XamlTypes.h"

namespace mocks {

using pal::EventToken;
using pal::IAsyncAction;
using pal::IAsyncOperation;
using pal::ObjectPtr;
namespace VS = Vexa::Services;
namespace CM = Vexa::Services::CommonModels;
namespace UIC = Vexa::UI::Controls;
namespace UIV = Vexa::UI::Views;
namespace UIVM = Vexa::UI::ViewModels;

// ---- services ------------------------------------------------------------------------------------

class MockServiceProvider : public VS::ServiceProvider {
 public:
  // PropertyChanged is overloaded, and each overload takes one argument (handler in, token out;
  // token in), so EXPECT_CALL needs a typed matcher such as testing::An<EventToken>() rather than
  // a bare _.
  MOCK_METHOD(EventToken, PropertyChanged, (pal::PropertyChangedEventHandler), (override));
  MOCK_METHOD(void, PropertyChanged, (EventToken), (override));
  MOCK_METHOD(void, RegisterFactory, (std::int32_t, std::shared_ptr<VS::IPageViewModelFactory>), (override));
  MOCK_METHOD(IAsyncAction, StartAsync, (), (override));
  MOCK_METHOD(IAsyncAction, StopAsync, (), (override));
  MOCK_METHOD(void, Teardown, (), (override));
  // AgentStatus returns 0 until an action is set, because gmock default-constructs the result;
  // HandleAgentStatus takes the int32 it is given, which a test can match.
  MOCK_METHOD(std::int32_t, AgentStatus, (), (override));
  MOCK_METHOD(void, HandleAgentStatus, (std::int32_t), (override));
  // Each getter below returns a null shared_ptr until an action is set, so code that dereferences
  // the service needs an ON_CALL or EXPECT_CALL that returns, for example, a MockActivityService.
  MOCK_METHOD(std::shared_ptr<VS::IActivityService>, GetActivityService, (), (override));
  MOCK_METHOD(ObjectPtr, GetDialogService, (), (override));
  MOCK_METHOD(std::shared_ptr<VS::INotificationService>, GetNotificationService, (), (override));
  // This getter returns the ServiceBridge class type; MockServiceBridge derives from it, so a
  // shared_ptr to that mock can be returned here.
  MOCK_METHOD(std::shared_ptr<VS::ServiceBridge>, GetServiceBridge, (), (override));
  MOCK_METHOD(std::shared_ptr<VS::IHostContext>, GetHostContext, (), (override));
};

class MockActivityService : public VS::IActivityService {
 public:
  MOCK_METHOD(VS::ASAllDownloadsAction, AllDownloadsAction, (), (override));
  // A test fills BlockingActivities with MockBlockingActivity objects held in a vector view;
  // without an action the view is null.
  MOCK_METHOD((std::shared_ptr<pal::IVectorView<std::shared_ptr<VS::BlockingActivity>>>), BlockingActivities, (),
              (override));
};

class MockBlockingActivity : public VS::BlockingActivity {
 public:
  // Reason returns a default-constructed BlockingReason and CanCancel returns false until a test
  // sets other values.
  MOCK_METHOD(VS::BlockingReason, Reason, (), (override));
  MOCK_METHOD(bool, CanCancel, (), (override));
};

class MockDialogPresenter : public VS::IDialogPresenter {
 public:
  // ShowDialogAsync takes five strings, an object, an int32 and a bool, in that order; an
  // expectation gives matchers for all eight, using _ for the ones it ignores.
  MOCK_METHOD(IAsyncOperation<VS::DialogResult>, ShowDialogAsync,
              (const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&,
               ObjectPtr, std::int32_t, bool),
              (override));
};

class MockDialogService : public VS::IDialogService {
 public:
  // GetDialogPresenter chains to a MockDialogPresenter when a test returns one from it.
  MOCK_METHOD(std::shared_ptr<VS::IDialogPresenter>, GetDialogPresenter, (), (override));
};

class MockNotificationService : public VS::INotificationService {
 public:
  MOCK_METHOD(IAsyncAction, HandleNotificationAsync, (std::shared_ptr<VS::NotificationArgs>), (override));
};

class MockNotificationArgsFactory : public VS::INotificationArgsFactory {
 public:
  // CreateInstance takes a uint32 and an object; a test returns its own NotificationArgs from it
  // and can then match that same pointer in HandleNotificationAsync.
  MOCK_METHOD(std::shared_ptr<VS::NotificationArgs>, CreateInstance, (std::uint32_t, ObjectPtr), (override));
};

class MockDataSource : public VS::IDataSource {
 public:
  // FetchAsync takes two strings by const reference, and matchers such as testing::Eq compare the
  // referenced text at the time of the call.
  MOCK_METHOD(IAsyncOperation<std::wstring>, FetchAsync, (const std::wstring&, const std::wstring&), (override));
};

// The bridge as GetServiceBridge returns it: its class interface and IServiceBridge.
class MockServiceBridge : public VS::ServiceBridge, public VS::IServiceBridge {
 public:
  // These three override whichever base declares them. Because one object is both types, the same
  // mock can be returned from GetServiceBridge and passed to the playback view-model factory,
  // which takes IServiceBridge.
  MOCK_METHOD(std::int32_t, RegisterVideoPlaybackClient, (std::shared_ptr<CM::IVideoPlaybackClient>), (override));
  MOCK_METHOD(void, SetHostContext, (std::shared_ptr<VS::IHostContext>), (override));
  // GetDataSource returns null by default; returning a MockDataSource lets a test script
  // FetchAsync.
  MOCK_METHOD(std::shared_ptr<VS::IDataSource>, GetDataSource, (), (override));
};

class MockHostContext : public VS::IHostContext {
 public:
  // GetPerformanceContext returns an untyped ObjectPtr, which is null unless an action supplies
  // one.
  MOCK_METHOD(ObjectPtr, GetPerformanceContext, (), (override));
  MOCK_METHOD(void, NotifyDeactivated, (), (override));
  MOCK_METHOD(void, NotifyClosed, (), (override));
};

class MockCustomPerformanceEventFactory : public VS::ICustomPerformanceEventFactory {
 public:
  MOCK_METHOD(std::shared_ptr<VS::CustomPerformanceEvent>, CreateInstance, (const std::wstring&, ObjectPtr),
              (override));
};

class MockLoggingServiceStatics : public VS::ILoggingServiceStatics {
 public:
  // Log takes two int32 values and a message, so a test can match the text with testing::HasSubstr
  // and ignore the numbers with _.
  MOCK_METHOD(void, Log, (std::int32_t, std::int32_t, const std::wstring&), (override));
};

class MockDispatcher : public VS::IDispatcher {
 public:
  // TryEnqueue returns false when no action is set, so code that checks the result sees a refused
  // enqueue; an action that returns true reaches the accepted branch.
  MOCK_METHOD(bool, TryEnqueue, (Handler), (override));
  // TryEnqueueWithPriority is a separate mock, so an expectation on TryEnqueue does not match
  // calls that pass a priority.
  MOCK_METHOD(bool, TryEnqueueWithPriority, (std::int32_t, Handler), (override));
};

class MockDispatcherStatics : public VS::IDispatcherStatics {
 public:
  // GetUIDispatcher returns null until an action returns, for example, a MockDispatcher.
  MOCK_METHOD(std::shared_ptr<VS::IDispatcher>, GetUIDispatcher, (), (override));
};

class MockEventBus : public VS::IEventBus {
 public:
  // Each Raise method takes a sender object and one value, so an expectation can ignore the sender
  // with _ and check only the value.
  MOCK_METHOD(void, RaiseWindowActivated, (ObjectPtr, pal::WindowActivationState), (override));
  MOCK_METHOD(void, RaiseUserActivity, (ObjectPtr, pal::DateTime), (override));
  MOCK_METHOD(void, RaiseWindowVisibilityChanged, (ObjectPtr, bool), (override));
  MOCK_METHOD(void, RaiseSessionChanged, (ObjectPtr, bool), (override));
  MOCK_METHOD(void, RaisePowerSettingChanged, (ObjectPtr, bool), (override));
};

class MockEventBusFactoryStatics : public VS::IEventBusFactoryStatics {
 public:
  MOCK_METHOD(std::shared_ptr<VS::IEventBus>, GetEventBus, (), (override));
};

class MockPlayer : public VS::IPlayer {
 public:
  // This is the same one-argument overload pair as on MockServiceProvider, so a test picks one
  // with a typed matcher.
  MOCK_METHOD(EventToken, PropertyChanged, (pal::PropertyChangedEventHandler), (override));
  MOCK_METHOD(void, PropertyChanged, (EventToken), (override));
  MOCK_METHOD(ObjectPtr, GetNowPlayingItem, (), (override));
  MOCK_METHOD(IAsyncAction, StopPlaybackAsync, (), (override));
};

class MockPlayerStatics : public VS::IPlayerStatics {
 public:
  MOCK_METHOD(std::shared_ptr<VS::IPlayer>, GetPlayer, (), (override));
};

class MockAppContext : public VS::IAppContext {
 public:
  // A test can order Initialize and Uninitialize with testing::InSequence to check that teardown
  // follows startup.
  MOCK_METHOD(void, Initialize, (), (override));
  MOCK_METHOD(void, Uninitialize, (), (override));
};

class MockAppContextStatics : public VS::IAppContextStatics {
 public:
  MOCK_METHOD(std::shared_ptr<VS::IAppContext>, GetAppContext, (), (override));
};

// For TVServices, TVModels and TVControls alike.
class MockModuleStatics : public Vexa::IModuleStatics {
 public:
  MOCK_METHOD(void, Initialize, (), (override));
  MOCK_METHOD(void, Uninitialize, (), (override));
};

class MockApplicationDataContainer : public VS::IApplicationDataContainer {
 public:
  // Values returns the property set a test prepares; chaining MockApplicationDataServiceStatics,
  // MockApplicationData and this container reaches the local settings.
  MOCK_METHOD(std::shared_ptr<pal::IPropertySet>, Values, (), (override));
};

class MockApplicationData : public VS::IApplicationData {
 public:
  MOCK_METHOD(std::shared_ptr<VS::IApplicationDataContainer>, LocalSettings, (), (override));
};

class MockApplicationDataServiceStatics : public VS::IApplicationDataServiceStatics {
 public:
  MOCK_METHOD(std::shared_ptr<VS::IApplicationData>, GetApplicationData, (), (override));
};

class MockTVLoggingManager : public VS::TVLogging::ITVLoggingManager {
 public:
  // The four setters are independent mocks, so a test that expects only some of them leaves the
  // rest to NiceMock or to an allowance with testing::AnyNumber.
  MOCK_METHOD(void, SetOutputFolder, (const std::wstring&), (override));
  MOCK_METHOD(void, SetFileLoggingEnabled, (bool), (override));
  MOCK_METHOD(void, SetVerboseJsonLoggingEnabled, (bool), (override));
  MOCK_METHOD(void, SetVerboseValueStoreLoggingEnabled, (bool), (override));
};

class MockTVLoggingManagerStatics : public VS::TVLogging::ITVLoggingManagerStatics {
 public:
  MOCK_METHOD(std::shared_ptr<VS::TVLogging::ITVLoggingManager>, GetLoggingManager, (), (override));
};

class MockMainPageViewModelStatics : public CM::IMainPageViewModelStatics {
 public:
  // CreateAsync receives the ServiceProvider, which a test can match against the
  // MockServiceProvider it gave to the code under test.
  MOCK_METHOD(IAsyncOperation<std::shared_ptr<CM::MainPageViewModel>>, CreateAsync,
              (std::shared_ptr<VS::ServiceProvider>), (override));
};

class MockActionHelperStatics : public CM::IActionHelperStatics {
 public:
  // The strings arrive as a shared_ptr to a view, so a matcher has to go through the pointer
  // (testing::Pointee) to look at the URIs.
  MOCK_METHOD(ObjectPtr, CreateOpenUrisAction, (std::shared_ptr<pal::IVectorView<std::wstring>>, ObjectPtr, ObjectPtr),
              (override));
};

// ---- playback ------------------------------------------------------------------------------------

class MockVideoPlaybackViewModel : public CM::IVideoPlaybackViewModel {
 public:
  // PropertyChanged is overloaded here as on the provider, so a test tells the two apart with a
  // typed matcher.
  MOCK_METHOD(EventToken, PropertyChanged, (pal::PropertyChangedEventHandler), (override));
  MOCK_METHOD(void, PropertyChanged, (EventToken), (override));
  MOCK_METHOD(void, StartWithParameters, (std::shared_ptr<pal::StringMap>), (override));
  MOCK_METHOD(IAsyncAction, StartOrQueueAsync, (std::shared_ptr<VS::StartOrQueuePlaybackArgs>), (override));
  MOCK_METHOD(ObjectPtr, PlaybackResult, (), (override));
  MOCK_METHOD(void, PreparePlaybackResult, (), (override));
  MOCK_METHOD(void, FirstRelayedCall, (ObjectPtr), (override));
  // The getter and setter of ClipSequenceViewModel differ in arity, so EXPECT_CALL(m,
  // ClipSequenceViewModel()) and ClipSequenceViewModel(_) each pick one overload without a typed
  // matcher.
  MOCK_METHOD(std::shared_ptr<CM::ClipSequenceViewModel>, ClipSequenceViewModel, (), (override));
  MOCK_METHOD(void, ClipSequenceViewModel, (std::shared_ptr<CM::ClipSequenceViewModel>), (override));
  MOCK_METHOD(void, PrepareForClipSequence, (), (override));
  MOCK_METHOD(void, SecondRelayedCall, (ObjectPtr, ObjectPtr, ObjectPtr), (override));
  MOCK_METHOD(void, PresentPage, (std::shared_ptr<pal::UIElement>), (override));
  MOCK_METHOD(void, ThirdRelayedCall, (), (override));
  // Until an action is set, the bool getters in this class return false and the wstring getters
  // return an empty string.
  MOCK_METHOD(bool, IsFullscreenModeEnabled, (), (override));
  MOCK_METHOD(void, ExitFullscreenMode, (), (override));
  MOCK_METHOD(std::wstring, WindowInteractionState, (), (override));
  MOCK_METHOD(std::shared_ptr<pal::ICommand>, SecondaryGoLiveCommand, (), (override));
  MOCK_METHOD(bool, IsPlayerWindowOpen, (), (override));
  MOCK_METHOD(std::shared_ptr<CM::DynamicPlayerTabsViewModel>, DynamicPlayerTabsViewModel, (), (override));
  MOCK_METHOD(std::wstring, CurrentCanonicalId, (), (override));
  MOCK_METHOD(std::wstring, CurrentDunmereId, (), (override));
  MOCK_METHOD(std::wstring, CurrentPlayablePassThrough, (), (override));
  MOCK_METHOD(std::wstring, CurrentEntityType, (), (override));
  MOCK_METHOD(bool, CanShowInfoTab, (), (override));
};

class MockVideoPlaybackViewModelFactory : public CM::IVideoPlaybackViewModelFactory {
 public:
  // CreateInstance receives the window host and the bridge as IServiceBridge, which a
  // MockServiceBridge can supply.
  MOCK_METHOD(std::shared_ptr<CM::IVideoPlaybackViewModel>, CreateInstance,
              (std::shared_ptr<CM::IPlaybackWindowHost>, std::shared_ptr<VS::IServiceBridge>), (override));
};

class MockPlaybackWindowHost : public CM::IPlaybackWindowHost {
 public:
  // AttachPage receives the element that the code under test built, which testing::SaveArg can
  // capture for later checks.
  MOCK_METHOD(void, AttachPage, (std::shared_ptr<pal::UIElement>), (override));
  MOCK_METHOD(bool, QueryWindowFlag, (), (override));
};

class MockDynamicPlayerTabsViewModel : public CM::DynamicPlayerTabsViewModel {
 public:
  MOCK_METHOD(std::shared_ptr<pal::ICommand>, NavigateToTab, (), (override));
};

class MockDynamicPlayerTabCacheItem : public CM::DynamicPlayerTabCacheItem {
 public:
  MOCK_METHOD(ObjectPtr, CachedContent, (), (override));
  // IsStale returns false unless an action says otherwise, so an item with no setup reports fresh
  // content.
  MOCK_METHOD(bool, IsStale, (), (override));
  MOCK_METHOD(void, MarkRefreshed, (), (override));
};

class MockDynamicPlayerTabsCacheProvider : public CM::IDynamicPlayerTabsCacheProvider {
 public:
  // GetCacheItem returns null for every key unless an action is set; StoreContent takes the key
  // and the content for matching.
  MOCK_METHOD(std::shared_ptr<CM::DynamicPlayerTabCacheItem>, GetCacheItem, (const std::wstring&), (override));
  MOCK_METHOD(void, StoreContent, (const std::wstring&, ObjectPtr), (override));
};

class MockVideoPlaybackPageFactory : public UIV::IVideoPlaybackPageFactory {
 public:
  // CreateInstance takes the view model and an IPlaybackWindowSite, which is a different type from
  // the IPlaybackWindowHost given to the view-model factory.
  MOCK_METHOD(std::shared_ptr<pal::UIElement>, CreateInstance,
              (std::shared_ptr<CM::IVideoPlaybackViewModel>, std::shared_ptr<CM::IPlaybackWindowSite>), (override));
};

class MockJsonPage : public pal::FrameworkElement, public UIV::JsonPage {
 public:
  // This mock is both a platform element and a JsonPage, so one object can be returned wherever
  // either type is expected.
  MOCK_METHOD(void, SetViewModel, (std::shared_ptr<UIVM::JsonPageViewModel>), (override));
};

class MockJsonPageViewModelFactory : public UIVM::IJsonPageViewModelFactory {
 public:
  MOCK_METHOD(std::shared_ptr<UIVM::JsonPageViewModel>, CreateInstance,
              (std::shared_ptr<VS::ServiceProvider>, std::shared_ptr<UIVM::IJsonPageArguments>), (override));
};

class MockParser : public UIVM::IParser {
 public:
  // Parse returns a null ObjectPtr for any input unless an action is set.
  MOCK_METHOD(ObjectPtr, Parse, (const std::wstring&), (override));
};

class MockParserFactoryStatics : public UIVM::IParserFactoryStatics {
 public:
  MOCK_METHOD(std::shared_ptr<UIVM::IParser>, CreateParser, (std::shared_ptr<VS::ServiceProvider>), (override));
};

class MockPatch : public UIVM::IPatch {
 public:
  // IsEmpty returns false by default, so a patch with no action set counts as non-empty.
  MOCK_METHOD(bool, IsEmpty, (), (override));
  MOCK_METHOD(void, Apply, (), (override));
};

class MockPatcherStatics : public UIVM::IPatcherStatics {
 public:
  MOCK_METHOD(IAsyncOperation<std::shared_ptr<UIVM::IPatch>>, CreatePatchAsync,
              (const std::wstring&, ObjectPtr, ObjectPtr), (override));
};

class MockCustomPageViewModelFactoryStatics : public UIVM::ICustomPageViewModelFactoryStatics {
 public:
  MOCK_METHOD(ObjectPtr, Create, (std::shared_ptr<VS::ServiceProvider>), (override));
};

// ---- UI ------------------------------------------------------------------------------------------

// A framework window that is also a platform window (as the main window is).
class MockFrameworkWindow : public pal::Window, public UIC::IWindow {
 public:
  MOCK_METHOD(void, SetPlacement, (const pal::Rect&), (override));
  MOCK_METHOD(void, SetIcon, (std::int32_t), (override));
  MOCK_METHOD(void, SetMinimumSize, (const pal::Size&), (override));
  MOCK_METHOD(void, SetWindowState, (std::int32_t), (override));
  MOCK_METHOD(void, SetWindowMode, (std::int32_t), (override));
  MOCK_METHOD(void, ResetWindowMode, (), (override));
  MOCK_METHOD(void, SetFirstWindowFlag, (bool), (override));
  MOCK_METHOD(void, SetSecondWindowFlag, (bool), (override));
  MOCK_METHOD(void, SetWindowElement, (std::shared_ptr<UIC::IWindowElement>), (override));
  // Each window event is an add/remove pair whose overloads both take one argument, so a test
  // chooses between them with testing::A<EventToken>() or a typed handler matcher.
  MOCK_METHOD(EventToken, WindowClosing, (Handler<UIC::WindowClosingEventArgs>), (override));
  MOCK_METHOD(void, WindowClosing, (EventToken), (override));
  MOCK_METHOD(EventToken, WindowPositionChanged, (Handler<UIC::WindowPositionChangedEventArgs>), (override));
  MOCK_METHOD(void, WindowPositionChanged, (EventToken), (override));
  MOCK_METHOD(EventToken, WindowStateChanged, (Handler<UIC::WindowStateChangedEventArgs>), (override));
  MOCK_METHOD(void, WindowStateChanged, (EventToken), (override));
  MOCK_METHOD(EventToken, PowerSettingChanged, (Handler<UIC::PowerSettingChangedEventArgs>), (override));
  MOCK_METHOD(void, PowerSettingChanged, (EventToken), (override));
  MOCK_METHOD(EventToken, SessionChanged, (Handler<UIC::SessionChangedEventArgs>), (override));
  MOCK_METHOD(void, SessionChanged, (EventToken), (override));
};

class MockAskUserDialog : public UIC::AskUserDialog {
 public:
  // Getters are const and setters are not, as in the base. The getter and setter of each property
  // differ in arity, so they need no typed matcher.
  MOCK_METHOD(ObjectPtr, Title, (), (const, override));
  MOCK_METHOD(void, Title, (ObjectPtr), (override));
  MOCK_METHOD(ObjectPtr, Content, (), (const, override));
  MOCK_METHOD(void, Content, (ObjectPtr), (override));
  MOCK_METHOD(std::wstring, PrimaryButtonText, (), (const, override));
  MOCK_METHOD(void, PrimaryButtonText, (std::wstring), (override));
  MOCK_METHOD(std::wstring, SecondaryButtonText, (), (const, override));
  MOCK_METHOD(void, SecondaryButtonText, (std::wstring), (override));
  MOCK_METHOD(std::wstring, CloseButtonText, (), (const, override));
  MOCK_METHOD(void, CloseButtonText, (std::wstring), (override));
  MOCK_METHOD(pal::ContentDialogButton, DefaultButton, (), (const, override));
  MOCK_METHOD(void, DefaultButton, (pal::ContentDialogButton), (override));
  MOCK_METHOD(IAsyncOperation<pal::ContentDialogResult>, ShowAsync, (), (override));
  MOCK_METHOD(void, SetMessage, (const std::wstring&), (override));
};

class MockLicenseAgreementControl : public UIC::LicenseAgreementControl {
 public:
  // RequestAcceptanceAsync takes no parameters; a test sets the operation it returns to script
  // either acceptance or refusal.
  MOCK_METHOD(IAsyncOperation<bool>, RequestAcceptanceAsync, (), (override));
};

class MockLinkNavigator : public UIV::ILinkNavigator {
 public:
  // NavigateToLinkAsync takes a link and a bool; a test reaches this mock through
  // MockMainPage::GetLinkNavigator by returning it there.
  MOCK_METHOD(IAsyncAction, NavigateToLinkAsync, (const std::wstring&, bool), (override));
};

// A main page that is also a platform element (its FlowDirection, window content).
class MockMainPage : public pal::FrameworkElement, public UIV::MainPage {
 public:
  MOCK_METHOD(void, SetViewModel, (std::shared_ptr<CM::MainPageViewModel>), (override));
  // GetWindowElement returns an untyped ObjectPtr, which is null by default.
  MOCK_METHOD(ObjectPtr, GetWindowElement, (), (override));
  MOCK_METHOD(std::shared_ptr<UIV::ILinkNavigator>, GetLinkNavigator, (), (override));
};

class MockUIBroker : public UIV::IUIBroker {
 public:
  MOCK_METHOD(void, Start, (), (override));
  MOCK_METHOD(void, Stop, (), (override));
  // DispatchAction returns a null ObjectPtr unless the test supplies a result.
  MOCK_METHOD(ObjectPtr, DispatchAction, (ObjectPtr), (override));
};

class MockUIBrokerStatics : public UIV::IUIBrokerStatics {
 public:
  MOCK_METHOD(void, SetServiceProvider, (std::shared_ptr<VS::ServiceProvider>), (override));
};

class MockLocalizationServiceStatics : public Vexa::UI::ILocalizationServiceStatics {
 public:
  MOCK_METHOD(void, Initialize, (), (override));
  // GetFlowDirection returns a default-constructed pal::FlowDirection unless an action sets one.
  MOCK_METHOD(pal::FlowDirection, GetFlowDirection, (), (override));
};

class MockXamlType : public pal::IXamlType {
 public:
  // These getters are const, as in the base; FullName and BaseTypeName default to empty strings
  // and IsConstructible defaults to false.
  MOCK_METHOD(std::wstring, FullName, (), (const, override));
  MOCK_METHOD(std::wstring, BaseTypeName, (), (const, override));
  MOCK_METHOD(bool, IsConstructible, (), (const, override));
  MOCK_METHOD(ObjectPtr, ActivateInstance, (), (const, override));
};

class MockXamlMetadataProvider : public pal::IXamlMetadataProvider {
 public:
  MOCK_METHOD(std::shared_ptr<pal::IXamlType>, GetXamlType, (const pal::TypeName&), (override));
  // GetXamlType is overloaded on a TypeName and on a wstring_view, each a single argument, so an
  // expectation needs testing::A<const pal::TypeName&>() or testing::A<std::wstring_view>().
  MOCK_METHOD(std::shared_ptr<pal::IXamlType>, GetXamlType, (std::wstring_view), (override));
  MOCK_METHOD(std::vector<pal::XmlnsDefinition>, GetXmlnsDefinitions, (), (override));
};

class MockControlsLibrary : public Korvo::Controls::IControlsLibrary {
 public:
  MOCK_METHOD(void, Startup, (), (override));
  MOCK_METHOD(void, Shutdown, (), (override));
  // ViewsXamlMetadataProvider returns null unless set; a test returns a MockXamlMetadataProvider
  // from it to drive type lookups.
  MOCK_METHOD(std::shared_ptr<pal::IXamlMetadataProvider>, ViewsXamlMetadataProvider, (), (override));
};

}  // namespace mocks
