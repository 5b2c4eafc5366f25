// The stand-in service container and the services it hands out: activities, dialogs, notifications,
// the service bridge with its data source, and the host context with performance events.
#include <fmt/format.h>
#include <fmt/xchar.h>

#include <algorithm>

#include "framework/services/ActivityService.h"
#include "framework/services/DialogService.h"
#include "framework/services/HostContext.h"
#include "framework/services/NotificationService.h"
#include "framework/services/ServiceBridge.h"
#include "framework/services/ServiceProvider.h"
#include "framework/standin/Registration.h"
#include "framework/standin/World.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/PropertyValue.h"
#include "platform/ui/ContentDialog.h"
#include "platform/ui/Terminal.h"

namespace Vexa::StandIn::detail {
namespace {

using namespace Vexa::Services;

// These names appear only in journal lines; any value other than the five listed gives "(other)".
const wchar_t* ReasonName(BlockingReason reason) {
  switch (reason) {
    case BlockingReason::eUnknown: return L"eUnknown";
    case BlockingReason::eConverting: return L"eConverting";
    case BlockingReason::eCDBurning: return L"eCDBurning";
    case BlockingReason::eCloudLibraryUploading: return L"eCloudLibraryUploading";
    case BlockingReason::eCopyingFiles: return L"eCopyingFiles";
  }
  return L"(other)";
}

// A confirmed quit abandons the first activity that can be cancelled, as the framework would cancel
// the activity that the user agreed to give up.
void CancelFirstCancellableActivity() {
  auto& world = TheWorld();
  std::wstring cancelled;
  {
    std::lock_guard lock(world.mutex);
    // The first cancellable entry in world.activities order is chosen; when none can be cancelled,
    // nothing changes and nothing is journaled.
    auto it = std::find_if(world.activities.begin(), world.activities.end(), [](const auto& a) { return a.canCancel; });
    if (it == world.activities.end()) return;
    cancelled = ReasonName(it->reason);
    world.activities.erase(it);
  }
  // The journal line is written after the lock is released.
  Record(L"ActivityService: activity " + cancelled + L" cancelled");
}

// Each activity holds a copy of its description taken when BlockingActivities ran, so a later
// SetActivities or cancellation does not change activities already handed out.
class BlockingActivityImpl final : public BlockingActivity {
 public:
  explicit BlockingActivityImpl(ActivityDescription description) : description_(description) {}
  BlockingReason Reason() override { return description_.reason; }
  bool CanCancel() override { return description_.canCancel; }
  std::wstring GetRuntimeClassName() const override { return L"Vexa.Services.BlockingActivity"; }

