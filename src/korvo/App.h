// The shell's XAML application object: one per process, made on the UI thread by the application start
// callback from this process's activation and held by the platform until the process ends. It owns the
// process-wide state of the user interface (the framework's service container, the main window, the
// quit confirmation, the application's subscriptions and the main window's geometry) and answers the
// XAML type lookups. Its constructor hands the service container to the framework before any page
// exists. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "app_host/ShutdownCoordinator.h"
#include "framework/services/ServiceProvider.h"
#include "framework/ui/IWindow.h"
#include "korvo/generated/AppBase.h"
#include "platform/async/Async.h"
#include "platform/async/DispatcherQueue.h"
#include "platform/async/Events.h"
#include "platform/async/PropertyChanged.h"
#include "platform/instance/ActivationArguments.h"
#include "platform/ui/Window.h"
#include "platform/ui/XamlTypes.h"

namespace Korvo {

class App final : public AppBase, public pal::IXamlMetadataProvider {
 public:
  // Throws the HResultError of a failing platform or framework call.
  explicit App(const std::shared_ptr<pal::AppActivationArguments>& arguments);
  ~App() override;

  void OnLaunched(const std::shared_ptr<pal::LaunchActivatedEventArgs>& args) override;

  // The program's own provider first; when it knows nothing, the controls library's provider (null
  // when neither knows the type).
  std::shared_ptr<pal::IXamlType> GetXamlType(const pal::TypeName& type) override;
  std::shared_ptr<pal::IXamlType> GetXamlType(std::wstring_view fullName) override;
  std::vector<pal::XmlnsDefinition> GetXmlnsDefinitions() override { return {}; }

  // Appends the framework's theme and common resources and the controls library's common resources to
  // the application's merged dictionaries, in this order.
  void AddThemeResources();
  // The framework's local setting "tv-splashscreen-enable" when it is stored as a Boolean; false when
  // the framework's data, its settings or the key is missing, or the value has another type.
  static bool IsSplashScreenEnabled();

  // The ordered stop of the framework when the UI queue shuts down: the player (something playing gets
  // up to 3000 ms after its stop to report the change), then the services, the container's teardown and
  // the application context. A player failure is recorded and passed over; a later failure ends the
  // action with that error. Starts on the UI thread; hold the App in a shared_ptr.
  pal::IAsyncAction ShutdownServicesAsync();
  pal::IAsyncAction StopPlayerAsync();

  // The launch: start-up checks, the framework's start, this process's activation and the main window.
  // Errors that outside input provokes (an empty argument, a path that no URI can be made from, a
  // malformed toast, a link the main page cannot navigate to) are logged and the program goes on; any
  // other error, a failing platform or framework call among them, ends the process through the
  // coroutine's fail-fast.
  pal::fire_and_forget LaunchAsync();
  pal::fire_and_forget StartServicesAsync();
  static pal::fire_and_forget OnServiceProviderPropertyChanged(std::weak_ptr<App> weakApp, pal::ObjectPtr sender,
                                                               std::shared_ptr<pal::PropertyChangedEventArgs> args);

  // The main page in the main window, its event wiring, and the hand-over of the launch's link. Ends the
  // process with 0 after the load-error dialog when the framework gives no main page view model.
  pal::IAsyncAction ShowMainWindow(std::wstring link);
  // Reports user activity to the event bus at most once per 5 seconds of steady-clock time since the
  // previous call.
  void ReportUserActivity();
  void OnMainWindowActivated(const std::shared_ptr<Vexa::Services::IHostContext>& hostContext,
                             const std::shared_ptr<pal::WindowActivatedEventArgs>& args);
  void OnMainWindowClosing(const pal::ObjectPtr& sender,
                           const std::shared_ptr<Vexa::UI::Controls::WindowClosingEventArgs>& args);
  static void OnMainWindowVisibilityChanged(const pal::ObjectPtr& sender,
                                            const std::shared_ptr<pal::WindowVisibilityChangedEventArgs>& args);
  static void OnPowerSettingChanged(const pal::ObjectPtr& sender,
                                    const std::shared_ptr<Vexa::UI::Controls::PowerSettingChangedEventArgs>& args);
  static void OnSessionChanged(const pal::ObjectPtr& sender,
                               const std::shared_ptr<Vexa::UI::Controls::SessionChangedEventArgs>& args);

