// The stand-in's playback side: the playback window, page and view model, clip sequences, player tabs,
// the JSON page, the content parser and patcher, and the framework's cache of player-tab content.
// Content objects are texts; a patch replaces the cached text with the fresh one.
#include <fmt/format.h>
#include <fmt/xchar.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "framework/services/DynamicPlayerTabs.h"
#include "framework/services/ServiceBridge.h"
#include "framework/services/VideoPlayback.h"
#include "framework/standin/Registration.h"
#include "framework/standin/World.h"
#include "framework/ui/ContentParsing.h"
#include "framework/ui/PlaybackViews.h"
#include "framework/ui/Window.h"

namespace Vexa::StandIn {
namespace {

using namespace Vexa::Services;
using namespace Vexa::Services::CommonModels;
using detail::Bool;
using detail::Quote;
using detail::Record;

// Always reports itself executable; Execute ignores its parameter and only records
// "<name>.Execute()", which is how a terminal word can see that a command ran.
class Command final : public pal::ICommand {
 public:
  explicit Command(std::wstring name) : name_(std::move(name)) {}
  bool CanExecute(const pal::ObjectPtr&) override { return true; }
  void Execute(const pal::ObjectPtr&) override { Record(name_ + L".Execute()"); }

 private:
  std::wstring name_;
};

class StartOrQueuePlaybackArgsImpl final : public StartOrQueuePlaybackArgs {
 public:
  std::wstring GetRuntimeClassName() const override { return L"Vexa.Services.StartOrQueuePlaybackArgs"; }
};

class ClipSequenceViewModelImpl final : public ClipSequenceViewModel {
 public:
  std::wstring GetRuntimeClassName() const override { return ClassName; }
};

class DynamicPlayerTabsViewModelImpl final : public DynamicPlayerTabsViewModel {
 public:
  std::shared_ptr<pal::ICommand> NavigateToTab() override { return command_; }
  std::wstring GetRuntimeClassName() const override { return L"Vexa.Services.CommonModels.DynamicPlayerTabsViewModel"; }

