// View models of the framework's UI layer: the custom page view-model factory that the application
// registers with the service container, and the JSON page's view model with its arguments. UI thread.
#pragma once

#include <memory>

#include "platform/runtime/ActivationFactory.h"

namespace Vexa::Services {
class ServiceProvider;
}

namespace Vexa::UI::ViewModels {

class ICustomPageViewModelFactoryStatics : public virtual pal::IActivationFactory {
 public:
  virtual pal::ObjectPtr Create(std::shared_ptr<Services::ServiceProvider> container) = 0;
};

// "Vexa.UI.ViewModels.CustomPageViewModelFactory": Create answers an object that the caller views as the
// service container's IPageViewModelFactory.
class CustomPageViewModelFactory {
 public:
  static constexpr wchar_t ClassName[] = L"Vexa.UI.ViewModels.CustomPageViewModelFactory";
  CustomPageViewModelFactory() = delete;
  static pal::ObjectPtr Create(std::shared_ptr<Services::ServiceProvider> container) {
    return pal::GetActivationFactoryAs<ICustomPageViewModelFactoryStatics>(ClassName)->Create(std::move(container));
  }
};

// What the framework passes to show a JSON page.
class IJsonPageArguments : public virtual pal::IInspectable {};

// "Vexa.UI.ViewModels.JsonPageViewModel", made with (service container, page arguments).
class JsonPageViewModel : public virtual pal::IInspectable {
 public:
  static constexpr wchar_t ClassName[] = L"Vexa.UI.ViewModels.JsonPageViewModel";
  static std::shared_ptr<JsonPageViewModel> Create(std::shared_ptr<Services::ServiceProvider> container,
                                                   std::shared_ptr<IJsonPageArguments> arguments);
};

class IJsonPageViewModelFactory : public virtual pal::IActivationFactory {
 public:
  virtual std::shared_ptr<JsonPageViewModel> CreateInstance(std::shared_ptr<Services::ServiceProvider> container,
                                                            std::shared_ptr<IJsonPageArguments> arguments) = 0;
};

inline std::shared_ptr<JsonPageViewModel> JsonPageViewModel::Create(
    std::shared_ptr<Services::ServiceProvider> container, std::shared_ptr<IJsonPageArguments> arguments) {
  return pal::GetActivationFactoryAs<IJsonPageViewModelFactory>(ClassName)->CreateInstance(std::move(container),
                                                                                           std::move(arguments));
}

}  // namespace Vexa::UI::ViewModels
