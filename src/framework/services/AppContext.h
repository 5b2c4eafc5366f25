// The framework's application context (from the static class "Vexa.Services.AppContext"): initialised
// at launch and uninitialised at the end of the services shutdown. UI thread.
#pragma once

#include <memory>

#include "platform/runtime/ActivationFactory.h"

namespace Vexa::Services {

class IAppContext : public virtual pal::IInspectable {
 public:
  virtual void Initialize() = 0;
  virtual void Uninitialize() = 0;
};

class IAppContextStatics : public virtual pal::IActivationFactory {
 public:
  virtual std::shared_ptr<IAppContext> GetAppContext() = 0;
};

class AppContext {
 public:
  static constexpr wchar_t ClassName[] = L"Vexa.Services.AppContext";
  AppContext() = delete;

  static std::shared_ptr<IAppContext> GetAppContext() {
    return pal::GetActivationFactoryAs<IAppContextStatics>(ClassName)->GetAppContext();
  }
};

}  // namespace Vexa::Services
