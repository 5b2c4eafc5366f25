// The main window's geometry (placed where the user left it, sized from the layout values on a first
// run, followed while it is open) and the application's side of the window's end.
#include "app_host/LocalSettings.h"
#include "framework/Modules.h"
#include "framework/controls/KorvoControls.h"
#include "framework/services/HostContext.h"
#include "framework/ui/IWindow.h"
#include "framework/ui/UIBroker.h"
#include "korvo/App.h"
#include "platform/instance/AppInstance.h"
#include "platform/runtime/PropertyValue.h"
#include "platform/ui/CoreApplication.h"
#include "platform/ui/Window.h"
#include "shared_utils/AppResources.h"

namespace Korvo {
namespace {

namespace VxControls = Vexa::UI::Controls;

double LayoutValue(std::wstring_view key, double defaultValue) {
  return pal::TryUnbox<double>(SharedUtils::FindAppResource(key)).value_or(defaultValue);
}

// A removal that finds nothing to remove, as the property set may answer it.
bool IsToleratedRemovalFailure(pal::HRESULT hr) {
  return hr == pal::E_BOUNDS || hr == pal::E_FAIL || hr == pal::HRESULT_FROM_WIN32(pal::ERROR_FILE_NOT_FOUND);
}

}  // namespace

// A positive saved size means a saved geometry exists, and only the normal state restores its
// rectangle. Launch reads the size with zero defaults, so a first run lands in the else branches.
void App::ApplyInitialWindowPlacement() {
  if (windowWidth > 0 && windowHeight > 0) {
    if (windowState == VxControls::kWindowStateNormal) {
      mainWindow->SetPlacement(pal::Rect{windowX, windowY, windowWidth, windowHeight});
      mainWindow->SetWindowState(VxControls::kWindowStateNormal);
    } else {
      // A saved maximized or other state is applied on its own, and the saved rectangle is left
      // for a later restore.
      mainWindow->SetWindowState(windowState);
    }
  } else if (windowState == VxControls::kWindowStateNormal) {
    ApplyDefaultWindowSize();
  } else {
    mainWindow->SetWindowState(windowState);
  }
}

// Picks a first-run size from three layout values, with built-in defaults where a value is absent.
// A screen-wide window narrower than the snap point is maximized (1000 < 1200). One wider than the
// content maximum plus the open pane is narrowed to that sum (2560 > 1680 + 290, so 1970) at the
// tracked position. Widths in between are kept.
void App::ApplyDefaultWindowSize() {
  const double snap = LayoutValue(L"NormalWindowSnapPoint", 1200.0);
  const double pane = LayoutValue(L"NavigationOpenPaneWidth", 290.0);
  const double maximum = LayoutValue(L"MaxContentAreaWidth", 1680.0);
  const auto bounds = pal::As<pal::Window>(mainWindow)->Bounds();
  const double width = bounds.Width;
  // A resource that is missing or not a double falls back to the default given here.
  if (snap > width) {
    mainWindow->SetWindowState(VxControls::kWindowStateMaximized);
  } else if (width > maximum + pane) {
    mainWindow->SetPlacement(pal::Rect{windowX, windowY, static_cast<float>(maximum + pane), bounds.Height});
  }
}

void App::OnMainWindowPositionChanged(const pal::ObjectPtr&,
                                      const std::shared_ptr<VxControls::WindowPositionChangedEventArgs>& args) {
  // While maximized the tracked values keep the last normal geometry, so a later restore and the
  // saved settings use it.
  if (windowState == VxControls::kWindowStateMaximized) return;
  windowX = args->Position().X;
  windowY = args->Position().Y;
}

void App::OnMainWindowSizeChanged(const pal::ObjectPtr&, const std::shared_ptr<pal::WindowSizeChangedEventArgs>& args) {
  if (windowState == VxControls::kWindowStateMaximized) return;
  windowWidth = args->Size().Width;
  windowHeight = args->Size().Height;
}

void App::OnMainWindowStateChanged(const pal::ObjectPtr&,
                                   const std::shared_ptr<VxControls::WindowStateChangedEventArgs>& args) {
  windowState = args->WindowState();
}

// Undoes the launch: the activation handler is dropped first, then the modules stop in the reverse
// of their start order.
void App::OnMainWindowClosed(const pal::ObjectPtr& sender,
                             const std::shared_ptr<Vexa::Services::IHostContext>& hostContext,
                             const pal::SharedEventToken& closedToken) {
  pal::AppInstance::GetCurrent()->Activated(activatedToken);
  Korvo::Controls::Module::Shutdown();
  Vexa::UI::Views::TVControls::Uninitialize();
  Vexa::UI::ViewModels::TVModels::Uninitialize();
  Vexa::Services::TVServices::Uninitialize();
  // The closed handler revokes itself through the token that was shared with its own lambda.
  pal::As<pal::Window>(pal::As<VxControls::IWindow>(sender))->Closed(*closedToken);
  hostContext->NotifyClosed();

  // The geometry is saved only after the framework is down, from the values the handlers last
  // tracked.
  AppCommon::SetSingleSetting(AppCommon::kInitialWindowPositionXKey, windowX);
  AppCommon::SetSingleSetting(AppCommon::kInitialWindowPositionYKey, windowY);
  AppCommon::SetSingleSetting(AppCommon::kInitialWindowWidthKey, windowWidth);
  AppCommon::SetSingleSetting(AppCommon::kInitialWindowHeightKey, windowHeight);
  AppCommon::SetSetting(AppCommon::kInitialWindowStateKey, pal::PropertyValue::CreateInt32(windowState));

  // Removing the main window's entry first leaves only other windows among the property set's
  // items.
  const auto properties = pal::CoreApplication::Properties();
  try {
    properties->Remove(L"MainWindow");
  } catch (const pal::HResultError& error) {
    if (!IsToleratedRemovalFailure(error.code())) throw;
  }
  // Windows are gathered before any is closed, so none is closed while the items are being walked.
  std::vector<std::shared_ptr<pal::Window>> others;
  for (const auto& [key, value] : properties->Items())
    if (auto window = pal::TryAs<pal::Window>(value)) others.push_back(std::move(window));
  for (const auto& window : others) window->Close();

  // The element and content are detached before the last reference goes. The broker stops last,
  // and only if the resource still exists.
  mainWindow->SetWindowElement(nullptr);
  pal::As<pal::Window>(mainWindow)->Content(nullptr);
  mainWindow = nullptr;
  if (const auto broker = SharedUtils::FindAppResource(L"UIBroker"))
    pal::As<Vexa::UI::Views::IUIBroker>(broker)->Stop();
}

}  // namespace Korvo