  // The main window's geometry: applied before it is shown, followed while it is open (not while
  // maximised), saved when it has closed.
  void ApplyInitialWindowPlacement();
  void ApplyDefaultWindowSize();
  void OnMainWindowPositionChanged(const pal::ObjectPtr& sender,
                                   const std::shared_ptr<Vexa::UI::Controls::WindowPositionChangedEventArgs>& args);
  void OnMainWindowSizeChanged(const pal::ObjectPtr& sender,
                               const std::shared_ptr<pal::WindowSizeChangedEventArgs>& args);
  void OnMainWindowStateChanged(const pal::ObjectPtr& sender,
                                const std::shared_ptr<Vexa::UI::Controls::WindowStateChangedEventArgs>& args);
  void OnMainWindowClosed(const pal::ObjectPtr& sender,
                          const std::shared_ptr<Vexa::Services::IHostContext>& hostContext,
                          const pal::SharedEventToken& closedToken);

  // A later activation redirected from another process (any thread), and the hand-over of a link to
  // the main page (UI thread).
  pal::fire_and_forget OnNewAppInstanceActivated(pal::ObjectPtr sender,
                                                 std::shared_ptr<pal::AppActivationArguments> args);
  pal::IAsyncAction NavigateToDeepLinkAsync(std::wstring link, bool fromLaunch);
  // From the moment the main window's close is certain: later activations are answered that the
  // program is closing, and the links of those already taken reach the main page before the window
  // goes. UI thread.
  void StopTakingActivations();

  std::wstring GetRuntimeClassName() const override { return L"Korvo.App"; }

 private:
  std::shared_ptr<App> Self() { return std::static_pointer_cast<App>(shared_from_this()); }

  // The handling of an activation by its kind, for the launch and for later activations alike. Each
  // line it logs begins with the road's prefix ("OnLaunch", "OnNewAppInstanceActivated"); the Launch kind
  // is handled by the road's launchKind; a later activation reads a toast's argument before it writes the
  // toast's line, the launch writes the line first. The link for the main page (empty for none) is
  // written to link as soon as it is known, so that the caller still has it when a later step fails.
  // Errors reach the caller, which decides which of them the program survives. The road is held by
  // value: the coroutine may outlive the caller's text.
  using LaunchKindHandler =
      std::function<void(const std::shared_ptr<pal::AppActivationArguments>&, std::wstring& link)>;
  struct ActivationRoad {
    std::wstring logPrefix;
    LaunchKindHandler launchKind;
    bool toastArgumentFirst = false;
  };
  pal::IAsyncAction DispatchActivationAsync(std::shared_ptr<pal::AppActivationArguments> args, ActivationRoad road,
                                            std::wstring& link);

  template <typename Key>
  std::shared_ptr<pal::IXamlType> LookUpType(const Key& key);

  // Declared in this order; members are destroyed in reverse, which is the order of release.
  std::shared_ptr<pal::AppActivationArguments> activationArguments;
  pal::EventToken activatedToken;
  std::wstring commandLine;
  std::shared_ptr<pal::DispatcherQueue> dispatcherQueue;
  std::shared_ptr<Vexa::Services::ServiceProvider> serviceProvider;
  pal::WeakEventRevoker propertyChangedRevoker;
  std::shared_ptr<Vexa::UI::Controls::IWindow> mainWindow;
  std::shared_ptr<pal::IXamlMetadataProvider> controlsMetadataProvider;
  std::int64_t lastUserActivity = 0;  // steady clock, nanoseconds
  std::shared_ptr<AppCommon::ShutdownCoordinator> shutdownCoordinator;
  float windowX = 0;
  float windowY = 0;
  float windowWidth = 0;
  float windowHeight = 0;
  std::int32_t windowState = 0;
  // Set once the main window shows the main page: from then on a failure of the launch's last step
  // (the navigation to an outside link) leaves the program running.
  bool mainWindowShown = false;
  // The links of later activations that were taken and wait for their turn on the UI thread. A close
  // that comes first hands them to the main page itself: a sender told that its link was taken is
  // never let down.
  std::mutex linksOnTheirWayMutex;
  std::vector<std::shared_ptr<const std::wstring>> linksOnTheirWay;  // guarded by linksOnTheirWayMutex
};

}  // namespace Korvo
