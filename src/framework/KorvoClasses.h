// What the framework knows of the program's own runtime classes, from the program's metadata: the
// playback client "Korvo.VideoPlaybackClient", made only through its factory with the service container
// and the service bridge, and the static class "Korvo.DiagnosticsWindow". The framework reaches both by
// name through the activation registry; the program implements them (src/korvo).
#pragma once

#include <memory>

#include "framework/services/ServiceBridge.h"
#include "framework/services/ServiceProvider.h"
#include "framework/services/VideoPlayback.h"
#include "platform/runtime/ActivationFactory.h"

namespace Korvo {

class IVideoPlaybackClientFactory : public virtual pal::IActivationFactory {
 public:
  virtual std::shared_ptr<Vexa::Services::CommonModels::IVideoPlaybackClient> CreateInstance(
      std::shared_ptr<Vexa::Services::ServiceProvider> serviceProvider,
      std::shared_ptr<Vexa::Services::IServiceBridge> serviceBridge) = 0;
};

// The statics of "Korvo.DiagnosticsWindow", in this order. Both throw the HResultError of a failing
// platform call; both are for the UI thread.
class IDiagnosticsWindowStatics : public virtual pal::IActivationFactory {
 public:
  virtual void Show(pal::ObjectPtr data) = 0;
  virtual void Close() = 0;
};

inline constexpr wchar_t kVideoPlaybackClientClassName[] = L"Korvo.VideoPlaybackClient";
inline constexpr wchar_t kDiagnosticsWindowClassName[] = L"Korvo.DiagnosticsWindow";

}  // namespace Korvo
