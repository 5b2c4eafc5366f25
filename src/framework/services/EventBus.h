// The framework's event bus (from the static class "Vexa.Services.EventBusFactory"): the host reports
// window activation, visibility, user activity, session and power changes on it. Raised on the UI thread.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/runtime/ActivationFactory.h"
#include "platform/runtime/DateTime.h"
#include "platform/ui/Window.h"

namespace Vexa::Services {

class IEventBus : public virtual pal::IInspectable {
 public:
  // sender: null from the host. The state may lie outside the platform's three values.
  virtual void RaiseWindowActivated(pal::ObjectPtr sender, pal::WindowActivationState state) = 0;
  virtual void RaiseUserActivity(pal::ObjectPtr sender, pal::DateTime time) = 0;
  virtual void RaiseWindowVisibilityChanged(pal::ObjectPtr sender, bool visible) = 0;
  virtual void RaiseSessionChanged(pal::ObjectPtr sender, bool value) = 0;
  virtual void RaisePowerSettingChanged(pal::ObjectPtr sender, bool value) = 0;
};

class IEventBusFactoryStatics : public virtual pal::IActivationFactory {
 public:
  virtual std::shared_ptr<IEventBus> GetEventBus() = 0;
};

class EventBusFactory {
 public:
  static constexpr wchar_t ClassName[] = L"Vexa.Services.EventBusFactory";
  EventBusFactory() = delete;

  static std::shared_ptr<IEventBus> GetEventBus() {
    return pal::GetActivationFactoryAs<IEventBusFactoryStatics>(ClassName)->GetEventBus();
  }
};

}  // namespace Vexa::Services
