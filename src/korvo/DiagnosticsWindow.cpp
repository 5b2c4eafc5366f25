#include "korvo/DiagnosticsWindow.h"

#include <mutex>

#include "platform/async/DispatcherQueue.h"
#include "platform/ui/Application.h"
#include "platform/ui/CoreApplication.h"
#include "platform/ui/Window.h"
#include "platform/ui/XamlTypes.h"

namespace Korvo {
namespace {

constexpr wchar_t kDiagnosticsTitle[] = L"Diagnostics";
constexpr pal::RectInt32 kDiagnosticsPlacement{0, 0, 800, 900};
constexpr wchar_t kDiagnosticsDisplayType[] = L"Korvo.Controls.DiagnosticsDisplay";

// Released only by Close; kept past static destruction, as the platform releases it at process exit.
std::shared_ptr<pal::Window>& RecordedWindow() {
  static auto* window = new std::shared_ptr<pal::Window>();
  return *window;
}

void ThrowIfNotUIThread() {
  if (!pal::DispatcherQueue::GetForCurrentThread())
    throw pal::HResultError(pal::RPC_E_WRONG_THREAD, L"the diagnostics window is made and used on the UI thread");
}

// The content: the controls library's display bound to data, when the application's type lookup knows it.
std::shared_ptr<pal::UIElement> MakeDiagnosticsDisplay(const pal::ObjectPtr& data) {
  const auto provider = pal::TryAs<pal::IXamlMetadataProvider>(pal::Application::Current());
  const auto type = provider ? provider->GetXamlType(kDiagnosticsDisplayType) : nullptr;
  if (!type) return nullptr;
  const auto display = pal::As<pal::FrameworkElement>(type->ActivateInstance());
  display->DataContext(data);
  return display;
}

class DiagnosticsWindowFactory final : public IDiagnosticsWindowStatics {
 public:
  pal::ObjectPtr ActivateInstance() override {
    throw pal::HResultError(pal::E_NOTIMPL, L"Korvo.DiagnosticsWindow has no instances");
  }

  void Show(pal::ObjectPtr data) override {
    ThrowIfNotUIThread();
    auto& recorded = RecordedWindow();
    if (!recorded) {
      // Recorded before it is configured: a failure below leaves a window that later calls only activate.
      recorded = std::make_shared<pal::Window>();
      const auto window = recorded;
      const auto appWindow = window->AppWindow();
      appWindow->SetPresenter(pal::AppWindowPresenterKind::Overlapped);
      const auto presenter = pal::As<pal::OverlappedPresenter>(appWindow->Presenter());
      presenter->IsMaximizable(true);
      presenter->IsMinimizable(true);
      presenter->IsResizable(true);
      appWindow->Title(kDiagnosticsTitle);
      appWindow->MoveAndResize(kDiagnosticsPlacement);
      // Without the display type (a controls library that lacks it) the window opens without content.
      if (auto display = MakeDiagnosticsDisplay(data)) window->Content(std::move(display));
    }
    recorded->Activate();
  }

  void Close() override {
    auto& recorded = RecordedWindow();
    if (!recorded) return;  // nothing to close, whichever thread asks
    ThrowIfNotUIThread();
    recorded->Close();  // a failure leaves the window recorded
    recorded.reset();
  }

  std::wstring GetRuntimeClassName() const override { return DiagnosticsWindow::ClassName; }
};

// Forwards to the shared factory, whoever asks for the class by name.
class DiagnosticsWindowExport final : public IDiagnosticsWindowStatics {
 public:
  pal::ObjectPtr ActivateInstance() override { return DiagnosticsWindow::Statics()->ActivateInstance(); }
  void Show(pal::ObjectPtr data) override { DiagnosticsWindow::Statics()->Show(std::move(data)); }
  void Close() override { DiagnosticsWindow::Statics()->Close(); }
};

pal::ObjectPtr LookUpDiagnosticsFactory(const std::shared_ptr<pal::PropertySet>& properties) {
  try {
    return properties->Lookup(DiagnosticsWindow::ClassName);
  } catch (const pal::HResultError& e) {
    if (e.code() == pal::E_BOUNDS) return nullptr;
    throw;
  }
}

}  // namespace

std::shared_ptr<IDiagnosticsWindowStatics> DiagnosticsWindow::Statics() {
  static std::mutex insertion;
  const auto properties = pal::CoreApplication::Properties();
  if (auto existing = LookUpDiagnosticsFactory(properties)) return pal::As<IDiagnosticsWindowStatics>(existing);
  std::lock_guard lock(insertion);
  if (auto existing = LookUpDiagnosticsFactory(properties)) return pal::As<IDiagnosticsWindowStatics>(existing);
  auto factory = std::make_shared<DiagnosticsWindowFactory>();
  properties->Insert(ClassName, factory);
  return factory;
}

std::shared_ptr<pal::IActivationFactory> MakeDiagnosticsWindowExport() {
  return std::make_shared<DiagnosticsWindowExport>();
}

}  // namespace Korvo
