// The stand-in's static classes: the UI dispatcher, the event bus, the player, the application context,
// the three modules, localization, the framework's application data and the logging manager.
#include <fmt/format.h>
#include <fmt/xchar.h>

#include "framework/Modules.h"
#include "framework/services/AppContext.h"
#include "framework/services/ApplicationDataService.h"
#include "framework/services/Dispatcher.h"
#include "framework/services/EventBus.h"
#include "framework/services/Player.h"
#include "framework/services/TVLoggingManager.h"
#include "framework/standin/Registration.h"
#include "framework/standin/World.h"
#include "framework/ui/LocalizationService.h"
#include "platform/runtime/Clock.h"
#include "platform/async/ThreadPool.h"
#include "platform/ui/Application.h"
#include "platform/ui/Terminal.h"

namespace Vexa::StandIn::detail {
namespace {

using namespace Vexa::Services;

// ---- dispatcher ----------------------------------------------------------------------------------

pal::DispatcherQueuePriority ToPriority(std::int32_t priority) {
  // Only the sign of the priority counts: any positive value gives High, any negative value gives
  // Low and zero gives Normal, so 5 and 1 both map to High.
  if (priority > 0) return pal::DispatcherQueuePriority::High;
  if (priority < 0) return pal::DispatcherQueuePriority::Low;
  return pal::DispatcherQueuePriority::Normal;
}

// Keeps no state of its own, so the one instance that DispatcherStatics holds can serve every
// caller; each call looks up the UI queue again.
class UIDispatcher final : public IDispatcher {
 public:
  // Plain enqueueing is the prioritised call at the normal priority constant, so both paths share
  // the queue lookup and the refusal record.
  bool TryEnqueue(Handler handler) override { return TryEnqueueWithPriority(kDispatcherPriorityNormal, std::move(handler)); }
  bool TryEnqueueWithPriority(std::int32_t priority, Handler handler) override {
    // The lock is held only while the shared pointer is copied out of the world, so the queue is
    // never called while world.mutex is held.
    std::shared_ptr<pal::DispatcherQueue> queue;
    {
      auto& world = TheWorld();
      std::lock_guard lock(world.mutex);
      queue = world.uiQueue;
    }
    // When the world has no UI queue, the application's own queue is tried; the call fails only
    // when both are empty.
    if (!queue) queue = pal::ApplicationDispatcherQueue();
    if (!queue) {
      // On refusal the handler is never run and is destroyed when this call returns.
      Record(L"Dispatcher.TryEnqueue: refused, there is no UI thread");
      return false;
    }
    // The handler travels inside the work item: if the queue drops the item, the handler dies unrun.
    return queue->TryEnqueue(ToPriority(priority), [handler = std::move(handler)]() mutable {
      // Any exception from the handler is caught inside the work item and only recorded, with the
      // HRESULT that pal::CaughtHr reports, so it does not leave the work item.
      try {
        handler();
      } catch (...) {
        Record(L"Dispatcher: a handler failed with " + Hex(pal::CaughtHr()));
      }
    });
  }
  std::wstring GetRuntimeClassName() const override { return L"Vexa.Services.UIDispatcher"; }
};

// Every call returns the same dispatcher, created together with this statics object.
class DispatcherStatics final : public IDispatcherStatics {
 public:
  std::shared_ptr<IDispatcher> GetUIDispatcher() override { return dispatcher_; }

