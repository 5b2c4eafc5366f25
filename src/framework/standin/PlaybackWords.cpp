// The stand-in framework as the caller of the program's playback client and diagnostics window: words
// that a person types on the terminal (or lists as profile steps) make the framework call them the way the
// real one would, on the UI thread through the framework's dispatcher, and print what they answered.
#include <fmt/format.h>
#include <fmt/xchar.h>

#include <mutex>

#include "framework/KorvoClasses.h"
#include "framework/services/UIDispatcherSwitch.h"
#include "framework/standin/Registration.h"
#include "framework/standin/World.h"
#include "platform/runtime/PropertyValue.h"
#include "platform/ui/Terminal.h"
#include "platform/ui/TerminalWords.h"

namespace Vexa::StandIn::detail {
namespace playback_words {
namespace {

using namespace Vexa::Services;
using namespace Vexa::Services::CommonModels;

// Prints one terminal line as "<word>: <answer>"; every word reports through it.
void Say(const std::wstring& word, const std::wstring& answer) {
  pal::Terminal::Current()->PrintLine(word + L": " + answer);
}

// Formats the currently caught error as an eight-digit hex HRESULT followed by its message, so it
// is meant for use inside a catch block, as Tab does.
std::wstring Failure() {
  return fmt::format(L"failed with 0x{:08X}: {}", static_cast<std::uint32_t>(pal::CaughtHr()), pal::CaughtMessage());
}

// A null content answers "null"; otherwise the quoted text, which is empty for an object that is
// not Content.
std::wstring ContentAnswer(const pal::ObjectPtr& content) { return content ? Quote(ContentText(content)) : L"null"; }

// ---- the client the application registered, watched for its window visibility -------------------------

struct Watch {
  std::mutex mutex;
  std::weak_ptr<IVideoPlaybackClient> watched;  // guarded by mutex
};

// Allocated once and never freed, so it is never destroyed during static destruction.
Watch& TheWatch() {
  static auto* watch = new Watch();
  return *watch;
}

// Prints a message and answers null when no client is registered. Otherwise, when the client
// differs from the one watched (on the first call, or for a newly registered client), it
// subscribes once to PlaybackWindowVisibilityChanged, so repeated words never add a second handler
// to the same client. The token is not kept, so the handler is never removed. Visibility 0 prints
// as open, any other value as closed.
std::shared_ptr<IVideoPlaybackClient> Client(const std::wstring& word) {
  auto client = RegisteredPlaybackClient();
  if (!client) {
    Say(word, L"no playback client is registered");
    return nullptr;
  }
  auto& watch = TheWatch();
  std::lock_guard lock(watch.mutex);
  if (watch.watched.lock() != client) {
    watch.watched = client;
    client->PlaybackWindowVisibilityChanged([](pal::ObjectPtr, PlaybackWindowVisibilityChangedArgs args) {
      Say(L"playback client", fmt::format(L"PlaybackWindowVisibilityChanged {} ({})", args.Visibility,
                                          args.Visibility == 0 ? L"open" : L"closed"));
    });
  }
  return client;
}

// The framework's cache for the words, made afresh from the profile after each configuration.
std::shared_ptr<DynamicPlayerTabsCache> TabsCache() {
  // EnsureConfigured runs before the generation is read, and the cache is rebuilt whenever the
  // generation differs from the one it was made for, so stored content and stale marks are dropped
  // at that point. The world lock and this function's lock are taken one after the other, never
  // together.
  static std::mutex mutex;
  static std::uint64_t madeFor = 0;
  // A heap pointer that is never freed, so the cache is never destroyed during static destruction.
  static std::shared_ptr<DynamicPlayerTabsCache>* cache = new std::shared_ptr<DynamicPlayerTabsCache>();
  std::uint64_t generation;
  {
    auto& world = TheWorld();
    EnsureConfigured();
    std::lock_guard lock(world.mutex);
    generation = world.generation;
  }
  std::lock_guard lock(mutex);
  if (!*cache || madeFor != generation) {
    *cache = MakeDynamicPlayerTabsCacheFromProfile();
    madeFor = generation;
  }
  return *cache;
}

// A one-entry map with key "id", the key that VideoPlaybackViewModelImpl::StartWithParameters
// keeps as its canonical id.
std::shared_ptr<pal::StringMap> IdParameters(const std::wstring& id) {
  auto parameters = std::make_shared<pal::StringMap>();
  parameters->Insert(L"id", id);
  return parameters;
}

// ---- the words; each continues on the UI thread first ---------------------------------------------------

pal::IAsyncAction Play(std::wstring id) {
  co_await ResumeOnUIDispatcher();
  if (auto client = Client(L"play")) {
    // Awaits the client's answer, so the line appears only when its operation completes.
    const bool answer = co_await client->StartPlaybackWithParametersAsync(IdParameters(id));
    Say(L"play", L"StartPlaybackWithParametersAsync(id=" + id + L") completed with " + Bool(answer));
  }
}

pal::IAsyncAction Queue() {
  co_await ResumeOnUIDispatcher();
  if (auto client = Client(L"queue")) {
    // A new args object with no content is passed each time.
    const bool answer = co_await client->StartOrQueuePlaybackAsync(MakeStartOrQueuePlaybackArgs());
    Say(L"queue", L"StartOrQueuePlaybackAsync completed with " + Bool(answer));
  }
}

pal::IAsyncAction Clips(std::wstring id) {
  co_await ResumeOnUIDispatcher();
  if (auto client = Client(L"clips")) {
    const bool answer =
        co_await client->StartClipSequenceWithParametersAsync(IdParameters(id), ClipSequenceViewModel::Create());
    Say(L"clips", L"StartClipSequenceWithParametersAsync(id=" + id + L") completed with " + Bool(answer));
  }
}

pal::IAsyncAction Result() {
  co_await ResumeOnUIDispatcher();
  if (auto client = Client(L"result")) {
    const auto result = client->GetPlaybackResult();
    Say(L"result", L"GetPlaybackResult answered " + (result ? result->GetRuntimeClassName() : std::wstring(L"null")));
  }
}

pal::IAsyncAction Player(std::wstring state) {
  co_await ResumeOnUIDispatcher();
  const auto client = Client(L"player");
  if (!client) co_return;
  // A non-empty state still needs a registered client, but is then set on the last view model
  // created: "open" and "closed" become the full state names, and any other text is set as it is.
  // After "player open", that view model's IsPlayerWindowOpen answers true.
  if (!state.empty()) {
    static const std::pair<const wchar_t*, const wchar_t*> kNames[] = {{L"open", L"WindowInteractionStateOpen"},
                                                                       {L"closed", L"WindowInteractionStateClosed"}};
    for (const auto& [shortName, name] : kNames)
      if (state == shortName) state = name;
    SetPlaybackWindowInteractionState(state);
    Say(L"player", L"the view model's WindowInteractionState is now " + Quote(state));
    co_return;
  }
  // With no state, the client is asked for its window answers and, through its
  // INowPlayingVideoPropertyProvider interface, for the current identifiers.
  const auto properties = pal::As<INowPlayingVideoPropertyProvider>(client);
  Say(L"player", fmt::format(L"IsPlayerWindowClosed {}, QueryPlaybackWindowFlag {}",
                             Bool(client->IsPlayerWindowClosed()), Bool(client->QueryPlaybackWindowFlag())));
  Say(L"player", fmt::format(L"CurrentCanonicalId {}, CurrentDunmereId {}, CurrentPlayablePassThrough {}, "
                             L"CurrentEntityType {}, CanShowInfoTab {}",
                             Quote(properties->CurrentCanonicalId()), Quote(properties->CurrentDunmereId()),
                             Quote(properties->CurrentPlayablePassThrough()), Quote(properties->CurrentEntityType()),
                             Bool(properties->CanShowInfoTab())));
}

pal::IAsyncAction Fullscreen(std::wstring value) {
  co_await ResumeOnUIDispatcher();
  // Only "on" and "off" are accepted; no client is needed because the flag goes straight to the
  // last view model created.
  if (value != L"on" && value != L"off") {
    Say(L"fullscreen", L"say \"fullscreen on\" or \"fullscreen off\"");
    co_return;
  }
  SetPlaybackFullscreen(value == L"on");
  Say(L"fullscreen", L"the view model's full-screen mode is now " + value);
}

pal::IAsyncAction Json() {
  co_await ResumeOnUIDispatcher();
  if (auto client = Client(L"json")) {
    // ShowJsonPage gets a new arguments object; the printed line only confirms that it returned.
    client->ShowJsonPage(MakeJsonPageArguments());
    Say(L"json", L"ShowJsonPage returned");
  }
}

pal::IAsyncAction Tab(std::wstring arguments) {
  co_await ResumeOnUIDispatcher();
  const auto client = Client(L"tab");
  if (!client) co_return;
  // TerminalWords::Split divides the arguments into a key and an argument.
  const auto [key, argument] = pal::TerminalWords::Split(arguments);
  // Any error from the call or its await is caught and printed with its HRESULT and message rather
  // than ending the word; the cache passed comes from TabsCache, so it holds the profile's seeded
  // items.
  try {
    const auto content = co_await client->GetDynamicPlayerTabContentAsync(TabsCache(), key, argument);
    Say(L"tab", L"GetDynamicPlayerTabContentAsync(" + Quote(key) + L") completed with " + ContentAnswer(content));
  } catch (...) {
    Say(L"tab", L"GetDynamicPlayerTabContentAsync(" + Quote(key) + L") " + Failure());
  }
}

pal::IAsyncAction Stale(std::wstring key) {
  // Runs on whatever thread calls it, without the dispatcher, and touches only the cache; an
  // unknown key changes nothing, hence the hedged answer.
  TabsCache()->MarkStale(key);
  Say(L"stale", L"the cache item " + Quote(key) + L" is stale, if there is one");
  co_return;
}

// Serves both "navigate" and "golive": the word picks NavigateToTab or SecondaryGoLiveCommand from
// the client's IVideoPlaybackViewCommandProvider interface, and a null command is reported instead
// of run.
pal::IAsyncAction Commands(std::wstring word) {
  co_await ResumeOnUIDispatcher();
  const auto client = Client(word);
  if (!client) co_return;
  const auto provider = pal::As<IVideoPlaybackViewCommandProvider>(client);
  const bool tabs = word == L"navigate";
  const auto command = tabs ? provider->NavigateToTab() : provider->SecondaryGoLiveCommand();
  if (!command) {
    Say(word, (tabs ? L"NavigateToTab" : L"SecondaryGoLiveCommand") + std::wstring(L" answered null"));
    co_return;
  }
  command->Execute(nullptr);
  Say(word, (tabs ? L"NavigateToTab" : L"SecondaryGoLiveCommand") + std::wstring(L" answered a command, which ran"));
}

pal::IAsyncAction Relay(std::wstring which) {
  co_await ResumeOnUIDispatcher();
  const auto client = Client(L"relay");
  if (!client) co_return;
  // Only "1", "2" and "3" are relayed, each with null arguments; anything else prints the usage
  // and relays nothing.
  if (which == L"1")
    client->RelayFirstViewModelCall(nullptr);
  else if (which == L"2")
    client->RelaySecondViewModelCall(nullptr, nullptr, nullptr);
  else if (which == L"3")
    client->RelayThirdViewModelCall();
  else {
    Say(L"relay", L"say \"relay 1\", \"relay 2\" or \"relay 3\"");
    co_return;
  }
  Say(L"relay", L"relayed call " + which + L" returned");
}

pal::IAsyncAction Diagnostics(std::wstring arguments) {
  co_await ResumeOnUIDispatcher();
  const auto statics =
      pal::GetActivationFactoryAs<Korvo::IDiagnosticsWindowStatics>(Korvo::kDiagnosticsWindowClassName);
  // Exactly "close" closes the window, so "close" can never be passed to Show as data; empty
  // arguments show the window with null, and any other text is boxed and passed.
  if (arguments == L"close") {
    statics->Close();
    Say(L"diagnostics", L"Close returned");
    co_return;
  }
  statics->Show(arguments.empty() ? nullptr : pal::Box(arguments));
  Say(L"diagnostics", L"Show(" + (arguments.empty() ? std::wstring(L"null") : Quote(arguments)) + L") returned");
}

}  // namespace
}  // namespace playback_words

// Registers each word with its help text; each handler starts the matching coroutine and returns
// its action.
void RegisterPlaybackWords() {
  using namespace playback_words;
  using pal::TerminalWords;
  TerminalWords::Add(L"play", L"play <id>: the framework starts playback of an item",
                     [](const std::wstring& a) { return Play(a); });
  TerminalWords::Add(L"queue", L"queue: the framework starts or queues playback",
                     [](const std::wstring&) { return Queue(); });
  TerminalWords::Add(L"clips", L"clips <id>: the framework starts a clip sequence",
                     [](const std::wstring& a) { return Clips(a); });
  TerminalWords::Add(L"result", L"result: the framework asks for the playback result",
                     [](const std::wstring&) { return Result(); });
  TerminalWords::Add(L"player",
                     L"player [open|closed|<state>]: the player window's answers, or a new window interaction state",
                     [](const std::wstring& a) { return Player(a); });
  TerminalWords::Add(L"fullscreen", L"fullscreen on|off: the player's full-screen mode",
                     [](const std::wstring& a) { return Fullscreen(a); });
  TerminalWords::Add(L"json", L"json: the framework shows a JSON page in the player",
                     [](const std::wstring&) { return Json(); });
  TerminalWords::Add(L"tab", L"tab <key> [argument]: the framework asks for a dynamic player tab's content",
                     [](const std::wstring& a) { return Tab(a); });
  TerminalWords::Add(L"stale", L"stale <key>: the framework's cache marks an item stale",
                     [](const std::wstring& a) { return Stale(a); });
  TerminalWords::Add(L"navigate", L"navigate: the framework runs the player's NavigateToTab command",
                     [](const std::wstring&) { return Commands(L"navigate"); });
  TerminalWords::Add(L"golive", L"golive: the framework runs the player's SecondaryGoLiveCommand",
                     [](const std::wstring&) { return Commands(L"golive"); });
  TerminalWords::Add(L"relay", L"relay 1|2|3: the framework relays a call to the player's view model",
                     [](const std::wstring& a) { return Relay(a); });
  TerminalWords::Add(L"diagnostics",
                     L"diagnostics [data] | diagnostics close: the framework opens or closes the diagnostics window",
                     [](const std::wstring& a) { return Diagnostics(a); });
}

}  // namespace Vexa::StandIn::detail
