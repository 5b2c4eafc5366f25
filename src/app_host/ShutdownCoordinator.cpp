#include "app_host/ShutdownCoordinator.h"

#include <cstdint>
#include <string>

#include "app_host/OperationLog.h"
#include "platform/ui/Window.h"
#include "shared_utils/ResourceStrings.h"

using Vexa::Services::ASAllDownloadsAction;
using Vexa::Services::BlockingActivity;
using Vexa::Services::BlockingReason;
using Vexa::Services::DialogResult;

namespace {

constexpr std::wstring_view kKeyPrefix = L"/Vexa.UI.Views/SharedResources/ShutdownCoordinator_";

std::wstring Text(std::wstring_view name) {
  return SharedUtils::GetResourceString(std::wstring(kKeyPrefix) + std::wstring(name));
}

// The stem of an activity's keys; null for a reason the framework added later, whose texts stay empty.
const wchar_t* ActivityStem(BlockingReason reason) {
  switch (reason) {
    case BlockingReason::eUnknown: return L"ActivityInProgress";
    case BlockingReason::eConverting: return L"ImportInProgress";
    case BlockingReason::eCDBurning: return L"BurningInProgress";
    case BlockingReason::eCloudLibraryUploading: return L"HuxUploadInProgress";
    case BlockingReason::eCopyingFiles: return L"CopyInProgress";
  }
  return nullptr;
}

}  // namespace

namespace AppCommon {

ShutdownCoordinator::ShutdownCoordinator(std::shared_ptr<Vexa::UI::Controls::IWindow> window,
                                         const std::shared_ptr<Vexa::Services::ServiceProvider>& serviceProvider) {
  if (!serviceProvider) throw pal::HResultError(pal::E_POINTER, L"the service container is null");
  activityService = serviceProvider->GetActivityService();
  quitConfirmed = false;
  ownerWindow = std::move(window);
  dialogService = pal::TryAs<Vexa::Services::IDialogService>(serviceProvider->GetDialogService());
}

bool ShutdownCoordinator::IsQuitBlocked() {
  if (const auto activities = activityService->BlockingActivities(); activities && activities->Size() > 0) return true;
  return activityService->AllDownloadsAction() == ASAllDownloadsAction::ePauseAll && !quitConfirmed;
}

pal::fire_and_forget ShutdownCoordinator::RequestQuit() {
  const auto self = shared_from_this();
  // A failing framework call leaves the window open for this attempt; the next close asks again. The
  // error is logged rather than ending the process: the user only wanted to close a window.
  try {
    quitConfirmed = false;
    if (auto activities = activityService->BlockingActivities()) {
      const std::uint32_t count = activities->Size();
      for (std::uint32_t index = 0; index < count; ++index) {
        std::shared_ptr<BlockingActivity> activity;
        try {
          activity = activities->GetAt(index);
        } catch (const pal::HResultError& e) {
          // The list shrank while a question was open: the activities that ended need no question.
          if (e.code() != pal::E_BOUNDS) throw;
          break;
        }
        const bool confirmed = co_await ConfirmQuitForActivityAsync(std::move(activity));
        if (!confirmed) co_return;
      }
    }
    if (activityService->AllDownloadsAction() == ASAllDownloadsAction::ePauseAll) {
      quitConfirmed = co_await ConfirmQuitForDownloadsAsync();
      if (!quitConfirmed) co_return;
    }
    // When nothing had to be asked, this still runs inside the closing handler that started it, and a
    // window ignores a close while it decides on the current one: close on a later turn of the queue.
    if (const auto queue = pal::DispatcherQueue::GetForCurrentThread()) co_await pal::resume_foreground(queue);
    // A window that another request closed meanwhile stays closed: Close does nothing on it.
    pal::As<pal::Window>(ownerWindow)->Close();
  } catch (...) {
    LogOperationException(L"RequestQuit");
  }
}

pal::IAsyncOperation<bool> ShutdownCoordinator::ConfirmQuitForActivityAsync(
    std::shared_ptr<BlockingActivity> activity) {
  if (!activity) throw pal::HResultError(pal::E_POINTER, L"the blocking activity is null");
  const bool canCancel = activity->CanCancel();
  const BlockingReason reason = activity->Reason();
  std::wstring title, message;
  if (const wchar_t* stem = ActivityStem(reason)) {
    title = Text(std::wstring(stem) + L"_Title");
    message = Text(std::wstring(stem) + (canCancel ? L"_Cancel_Message" : L"_Message"));
  }
  if (!dialogService) {
    // Nothing can ask: the question's default button, Don't quit, stands, so the activity is not lost
    // behind the user's back. The window closes once the activity has ended.
    LogError(L"ShutdownCoordinator -- no dialog service: a blocking activity keeps the window open");
    co_return false;
  }
  const auto presenter = dialogService->GetDialogPresenter();
  if (!presenter) throw pal::HResultError(pal::E_POINTER, L"the dialog service gave no presenter");
  const std::wstring close = Text(L"DontQuit");
  const std::wstring primary = canCancel ? Text(L"Quit") : std::wstring();
  const DialogResult result = co_await presenter->ShowDialogAsync(title, message, primary, std::wstring(), close,
                                                                  nullptr, Vexa::Services::kDefaultButtonClose, false);
  co_return result.Result == 1;
}

pal::IAsyncOperation<bool> ShutdownCoordinator::ConfirmQuitForDownloadsAsync() {
  if (!dialogService) {
    // Nothing can ask: the question's default button, Quit, stands; downloads are paused, not lost.
    LogError(L"ShutdownCoordinator -- no dialog service: quitting while downloads run");
    co_return true;
  }
  const auto presenter = dialogService->GetDialogPresenter();
  if (!presenter) throw pal::HResultError(pal::E_POINTER, L"the dialog service gave no presenter");
  const std::wstring close = Text(L"DontQuit");
  const std::wstring primary = Text(L"Quit");
  const std::wstring message = Text(L"DownloadsInProgress_Message");
  const std::wstring title = Text(L"DownloadsInProgress_Title");
  const DialogResult result = co_await presenter->ShowDialogAsync(
      title, message, primary, std::wstring(), close, nullptr, Vexa::Services::kDefaultButtonPrimary, false);
  co_return result.Result == 1;
}

}  // namespace AppCommon
