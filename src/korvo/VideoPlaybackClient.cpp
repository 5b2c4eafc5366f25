/*
 * Builds the playback client and carries out its calls. Create checks the two services, makes the
 * shared object and only then runs Construct, which wires window, view model and page and
 * subscribes weakly to the view model's property changes, turning them into the visibility event.
 * Most other methods hand the call straight to the view model or the playback window.
 */
#include "korvo/VideoPlaybackClient.h"

#include "framework/ui/PlaybackViews.h"
#include "framework/ui/ViewModels.h"
#include "platform/ui/Window.h"

namespace Korvo {

namespace CM = Vexa::Services::CommonModels;

namespace {

// The property name and the two states that matter; open is reported as 0, closed as 1, and any
// other state raises no event.
constexpr wchar_t kWindowInteractionState[] = L"WindowInteractionState";
constexpr wchar_t kInteractionStateOpen[] = L"WindowInteractionStateOpen";
constexpr wchar_t kInteractionStateClosed[] = L"WindowInteractionStateClosed";
constexpr std::int32_t kPlaybackWindowOpen = 0;
constexpr std::int32_t kPlaybackWindowClosed = 1;

// Keeps no state: each CreateInstance builds a separate client through Create, so a null service
// throws E_INVALIDARG there.
class VideoPlaybackClientFactory final : public IVideoPlaybackClientFactory {
 public:
  std::shared_ptr<CM::IVideoPlaybackClient> CreateInstance(
      std::shared_ptr<Vexa::Services::ServiceProvider> serviceProvider,
      std::shared_ptr<Vexa::Services::IServiceBridge> serviceBridge) override {
    return VideoPlaybackClient::Create(std::move(serviceProvider), std::move(serviceBridge));
  }
};

}  // namespace

VideoPlaybackClient::VideoPlaybackClient(PrivateTag, std::shared_ptr<Vexa::Services::ServiceProvider> provider,
                                         std::shared_ptr<Vexa::Services::IServiceBridge> bridge)
    : serviceProvider(std::move(provider)), serviceBridge(std::move(bridge)) {}

VideoPlaybackClient::~VideoPlaybackClient() = default;

// Example: a null bridge throws E_INVALIDARG before any window or view model is made, so nothing
// is built to clean up.
std::shared_ptr<VideoPlaybackClient> VideoPlaybackClient::Create(
    std::shared_ptr<Vexa::Services::ServiceProvider> serviceProvider,
    std::shared_ptr<Vexa::Services::IServiceBridge> serviceBridge) {
  // Every operation relies on both; a client without them would fail later, far from the cause.
  if (!serviceProvider || !serviceBridge)
    throw pal::HResultError(pal::E_INVALIDARG,
                            L"the playback client needs the service container and the service bridge");
  auto client =
      std::make_shared<VideoPlaybackClient>(PrivateTag{}, std::move(serviceProvider), std::move(serviceBridge));
  // Construct runs only after make_shared has given the client an owner; inside the constructor
  // weak_from_this would still be empty and the handler would hold nothing.
  client->Construct();
  return client;
}

void VideoPlaybackClient::Construct() {
  // The window comes first: the host and the site passed below are interfaces of this same object.
  playbackWindow = Vexa::UI::Views::VideoPlaybackWindow::Create();
  const auto host = pal::As<CM::IPlaybackWindowHost>(playbackWindow);
  viewModel = CM::VideoPlaybackViewModel::Create(host, serviceBridge);
  if (!viewModel) throw pal::HResultError(pal::E_POINTER, L"the framework made no playback view model");
  auto page = Vexa::UI::Views::VideoPlaybackPage::Create(viewModel, pal::As<CM::IPlaybackWindowSite>(playbackWindow));
  // The page becomes the window's content before the host is told of it through AttachPage.
  pal::As<pal::Window>(playbackWindow)->Content(page);
  host->AttachPage(page);
  // The view model must never keep the client alive: its handler holds the client weakly.
  std::weak_ptr<VideoPlaybackClient> weak = weak_from_this();
  // The revoker is the last member, so it is destroyed first and the subscription ends while the
  // view model still lives.
  viewModelPropertyChangedRevoker = pal::PropertyChangedAutoRevoker(
      viewModel, [weak](pal::ObjectPtr sender, std::shared_ptr<pal::PropertyChangedEventArgs> args) {
        // Once the client is gone the lock fails and the change is dropped.
        if (auto self = weak.lock()) self->OnViewModelPropertyChanged(sender, args);
      });
}

void VideoPlaybackClient::OnViewModelPropertyChanged(const pal::ObjectPtr& sender,
                                                     const std::shared_ptr<pal::PropertyChangedEventArgs>& args) {
  // Arguments without a property name are the source's fault: it learns so from the handler's failure.
  if (!args) throw pal::HResultError(pal::E_POINTER, L"a property change came without its arguments");
  // Only this exact name counts; a change of any other property, or an empty name, returns here.
  if (args->PropertyName() != kWindowInteractionState) return;
  // The sender's state, not the stored view model's: the event names its own source.
  const auto state = pal::As<CM::IVideoPlaybackViewModel>(sender)->WindowInteractionState();
  // Each matching change raises the event, so two Open states in a row raise 0 twice; an unknown
  // state raises nothing.
  if (state == kInteractionStateOpen)
    RaiseVisibilityChanged(kPlaybackWindowOpen);
  else if (state == kInteractionStateClosed)
    RaiseVisibilityChanged(kPlaybackWindowClosed);
}

void VideoPlaybackClient::RaiseVisibilityChanged(std::int32_t value) {
  playbackWindowVisibilityChanged.Raise(std::static_pointer_cast<CM::IVideoPlaybackClient>(shared_from_this()),
                                        CM::PlaybackWindowVisibilityChangedArgs{value});
}

pal::IAsyncOperation<bool> VideoPlaybackClient::StartOrQueuePlaybackAsync(
    std::shared_ptr<Vexa::Services::StartOrQueuePlaybackArgs> args) {
  // Each plain start first replaces the clip sequence with a new one, so a sequence from an
  // earlier clip-sequence start does not carry over.
  viewModel->ClipSequenceViewModel(CM::ClipSequenceViewModel::Create());
  co_await viewModel->StartOrQueueAsync(std::move(args));
  // All three start operations end with false once the view model's call has returned.
  co_return false;
}

pal::IAsyncOperation<bool> VideoPlaybackClient::StartPlaybackWithParametersAsync(
    std::shared_ptr<pal::StringMap> parameters) {
  viewModel->ClipSequenceViewModel(CM::ClipSequenceViewModel::Create());
  viewModel->StartWithParameters(std::move(parameters));
  co_return false;
}

pal::IAsyncOperation<bool> VideoPlaybackClient::StartClipSequenceWithParametersAsync(
    std::shared_ptr<pal::StringMap> parameters, std::shared_ptr<CM::ClipSequenceViewModel> clipSequence) {
  // Here the view model is prepared before the caller's sequence replaces the current one, and
  // only then started.
  viewModel->PrepareForClipSequence();
  viewModel->ClipSequenceViewModel(std::move(clipSequence));
  viewModel->StartWithParameters(std::move(parameters));
  co_return false;
}

pal::ObjectPtr VideoPlaybackClient::GetPlaybackResult() {
  viewModel->PreparePlaybackResult();
  return viewModel->PlaybackResult();
}

pal::EventToken VideoPlaybackClient::PlaybackWindowVisibilityChanged(VisibilityChangedHandler handler) {
  return playbackWindowVisibilityChanged.Add(std::move(handler));
}

void VideoPlaybackClient::PlaybackWindowVisibilityChanged(pal::EventToken token) {
  playbackWindowVisibilityChanged.Remove(token);
}

bool VideoPlaybackClient::IsPlayerWindowClosed() { return !viewModel->IsPlayerWindowOpen(); }

void VideoPlaybackClient::RelayFirstViewModelCall(pal::ObjectPtr argument) {
  viewModel->FirstRelayedCall(std::move(argument));
}

void VideoPlaybackClient::RelaySecondViewModelCall(pal::ObjectPtr first, pal::ObjectPtr second, pal::ObjectPtr third) {
  viewModel->SecondRelayedCall(std::move(first), std::move(second), std::move(third));
}

bool VideoPlaybackClient::QueryPlaybackWindowFlag() {
  // TryAs gives null instead of the host, so a window without that interface answers false.
  const auto host = pal::TryAs<CM::IPlaybackWindowHost>(playbackWindow);
  return host ? host->QueryWindowFlag() : false;
}

void VideoPlaybackClient::ShowJsonPage(pal::ObjectPtr pageArguments) {
  const auto arguments = pal::TryAs<Vexa::UI::ViewModels::IJsonPageArguments>(pageArguments);
  // Arguments of any other type are ignored without an error.
  if (!arguments) return;
  auto pageViewModel = Vexa::UI::ViewModels::JsonPageViewModel::Create(serviceProvider, arguments);
  const auto page = Vexa::UI::Views::JsonPage::Create();
  page->SetViewModel(std::move(pageViewModel));
  // Fullscreen is left before the page is presented in the playback view.
  if (viewModel->IsFullscreenModeEnabled()) viewModel->ExitFullscreenMode();
  viewModel->PresentPage(pal::As<pal::UIElement>(page));
}

void VideoPlaybackClient::RelayThirdViewModelCall() { viewModel->ThirdRelayedCall(); }

std::shared_ptr<pal::ICommand> VideoPlaybackClient::SecondaryGoLiveCommand() {
  return viewModel->SecondaryGoLiveCommand();
}

std::shared_ptr<pal::ICommand> VideoPlaybackClient::NavigateToTab() {
  const auto tabs = viewModel->DynamicPlayerTabsViewModel();
  // Without a tabs view model there is no command, and null is returned.
  return tabs ? tabs->NavigateToTab() : nullptr;
}

std::wstring VideoPlaybackClient::CurrentCanonicalId() { return viewModel->CurrentCanonicalId(); }
std::wstring VideoPlaybackClient::CurrentDunmereId() { return viewModel->CurrentDunmereId(); }
std::wstring VideoPlaybackClient::CurrentPlayablePassThrough() { return viewModel->CurrentPlayablePassThrough(); }
std::wstring VideoPlaybackClient::CurrentEntityType() { return viewModel->CurrentEntityType(); }
bool VideoPlaybackClient::CanShowInfoTab() { return viewModel->CanShowInfoTab(); }

std::shared_ptr<IVideoPlaybackClientFactory> MakeVideoPlaybackClientFactory() {
  return std::make_shared<VideoPlaybackClientFactory>();
}

void CreateAndRegisterPlaybackClient(const std::shared_ptr<Vexa::Services::ServiceProvider>& serviceProvider) {
  // The bridge is read from the container; the client is made through the activation factory found
  // under the class name, with that bridge viewed as IServiceBridge.
  const auto bridge = pal::As<Vexa::Services::ServiceProvider>(serviceProvider)->GetServiceBridge();
  const auto client = pal::GetActivationFactoryAs<IVideoPlaybackClientFactory>(VideoPlaybackClient::ClassName)
                          ->CreateInstance(serviceProvider, pal::As<Vexa::Services::IServiceBridge>(bridge));
  bridge->RegisterVideoPlaybackClient(client);  // its answer is not used
}

}  // namespace Korvo
