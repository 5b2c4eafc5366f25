// The playback client, runtime class "Korvo.VideoPlaybackClient": the object through which the
// framework's playback services drive video playback in a window of their own. It makes the framework's
// playback window, view model and page, wires them together once, and turns each call of the framework
// into a call on the view model or the window. Of its own it adds PlaybackWindowVisibilityChanged (from
// the view model's window interaction state), the JSON page inside the playback view, and the cache and
// refresh of the dynamic player-tab content.
// Made on the UI thread; the framework calls it on its own threads, and each operation forwards on the
// calling thread. Only the dynamic tab content changes thread (a pool thread for the patch, the UI thread
// through the framework's dispatcher to apply it).
#pragma once

#include <memory>
#include <string>

#include "framework/KorvoClasses.h"
#include "framework/services/DynamicPlayerTabs.h"
#include "framework/services/ServiceBridge.h"
#include "framework/services/ServiceProvider.h"
#include "framework/services/VideoPlayback.h"
#include "framework/ui/IWindow.h"
#include "platform/async/AgileEvent.h"
#include "platform/async/Async.h"
#include "platform/async/PropertyChanged.h"

namespace Korvo {

class VideoPlaybackClient final : public Vexa::Services::CommonModels::IVideoPlaybackClient,
                                  public Vexa::Services::CommonModels::IVideoPlaybackViewCommandProvider,
                                  public Vexa::Services::CommonModels::INowPlayingVideoPropertyProvider,
                                  public std::enable_shared_from_this<VideoPlaybackClient> {
 public:
  static constexpr const wchar_t* ClassName = kVideoPlaybackClientClassName;

  // Throws the HResultError of the first failing step; nothing of a partly built client stays behind.
  static std::shared_ptr<VideoPlaybackClient> Create(std::shared_ptr<Vexa::Services::ServiceProvider> serviceProvider,
                                                     std::shared_ptr<Vexa::Services::IServiceBridge> serviceBridge);
  ~VideoPlaybackClient() override;

  // IVideoPlaybackClient
  pal::IAsyncOperation<bool> StartOrQueuePlaybackAsync(
      std::shared_ptr<Vexa::Services::StartOrQueuePlaybackArgs> args) override;
  pal::IAsyncOperation<bool> StartPlaybackWithParametersAsync(std::shared_ptr<pal::StringMap> parameters) override;
  pal::IAsyncOperation<bool> StartClipSequenceWithParametersAsync(
      std::shared_ptr<pal::StringMap> parameters,
      std::shared_ptr<Vexa::Services::CommonModels::ClipSequenceViewModel> clipSequence) override;
  pal::ObjectPtr GetPlaybackResult() override;
  pal::EventToken PlaybackWindowVisibilityChanged(VisibilityChangedHandler handler) override;
  void PlaybackWindowVisibilityChanged(pal::EventToken token) override;
  bool IsPlayerWindowClosed() override;
  void RelayFirstViewModelCall(pal::ObjectPtr argument) override;
  void RelaySecondViewModelCall(pal::ObjectPtr first, pal::ObjectPtr second, pal::ObjectPtr third) override;
  pal::IAsyncOperation<pal::ObjectPtr> GetDynamicPlayerTabContentAsync(
      std::shared_ptr<Vexa::Services::CommonModels::IDynamicPlayerTabsCacheProvider> provider, const std::wstring& key,
      const std::wstring& argument) override;
  bool QueryPlaybackWindowFlag() override;
  void ShowJsonPage(pal::ObjectPtr pageArguments) override;
  void RelayThirdViewModelCall() override;

  // IVideoPlaybackViewCommandProvider
  std::shared_ptr<pal::ICommand> SecondaryGoLiveCommand() override;
  std::shared_ptr<pal::ICommand> NavigateToTab() override;

  // INowPlayingVideoPropertyProvider
  std::wstring CurrentCanonicalId() override;
  std::wstring CurrentDunmereId() override;
  std::wstring CurrentPlayablePassThrough() override;
  std::wstring CurrentEntityType() override;
  bool CanShowInfoTab() override;

  std::wstring GetRuntimeClassName() const override { return ClassName; }

  // Only Create makes clients: the view model's handler needs the client's weak reference.
  struct PrivateTag {};
  VideoPlaybackClient(PrivateTag, std::shared_ptr<Vexa::Services::ServiceProvider> serviceProvider,
                      std::shared_ptr<Vexa::Services::IServiceBridge> serviceBridge);

 private:
  void Construct();
  void OnViewModelPropertyChanged(const pal::ObjectPtr& sender,
                                  const std::shared_ptr<pal::PropertyChangedEventArgs>& args);
  void RaiseVisibilityChanged(std::int32_t value);

  // The dynamic tab content (its own file): the operation with its arguments copied, since it outlives
  // the caller's references, and the two coroutines behind it.
  pal::IAsyncOperation<pal::ObjectPtr> GetDynamicPlayerTabContentCoreAsync(
      std::shared_ptr<Vexa::Services::CommonModels::IDynamicPlayerTabsCacheProvider> provider, std::wstring key,
      std::wstring argument);
  pal::IAsyncOperation<pal::ObjectPtr> FetchDynamicPlayerTabContentAsync(std::wstring key, std::wstring argument);
  pal::IAsyncAction ApplyDynamicPlayerTabUpdateAsync(
      std::wstring key, pal::ObjectPtr fresh,
      std::shared_ptr<Vexa::Services::CommonModels::DynamicPlayerTabCacheItem> item);

  // Declared in this order; released in reverse: the subscription first (while the view model lives),
  // then the event's handlers, the view model, the window, the bridge and the service container.
  std::shared_ptr<Vexa::Services::ServiceProvider> serviceProvider;
  std::shared_ptr<Vexa::Services::IServiceBridge> serviceBridge;
  std::shared_ptr<Vexa::UI::Controls::IWindow> playbackWindow;
  std::shared_ptr<Vexa::Services::CommonModels::IVideoPlaybackViewModel> viewModel;
  pal::AgileEvent<pal::ObjectPtr, Vexa::Services::CommonModels::PlaybackWindowVisibilityChangedArgs>
      playbackWindowVisibilityChanged;
  pal::WeakEventRevoker viewModelPropertyChangedRevoker;
};

// The class's activation factory: its one constructor takes the service container and the bridge;
// activation without arguments fails with E_NOTIMPL.
std::shared_ptr<IVideoPlaybackClientFactory> MakeVideoPlaybackClientFactory();

// What the launch does once the framework's services were started: makes the client with the service
// container and its bridge (viewed as IServiceBridge) and registers it with the bridge. Throws the
// HResultError of a failing step.
void CreateAndRegisterPlaybackClient(const std::shared_ptr<Vexa::Services::ServiceProvider>& serviceProvider);

}  // namespace Korvo