 private:
  const std::shared_ptr<UIDispatcher> dispatcher_ = std::make_shared<UIDispatcher>();
};

// ---- event bus -----------------------------------------------------------------------------------

std::wstring SenderText(const pal::ObjectPtr& sender) { return sender ? L"sender" : L"null"; }

// Each Raise method only records its call and arguments; no handler is notified. The sender is
// written only as "sender" or "null", and enum and bool arguments as their integer or Bool text.
class EventBus final : public IEventBus {
 public:
  void RaiseWindowActivated(pal::ObjectPtr sender, pal::WindowActivationState state) override {
    Record(fmt::format(L"EventBus.RaiseWindowActivated({}, {})", SenderText(sender), static_cast<int>(state)));
  }
  void RaiseUserActivity(pal::ObjectPtr sender, pal::DateTime time) override {
    // The time is written as the raw UniversalTime count, not as a calendar date.
    Record(fmt::format(L"EventBus.RaiseUserActivity({}, {})", SenderText(sender), time.UniversalTime));
  }
  void RaiseWindowVisibilityChanged(pal::ObjectPtr sender, bool visible) override {
    Record(fmt::format(L"EventBus.RaiseWindowVisibilityChanged({}, {})", SenderText(sender), Bool(visible)));
  }
  void RaiseSessionChanged(pal::ObjectPtr sender, bool value) override {
    Record(fmt::format(L"EventBus.RaiseSessionChanged({}, {})", SenderText(sender), Bool(value)));
  }
  void RaisePowerSettingChanged(pal::ObjectPtr sender, bool value) override {
    Record(fmt::format(L"EventBus.RaisePowerSettingChanged({}, {})", SenderText(sender), Bool(value)));
  }
  std::wstring GetRuntimeClassName() const override { return L"Vexa.Services.EventBus"; }
};

// Every call returns the one bus created with this statics object.
class EventBusFactoryStatics final : public IEventBusFactoryStatics {
 public:
  std::shared_ptr<IEventBus> GetEventBus() override { return bus_; }

 private:
  const std::shared_ptr<EventBus> bus_ = std::make_shared<EventBus>();
};

// ---- player --------------------------------------------------------------------------------------

class NowPlayingItem final : public pal::IInspectable {
 public:
  // The item carries no data; only its runtime class name is given.
  std::wstring GetRuntimeClassName() const override { return L"Vexa.Services.MediaItem"; }
};

// NotifyChanged and StopPlaybackAsync call shared_from_this, so a PlayerImpl must already be owned
// by a shared_ptr, as GetPlayer arranges, before either is called.
class PlayerImpl final : public IPlayer, public ChangeNotifier, public std::enable_shared_from_this<PlayerImpl> {
 public:
  // The token's value is recorded on subscribe and on removal, so the two can be matched in the
  // record.
  pal::EventToken PropertyChanged(pal::PropertyChangedEventHandler handler) override {
    const auto token = changed_.Add(std::move(handler));
    Record(fmt::format(L"Player.PropertyChanged: subscribed ({})", token.value));
    return token;
  }
  // The removal is recorded before the handler is taken out of changed_.
  void PropertyChanged(pal::EventToken token) override {
    Record(fmt::format(L"Player.PropertyChanged: removed ({})", token.value));
    changed_.Remove(token);
  }
  void NotifyChanged(const std::wstring& name) override {
    Record(L"Player: property changed: " + name);
    // Subscribers receive this player as the sender and the bare property name, such as
    // "NowPlayingItem".
    changed_.Raise(shared_from_this(), name);
  }

