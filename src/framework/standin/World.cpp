// The stand-in framework's shared state and its journal (see World.h): the one instance, its profile and
// the lines the stand-in writes for what the framework would do.
#include "framework/standin/World.h"

#include <fmt/format.h>
#include <fmt/xchar.h>

#include <condition_variable>
#include <cstdio>
#include <utility>

#include "platform/async/ThreadPool.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Text.h"

namespace Vexa::StandIn::detail {
namespace {

// Separate from the world's mutex, so printing a trace line never holds the world's lock. It also
// keeps lines printed from different threads from interleaving on stderr.
std::mutex g_traceMutex;
// Once the journal reaches this many entries, Record drops the older half before appending.
constexpr std::size_t kJournalLimit = 20000;

// Starts afresh from a profile; the caller holds the world's mutex.
void Reset(World& world, FrameworkProfile profile) {
  // The caller's profile replaces the old one wholesale. The live values below start again from
  // it.
  world.profile = std::move(profile);
  world.configured = true;
  // Counts every reset, including the first one that EnsureConfigured triggers.
  ++world.generation;
  world.calls.clear();
  world.agentStatus = world.profile.agentStatus;
  world.nowPlaying = world.profile.nowPlaying;
  world.downloadsRunning = world.profile.downloadsRunning;
  world.activities = world.profile.activities;
  // A new property set, rather than clearing the old one. Anyone still holding the previous set
  // keeps its contents, and each setting is inserted as its own PropertyValue.
  world.localSettings = std::make_shared<pal::PropertySet>();
  for (const auto& [key, value] : world.profile.localSettings)
    world.localSettings->Insert(key, std::make_shared<pal::PropertyValue>(value));
  // The notifiers, playback client and navigated links from earlier runs are dropped. Only
  // registrations made after this reset count.
  world.container.reset();
  world.player.reset();
  world.playbackClient.reset();
  world.links.clear();
}

}  // namespace

// The waker's callback takes the same mutex before notifying. So a wake cannot fall between the
// loop's time check and WaitUntil starting to wait, and the loop re-checks after every wake.
void SleepUntil(pal::SteadyTime deadline) {
  std::mutex mutex;
  std::condition_variable cv;
  pal::ClockWaker waker([&] {
    std::lock_guard lock(mutex);
    cv.notify_all();
  });
  std::unique_lock lock(mutex);
  while (pal::GetClock().SteadyNow() < deadline) pal::GetClock().WaitUntil(cv, lock, deadline);
}

World& TheWorld() {
  static World* world = new World();  // never destroyed: stand-in objects may outlive static destruction
  return *world;
}

// The profile is read without the lock, so nothing calls out while holding it. The second check
// below keeps a Configure or another first use that finished meanwhile from being overwritten.
void EnsureConfigured() {
  auto& world = TheWorld();
  {
    std::lock_guard lock(world.mutex);
    if (world.configured) return;
  }
  auto profile = ReadFrameworkProfile(*pal::CurrentMachine());
  std::lock_guard lock(world.mutex);
  if (!world.configured) Reset(world, std::move(profile));
}

FrameworkProfile Profile() {
  EnsureConfigured();
  auto& world = TheWorld();
  std::lock_guard lock(world.mutex);
  // Returns a copy, so the caller never touches guarded state after the lock is released.
  return world.profile;
}

// Configures first so that the trace flag comes from the real profile. The flag is read under the
// lock, but printing happens after the lock is released.
void Record(std::wstring call) {
  EnsureConfigured();
  auto& world = TheWorld();
  bool trace;
  {
    std::lock_guard lock(world.mutex);
    trace = world.profile.trace;
    // A long run keeps the newest calls only.
    if (world.calls.size() >= kJournalLimit)
      world.calls.erase(world.calls.begin(), world.calls.begin() + kJournalLimit / 2);
    // Copied rather than moved, because the trace line below still prints call. Worked example: at
    // 20000 entries the first 10000 are erased, leaving 10001 after this append.
    world.calls.push_back(call);
  }
  if (trace) {
    std::lock_guard lock(g_traceMutex);
    // The call is converted to UTF-8 and passed through ForTerminal before printing.
    std::fprintf(stderr, "framework: %s\n", pal::ForTerminal(pal::ToUtf8(call)).c_str());
  }
}

// The unsigned cast prints a negative code as its bit pattern, padded to eight upper-case digits.
// For example, -1 becomes 0xFFFFFFFF.
std::wstring Hex(pal::HRESULT hr) { return fmt::format(L"0x{:08X}", static_cast<std::uint32_t>(hr)); }

std::wstring Quote(const std::wstring& text) {
  // Texts from the network can be huge (a key of a megabyte); the journal keeps the start and the length
  // of those, and every text of a usual size whole.
  constexpr std::size_t kLongest = 100'000;
  if (text.size() <= kLongest) return L"\"" + text + L"\"";
  // Worked example: a 150000-character text yields its first 100000 characters in quotes, followed
  // by ... and (150000 characters).
  return fmt::format(L"\"{}...\" ({} characters)", text.substr(0, kLongest), text.size());
}

std::wstring Bool(bool value) { return value ? L"true" : L"false"; }

pal::IAsyncAction DelayedOutcome(std::int32_t delayMs, pal::HRESULT failure, std::function<void()> onSuccess) {
  auto [action, completer] = pal::MakePendingAction();
  // Any negative delay parks the completer in the world. The action stays pending and its
  // completer is kept alive.
  if (delayMs < 0) {
    auto& world = TheWorld();
    std::lock_guard lock(world.mutex);
    world.parked.push_back(std::move(completer));
    return action;
  }
  // A failure code wins and onSuccess never runs. An exception thrown by onSuccess fails the
  // action instead of escaping.
  auto finish = [failure, onSuccess = std::move(onSuccess)](pal::AsyncCompleter<void>& done) {
    if (pal::FAILED(failure)) {
      done.Fail(failure);
      return;
    }
    try {
      if (onSuccess) onSuccess();
    } catch (...) {
      done.Fail(std::current_exception());
      return;
    }
    done.Complete();
  };
  // With no delay, the action finishes on the caller's thread before it is returned.
  if (delayMs == 0) {
    finish(completer);
    return action;
  }
  // The delay runs from the call, whenever the pool thread gets to it.
  const auto deadline = pal::GetClock().SteadyNow() + std::chrono::milliseconds(delayMs);
  // finish is copied into the task and the completer moved, so the task owns everything it needs
  // after this function returns.
  pal::ThreadPool::Submit([deadline, finish, done = std::move(completer)]() mutable {
    SleepUntil(deadline);
    finish(done);
  });
  return action;
}

}  // namespace Vexa::StandIn::detail

