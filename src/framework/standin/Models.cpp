// The stand-in's view-model side: the main page's view model, the custom page view-model factory, the
// open-URIs action and the UI broker that dispatches it.
#include <fmt/format.h>
#include <fmt/xchar.h>

#include "framework/services/ActionHelper.h"
#include "framework/services/MainPageViewModel.h"
#include "framework/services/ServiceProvider.h"
#include "framework/standin/Registration.h"
#include "framework/standin/World.h"
#include "framework/ui/UIBroker.h"
#include "framework/ui/ViewModels.h"
#include "platform/ui/Terminal.h"

namespace Vexa::StandIn::detail {
namespace {

using namespace Vexa::Services;

// Answers the registered class name as its runtime class name and adds nothing else;
// MainPageViewModelStatics hands out instances of it.
class MainPageViewModelImpl final : public CommonModels::MainPageViewModel {
 public:
  std::wstring GetRuntimeClassName() const override { return ClassName; }
};

class MainPageViewModelStatics final : public CommonModels::IMainPageViewModelStatics {
 public:
  pal::IAsyncOperation<std::shared_ptr<CommonModels::MainPageViewModel>> CreateAsync(
      std::shared_ptr<ServiceProvider> container) override {
    // The profile decides the outcome: when mainPageViewModel is off, the record ends in "-> null"
    // and the operation completes with a null view model, so callers must handle a null result.
    const bool available = Profile().mainPageViewModel;
    Record(std::wstring(L"MainPageViewModel.CreateAsync(") + (container ? L"container" : L"null") + L") -> " +
           (available ? L"view model" : L"null"));
    std::shared_ptr<CommonModels::MainPageViewModel> viewModel;
    if (available) viewModel = std::make_shared<MainPageViewModelImpl>();
    // The operation is already complete when it is returned; no work runs later.
    return pal::MakeCompletedOperation(std::move(viewModel));
  }
};

class PageViewModelFactory final : public IPageViewModelFactory {
 public:
  std::wstring GetRuntimeClassName() const override { return L"Vexa.UI.ViewModels.CustomPageViewModelFactory"; }
};

class CustomPageViewModelFactoryStatics final : public UI::ViewModels::ICustomPageViewModelFactoryStatics {
 public:
  // The container is only recorded, never kept, and each call returns a new factory.
  pal::ObjectPtr Create(std::shared_ptr<ServiceProvider> container) override {
    Record(std::wstring(L"CustomPageViewModelFactory.Create(") + (container ? L"container" : L"null") + L")");
    return std::make_shared<PageViewModelFactory>();
  }
};

// Carries the URIs collected by CreateOpenUrisAction, so UIBrokerImpl::DispatchAction can
// recognize the action by its type and read them back.
class OpenUrisAction final : public pal::IInspectable {
 public:
  explicit OpenUrisAction(std::vector<std::wstring> uris) : uris_(std::move(uris)) {}
  const std::vector<std::wstring>& Uris() const { return uris_; }
  std::wstring GetRuntimeClassName() const override { return L"Vexa.Services.CommonModels.OpenUrisAction"; }

 private:
  std::vector<std::wstring> uris_;
};

class ActionHelperStatics final : public CommonModels::IActionHelperStatics {
 public:
  // The two trailing arguments are ignored; a null uris view gives an empty list, recorded as
  // "ActionHelper.CreateOpenUrisAction([])".
  pal::ObjectPtr CreateOpenUrisAction(std::shared_ptr<pal::IVectorView<std::wstring>> uris, pal::ObjectPtr,
                                      pal::ObjectPtr) override {
    std::vector<std::wstring> list;
    if (uris)
      for (std::uint32_t i = 0; i < uris->Size(); ++i) list.push_back(uris->GetAt(i));
    std::wstring text;
    // Each URI goes through Quote, and ", " is put only between entries, so two URIs give two
    // quoted texts joined by one separator.
    for (const auto& uri : list) text += (text.empty() ? L"" : L", ") + Quote(uri);
    Record(L"ActionHelper.CreateOpenUrisAction([" + text + L"])");
    return std::make_shared<OpenUrisAction>(std::move(list));
  }
};

class UIBrokerImpl final : public UI::Views::IUIBroker {
 public:
  void Start() override { Record(L"UIBroker.Start()"); }
  void Stop() override { Record(L"UIBroker.Stop()"); }
  // Only an OpenUrisAction is acted on, with one record and one terminal line per URI and none for
  // an empty list. Any other action is recorded by its runtime class name, or as "null". In every
  // case the same action is returned to the caller.
  pal::ObjectPtr DispatchAction(pal::ObjectPtr action) override {
    if (auto open = pal::TryAs<OpenUrisAction>(action)) {
      for (const auto& uri : open->Uris()) {
        Record(L"UIBroker.DispatchAction: open " + Quote(uri));
        pal::Terminal::Current()->PrintLine(L"framework: opening " + uri);
      }
    } else {
      Record(L"UIBroker.DispatchAction(" + (action ? action->GetRuntimeClassName() : std::wstring(L"null")) + L")");
    }
    return action;
  }
  std::wstring GetRuntimeClassName() const override { return UI::Views::UIBroker::ClassName; }
};

class UIBrokerFactory final : public UI::Views::IUIBrokerStatics {
 public:
  // Each activation makes a new broker; no instance is shared.
  pal::ObjectPtr ActivateInstance() override { return std::make_shared<UIBrokerImpl>(); }
  void SetServiceProvider(std::shared_ptr<ServiceProvider> container) override {
    Record(std::wstring(L"UIBroker.SetServiceProvider(") + (container ? L"container" : L"null") + L")");
  }
};

}  // namespace

// Each of the four factories is registered under the class name the program asks for.
void RegisterModels() {
  pal::RegisterActivationFactory(CommonModels::MainPageViewModel::ClassName,
                                 std::make_shared<MainPageViewModelStatics>());
  pal::RegisterActivationFactory(UI::ViewModels::CustomPageViewModelFactory::ClassName,
                                 std::make_shared<CustomPageViewModelFactoryStatics>());
  pal::RegisterActivationFactory(CommonModels::ActionHelper::ClassName, std::make_shared<ActionHelperStatics>());
  pal::RegisterActivationFactory(UI::Views::UIBroker::ClassName, std::make_shared<UIBrokerFactory>());
}

}  // namespace Vexa::StandIn::detail
