// The stand-in framework: one working implementation of the framework and of the controls library on
// this machine. It is driven by the machine profile's "framework" section (or by a test through
// Configure) and is observable: every call that reaches it is written to a journal that tests read, and
// with "trace" the journal is also printed on standard error so a person can follow a run.
// Configure, the drivers and the journal may be used from any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/services/ActivityService.h"
#include "framework/services/DynamicPlayerTabs.h"
#include "framework/services/VideoPlayback.h"
#include "framework/ui/ViewModels.h"
#include "platform/async/DispatcherQueue.h"
#include "platform/machine/Machine.h"
#include "platform/runtime/PropertyValue.h"

namespace Vexa::StandIn {

struct ActivityDescription {
  Services::BlockingReason reason = Services::BlockingReason::eUnknown;
  bool canCancel = true;
};

// One item of the framework's player-tab cache as a profile describes it.
struct TabCacheEntry {
  std::wstring key;
  std::wstring content;  // the text the content object was parsed from
  bool stale = false;
};

// The playback side: the playback window's flag, whether the player has dynamic tabs, full-screen mode,
// the player-tab cache's first items, the texts the content parser rejects and how applying a patch fails.
struct PlaybackProfile {
  bool windowFlag = false;
  bool dynamicTabs = true;
  bool fullscreen = false;
  std::vector<TabCacheEntry> tabCache;
  std::vector<std::wstring> parserRejects;
  pal::HRESULT patchFailure = pal::S_OK;
};

// What the stand-in framework answers. The defaults make a framework that starts, has no activities
// and no agent alert, and gives a main page.
struct FrameworkProfile {
  bool trace = false;
  std::int32_t agentStatus = 0;   // announced after the services started, when nonzero
  std::int32_t startDelayMs = 0;  // StartAsync completes after this long on the process clock; -1 never
  pal::HRESULT startFailure = pal::S_OK;
  std::int32_t stopDelayMs = 0;  // the same for StopAsync
  pal::HRESULT stopFailure = pal::S_OK;
  pal::HRESULT teardownFailure = pal::S_OK;      // Teardown throws it
  pal::HRESULT uninitializeFailure = pal::S_OK;  // the application context's Uninitialize throws it
  std::vector<ActivityDescription> activities;
  bool downloadsRunning = false;
  bool nowPlaying = false;
  bool playerReportsStop = true;  // a stop that ends playback announces "NowPlayingItem"
  pal::HRESULT playerStopFailure = pal::S_OK;
  std::int32_t playerStopDelayMs = 0;  // the player's stop completes after this long; -1 never
  std::optional<std::map<std::wstring, std::wstring>> dataSourceTexts;  // none: no data source
  PlaybackProfile playback;
  bool hostContext = true;
  bool mainPageViewModel = true;
  bool linkNavigator = true;
  bool loggingManager = true;
  bool rightToLeft = false;
  // The framework's own local settings (where "tv-splashscreen-enable" lives), with their types.
  std::vector<std::pair<std::wstring, pal::PropertyValue::Value>> localSettings;
  // Empty: "framework.log" under the data root's "logs" folder.
  std::filesystem::path logFile;
};

// The profile of a machine's "framework" section (the defaults when it has none). A malformed section
// throws pal::ProfileError with the profile's one-line error.
FrameworkProfile ReadFrameworkProfile(const pal::Machine& machine);

// Registers every class of the framework and of the controls library (idempotent), and configures the
// stand-in from the current machine unless Configure was called before (a malformed section throws
// pal::ProfileError; programs call LoadFrameworkForProcess instead).
void RegisterFramework();

// What a program calls after pal::LoadMachineForProcess: configures the framework from the machine (a
// malformed section writes its one line to standard error and ends the process with 2) and registers it
// when the activation registry is first used.
void LoadFrameworkForProcess();

// Replaces the profile and starts afresh: a new journal, settings, player and agent state.
void Configure(FrameworkProfile profile);
FrameworkProfile CurrentProfile();

// The journal: one line per call, e.g. "ServiceProvider.StartAsync()".
std::vector<std::wstring> Calls();
void ClearCalls();

// The queue that plays the UI thread for the framework's dispatcher (null: the application's queue).
void SetUIQueue(std::shared_ptr<pal::DispatcherQueue> queue);

// Drivers: what the framework would notice by itself.
void SetAgentStatus(std::int32_t status);  // announced as "AgentStatus" by the live service container
void SetNowPlaying(bool playing);          // announced as "NowPlayingItem" by the player
void SetDownloadsRunning(bool running);
void SetActivities(std::vector<ActivityDescription> activities);

// The playback view model made last: its window interaction state ("WindowInteractionStateOpen", ...),
// announced as "WindowInteractionState", and its full-screen mode.
void SetPlaybackWindowInteractionState(const std::wstring& state);
void SetPlaybackFullscreen(bool fullscreen);

// What the application handed to the framework.
std::shared_ptr<Services::CommonModels::IVideoPlaybackClient> RegisteredPlaybackClient();
std::vector<std::wstring> NavigatedLinks();

// Objects the framework would pass to the playback client.
std::shared_ptr<Services::StartOrQueuePlaybackArgs> MakeStartOrQueuePlaybackArgs();
std::shared_ptr<UI::ViewModels::IJsonPageArguments> MakeJsonPageArguments();

// The framework's cache of player-tab content, with a way to mark items stale.
class DynamicPlayerTabsCache : public Services::CommonModels::IDynamicPlayerTabsCacheProvider {
 public:
  virtual void MarkStale(const std::wstring& key) = 0;
  // Puts an item parsed from text, fresh or stale, under key.
  virtual void Seed(const std::wstring& key, const std::wstring& text, bool stale) = 0;
};
std::shared_ptr<DynamicPlayerTabsCache> MakeDynamicPlayerTabsCache();
// A cache holding the current profile's "playback" / "tabCache" items.
std::shared_ptr<DynamicPlayerTabsCache> MakeDynamicPlayerTabsCacheFromProfile();

// The text of a content object made by the framework's parser (empty for anything else).
std::wstring ContentText(const pal::ObjectPtr& content);

}  // namespace Vexa::StandIn