namespace Vexa::StandIn {

// Resets unconditionally, even after an earlier configuration. This clears the journal and the
// registrations.
void Configure(FrameworkProfile profile) {
  auto& world = detail::TheWorld();
  std::lock_guard lock(world.mutex);
  detail::Reset(world, std::move(profile));
}

FrameworkProfile CurrentProfile() { return detail::Profile(); }

// Does not configure the world. Before any configuration this returns an empty journal.
std::vector<std::wstring> Calls() {
  auto& world = detail::TheWorld();
  std::lock_guard lock(world.mutex);
  return world.calls;
}

void ClearCalls() {
  auto& world = detail::TheWorld();
  std::lock_guard lock(world.mutex);
  world.calls.clear();
}

void SetUIQueue(std::shared_ptr<pal::DispatcherQueue> queue) {
  auto& world = detail::TheWorld();
  std::lock_guard lock(world.mutex);
  world.uiQueue = std::move(queue);
}

// Notifies on every call, even when the status is unchanged. The container is weak, so the
// notification is skipped once the container is gone, and it is sent after the lock is released.
void SetAgentStatus(std::int32_t status) {
  detail::EnsureConfigured();
  auto& world = detail::TheWorld();
  std::shared_ptr<detail::ChangeNotifier> container;
  {
    std::lock_guard lock(world.mutex);
    world.agentStatus = status;
    container = world.container.lock();
  }
  if (container) container->NotifyChanged(L"AgentStatus");
}

void SetNowPlaying(bool playing) {
  detail::EnsureConfigured();
  auto& world = detail::TheWorld();
  std::shared_ptr<detail::ChangeNotifier> player;
  {
    std::lock_guard lock(world.mutex);
    // An unchanged value returns early, so NowPlayingItem is raised only on a real change.
    if (world.nowPlaying == playing) return;
    world.nowPlaying = playing;
    player = world.player;
  }
  if (player) player->NotifyChanged(L"NowPlayingItem");
}

// Raises no change notification. Readers see the new value on their next read.
void SetDownloadsRunning(bool running) {
  detail::EnsureConfigured();
  auto& world = detail::TheWorld();
  std::lock_guard lock(world.mutex);
  world.downloadsRunning = running;
}

void SetActivities(std::vector<ActivityDescription> activities) {
  detail::EnsureConfigured();
  auto& world = detail::TheWorld();
  std::lock_guard lock(world.mutex);
  world.activities = std::move(activities);
}

std::shared_ptr<Services::CommonModels::IVideoPlaybackClient> RegisteredPlaybackClient() {
  auto& world = detail::TheWorld();
  std::lock_guard lock(world.mutex);
  return world.playbackClient;
}

std::vector<std::wstring> NavigatedLinks() {
  auto& world = detail::TheWorld();
  std::lock_guard lock(world.mutex);
  return world.links;
}

}  // namespace Vexa::StandIn