 private:
  ActivityDescription description_;
};

class ActivityServiceImpl final : public IActivityService {
 public:
  // ePauseAll is returned while downloadsRunning is set, eNone otherwise.
  ASAllDownloadsAction AllDownloadsAction() override {
    bool running;
    {
      auto& world = TheWorld();
      std::lock_guard lock(world.mutex);
      running = world.downloadsRunning;
    }
    Record(running ? L"ActivityService.AllDownloadsAction(): ePauseAll"
                   : L"ActivityService.AllDownloadsAction(): eNone");
    return running ? ASAllDownloadsAction::ePauseAll : ASAllDownloadsAction::eNone;
  }
  // The list is copied under the lock, so the caller gets a snapshot; an empty list is returned as
  // null rather than as an empty view.
  std::shared_ptr<pal::IVectorView<std::shared_ptr<BlockingActivity>>> BlockingActivities() override {
    std::vector<std::shared_ptr<BlockingActivity>> list;
    std::wstring names;
    auto& world = TheWorld();
    {
      std::lock_guard lock(world.mutex);
      for (const auto& a : world.activities) {
        list.push_back(std::make_shared<BlockingActivityImpl>(a));
        // This builds the journal text, for example "[eConverting, eCopyingFiles (cannot
        // cancel)]".
        names += (names.empty() ? L"" : L", ") + std::wstring(ReasonName(a.reason)) +
                 (a.canCancel ? L"" : L" (cannot cancel)");
      }
    }
    Record(L"ActivityService.BlockingActivities(): " + (list.empty() ? std::wstring(L"null") : L"[" + names + L"]"));
    if (list.empty()) return nullptr;
    return pal::MakeVectorView(std::move(list));
  }
  std::wstring GetRuntimeClassName() const override { return L"Vexa.Services.ActivityService"; }
};

class DialogPresenterImpl final : public IDialogPresenter {
 public:
  // A real ContentDialog is shown; the unnamed object argument is ignored, and defaultButton and
  // flag are only journaled.
  pal::IAsyncOperation<DialogResult> ShowDialogAsync(const std::wstring& title, const std::wstring& message,
                                                     const std::wstring& primary, const std::wstring& secondary,
                                                     const std::wstring& close, pal::ObjectPtr,
                                                     std::int32_t defaultButton, bool flag) override {
    Record(fmt::format(L"DialogPresenter.ShowDialogAsync({}, {}, {}, {}, {}, default button {}, {})", Quote(title),
                       Quote(message), Quote(primary), Quote(secondary), Quote(close), defaultButton, Bool(flag)));
    auto dialog = std::make_shared<pal::ContentDialog>();
    dialog->Title(pal::Box(title));
    dialog->Content(pal::Box(message));
    dialog->PrimaryButtonText(primary);
    dialog->SecondaryButtonText(secondary);
    dialog->CloseButtonText(close);
    const auto answer = co_await dialog->ShowAsync();
    // The result is the numeric value of the answer with 0 as its second field; an answer of 1
    // removes the first cancellable activity, so a later BlockingActivities no longer lists it.
    DialogResult result{static_cast<std::int32_t>(answer), 0};
    Record(fmt::format(L"DialogPresenter: answered {}", result.Result));
    if (result.Result == 1) CancelFirstCancellableActivity();
    co_return result;
  }
  std::wstring GetRuntimeClassName() const override { return L"Vexa.Services.DialogPresenter"; }
};

class DialogServiceImpl final : public IDialogService {
 public:
  std::shared_ptr<IDialogPresenter> GetDialogPresenter() override {
    Record(L"DialogService.GetDialogPresenter()");
    // Presenters hold no state, so each call makes a new one.
    return std::make_shared<DialogPresenterImpl>();
  }
  std::wstring GetRuntimeClassName() const override { return L"Vexa.Services.DialogService"; }
};

class NotificationArgsImpl final : public NotificationArgs {
 public:
  NotificationArgsImpl(std::uint32_t kind, pal::ObjectPtr data) : kind_(kind), data_(std::move(data)) {}
  std::uint32_t Kind() override { return kind_; }
  pal::ObjectPtr Data() override { return data_; }
  std::wstring GetRuntimeClassName() const override { return ClassName; }

 private:
  std::uint32_t kind_;
  pal::ObjectPtr data_;
};

class NotificationArgsFactory final : public INotificationArgsFactory {
 public:
  // The kind and data are kept exactly as given; no check is made on either.
  std::shared_ptr<NotificationArgs> CreateInstance(std::uint32_t kind, pal::ObjectPtr data) override {
    return std::make_shared<NotificationArgsImpl>(kind, std::move(data));
  }
};

class NotificationServiceImpl final : public INotificationService {
 public:
  pal::IAsyncAction HandleNotificationAsync(std::shared_ptr<NotificationArgs> args) override {
    // Null arguments throw E_POINTER; otherwise the data's text is journaled and printed on the
    // terminal, and the returned action has already completed.
    if (!args) throw pal::HResultError(pal::E_POINTER, L"the notification arguments are null");
    const std::wstring data = pal::ContentDialog::TextOf(args->Data());
    Record(fmt::format(L"NotificationService.HandleNotificationAsync(kind {}, {})", args->Kind(), Quote(data)));
    pal::Terminal::Current()->PrintLine(fmt::format(L"framework: notification of kind {}: {}", args->Kind(), data));
    return pal::MakeCompletedAction();
  }
  std::wstring GetRuntimeClassName() const override { return L"Vexa.Services.NotificationService"; }
};

class DataSourceImpl final : public IDataSource {
 public:
  explicit DataSourceImpl(std::map<std::wstring, std::wstring> texts) : texts_(std::move(texts)) {}
  pal::IAsyncOperation<std::wstring> FetchAsync(const std::wstring& key, const std::wstring& argument) override {
    Record(fmt::format(L"DataSource.FetchAsync({}, {})", Quote(key), Quote(argument)));
    // The operation is settled before it is returned: an exact, case-sensitive key match completes
    // it with the text, and any other key fails it with the HRESULT form of ERROR_NOT_FOUND. The
    // argument is only journaled.
    auto [operation, completer] = pal::MakePendingOperation<std::wstring>();
    if (auto it = texts_.find(key); it != texts_.end())
      completer.Complete(it->second);
    else
      completer.Fail(std::make_exception_ptr(
          pal::HResultError(pal::HRESULT_FROM_WIN32(pal::ERROR_NOT_FOUND), L"the data source has no text for " + key)));
    return operation;
  }
  std::wstring GetRuntimeClassName() const override { return L"Vexa.Services.DataSource"; }

