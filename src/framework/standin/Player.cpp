// The stand-in's player: the item now playing and the stop that the shutdown asks for.
#include <fmt/format.h>
#include <fmt/xchar.h>

#include "framework/services/Player.h"
#include "framework/standin/Registration.h"
#include "framework/standin/World.h"
#include "platform/async/ThreadPool.h"
#include "platform/runtime/Clock.h"

namespace Vexa::StandIn::detail {
namespace {

using namespace Vexa::Services;

// The object handed out as the now-playing item carries no data of its own, only its class name;
// one instance per player is reused for every call.
class NowPlayingItem final : public pal::IInspectable {
 public:
  std::wstring GetRuntimeClassName() const override { return L"Vexa.Services.MediaItem"; }
};

// Only GetPlayer below creates this class, with make_shared, which is what lets NotifyChanged and
// StopPlaybackAsync call shared_from_this.
class PlayerImpl final : public IPlayer, public ChangeNotifier, public std::enable_shared_from_this<PlayerImpl> {
 public:
  // Both subscribing and removing are journaled with the token's value, so a test can pair each
  // subscription with its removal.
  pal::EventToken PropertyChanged(pal::PropertyChangedEventHandler handler) override {
    const auto token = changed_.Add(std::move(handler));
    Record(fmt::format(L"Player.PropertyChanged: subscribed ({})", token.value));
    return token;
  }
  void PropertyChanged(pal::EventToken token) override {
    Record(fmt::format(L"Player.PropertyChanged: removed ({})", token.value));
    changed_.Remove(token);
  }
  void NotifyChanged(const std::wstring& name) override {
    Record(L"Player: property changed: " + name);
    // The player itself is passed as the sender, so handlers receive the same object that
    // GetPlayer returned.
    changed_.Raise(shared_from_this(), name);
  }

  pal::ObjectPtr GetNowPlayingItem() override {
    // The flag is copied out under world.mutex, so the journaling and the return run without
    // holding the lock.
    bool playing;
    {
      auto& world = TheWorld();
      std::lock_guard lock(world.mutex);
      playing = world.nowPlaying;
    }
    Record(playing ? L"Player.GetNowPlayingItem(): an item" : L"Player.GetNowPlayingItem(): null");
    return playing ? item_ : nullptr;
  }

  // The stop completes on a pool thread, after the profile's delay; when it ends playback it announces
  // the change first. A stop that never completes stays pending for the rest of the process.
  pal::IAsyncAction StopPlaybackAsync() override {
    Record(L"Player.StopPlaybackAsync()");
    // auto copies the profile, so a Configure that runs while this stop is still waiting does not
    // change its delay, failure or announcement.
    const auto profile = Profile();
    auto [action, completer] = pal::MakePendingAction();
    // ReadDelay lets -1 through as its only negative value, but any negative value passed through
    // Configure also takes this branch.
    if (profile.playerStopDelayMs < 0) {
      Record(L"Player: the stop never completes");
      auto& world = TheWorld();
      std::lock_guard lock(world.mutex);
      world.parked.push_back(std::move(completer));
      return action;
    }
    // The deadline is fixed here rather than on the pool thread, so time spent queued counts
    // toward the delay: with 200 ms and a thread that starts 50 ms late, SleepUntil waits only 150
    // ms.
    const auto deadline = pal::GetClock().SteadyNow() + std::chrono::milliseconds(profile.playerStopDelayMs);
    // The captured shared_ptr keeps the player alive until the stop finishes; mutable lets the
    // moved-in completer be completed or failed.
    pal::ThreadPool::Submit([self = shared_from_this(), profile, deadline, done = std::move(completer)]() mutable {
      SleepUntil(deadline);
      // A failing stop leaves nowPlaying set and announces nothing.
      if (pal::FAILED(profile.playerStopFailure)) {
        Record(L"Player: the stop failed with " + Hex(profile.playerStopFailure));
        done.Fail(profile.playerStopFailure);
        return;
      }
      bool wasPlaying;
      {
        auto& world = TheWorld();
        std::lock_guard lock(world.mutex);
        // exchange clears the flag and yields its old value in one locked step, so of two stops
        // that overlap, at most one announces the change.
        wasPlaying = std::exchange(world.nowPlaying, false);
      }
      // The announcement runs before Complete, so listeners see "NowPlayingItem" before anyone
      // awaiting the stop resumes.
      if (wasPlaying && profile.playerReportsStop) self->NotifyChanged(L"NowPlayingItem");
      done.Complete();
    });
    return action;
  }
  std::wstring GetRuntimeClassName() const override { return L"Vexa.Services.Player"; }

 private:
  pal::PropertyChangedSource changed_;
  const std::shared_ptr<NowPlayingItem> item_ = std::make_shared<NowPlayingItem>();
};

class PlayerStatics final : public IPlayerStatics {
 public:
  // The player is made lazily under world.mutex, so concurrent callers get the same instance until
  // Configure starts afresh; the dynamic cast yields null if world.player holds some other type.
  std::shared_ptr<IPlayer> GetPlayer() override {
    EnsureConfigured();
    auto& world = TheWorld();
    std::lock_guard lock(world.mutex);
    if (!world.player) world.player = std::make_shared<PlayerImpl>();
    return std::dynamic_pointer_cast<PlayerImpl>(world.player);
  }
};

}  // namespace

void RegisterPlayer() { pal::RegisterActivationFactory(Player::ClassName, std::make_shared<PlayerStatics>()); }

}  // namespace Vexa::StandIn::detail
