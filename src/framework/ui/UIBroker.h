// The framework's UI broker "Vexa.UI.Views.UIBroker": the application keeps one among its resources
// under "UIBroker"; it is started at launch, stopped after the main window closed, and dispatches
// actions (such as opening files). The service container is handed to it statically before any page
// exists. UI thread.
#pragma once

#include <memory>

#include "platform/runtime/ActivationFactory.h"

namespace Vexa::Services {
class ServiceProvider;
}

namespace Vexa::UI::Views {

class IUIBroker : public virtual pal::IInspectable {
 public:
  virtual void Start() = 0;
  virtual void Stop() = 0;
  // Answers an object that callers may release unread.
  virtual pal::ObjectPtr DispatchAction(pal::ObjectPtr action) = 0;
};

class IUIBrokerStatics : public virtual pal::IActivationFactory {
 public:
  virtual void SetServiceProvider(std::shared_ptr<Services::ServiceProvider> container) = 0;
};

class UIBroker {
 public:
  static constexpr wchar_t ClassName[] = L"Vexa.UI.Views.UIBroker";
  UIBroker() = delete;

  // A new broker (made without arguments), as the application's resources hold one.
  static std::shared_ptr<IUIBroker> Create() { return pal::ActivateInstanceAs<IUIBroker>(ClassName); }
  static void SetServiceProvider(std::shared_ptr<Services::ServiceProvider> container) {
    pal::GetActivationFactoryAs<IUIBrokerStatics>(ClassName)->SetServiceProvider(std::move(container));
  }
};

}  // namespace Vexa::UI::Views
