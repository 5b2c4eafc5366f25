// The framework's side of video playback: the client interfaces that the application implements
// (IVideoPlaybackClient, IVideoPlaybackViewCommandProvider, INowPlayingVideoPropertyProvider), and the
// playback view model, clip sequences and player tabs that the client drives. The framework calls the
// client on its own threads; the view model raises PropertyChanged on the thread where it changes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/async/Async.h"
#include "platform/async/Events.h"
#include "platform/async/PropertyChanged.h"
#include "platform/runtime/ActivationFactory.h"
#include "platform/runtime/Collections.h"
#include "platform/ui/Command.h"
#include "platform/ui/UIElement.h"

namespace Vexa::Services {

// Declared only by name here, because VideoPlaybackViewModel::Create and its factory take it as a
// shared pointer and never need the full type.
class IServiceBridge;

// What the framework asks the client to start or queue ("Vexa.Services.StartOrQueuePlaybackArgs").
class StartOrQueuePlaybackArgs : public virtual pal::IInspectable {};

}  // namespace Vexa::Services

namespace Vexa::Services::CommonModels {

// Known here only by name; GetDynamicPlayerTabContentAsync passes it along as a shared pointer.
class IDynamicPlayerTabsCacheProvider;

// The playback window as its view model sees it.
class IPlaybackWindowHost : public virtual pal::IInspectable {
 public:
  virtual void AttachPage(std::shared_ptr<pal::UIElement> page) = 0;
  virtual bool QueryWindowFlag() = 0;
};

// The playback window as its page sees it.
class IPlaybackWindowSite : public virtual pal::IInspectable {};

// "Vexa.Services.CommonModels.ClipSequenceViewModel", made without arguments.
class ClipSequenceViewModel : public virtual pal::IInspectable {
 public:
  static constexpr wchar_t ClassName[] = L"Vexa.Services.CommonModels.ClipSequenceViewModel";
  static std::shared_ptr<ClipSequenceViewModel> Create() {
    // Activation goes by ClassName, so this string has to match the name under which the runtime
    // class is registered.
    return pal::ActivateInstanceAs<ClipSequenceViewModel>(ClassName);
  }
};

// "Vexa.Services.CommonModels.DynamicPlayerTabsViewModel".
class DynamicPlayerTabsViewModel : public virtual pal::IInspectable {
 public:
  virtual std::shared_ptr<pal::ICommand> NavigateToTab() = 0;
};

// The view model that VideoPlaybackViewModel::Create returns; several of its members have the same
// names and parameter lists as members of IVideoPlaybackClient and of the two provider interfaces
// below.
class IVideoPlaybackViewModel : public virtual pal::INotifyPropertyChanged {
 public:
  virtual void StartWithParameters(std::shared_ptr<pal::StringMap> parameters) = 0;
  virtual pal::IAsyncAction StartOrQueueAsync(std::shared_ptr<StartOrQueuePlaybackArgs> args) = 0;
  virtual pal::ObjectPtr PlaybackResult() = 0;
  virtual void PreparePlaybackResult() = 0;
  virtual void FirstRelayedCall(pal::ObjectPtr argument) = 0;
  // The getter and the setter share one name, and inside the class that name hides the type
  // CommonModels::ClipSequenceViewModel, which is why the type is spelled with its namespace.
  virtual std::shared_ptr<CommonModels::ClipSequenceViewModel> ClipSequenceViewModel() = 0;
  virtual void ClipSequenceViewModel(std::shared_ptr<CommonModels::ClipSequenceViewModel> value) = 0;
  virtual void PrepareForClipSequence() = 0;
  virtual void SecondRelayedCall(pal::ObjectPtr first, pal::ObjectPtr second, pal::ObjectPtr third) = 0;
  virtual void PresentPage(std::shared_ptr<pal::UIElement> page) = 0;
  virtual void ThirdRelayedCall() = 0;
  virtual bool IsFullscreenModeEnabled() = 0;
  virtual void ExitFullscreenMode() = 0;
  // "WindowInteractionStateOpen", "WindowInteractionStateClosed", or another state of the framework.
  virtual std::wstring WindowInteractionState() = 0;
  virtual std::shared_ptr<pal::ICommand> SecondaryGoLiveCommand() = 0;
  virtual bool IsPlayerWindowOpen() = 0;
  // Null while the player has no dynamic tabs.
  virtual std::shared_ptr<CommonModels::DynamicPlayerTabsViewModel> DynamicPlayerTabsViewModel() = 0;
  // These four string identities and CanShowInfoTab are the same five members that
  // INowPlayingVideoPropertyProvider declares.
  virtual std::wstring CurrentCanonicalId() = 0;
  virtual std::wstring CurrentDunmereId() = 0;
  virtual std::wstring CurrentPlayablePassThrough() = 0;
  virtual std::wstring CurrentEntityType() = 0;
  virtual bool CanShowInfoTab() = 0;
};

// "Vexa.Services.CommonModels.VideoPlaybackViewModel", made with (window host, service bridge).
class VideoPlaybackViewModel {
 public:
  static constexpr wchar_t ClassName[] = L"Vexa.Services.CommonModels.VideoPlaybackViewModel";
  // The class only holds ClassName and Create; the deleted constructor means it cannot be
  // instantiated.
  VideoPlaybackViewModel() = delete;
  // Declared here and defined inline further down, because the body needs
  // IVideoPlaybackViewModelFactory to be a complete type.
  static std::shared_ptr<IVideoPlaybackViewModel> Create(std::shared_ptr<IPlaybackWindowHost> host,
                                                         std::shared_ptr<IServiceBridge> bridge);
};

// This is the activation factory registered under VideoPlaybackViewModel::ClassName; its
// CreateInstance receives the window host and the bridge that Create hands on.
class IVideoPlaybackViewModelFactory : public virtual pal::IActivationFactory {
 public:
  virtual std::shared_ptr<IVideoPlaybackViewModel> CreateInstance(std::shared_ptr<IPlaybackWindowHost> host,
                                                                  std::shared_ptr<IServiceBridge> bridge) = 0;
};

inline std::shared_ptr<IVideoPlaybackViewModel> VideoPlaybackViewModel::Create(
    std::shared_ptr<IPlaybackWindowHost> host, std::shared_ptr<IServiceBridge> bridge) {
  // This looks up the factory by ClassName, views it as IVideoPlaybackViewModelFactory and moves
  // both pointers into CreateInstance.
  return pal::GetActivationFactoryAs<IVideoPlaybackViewModelFactory>(ClassName)->CreateInstance(std::move(host),
                                                                                                std::move(bridge));
}

// The value of PlaybackWindowVisibilityChanged: 0 when the playback window opened, 1 when it closed.
struct PlaybackWindowVisibilityChangedArgs {
  // Defaults to 0, so a default-constructed value reads as "opened".
  std::int32_t Visibility = 0;
  // Visibility is the only member, so the defaulted equality compares just that field.
  friend bool operator==(const PlaybackWindowVisibilityChangedArgs&,
                         const PlaybackWindowVisibilityChangedArgs&) = default;
};

// The application implements this interface and registers it through
// ServiceBridge::RegisterVideoPlaybackClient; the start methods each complete with a Boolean.
class IVideoPlaybackClient : public virtual pal::IInspectable {
 public:
  using VisibilityChangedHandler = std::function<void(pal::ObjectPtr sender, PlaybackWindowVisibilityChangedArgs args)>;