 private:
  // Made once per tabs view model, so NavigateToTab answers the same command object every time.
  const std::shared_ptr<Command> command_ = std::make_shared<Command>(L"DynamicPlayerTabsViewModel.NavigateToTab");
};

class PlaybackResultImpl final : public pal::IInspectable {
 public:
  std::wstring GetRuntimeClassName() const override { return L"Vexa.Services.CommonModels.PlaybackResult"; }
};

class VideoPlaybackViewModelImpl;
// g_lastViewModel points weakly at the most recently created view model, so
// SetPlaybackWindowInteractionState and SetPlaybackFullscreen can reach it without keeping it
// alive; once it is destroyed they do nothing.
std::mutex g_viewModelMutex;
std::weak_ptr<VideoPlaybackViewModelImpl> g_lastViewModel;  // guarded by g_viewModelMutex

class VideoPlaybackViewModelImpl final : public IVideoPlaybackViewModel,
                                         public std::enable_shared_from_this<VideoPlaybackViewModelImpl> {
 public:
  pal::EventToken PropertyChanged(pal::PropertyChangedEventHandler handler) override {
    return changed_.Add(std::move(handler));
  }
  void PropertyChanged(pal::EventToken token) override { changed_.Remove(token); }

  // Every pair is recorded as "k=v", joined by ", "; a key "id" sets canonicalId_, which
  // CurrentCanonicalId answers later. Without an "id" the previous one stays, and a null map
  // records empty parentheses. For {id=42} the record is
  // "VideoPlaybackViewModel.StartWithParameters(id=42)" and CurrentCanonicalId answers "42".
  void StartWithParameters(std::shared_ptr<pal::StringMap> parameters) override {
    std::wstring text;
    if (parameters)
      for (const auto& [k, v] : parameters->Items()) {
        text += (text.empty() ? L"" : L", ") + k + L"=" + v;
        if (k == L"id") canonicalId_ = v;
      }
    Record(L"VideoPlaybackViewModel.StartWithParameters(" + text + L")");
  }
  // The arguments are ignored, and the action is already complete when it is returned.
  pal::IAsyncAction StartOrQueueAsync(std::shared_ptr<StartOrQueuePlaybackArgs>) override {
    Record(L"VideoPlaybackViewModel.StartOrQueueAsync()");
    return pal::MakeCompletedAction();
  }
  // The same PlaybackResultImpl is answered on every call.
  pal::ObjectPtr PlaybackResult() override { return result_; }
  void PreparePlaybackResult() override { Record(L"VideoPlaybackViewModel.PreparePlaybackResult()"); }
  void FirstRelayedCall(pal::ObjectPtr) override { Record(L"VideoPlaybackViewModel.FirstRelayedCall()"); }
  std::shared_ptr<CommonModels::ClipSequenceViewModel> ClipSequenceViewModel() override { return clipSequence_; }
  // Until this setter runs, the getter answers null.
  void ClipSequenceViewModel(std::shared_ptr<CommonModels::ClipSequenceViewModel> value) override {
    Record(L"VideoPlaybackViewModel.ClipSequenceViewModel(set)");
    clipSequence_ = std::move(value);
  }
  void PrepareForClipSequence() override { Record(L"VideoPlaybackViewModel.PrepareForClipSequence()"); }
  void SecondRelayedCall(pal::ObjectPtr, pal::ObjectPtr, pal::ObjectPtr) override {
    Record(L"VideoPlaybackViewModel.SecondRelayedCall()");
  }
  void PresentPage(std::shared_ptr<pal::UIElement> page) override {
    Record(L"VideoPlaybackViewModel.PresentPage(" + (page ? page->Describe() : std::wstring(L"null")) + L")");
  }
  void ThirdRelayedCall() override { Record(L"VideoPlaybackViewModel.ThirdRelayedCall()"); }
  bool IsFullscreenModeEnabled() override { return fullscreen_; }
  // After this, IsFullscreenModeEnabled answers false until SetPlaybackFullscreen sets the flag
  // again.
  void ExitFullscreenMode() override {
    Record(L"VideoPlaybackViewModel.ExitFullscreenMode()");
    fullscreen_ = false;
  }
  std::wstring WindowInteractionState() override { return interactionState_; }
  std::shared_ptr<pal::ICommand> SecondaryGoLiveCommand() override { return goLive_; }
  // Only the exact text "WindowInteractionStateOpen" counts as open; the state starts closed, and
  // any other text set later also counts as not open.
  bool IsPlayerWindowOpen() override { return interactionState_ == L"WindowInteractionStateOpen"; }
  std::shared_ptr<CommonModels::DynamicPlayerTabsViewModel> DynamicPlayerTabsViewModel() override { return tabs_; }
  std::wstring CurrentCanonicalId() override { return canonicalId_; }
  // These three identifiers always answer empty strings, and CanShowInfoTab always answers false.
  std::wstring CurrentDunmereId() override { return L""; }
  std::wstring CurrentPlayablePassThrough() override { return L""; }
  std::wstring CurrentEntityType() override { return L""; }
  bool CanShowInfoTab() override { return false; }
  std::wstring GetRuntimeClassName() const override { return VideoPlaybackViewModel::ClassName; }

  // Stores the state, records it and raises PropertyChanged for "WindowInteractionState" with this
  // object as sender. shared_from_this needs the object to be owned by a shared_ptr, which holds
  // because VideoPlaybackViewModelFactory creates it with make_shared.
  void SetInteractionState(std::wstring state) {
    interactionState_ = std::move(state);
    Record(L"VideoPlaybackViewModel: WindowInteractionState " + Quote(interactionState_));
    changed_.Raise(shared_from_this(), L"WindowInteractionState");
  }
  void SetFullscreen(bool value) { fullscreen_ = value; }

 private:
  pal::PropertyChangedSource changed_;
  std::shared_ptr<CommonModels::ClipSequenceViewModel> clipSequence_;
  std::wstring interactionState_ = L"WindowInteractionStateClosed";
  // Read from the profile once, when the view model is built; a later profile change does not
  // reach an existing view model, whose flag changes only through SetFullscreen or
  // ExitFullscreenMode.
  bool fullscreen_ = detail::Profile().playback.fullscreen;
  std::wstring canonicalId_;  // the "id" of the last start
  const std::shared_ptr<PlaybackResultImpl> result_ = std::make_shared<PlaybackResultImpl>();
  const std::shared_ptr<Command> goLive_ = std::make_shared<Command>(L"VideoPlaybackViewModel.SecondaryGoLiveCommand");
  // Null when the profile turns dynamicTabs off, so DynamicPlayerTabsViewModel then answers null.
  const std::shared_ptr<DynamicPlayerTabsViewModelImpl> tabs_ =
      detail::Profile().playback.dynamicTabs ? std::make_shared<DynamicPlayerTabsViewModelImpl>() : nullptr;
};

class VideoPlaybackViewModelFactory final : public IVideoPlaybackViewModelFactory {
 public:
  // Host and bridge are only recorded, not kept. Each call makes a new view model and, under
  // g_viewModelMutex, makes it the one the terminal words reach, replacing the previous one.
  std::shared_ptr<IVideoPlaybackViewModel> CreateInstance(std::shared_ptr<IPlaybackWindowHost> host,
                                                          std::shared_ptr<IServiceBridge> bridge) override {
    Record(std::wstring(L"VideoPlaybackViewModel(") + (host ? L"window host" : L"null") + L", " +
           (bridge ? L"service bridge" : L"null") + L")");
    auto viewModel = std::make_shared<VideoPlaybackViewModelImpl>();
    std::lock_guard lock(g_viewModelMutex);
    g_lastViewModel = viewModel;
    return viewModel;
  }
};

class VideoPlaybackWindowImpl final : public UI::Controls::Window,
                                      public IPlaybackWindowHost,
                                      public IPlaybackWindowSite {
 public:
  // Keeps the page strongly; a second call replaces the first page.
  void AttachPage(std::shared_ptr<pal::UIElement> page) override {
    Record(L"VideoPlaybackWindow.AttachPage(" + (page ? page->Describe() : std::wstring(L"null")) + L")");
    page_ = std::move(page);
  }
  // Reads the profile on every call, so the answer follows the current configuration rather than
  // the one in force when the window was made.
  bool QueryWindowFlag() override {
    const bool flag = detail::Profile().playback.windowFlag;
    Record(L"VideoPlaybackWindow.QueryWindowFlag() -> " + Bool(flag));
    return flag;
  }
  std::wstring GetRuntimeClassName() const override { return UI::Views::VideoPlaybackWindow::ClassName; }

 private:
  std::shared_ptr<pal::UIElement> page_;
};

class VideoPlaybackPageImpl final : public pal::FrameworkElement {
 public:
  // The page keeps the view model alive but holds the site only weakly.
  VideoPlaybackPageImpl(std::shared_ptr<IVideoPlaybackViewModel> viewModel, std::shared_ptr<IPlaybackWindowSite> site)
      : viewModel_(std::move(viewModel)), site_(std::move(site)) {}
  std::wstring GetRuntimeClassName() const override { return UI::Views::VideoPlaybackPage::ClassName; }

