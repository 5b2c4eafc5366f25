// The framework's host context: what the framework knows of the window that hosts it. It gives the
// performance context of performance events and is told when the main window is deactivated or closed.
// Performance events ("Vexa.Services.CustomPerformanceEvent") measure from creation to release.
// UI thread.
#pragma once

#include <memory>
#include <string>

#include "platform/runtime/ActivationFactory.h"

namespace Vexa::Services {

class IHostContext : public virtual pal::IInspectable {
 public:
  virtual pal::ObjectPtr GetPerformanceContext() = 0;
  virtual void NotifyDeactivated() = 0;
  virtual void NotifyClosed() = 0;
};

class CustomPerformanceEvent : public virtual pal::IInspectable {
 public:
  static constexpr wchar_t ClassName[] = L"Vexa.Services.CustomPerformanceEvent";
  static std::shared_ptr<CustomPerformanceEvent> Create(const std::wstring& name, pal::ObjectPtr performanceContext);

  virtual std::wstring Name() = 0;
};

class ICustomPerformanceEventFactory : public virtual pal::IActivationFactory {
 public:
  virtual std::shared_ptr<CustomPerformanceEvent> CreateInstance(const std::wstring& name,
                                                                 pal::ObjectPtr performanceContext) = 0;
};

inline std::shared_ptr<CustomPerformanceEvent> CustomPerformanceEvent::Create(const std::wstring& name,
                                                                              pal::ObjectPtr performanceContext) {
  return pal::GetActivationFactoryAs<ICustomPerformanceEventFactory>(ClassName)->CreateInstance(
      name, std::move(performanceContext));
}

}  // namespace Vexa::Services
