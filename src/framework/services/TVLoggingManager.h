// The framework's logging manager (static class "Vexa.Services.TVLogging.TVLoggingManager"): where
// log files go and how verbose they are. Absent in builds of the framework without it. Any thread.
#pragma once

#include <memory>
#include <string>

#include "platform/runtime/ActivationFactory.h"

namespace Vexa::Services::TVLogging {

class ITVLoggingManager : public virtual pal::IInspectable {
 public:
  virtual void SetOutputFolder(const std::wstring& folder) = 0;
  virtual void SetFileLoggingEnabled(bool enabled) = 0;
  virtual void SetVerboseJsonLoggingEnabled(bool enabled) = 0;
  virtual void SetVerboseValueStoreLoggingEnabled(bool enabled) = 0;
};

class ITVLoggingManagerStatics : public virtual pal::IActivationFactory {
 public:
  // Null when the framework has no logging manager.
  virtual std::shared_ptr<ITVLoggingManager> GetLoggingManager() = 0;
};

class TVLoggingManager {
 public:
  static constexpr wchar_t ClassName[] = L"Vexa.Services.TVLogging.TVLoggingManager";
  TVLoggingManager() = delete;

  static std::shared_ptr<ITVLoggingManager> GetLoggingManager() {
    return pal::GetActivationFactoryAs<ITVLoggingManagerStatics>(ClassName)->GetLoggingManager();
  }
};

}  // namespace Vexa::Services::TVLogging