 private:
  std::shared_ptr<IVideoPlaybackViewModel> viewModel_;
  std::weak_ptr<IPlaybackWindowSite> site_;  // the window holds the page; the page must not hold the window
};

class VideoPlaybackPageFactory final : public UI::Views::IVideoPlaybackPageFactory {
 public:
  std::shared_ptr<pal::UIElement> CreateInstance(std::shared_ptr<IVideoPlaybackViewModel> viewModel,
                                                 std::shared_ptr<IPlaybackWindowSite> site) override {
    Record(L"VideoPlaybackPage created");
    return std::make_shared<VideoPlaybackPageImpl>(std::move(viewModel), std::move(site));
  }
};

class JsonPageArgumentsImpl final : public UI::ViewModels::IJsonPageArguments {
 public:
  std::wstring GetRuntimeClassName() const override { return L"Vexa.UI.ViewModels.JsonPageArguments"; }
};

class JsonPageViewModelImpl final : public UI::ViewModels::JsonPageViewModel {
 public:
  std::wstring GetRuntimeClassName() const override { return ClassName; }
};

class JsonPageViewModelFactory final : public UI::ViewModels::IJsonPageViewModelFactory {
 public:
  // The service provider is ignored and the arguments are only recorded; each call gives a new
  // view model.
  std::shared_ptr<UI::ViewModels::JsonPageViewModel> CreateInstance(
      std::shared_ptr<ServiceProvider>, std::shared_ptr<UI::ViewModels::IJsonPageArguments> arguments) override {
    Record(std::wstring(L"JsonPageViewModel(") + (arguments ? L"arguments" : L"null") + L")");
    return std::make_shared<JsonPageViewModelImpl>();
  }
};

class JsonPageImpl final : public pal::FrameworkElement, public UI::Views::JsonPage {
 public:
  // Records whether a view model came, then keeps it, replacing any earlier one.
  void SetViewModel(std::shared_ptr<UI::ViewModels::JsonPageViewModel> viewModel) override {
    Record(std::wstring(L"JsonPage.SetViewModel(") + (viewModel ? L"view model" : L"null") + L")");
    viewModel_ = std::move(viewModel);
  }
  std::wstring GetRuntimeClassName() const override { return ClassName; }