 private:
  std::map<std::wstring, std::wstring> texts_;
};

class ServiceBridgeImpl final : public ServiceBridge, public IServiceBridge {
 public:
  std::int32_t RegisterVideoPlaybackClient(std::shared_ptr<CommonModels::IVideoPlaybackClient> client) override {
    Record(std::wstring(L"ServiceBridge.RegisterVideoPlaybackClient(") + (client ? L"client" : L"null") + L")");
    auto& world = TheWorld();
    std::lock_guard lock(world.mutex);
    // The client replaces any earlier one, a null client clears it, and the return is always 1;
    // RegisteredPlaybackClient reads what is stored here.
    world.playbackClient = std::move(client);
    return 1;
  }
  void SetHostContext(std::shared_ptr<IHostContext> hostContext) override {
    // The host context is journaled but not kept.
    Record(std::wstring(L"ServiceBridge.SetHostContext(") + (hostContext ? L"host context" : L"null") + L")");
  }
  std::shared_ptr<IDataSource> GetDataSource() override {
    // The profile is read on every call, so after Configure the next call reflects the new texts;
    // each data source gets its own copy of the map.
    const auto texts = Profile().dataSourceTexts;
    return texts ? std::make_shared<DataSourceImpl>(*texts) : nullptr;
  }
  std::wstring GetRuntimeClassName() const override { return L"Vexa.Services.ServiceBridge"; }
};

class PerformanceContext final : public pal::IInspectable {
 public:
  std::wstring GetRuntimeClassName() const override { return L"Vexa.Services.PerformanceContext"; }
};

class HostContextImpl final : public IHostContext {
 public:
  // The same performance context object is returned on every call for the life of this host
  // context.
  pal::ObjectPtr GetPerformanceContext() override { return context_; }
  void NotifyDeactivated() override { Record(L"HostContext.NotifyDeactivated()"); }
  void NotifyClosed() override { Record(L"HostContext.NotifyClosed()"); }
  std::wstring GetRuntimeClassName() const override { return L"Vexa.Services.HostContext"; }

 private:
  const std::shared_ptr<PerformanceContext> context_ = std::make_shared<PerformanceContext>();
};

class CustomPerformanceEventImpl final : public CustomPerformanceEvent {
 public:
  // The start time is taken at construction and the duration is journaled in the destructor, so
  // the "ended" line appears when the last reference is released: released 120 ms later, it reads
  // "ended after 120 ms".
  explicit CustomPerformanceEventImpl(std::wstring name) : name_(std::move(name)), start_(pal::GetClock().SteadyNow()) {
    Record(L"CustomPerformanceEvent(" + Quote(name_) + L") began");
  }
  ~CustomPerformanceEventImpl() override {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(pal::GetClock().SteadyNow() - start_).count();
    Record(fmt::format(L"CustomPerformanceEvent({}) ended after {} ms", Quote(name_), ms));
  }
  std::wstring Name() override { return name_; }
  std::wstring GetRuntimeClassName() const override { return ClassName; }

