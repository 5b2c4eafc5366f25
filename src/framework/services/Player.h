// The framework's player (from the static class "Vexa.Services.Player"): what is playing now, and the
// stop of playback. A change of the now-playing item is announced as "NowPlayingItem", on whatever
// thread the player notices it.
#pragma once

#include <memory>

#include "platform/async/Async.h"
#include "platform/async/PropertyChanged.h"
#include "platform/runtime/ActivationFactory.h"

namespace Vexa::Services {

class IPlayer : public virtual pal::INotifyPropertyChanged {
 public:
  // Null while nothing plays.
  virtual pal::ObjectPtr GetNowPlayingItem() = 0;
  virtual pal::IAsyncAction StopPlaybackAsync() = 0;
};

class IPlayerStatics : public virtual pal::IActivationFactory {
 public:
  virtual std::shared_ptr<IPlayer> GetPlayer() = 0;
};

class Player {
 public:
  static constexpr wchar_t ClassName[] = L"Vexa.Services.Player";
  Player() = delete;

  static std::shared_ptr<IPlayer> GetPlayer() {
    return pal::GetActivationFactoryAs<IPlayerStatics>(ClassName)->GetPlayer();
  }
};

}  // namespace Vexa::Services
