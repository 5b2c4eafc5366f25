// The stand-in framework's shared state: its profile, the journal, and what changes while it runs (agent
// status, activities, downloads, the player, the framework's local settings, what the application
// handed over). One mutex guards it all; nothing calls out while holding it.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/standin/StandIn.h"
#include "platform/async/Async.h"
#include "platform/runtime/Collections.h"

namespace Vexa::StandIn::detail {

// Implemented by the stand-in objects that announce property changes on the driver's behalf.
class ChangeNotifier {
 public:
  virtual ~ChangeNotifier() = default;
  virtual void NotifyChanged(const std::wstring& propertyName) = 0;
};

struct World {
  std::mutex mutex;
  FrameworkProfile profile;                         // guarded by mutex
  bool configured = false;                          // guarded by mutex
  std::uint64_t generation = 0;                     // guarded by mutex; bumped by Configure
  std::vector<std::wstring> calls;                  // guarded by mutex
  std::int32_t agentStatus = 0;                     // guarded by mutex
  bool nowPlaying = false;                          // guarded by mutex
  bool downloadsRunning = false;                    // guarded by mutex
  std::vector<ActivityDescription> activities;      // guarded by mutex
  std::shared_ptr<pal::PropertySet> localSettings;  // guarded by mutex
  std::shared_ptr<pal::DispatcherQueue> uiQueue;    // guarded by mutex
  std::weak_ptr<ChangeNotifier> container;          // guarded by mutex
  std::shared_ptr<ChangeNotifier> player;           // guarded by mutex
  std::shared_ptr<Services::CommonModels::IVideoPlaybackClient> playbackClient;  // guarded by mutex
  std::vector<std::wstring> links;                                               // guarded by mutex
  std::vector<pal::AsyncCompleter<void>> parked;                                 // guarded by mutex; never completed
};

World& TheWorld();

// Configures from the current machine on first use.
void EnsureConfigured();
FrameworkProfile Profile();

// Blocks until the process clock reaches deadline (a manual clock moves only when a test advances it).
void SleepUntil(pal::SteadyTime deadline);

// Appends a call to the journal (and prints it with "trace").
void Record(std::wstring call);

// An action that completes after delayMs on the process clock (never for -1), with failure when it is a
// failure code; onSuccess runs first, on the completing thread.
pal::IAsyncAction DelayedOutcome(std::int32_t delayMs, pal::HRESULT failure, std::function<void()> onSuccess = {});

// Texts for the journal.
std::wstring Hex(pal::HRESULT hr);
std::wstring Quote(const std::wstring& text);
std::wstring Bool(bool value);

}  // namespace Vexa::StandIn::detail
