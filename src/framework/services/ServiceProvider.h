// The framework's service container (runtime class "Vexa.Services.ServiceProvider"): one per process,
// made by the application without arguments. It starts and stops the framework's services, reports the
// agent status through its property-change notification "AgentStatus", and hands out the services.
// StartAsync/StopAsync may complete on any thread; the rest is called on the UI thread.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/async/Async.h"
#include "platform/async/PropertyChanged.h"
#include "platform/runtime/ActivationFactory.h"

namespace Vexa::Services {

class IActivityService;
class IHostContext;
class INotificationService;
class ServiceBridge;

// What the application registers with RegisterFactory: the framework's page view-model factory.
class IPageViewModelFactory : public virtual pal::IInspectable {};

class ServiceProvider : public virtual pal::INotifyPropertyChanged {
 public:
  static constexpr wchar_t ClassName[] = L"Vexa.Services.ServiceProvider";
  static std::shared_ptr<ServiceProvider> Create() { return pal::ActivateInstanceAs<ServiceProvider>(ClassName); }

  virtual void RegisterFactory(std::int32_t kind, std::shared_ptr<IPageViewModelFactory> factory) = 0;
  virtual pal::IAsyncAction StartAsync() = 0;
  virtual pal::IAsyncAction StopAsync() = 0;
  virtual void Teardown() = 0;
  // Nonzero when the agent needs the user's attention; changes are announced as "AgentStatus".
  virtual std::int32_t AgentStatus() = 0;
  virtual void HandleAgentStatus(std::int32_t status) = 0;

  virtual std::shared_ptr<IActivityService> GetActivityService() = 0;
  // An object that the caller views as IDialogService (it may lack it).
  virtual pal::ObjectPtr GetDialogService() = 0;
  virtual std::shared_ptr<INotificationService> GetNotificationService() = 0;
  virtual std::shared_ptr<ServiceBridge> GetServiceBridge() = 0;
  // Null when the framework has no host context.
  virtual std::shared_ptr<IHostContext> GetHostContext() = 0;
};

}  // namespace Vexa::Services