 private:
  std::wstring name_;
  pal::SteadyTime start_;
};

class CustomPerformanceEventFactory final : public ICustomPerformanceEventFactory {
 public:
  std::shared_ptr<CustomPerformanceEvent> CreateInstance(const std::wstring& name, pal::ObjectPtr) override {
    return std::make_shared<CustomPerformanceEventImpl>(name);
  }
};

// Each container owns one instance of each service, made with it and returned unchanged for the
// container's life.
class ServiceProviderImpl final : public ServiceProvider,
                                  public ChangeNotifier,
                                  public std::enable_shared_from_this<ServiceProviderImpl> {
 public:
  // Unlike the player's subscriptions, these are not journaled.
  pal::EventToken PropertyChanged(pal::PropertyChangedEventHandler handler) override {
    return changed_.Add(std::move(handler));
  }
  void PropertyChanged(pal::EventToken token) override { changed_.Remove(token); }
  void NotifyChanged(const std::wstring& name) override {
    Record(L"ServiceProvider: property changed: " + name);
    changed_.Raise(shared_from_this(), name);
  }

  // The factory is only journaled, never stored.
  void RegisterFactory(std::int32_t kind, std::shared_ptr<IPageViewModelFactory> factory) override {
    Record(fmt::format(L"ServiceProvider.RegisterFactory({}, {})", kind, factory ? L"factory" : L"null"));
  }
  pal::IAsyncAction StartAsync() override {
    Record(L"ServiceProvider.StartAsync()");
    const auto profile = Profile();
    // The completion holds only a weak pointer, so a container released before its start finishes
    // is not kept alive and announces nothing.
    std::weak_ptr<ServiceProviderImpl> weak = shared_from_this();
    return DelayedOutcome(profile.startDelayMs, profile.startFailure, [weak] {
      Record(L"ServiceProvider: services started");
      std::int32_t status;
      {
        auto& world = TheWorld();
        std::lock_guard lock(world.mutex);
        // The status is read when the start completes, so a SetAgentStatus issued while the start
        // is still waiting decides what is announced; 0 announces nothing.
        status = world.agentStatus;
      }
      if (auto self = weak.lock(); self && status != 0) self->NotifyChanged(L"AgentStatus");
    });
  }
  pal::IAsyncAction StopAsync() override {
    Record(L"ServiceProvider.StopAsync()");
    const auto profile = Profile();
    // The stop uses the "services" stop delay and failure and, when it completes, only journals.
    return DelayedOutcome(profile.stopDelayMs, profile.stopFailure,
                          [] { Record(L"ServiceProvider: services stopped"); });
  }
  void Teardown() override {
    Record(L"ServiceProvider.Teardown()");
    // S_OK or any success code returns quietly; a failure code is journaled and thrown.
    if (const auto failure = Profile().teardownFailure; pal::FAILED(failure)) {
      Record(L"ServiceProvider: Teardown failed with " + Hex(failure));
      throw pal::HResultError(failure, L"the service container could not be torn down");
    }
  }
  std::int32_t AgentStatus() override {
    auto& world = TheWorld();
    std::lock_guard lock(world.mutex);
    return world.agentStatus;
  }
  // The status is journaled only; it does not change world.agentStatus.
  void HandleAgentStatus(std::int32_t status) override {
    Record(fmt::format(L"ServiceProvider.HandleAgentStatus({})", status));
  }

  std::shared_ptr<IActivityService> GetActivityService() override { return activities_; }
  pal::ObjectPtr GetDialogService() override { return dialogs_; }
  std::shared_ptr<INotificationService> GetNotificationService() override { return notifications_; }
  std::shared_ptr<ServiceBridge> GetServiceBridge() override { return bridge_; }
  // The profile is read on each call: with "hostContext" false the answer is null, otherwise
  // always the same host context.
  std::shared_ptr<IHostContext> GetHostContext() override { return Profile().hostContext ? hostContext_ : nullptr; }

  std::wstring GetRuntimeClassName() const override { return ClassName; }

 private:
  pal::PropertyChangedSource changed_;
  const std::shared_ptr<ActivityServiceImpl> activities_ = std::make_shared<ActivityServiceImpl>();
  const std::shared_ptr<DialogServiceImpl> dialogs_ = std::make_shared<DialogServiceImpl>();
  const std::shared_ptr<NotificationServiceImpl> notifications_ = std::make_shared<NotificationServiceImpl>();
  const std::shared_ptr<ServiceBridgeImpl> bridge_ = std::make_shared<ServiceBridgeImpl>();
  const std::shared_ptr<HostContextImpl> hostContext_ = std::make_shared<HostContextImpl>();
};

}  // namespace

// Each activation makes a new container and stores it in world.container, replacing the previous
// one.
void RegisterServices() {
  pal::RegisterActivationFactory(ServiceProvider::ClassName, pal::MakeActivationFactory([] {
                                   Record(L"ServiceProvider created");
                                   auto container = std::make_shared<ServiceProviderImpl>();
                                   auto& world = TheWorld();
                                   std::lock_guard lock(world.mutex);
                                   world.container = container;
                                   return pal::ObjectPtr(container);
                                 }));
  pal::RegisterActivationFactory(NotificationArgs::ClassName, std::make_shared<NotificationArgsFactory>());
  pal::RegisterActivationFactory(CustomPerformanceEvent::ClassName, std::make_shared<CustomPerformanceEventFactory>());
}

}  // namespace Vexa::StandIn::detail
