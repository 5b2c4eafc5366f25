// The view model of the framework's main page (runtime class
// "Vexa.Services.CommonModels.MainPageViewModel"), made asynchronously from the service container.
// A null result means the framework could not load. Created from the UI thread.
#pragma once

#include <memory>

#include "platform/async/Async.h"
#include "platform/runtime/ActivationFactory.h"

namespace Vexa::Services {
class ServiceProvider;
}

namespace Vexa::Services::CommonModels {

class MainPageViewModel : public virtual pal::IInspectable {
 public:
  static constexpr wchar_t ClassName[] = L"Vexa.Services.CommonModels.MainPageViewModel";
  static pal::IAsyncOperation<std::shared_ptr<MainPageViewModel>> CreateAsync(
      std::shared_ptr<ServiceProvider> container);
};

class IMainPageViewModelStatics : public virtual pal::IActivationFactory {
 public:
  virtual pal::IAsyncOperation<std::shared_ptr<MainPageViewModel>> CreateAsync(
      std::shared_ptr<ServiceProvider> container) = 0;
};

inline pal::IAsyncOperation<std::shared_ptr<MainPageViewModel>> MainPageViewModel::CreateAsync(
    std::shared_ptr<ServiceProvider> container) {
  return pal::GetActivationFactoryAs<IMainPageViewModelStatics>(ClassName)->CreateAsync(std::move(container));
}

}  // namespace Vexa::Services::CommonModels