 private:
  std::shared_ptr<UI::ViewModels::JsonPageViewModel> viewModel_;
};

// ---- content, parser and patcher -----------------------------------------------------------------

class Content final : public pal::IInspectable {
 public:
  // Content is the object that the parser, patcher and cache pass around; its text is guarded by
  // mutex_, so a patch may replace it while another thread reads it, and Text hands back a copy.
  explicit Content(std::wstring text) : text_(std::move(text)) {}
  std::wstring Text() const {
    std::lock_guard lock(mutex_);
    return text_;
  }
  void Replace(std::wstring text) {
    std::lock_guard lock(mutex_);
    text_ = std::move(text);
  }
  std::wstring GetRuntimeClassName() const override { return L"Vexa.UI.ViewModels.Content"; }

 private:
  mutable std::mutex mutex_;
  std::wstring text_;  // guarded by mutex_
};

class Parser final : public UI::ViewModels::IParser {
 public:
  // Throws E_INVALIDARG when the text exactly matches one of the profile's parserRejects entries,
  // after recording both the call and the rejection; any other text becomes a new Content. The
  // reject list is copied from the profile on each call.
  pal::ObjectPtr Parse(const std::wstring& text) override {
    Record(L"Parser.Parse(" + Quote(text) + L")");
    const auto rejects = detail::Profile().playback.parserRejects;
    if (std::find(rejects.begin(), rejects.end(), text) != rejects.end()) {
      Record(L"Parser: the text is rejected");
      throw pal::HResultError(pal::E_INVALIDARG, L"the content parser rejects the text");
    }
    return std::make_shared<Content>(text);
  }
};

class ParserFactoryStatics final : public UI::ViewModels::IParserFactoryStatics {
 public:
  std::shared_ptr<UI::ViewModels::IParser> CreateParser(std::shared_ptr<ServiceProvider>) override {
    // A new parser for each call; the service provider is not used.
    return std::make_shared<Parser>();
  }
};

class Patch final : public UI::ViewModels::IPatch {
 public:
  // empty is decided by PatcherStatics::CreatePatchAsync: it is true when the fresh text equals
  // the current one.
  Patch(std::shared_ptr<Content> target, std::wstring text, bool empty)
      : target_(std::move(target)), text_(std::move(text)), empty_(empty) {}
  bool IsEmpty() override { return empty_; }
  // The profile's patchFailure is read when the patch is applied, not when it is made; a failing
  // code throws before the target is touched, even for an empty patch. Otherwise a non-empty patch
  // replaces the target's text, so with current "old" and fresh "new" the cached Content
  // afterwards reads "new".
  void Apply() override {
    Record(L"Patch.Apply(" + Quote(text_) + L")");
    if (const auto failure = detail::Profile().playback.patchFailure; pal::FAILED(failure)) {
      Record(L"Patch: applying failed with " + detail::Hex(failure));
      throw pal::HResultError(failure, L"the patch could not be applied");
    }
    if (!empty_) target_->Replace(text_);
  }

