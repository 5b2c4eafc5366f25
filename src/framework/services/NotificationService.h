// The framework's notification service: it handles a toast notification that activated the application
// (its kind and its data, a boxed string). The handling completes on any thread.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/async/Async.h"
#include "platform/runtime/ActivationFactory.h"

namespace Vexa::Services {

// Runtime class "Vexa.Services.NotificationArgs", made with (kind, data).
class NotificationArgs : public virtual pal::IInspectable {
 public:
  static constexpr wchar_t ClassName[] = L"Vexa.Services.NotificationArgs";
  static std::shared_ptr<NotificationArgs> Create(std::uint32_t kind, pal::ObjectPtr data);

  virtual std::uint32_t Kind() = 0;
  virtual pal::ObjectPtr Data() = 0;
};

class INotificationArgsFactory : public virtual pal::IActivationFactory {
 public:
  virtual std::shared_ptr<NotificationArgs> CreateInstance(std::uint32_t kind, pal::ObjectPtr data) = 0;
};

inline std::shared_ptr<NotificationArgs> NotificationArgs::Create(std::uint32_t kind, pal::ObjectPtr data) {
  return pal::GetActivationFactoryAs<INotificationArgsFactory>(ClassName)->CreateInstance(kind, std::move(data));
}

class INotificationService : public virtual pal::IInspectable {
 public:
  virtual pal::IAsyncAction HandleNotificationAsync(std::shared_ptr<NotificationArgs> args) = 0;
};

}  // namespace Vexa::Services
