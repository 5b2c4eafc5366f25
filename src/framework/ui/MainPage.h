// The framework's main page "Vexa.UI.Views.MainPage", made without arguments: a platform element that
// shows the main view model, gives the element for its window, and navigates to deep links through its
// link navigator. UI thread; a navigation completes on the UI thread.
#pragma once

#include <memory>
#include <string>

#include "platform/async/Async.h"
#include "platform/runtime/ActivationFactory.h"

namespace Vexa::Services::CommonModels {
class MainPageViewModel;
}

namespace Vexa::UI::Views {

class ILinkNavigator : public virtual pal::IInspectable {
 public:
  // fromLaunch: the link came with the first launch (true) or a later activation (false).
  virtual pal::IAsyncAction NavigateToLinkAsync(const std::wstring& link, bool fromLaunch) = 0;
};

class MainPage : public virtual pal::IInspectable {
 public:
  static constexpr wchar_t ClassName[] = L"Vexa.UI.Views.MainPage";
  static std::shared_ptr<MainPage> Create() { return pal::ActivateInstanceAs<MainPage>(ClassName); }

  virtual void SetViewModel(std::shared_ptr<Services::CommonModels::MainPageViewModel> viewModel) = 0;
  // The element for the window's SetWindowElement, or null.
  virtual pal::ObjectPtr GetWindowElement() = 0;
  // Null when the page cannot navigate to links.
  virtual std::shared_ptr<ILinkNavigator> GetLinkNavigator() = 0;
};

}  // namespace Vexa::UI::Views
