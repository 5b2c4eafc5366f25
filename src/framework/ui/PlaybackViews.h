// The framework's playback views: the playback window "Vexa.UI.Views.VideoPlaybackWindow" (a framework
// window that is also the view model's IPlaybackWindowHost and the page's IPlaybackWindowSite), the
// playback page "Vexa.UI.Views.VideoPlaybackPage", and the JSON page "Vexa.UI.Views.JsonPage" shown
// inside the playback view. Made on the UI thread.
#pragma once

#include <memory>

#include "framework/services/VideoPlayback.h"
#include "framework/ui/IWindow.h"
#include "framework/ui/ViewModels.h"
#include "platform/runtime/ActivationFactory.h"
#include "platform/ui/UIElement.h"

namespace Vexa::UI::Views {

class VideoPlaybackWindow {
 public:
  static constexpr wchar_t ClassName[] = L"Vexa.UI.Views.VideoPlaybackWindow";
  VideoPlaybackWindow() = delete;
  // A new playback window (also a platform window), as the framework window interface.
  static std::shared_ptr<Controls::IWindow> Create() { return pal::ActivateInstanceAs<Controls::IWindow>(ClassName); }
};

class IVideoPlaybackPageFactory : public virtual pal::IActivationFactory {
 public:
  virtual std::shared_ptr<pal::UIElement> CreateInstance(
      std::shared_ptr<Services::CommonModels::IVideoPlaybackViewModel> viewModel,
      std::shared_ptr<Services::CommonModels::IPlaybackWindowSite> site) = 0;
};

class VideoPlaybackPage {
 public:
  static constexpr wchar_t ClassName[] = L"Vexa.UI.Views.VideoPlaybackPage";
  VideoPlaybackPage() = delete;
  static std::shared_ptr<pal::UIElement> Create(
      std::shared_ptr<Services::CommonModels::IVideoPlaybackViewModel> viewModel,
      std::shared_ptr<Services::CommonModels::IPlaybackWindowSite> site) {
    return pal::GetActivationFactoryAs<IVideoPlaybackPageFactory>(ClassName)->CreateInstance(std::move(viewModel),
                                                                                             std::move(site));
  }
};

class JsonPage : public virtual pal::IInspectable {
 public:
  static constexpr wchar_t ClassName[] = L"Vexa.UI.Views.JsonPage";
  static std::shared_ptr<JsonPage> Create() { return pal::ActivateInstanceAs<JsonPage>(ClassName); }

  virtual void SetViewModel(std::shared_ptr<ViewModels::JsonPageViewModel> viewModel) = 0;
};

}  // namespace Vexa::UI::Views