 private:
  std::shared_ptr<Content> target_;
  std::wstring text_;
  bool empty_;
};

class PatcherStatics final : public UI::ViewModels::IPatcherStatics {
 public:
  pal::IAsyncOperation<std::shared_ptr<UI::ViewModels::IPatch>> CreatePatchAsync(const std::wstring& key,
                                                                                 pal::ObjectPtr current,
                                                                                 pal::ObjectPtr fresh) override {
    // Both objects must be Content, otherwise the operation completes with a null patch. The fresh
    // text is copied now, so later changes to fresh do not reach the patch; equal texts give an
    // empty patch. The key is only recorded.
    auto target = pal::TryAs<Content>(current);
    auto source = pal::TryAs<Content>(fresh);
    std::shared_ptr<UI::ViewModels::IPatch> patch;
    if (target && source) {
      const auto text = source->Text();
      patch = std::make_shared<Patch>(target, text, text == target->Text());
    }
    Record(L"Patcher.CreatePatchAsync(" + Quote(key) + L") -> " +
           (!patch             ? L"null"
            : patch->IsEmpty() ? L"empty patch"
                               : L"patch"));
    return pal::MakeCompletedOperation(std::move(patch));
  }
};

// ---- cache ---------------------------------------------------------------------------------------

class CacheItem final : public DynamicPlayerTabCacheItem {
 public:
  // One cached entry: its content and stale flag share mutex_, and a new item starts fresh.
  explicit CacheItem(pal::ObjectPtr content) : content_(std::move(content)) {}
  pal::ObjectPtr CachedContent() override {
    std::lock_guard lock(mutex_);
    return content_;
  }
  bool IsStale() override {
    std::lock_guard lock(mutex_);
    return stale_;
  }
  void MarkRefreshed() override {
    Record(L"DynamicPlayerTabCacheItem.MarkRefreshed()");
    std::lock_guard lock(mutex_);
    stale_ = false;
  }
  // Outside the interface; Cache::MarkStale and Cache::Seed reach items through it.
  void MarkStale() {
    std::lock_guard lock(mutex_);
    stale_ = true;
  }

 private:
  std::mutex mutex_;
  pal::ObjectPtr content_;  // guarded by mutex_
  bool stale_ = false;      // guarded by mutex_
};

class Cache final : public DynamicPlayerTabsCache {
 public:
  // The lookup holds mutex_ only while copying the item out; the record is built afterwards, and
  // its IsStale call takes only the item's own lock. A missing key records "missing" and answers
  // null.
  std::shared_ptr<DynamicPlayerTabCacheItem> GetCacheItem(const std::wstring& key) override {
    std::shared_ptr<CacheItem> item;
    {
      std::lock_guard lock(mutex_);
      if (auto it = items_.find(key); it != items_.end()) item = it->second;
    }
    Record(L"DynamicPlayerTabsCache.GetCacheItem(" + Quote(key) + L") -> " +
           (!item             ? L"missing"
            : item->IsStale() ? L"stale"
                              : L"fresh"));
    return item;
  }
  // A new item replaces any item under the key, so the stale flag is cleared; an old item a caller
  // still holds keeps its old content.
  void StoreContent(const std::wstring& key, pal::ObjectPtr content) override {
    Record(L"DynamicPlayerTabsCache.StoreContent(" + Quote(key) + L")");
    std::lock_guard lock(mutex_);
    items_[key] = std::make_shared<CacheItem>(std::move(content));
  }
  // An unknown key is ignored.
  void MarkStale(const std::wstring& key) override {
    std::lock_guard lock(mutex_);
    if (auto it = items_.find(key); it != items_.end()) it->second->MarkStale();
  }
  // The item is marked stale before it is inserted, so no reader ever sees a stale seed as fresh.
  // A seed replaces any item already under the key.
  void Seed(const std::wstring& key, const std::wstring& text, bool stale) override {
    auto item = std::make_shared<CacheItem>(std::make_shared<Content>(text));
    if (stale) item->MarkStale();
    std::lock_guard lock(mutex_);
    items_[key] = std::move(item);
  }