  // The shared nowPlaying flag is read under the world lock. While it is set, every call returns
  // the same item_ object; otherwise it returns null.
  pal::ObjectPtr GetNowPlayingItem() override {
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
    // The profile is copied once, so the delay, the failure and the reporting choice are fixed
    // when the stop is asked for, even if the profile changes while it waits.
    const auto profile = Profile();
    auto [action, completer] = pal::MakePendingAction();
    // Any negative delay takes the never-completing path: the completer is moved into
    // world.parked, and nothing here completes or fails it.
    if (profile.playerStopDelayMs < 0) {
      Record(L"Player: the stop never completes");
      auto& world = TheWorld();
      std::lock_guard lock(world.mutex);
      world.parked.push_back(std::move(completer));
      return action;
    }
    // The deadline is taken on the steady clock before submission, so time spent waiting for a
    // pool thread counts toward the delay. For example, a 200 ms delay with 50 ms of queueing
    // leaves 150 ms of sleep.
    const auto deadline = pal::GetClock().SteadyNow() + std::chrono::milliseconds(profile.playerStopDelayMs);
    // The work item holds self, which keeps the player alive until the stop ends. It owns the only
    // completer, so only this pool thread can finish the action.
    pal::ThreadPool::Submit([self = shared_from_this(), profile, deadline, done = std::move(completer)]() mutable {
      SleepUntil(deadline);
      // A failing HRESULT in the profile fails the action after the delay and leaves nowPlaying
      // untouched, so the item stays playing.
      if (pal::FAILED(profile.playerStopFailure)) {
        Record(L"Player: the stop failed with " + Hex(profile.playerStopFailure));
        done.Fail(profile.playerStopFailure);
        return;
      }
      bool wasPlaying;
      {
        auto& world = TheWorld();
        std::lock_guard lock(world.mutex);
        // std::exchange clears the flag and reads its old value in one locked step, so when stops
        // overlap only the one that saw true can announce the change.
        wasPlaying = std::exchange(world.nowPlaying, false);
      }
      // The announcement is made outside the locked block, because GetNowPlayingItem takes
      // world.mutex, which a handler reading the player would need. Nothing is announced if
      // nothing was playing or the profile turns reporting off.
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
  // The player is created lazily under the world lock, so concurrent first calls share one
  // instance. The profile is made ready before the lock is taken.
  std::shared_ptr<IPlayer> GetPlayer() override {
    EnsureConfigured();
    auto& world = TheWorld();
    std::lock_guard lock(world.mutex);
    if (!world.player) world.player = std::make_shared<PlayerImpl>();
    return std::dynamic_pointer_cast<PlayerImpl>(world.player);
  }
};

// ---- application context and modules ------------------------------------------------------------

class AppContextImpl final : public IAppContext {
 public:
  // Initialize only records the call.
  void Initialize() override { Record(L"AppContext.Initialize()"); }
  void Uninitialize() override {
    Record(L"AppContext.Uninitialize()");
    // A failing uninitializeFailure in the profile is recorded and then thrown as HResultError;
    // otherwise the call only records.
    if (const auto failure = Profile().uninitializeFailure; pal::FAILED(failure)) {
      Record(L"AppContext: Uninitialize failed with " + Hex(failure));
      throw pal::HResultError(failure, L"the application context could not be uninitialized");
    }
  }
  std::wstring GetRuntimeClassName() const override { return L"Vexa.Services.AppContext"; }
};

class AppContextStatics final : public IAppContextStatics {
 public:
  // Every call returns the one context created with this statics object.
  std::shared_ptr<IAppContext> GetAppContext() override { return context_; }

 private:
  const std::shared_ptr<AppContextImpl> context_ = std::make_shared<AppContextImpl>();
};

// RegisterStatics creates one instance per module name. Initialize and Uninitialize only record
// "<name>.Initialize()" or "<name>.Uninitialize()".
class ModuleStatics final : public IModuleStatics {
 public:
  explicit ModuleStatics(std::wstring name) : name_(std::move(name)) {}
  void Initialize() override { Record(name_ + L".Initialize()"); }
  void Uninitialize() override { Record(name_ + L".Uninitialize()"); }

 private:
  std::wstring name_;
};

class LocalizationStatics final : public UI::ILocalizationServiceStatics {
 public:
  // Initialize only records the call.
  void Initialize() override { Record(L"LocalizationService.Initialize()"); }
  // The profile is read on every call, so the direction follows the current rightToLeft setting.
  pal::FlowDirection GetFlowDirection() override {
    return Profile().rightToLeft ? pal::FlowDirection::RightToLeft : pal::FlowDirection::LeftToRight;
  }
};

// ---- application data ----------------------------------------------------------------------------

class LocalSettingsContainer final : public IApplicationDataContainer {
 public:
  // Every caller gets the same world.localSettings set. The lock covers only reading the pointer,
  // not later use of the set.
  std::shared_ptr<pal::IPropertySet> Values() override {
    EnsureConfigured();
    auto& world = TheWorld();
    std::lock_guard lock(world.mutex);
    return world.localSettings;
  }
};

class ApplicationData final : public IApplicationData {
 public:
  // Each level, from ApplicationDataStatics through ApplicationData to the container, is a single
  // instance created with its owner, so every path reaches the same container.
  std::shared_ptr<IApplicationDataContainer> LocalSettings() override { return settings_; }

 private:
  const std::shared_ptr<LocalSettingsContainer> settings_ = std::make_shared<LocalSettingsContainer>();
};

class ApplicationDataStatics final : public IApplicationDataServiceStatics {
 public:
  std::shared_ptr<IApplicationData> GetApplicationData() override { return data_; }

 private:
  const std::shared_ptr<ApplicationData> data_ = std::make_shared<ApplicationData>();
};

// ---- logging manager -----------------------------------------------------------------------------

class LoggingManager final : public TVLogging::ITVLoggingManager {
 public:
  // Each setter only passes a text form of its call to Receive; nothing is stored or applied.
  void SetOutputFolder(const std::wstring& folder) override { Receive(L"SetOutputFolder(" + Quote(folder) + L")"); }
  void SetFileLoggingEnabled(bool enabled) override { Receive(L"SetFileLoggingEnabled(" + Bool(enabled) + L")"); }
  void SetVerboseJsonLoggingEnabled(bool enabled) override {
    Receive(L"SetVerboseJsonLoggingEnabled(" + Bool(enabled) + L")");
  }
  void SetVerboseValueStoreLoggingEnabled(bool enabled) override {
    Receive(L"SetVerboseValueStoreLoggingEnabled(" + Bool(enabled) + L")");
  }

 private:
  // A person running the program sees each setting that reaches the manager (from "-logging").
  static void Receive(const std::wstring& call) {
    // Each setting is written both to the record and to the terminal, with the same call text.
    Record(L"TVLoggingManager." + call);
    pal::Terminal::Current()->PrintLine(L"framework: logging manager " + call);
  }
};

class LoggingManagerStatics final : public TVLogging::ITVLoggingManagerStatics {
 public:
  std::shared_ptr<TVLogging::ITVLoggingManager> GetLoggingManager() override {
    // When the profile's loggingManager is off, callers get null and must handle having no
    // manager. When it is on, they always get the same manager.
    return Profile().loggingManager ? manager_ : nullptr;
  }

 private:
  const std::shared_ptr<LoggingManager> manager_ = std::make_shared<LoggingManager>();
};

}  // namespace

// Each statics object is created once here and stays registered, so the objects it hands out are
// shared by every later activation.
void RegisterStatics() {
  pal::RegisterActivationFactory(Dispatcher::ClassName, std::make_shared<DispatcherStatics>());
  pal::RegisterActivationFactory(EventBusFactory::ClassName, std::make_shared<EventBusFactoryStatics>());
  pal::RegisterActivationFactory(Player::ClassName, std::make_shared<PlayerStatics>());
  pal::RegisterActivationFactory(AppContext::ClassName, std::make_shared<AppContextStatics>());
  // The three module class names each get their own ModuleStatics, named after the last dotted
  // segment of the class name.
  for (const wchar_t* name : {TVServices::ClassName, UI::ViewModels::TVModels::ClassName, UI::Views::TVControls::ClassName}) {
    std::wstring shortName(name);
    // rfind gives npos for a name without a dot, and npos + 1 wraps to 0, so the whole name is
    // kept. For example, "A.B.TVControls" gives "TVControls".
    shortName = shortName.substr(shortName.rfind(L'.') + 1);
    pal::RegisterActivationFactory(name, std::make_shared<ModuleStatics>(shortName));
  }
  pal::RegisterActivationFactory(UI::LocalizationService::ClassName, std::make_shared<LocalizationStatics>());
  pal::RegisterActivationFactory(ApplicationDataService::ClassName, std::make_shared<ApplicationDataStatics>());
  pal::RegisterActivationFactory(TVLogging::TVLoggingManager::ClassName, std::make_shared<LoggingManagerStatics>());
}

}  // namespace Vexa::StandIn::detail