  virtual pal::IAsyncOperation<bool> StartOrQueuePlaybackAsync(std::shared_ptr<StartOrQueuePlaybackArgs> args) = 0;
  virtual pal::IAsyncOperation<bool> StartPlaybackWithParametersAsync(std::shared_ptr<pal::StringMap> parameters) = 0;
  virtual pal::IAsyncOperation<bool> StartClipSequenceWithParametersAsync(
      std::shared_ptr<pal::StringMap> parameters,
      std::shared_ptr<CommonModels::ClipSequenceViewModel> clipSequence) = 0;
  virtual pal::ObjectPtr GetPlaybackResult() = 0;
  // This overload adds a handler and returns a token; the overload taking that token removes the
  // handler, so the caller has to keep the token in order to unsubscribe.
  virtual pal::EventToken PlaybackWindowVisibilityChanged(VisibilityChangedHandler handler) = 0;
  virtual void PlaybackWindowVisibilityChanged(pal::EventToken token) = 0;
  virtual bool IsPlayerWindowClosed() = 0;
  // The three Relay methods match FirstRelayedCall, SecondRelayedCall and ThirdRelayedCall of the
  // view model in their parameter lists.
  virtual void RelayFirstViewModelCall(pal::ObjectPtr argument) = 0;
  virtual void RelaySecondViewModelCall(pal::ObjectPtr first, pal::ObjectPtr second, pal::ObjectPtr third) = 0;
  // Takes a key and an argument string, the same pair that IDataSource::FetchAsync takes, together
  // with the tabs cache provider.
  virtual pal::IAsyncOperation<pal::ObjectPtr> GetDynamicPlayerTabContentAsync(
      std::shared_ptr<IDynamicPlayerTabsCacheProvider> provider, const std::wstring& key,
      const std::wstring& argument) = 0;
  virtual bool QueryPlaybackWindowFlag() = 0;
  virtual void ShowJsonPage(pal::ObjectPtr pageArguments) = 0;
  virtual void RelayThirdViewModelCall() = 0;
};

// Supplies commands with the same names as the view model's SecondaryGoLiveCommand and the tabs
// view model's NavigateToTab.
class IVideoPlaybackViewCommandProvider : public virtual pal::IInspectable {
 public:
  virtual std::shared_ptr<pal::ICommand> SecondaryGoLiveCommand() = 0;
  virtual std::shared_ptr<pal::ICommand> NavigateToTab() = 0;
};

class INowPlayingVideoPropertyProvider : public virtual pal::IInspectable {
 public:
  virtual std::wstring CurrentCanonicalId() = 0;
  virtual std::wstring CurrentDunmereId() = 0;
  virtual std::wstring CurrentPlayablePassThrough() = 0;
  virtual std::wstring CurrentEntityType() = 0;
  virtual bool CanShowInfoTab() = 0;
};

}  // namespace Vexa::Services::CommonModels
