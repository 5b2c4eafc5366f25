// The framework's logging (static class "Vexa.Services.LoggingService"): one message at a level.
// Any thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/runtime/ActivationFactory.h"

namespace Vexa::Services {

constexpr std::int32_t kLogLevelInformation = 1;
constexpr std::int32_t kLogLevelError = 2;

class ILoggingServiceStatics : public virtual pal::IActivationFactory {
 public:
  // category: 0 for the host's messages.
  virtual void Log(std::int32_t category, std::int32_t level, const std::wstring& message) = 0;
};

class LoggingService {
 public:
  static constexpr wchar_t ClassName[] = L"Vexa.Services.LoggingService";
  LoggingService() = delete;

  static void Log(std::int32_t category, std::int32_t level, const std::wstring& message) {
    pal::GetActivationFactoryAs<ILoggingServiceStatics>(ClassName)->Log(category, level, message);
  }
};

}  // namespace Vexa::Services
