#include "framework/standin/Registration.h"
#include "framework/standin/World.h"

namespace Vexa::StandIn {

void RegisterFramework() {
  detail::EnsureConfigured();
  detail::RegisterServices();
  detail::RegisterLogging();
  detail::RegisterStatics();
  detail::RegisterModels();
  detail::RegisterUI();
  detail::RegisterPlayback();
  detail::RegisterPlaybackWords();
}

}  // namespace Vexa::StandIn
