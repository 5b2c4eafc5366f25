// The application's part of the shutdown: stopping the player, then the framework's services, in order.
#include <memory>

#include "framework/services/AppContext.h"
#include "framework/services/Player.h"
#include "korvo/App.h"
#include "platform/runtime/FailureLog.h"

namespace Korvo {
namespace {

// The place that the failure log names for a failed player stop.
constexpr char kPlayerStopFailureFile[] = "App.xaml";
constexpr std::uint32_t kPlayerStopFailureLine = 785;

// How long a playing player may take, after its stop completed, to report its now-playing item.
constexpr pal::DWORD kNowPlayingChangeWaitMs = 3000;

}  // namespace

pal::IAsyncAction App::ShutdownServicesAsync() {
  const auto self = std::static_pointer_cast<App>(shared_from_this());
  try {
    co_await StopPlayerAsync();
  } catch (...) {
    pal::LogFailureAt(pal::CaughtHr(), pal::CaughtMessage(), kPlayerStopFailureFile, kPlayerStopFailureLine);
  }
  co_await serviceProvider->StopAsync();
  serviceProvider->Teardown();
  Vexa::Services::AppContext::GetAppContext()->Uninitialize();
}

pal::IAsyncAction App::StopPlayerAsync() {
  using Vexa::Services::Player;
  if (!Player::GetPlayer()->GetNowPlayingItem()) {
    co_await Player::GetPlayer()->StopPlaybackAsync();
    co_return;
  }
  // The wait below blocks its thread: it must not be the UI thread.
  co_await pal::resume_background();
  std::shared_ptr<pal::Win32Event> changed;
  try {
    changed = std::make_shared<pal::Win32Event>(/*manualReset=*/true, /*initialState=*/false);
  } catch (...) {
    // Without the event there is nothing to wait for; the services' stop follows the player's at once.
  }
  auto revoker = pal::PropertyChangedAutoRevoker(
      Player::GetPlayer(),
      [changed](const pal::ObjectPtr&, const std::shared_ptr<pal::PropertyChangedEventArgs>& args) {
        if (changed && args && args->PropertyName() == L"NowPlayingItem") changed->Set();
      });
  co_await Player::GetPlayer()->StopPlaybackAsync();
  if (changed) changed->Wait(kNowPlayingChangeWaitMs);
  revoker.Revoke();
}

}  // namespace Korvo