 private:
  std::mutex mutex_;
  std::map<std::wstring, std::shared_ptr<CacheItem>> items_;  // guarded by mutex_
};

}  // namespace

std::shared_ptr<StartOrQueuePlaybackArgs> MakeStartOrQueuePlaybackArgs() {
  return std::make_shared<StartOrQueuePlaybackArgsImpl>();
}

std::shared_ptr<UI::ViewModels::IJsonPageArguments> MakeJsonPageArguments() {
  return std::make_shared<JsonPageArgumentsImpl>();
}

std::shared_ptr<DynamicPlayerTabsCache> MakeDynamicPlayerTabsCache() { return std::make_shared<Cache>(); }

// Entries are seeded in profile order, so of two entries with the same key the later one wins.
std::shared_ptr<DynamicPlayerTabsCache> MakeDynamicPlayerTabsCacheFromProfile() {
  auto cache = std::make_shared<Cache>();
  for (const auto& entry : detail::Profile().playback.tabCache) cache->Seed(entry.key, entry.content, entry.stale);
  return cache;
}

// Empty text for null or for any object that is not Content.
std::wstring ContentText(const pal::ObjectPtr& content) {
  auto c = pal::TryAs<Content>(content);
  return c ? c->Text() : std::wstring();
}

// The view model is copied out under the lock and its state is set after the lock is released, so
// PropertyChanged handlers run without g_viewModelMutex held. With no live view model this does
// nothing.
void SetPlaybackWindowInteractionState(const std::wstring& state) {
  std::shared_ptr<VideoPlaybackViewModelImpl> viewModel;
  {
    std::lock_guard lock(g_viewModelMutex);
    viewModel = g_lastViewModel.lock();
  }
  if (viewModel) viewModel->SetInteractionState(state);
}

// Unlike the interaction state, the flag is set while the lock is held; setting it raises no
// event.
void SetPlaybackFullscreen(bool fullscreen) {
  std::lock_guard lock(g_viewModelMutex);
  if (auto viewModel = g_lastViewModel.lock()) viewModel->SetFullscreen(fullscreen);
}

namespace detail {

// The window, the clip sequence view model and the JSON page get factories that build a new object
// per activation; the other classes are registered through their statics classes.
void RegisterPlayback() {
  pal::RegisterActivationFactory(UI::Views::VideoPlaybackWindow::ClassName, pal::MakeActivationFactory([] {
                                   return pal::ObjectPtr(std::make_shared<VideoPlaybackWindowImpl>());
                                 }));
  pal::RegisterActivationFactory(VideoPlaybackViewModel::ClassName, std::make_shared<VideoPlaybackViewModelFactory>());
  pal::RegisterActivationFactory(UI::Views::VideoPlaybackPage::ClassName, std::make_shared<VideoPlaybackPageFactory>());
  pal::RegisterActivationFactory(ClipSequenceViewModel::ClassName, pal::MakeActivationFactory([] {
                                   return pal::ObjectPtr(std::make_shared<ClipSequenceViewModelImpl>());
                                 }));
  pal::RegisterActivationFactory(UI::ViewModels::JsonPageViewModel::ClassName,
                                 std::make_shared<JsonPageViewModelFactory>());
  pal::RegisterActivationFactory(UI::Views::JsonPage::ClassName, pal::MakeActivationFactory([] {
                                   return pal::ObjectPtr(std::make_shared<JsonPageImpl>());
                                 }));
  pal::RegisterActivationFactory(UI::ViewModels::ParserFactory::ClassName, std::make_shared<ParserFactoryStatics>());
  pal::RegisterActivationFactory(UI::ViewModels::Patcher::ClassName, std::make_shared<PatcherStatics>());
}

}  // namespace detail
}  // namespace Vexa::StandIn
