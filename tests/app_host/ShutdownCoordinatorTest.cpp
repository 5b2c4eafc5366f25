// The quit guard as the main window uses it: a framework window whose closing handler cancels a blocked
// close and starts RequestQuit, on a queue that plays the UI thread, with the framework's activities
// and dialogs played by fakes that the test answers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app_host/ShutdownCoordinator.h"
#include "framework/services/LoggingService.h"
#include "framework/standin/StandIn.h"
#include "framework/ui/Window.h"
#include "platform/runtime/ActivationFactory.h"
#include "support/FrameworkMocks.h"
#include "support/StandInFramework.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

using namespace AppCommon;
using namespace Vexa::Services;
using testing::NiceMock;
using testing::Return;
using testing::Throw;

namespace shutdown_coordinator_test {

// Button captions that the tests expect the coordinator to use: Quit on the primary button, Don't
// quit on the close button.
constexpr wchar_t kQuit[] = L"Quit";
constexpr wchar_t kDontQuit[] = L"Don't quit";

// A blocking activity whose reason and cancellability are fixed at construction and returned
// unchanged on every call.
struct Activity final : BlockingActivity {
  Activity(BlockingReason r, bool c) : reason(r), canCancel(c) {}
  BlockingReason Reason() override { return reason; }
  bool CanCancel() override { return canCancel; }
  BlockingReason reason;
  bool canCancel;
};

// The framework's list, which may change while a question is open.
struct LiveList final : pal::IVectorView<std::shared_ptr<BlockingActivity>> {
  // Size and GetAt each take the lock on their own, so Set can run between a size read and a
  // GetAt. An index that is no longer in range then raises E_BOUNDS rather than reading past the
  // end.
  std::uint32_t Size() const override {
    std::lock_guard lock(mutex);
    return static_cast<std::uint32_t>(items.size());
  }
  std::shared_ptr<BlockingActivity> GetAt(std::uint32_t index) const override {
    std::lock_guard lock(mutex);
    if (index >= items.size()) throw pal::HResultError(pal::E_BOUNDS);
    return items[index];
  }
  // Replaces the contents of this same object, so a coordinator that already holds this view sees
  // the change. AListThatShrank uses this to shrink the list while a question is open.
  void Set(std::vector<std::shared_ptr<BlockingActivity>> now) {
    std::lock_guard lock(mutex);
    items = std::move(now);
  }
  mutable std::mutex mutex;
  std::vector<std::shared_ptr<BlockingActivity>> items;
};

// Each Set builds a new LiveList, so a view the coordinator read earlier keeps its old items.
// Clear only drops the pointer, so later BlockingActivities calls return null.
struct Activities final : IActivityService {
  // Running downloads are reported as ePauseAll and no downloads as eNone. TheGuardBlocks shows
  // that ePauseAll alone is enough to block the quit.
  ASAllDownloadsAction AllDownloadsAction() override {
    std::lock_guard lock(mutex);
    return downloads ? ASAllDownloadsAction::ePauseAll : ASAllDownloadsAction::eNone;
  }
  // Returns the current list, which is null after Clear or before any Set.
  std::shared_ptr<pal::IVectorView<std::shared_ptr<BlockingActivity>>> BlockingActivities() override {
    std::lock_guard lock(mutex);
    return list;
  }
  // The new list is filled outside the lock and only the pointer swap is guarded, so a reader sees
  // either the old list or the complete new one.
  void Set(std::vector<std::pair<BlockingReason, bool>> activities) {
    std::vector<std::shared_ptr<BlockingActivity>> items;
    for (auto [reason, canCancel] : activities) items.push_back(std::make_shared<Activity>(reason, canCancel));
    auto now = std::make_shared<LiveList>();
    now->Set(std::move(items));
    std::lock_guard lock(mutex);
    list = std::move(now);
  }
  void Clear() {
    std::lock_guard lock(mutex);
    list = nullptr;
  }
  void Downloads(bool running) {
    std::lock_guard lock(mutex);
    downloads = running;
  }
  std::mutex mutex;
  std::shared_ptr<LiveList> list;  // null: the framework lists no activities
  bool downloads = false;
};

// Everything a question was shown with except the owner object and the trailing flag, which the
// tests never check.
struct Question {
  std::wstring title, message, primary, secondary, close;
  std::int32_t defaultButton;
};

// Keeps every question open until the test answers it.
struct Presenter final : IDialogPresenter {
  // The question and its completer are appended under one lock. This keeps index i in asked and
  // index i in open referring to the same question, which Answer and Asked rely on.
  pal::IAsyncOperation<DialogResult> ShowDialogAsync(const std::wstring& title, const std::wstring& message,
                                                     const std::wstring& primary, const std::wstring& secondary,
                                                     const std::wstring& close, pal::ObjectPtr,
                                                     std::int32_t defaultButton, bool) override {
    auto [operation, completer] = pal::MakePendingOperation<DialogResult>();
    std::lock_guard lock(mutex);
    asked.push_back({title, message, primary, secondary, close, defaultButton});
    open.emplace_back(std::move(completer));
    return operation;
  }
  std::vector<Question> Asked() {
    std::lock_guard lock(mutex);
    return asked;
  }
  // Moves the completer out and leaves an empty optional in its slot, so taking the same index
  // twice gives an empty result, which Answer asserts against. at() throws for an index that was
  // never asked.
  std::optional<pal::AsyncCompleter<DialogResult>> Take(std::size_t index) {
    std::lock_guard lock(mutex);
    return std::move(open.at(index));
  }
  // The completers are moved out under the lock and destroyed when the function returns, so the
  // presenter's mutex is not held while they are destroyed.
  void AbandonOpen() {
    std::vector<std::optional<pal::AsyncCompleter<DialogResult>>> abandoned;
    {
      std::lock_guard lock(mutex);
      abandoned.swap(open);
    }
  }
  std::mutex mutex;
  std::vector<Question> asked;
  std::vector<std::optional<pal::AsyncCompleter<DialogResult>>> open;
};

// Always hands out the same presenter, so the fixture reads every question from one place.
struct Dialogs final : IDialogService {
  std::shared_ptr<IDialogPresenter> GetDialogPresenter() override { return presenter; }
  std::shared_ptr<Presenter> presenter = std::make_shared<Presenter>();
};

// Each line is prefixed with its level, so an expected line starting with "2 RequestQuit" means it
// was logged at level 2.
struct LogLines final : ILoggingServiceStatics {
  void Log(std::int32_t, std::int32_t level, const std::wstring& message) override {
    std::lock_guard lock(mutex);
    lines.push_back(std::to_wstring(level) + L" " + message);
  }
  std::vector<std::wstring> Lines() {
    std::lock_guard lock(mutex);
    return lines;
  }
  void Clear() {
    std::lock_guard lock(mutex);
    lines.clear();
  }
  std::mutex mutex;
  std::vector<std::wstring> lines;
};

class ShutdownCoordinatorTest : public testing::Test {
 protected:
  void SetUp() override {
    logging_.emplace(LoggingService::ClassName, log_);  // in place of the stand-in's, which standIn_ registered
    // Every container call returns the fakes by default. Single tests replace this with ON_CALL or
    // EXPECT_CALL.
    ON_CALL(*container_, GetActivityService()).WillByDefault(Return(activities_));
    ON_CALL(*container_, GetDialogService()).WillByDefault(Return(dialogs_));
  }
  void TearDown() override {
    // Questions left open are abandoned, so that their requests end.
    Presenter().AbandonOpen();
    // One empty item runs first, so items already queued on the UI thread run before the
    // coordinator and window are released there. They are released on that thread because they
    // belong to it.
    ui_.Run([] {});
    ui_.Run([this] {
      coordinator_.reset();
      window_.reset();
    });
  }

  // The main window's closing handler, as the window would have it.
  void MakeWindow() {
    // The window and coordinator are created on the UI thread. The handler reads coordinator_
    // through this, so the coordinator must exist before any close. A blocked close is cancelled
    // and handed to RequestQuit. An unblocked one goes ahead, which is how a confirmed request's
    // own Close gets through.
    ui_.Run([this] {
      window_ = std::make_shared<Vexa::UI::Controls::Window>();
      coordinator_ = std::make_shared<ShutdownCoordinator>(window_, container_);
      window_->WindowClosing([this](pal::ObjectPtr, std::shared_ptr<Vexa::UI::Controls::WindowClosingEventArgs> args) {
        ++closings_;
        if (coordinator_->IsQuitBlocked()) {
          args->Cancel(true);
          coordinator_->RequestQuit();
        }
      });
      window_->Closed([this](pal::ObjectPtr, auto) { ++closed_; });
    });
  }
  // Returns only after Close has returned on the UI thread. A close that needs no question is
  // therefore complete when the test checks Closed.
  void UserCloses() {
    ui_.Run([this] { window_->Close(); });
  }
  // Answers question `index` with the button's number (1 primary, 0 close), and lets the UI thread go on.
  void Answer(std::size_t index, std::int32_t button) {
    // Take empties the slot, so answering the same question twice fails this assertion instead of
    // completing twice.
    auto completer = Presenter().Take(index);
    ASSERT_TRUE(completer) << "question " << index << " was answered already";
    completer->Complete(DialogResult{button, 0});
    // An empty item after completing, so that whatever the answer set off on the UI thread has run
    // before the test looks.
    ui_.Run([] {});
  }
  // Completes the question with an error instead of a result. AFailingQuestion expects that error
  // to be logged.
  void Fail(std::size_t index, pal::HRESULT hr) {
    Presenter().Take(index)->Fail(hr);
    ui_.Run([] {});
  }
  shutdown_coordinator_test::Presenter& Presenter() { return *dialogs_->presenter; }
  std::vector<Question> Asked() { return Presenter().Asked(); }
  // Exactly one Closed event counts, so a window closed twice would also read as not closed.
  bool Closed() {
    return ui_.Run([this] { return closed_ == 1; });
  }

  testing_support::TestTerminal terminal_;
  std::shared_ptr<LogLines> log_ = std::make_shared<LogLines>();
  std::optional<pal::ScopedActivationFactory> logging_;
  std::shared_ptr<Activities> activities_ = std::make_shared<Activities>();
  std::shared_ptr<Dialogs> dialogs_ = std::make_shared<Dialogs>();
  std::shared_ptr<NiceMock<mocks::MockServiceProvider>> container_ =
      std::make_shared<NiceMock<mocks::MockServiceProvider>>();
  // The thread that plays the UI thread. Fields marked UI thread are only touched inside ui_.Run.
  testing_support::QueueThread ui_;
  std::shared_ptr<Vexa::UI::Controls::Window> window_;  // UI thread
  std::shared_ptr<ShutdownCoordinator> coordinator_;    // UI thread
  int closings_ = 0;                                    // UI thread
  int closed_ = 0;                                      // UI thread
  testing_support::FreshStandIn standIn_;
};

TEST_F(ShutdownCoordinatorTest, TheGuardBlocksForListedActivitiesAndForDownloadsNotYetConfirmed) {
  struct Case {
    const char* name;
    std::optional<std::vector<std::pair<BlockingReason, bool>>> activities;  // nullopt: a null list
    bool downloads;
    bool blocked;
  };
  // A null list and an empty list both leave the quit open. Running downloads or a single listed
  // activity each block it.
  const Case cases[] = {
      {"nothing", std::nullopt, false, false},
      {"an empty list", std::vector<std::pair<BlockingReason, bool>>{}, false, false},
      {"downloads", std::nullopt, true, true},
      {"an activity", std::vector<std::pair<BlockingReason, bool>>{{BlockingReason::eCopyingFiles, true}}, false, true},
  };
  // One window serves every case. IsQuitBlocked must read the fakes afresh on each call for the
  // cases to differ.
  MakeWindow();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.activities)
      activities_->Set(*c.activities);
    else
      activities_->Clear();
    activities_->Downloads(c.downloads);
    EXPECT_EQ(ui_.Run([this] { return coordinator_->IsQuitBlocked(); }), c.blocked);
  }
}

TEST_F(ShutdownCoordinatorTest, NothingBlockingClosesTheWindowWithoutAQuestion) {
  MakeWindow();
  UserCloses();
  EXPECT_TRUE(Closed());
  EXPECT_TRUE(Asked().empty());
}

TEST_F(ShutdownCoordinatorTest, ConfirmedDownloadsCloseTheWindowAndLetTheSecondClosePass) {
  activities_->Downloads(true);
  MakeWindow();
  UserCloses();
  ASSERT_EQ(Asked().size(), 1u);
  const auto q = Asked()[0];
  EXPECT_EQ(q.title, L"Downloads are in progress");
  EXPECT_THAT(q.message, testing::StartsWith(L"Downloads are still running."));
  EXPECT_EQ(q.primary, kQuit);
  EXPECT_EQ(q.secondary, L"");
  EXPECT_EQ(q.close, kDontQuit);
  EXPECT_EQ(q.defaultButton, 1) << "the framework's number for the primary button, Quit";
  EXPECT_FALSE(Closed());

  // Answer 1 is the primary button, Quit. The window then closes through its closing handler a
  // second time, and that pass finds the downloads confirmed.
  Answer(0, 1);
  EXPECT_TRUE(Closed());
  EXPECT_EQ(ui_.Run([this] { return closings_; }), 2) << "the window closes through its closing handler again";
  // The second close asked nothing, so the confirmation holds for the rest of that request.
  EXPECT_EQ(Asked().size(), 1u);
}

TEST_F(ShutdownCoordinatorTest, DecliningTheDownloadsKeepsTheWindowOpenAndTheNextCloseAsksAgain) {
  activities_->Downloads(true);
  MakeWindow();
  UserCloses();
  // Answer 0 is the close button, Don't quit. The downloads stay unconfirmed, so the guard still
  // blocks.
  Answer(0, 0);
  EXPECT_FALSE(Closed());
  EXPECT_TRUE(ui_.Run([this] { return coordinator_->IsQuitBlocked(); }));
  UserCloses();
  ASSERT_EQ(Asked().size(), 2u);
  Answer(1, 1);
  EXPECT_TRUE(Closed());
}

TEST_F(ShutdownCoordinatorTest, EachReasonAsksWithItsOwnKeysAndOnlyACancellableActivityOffersQuit) {
  struct Case {
    BlockingReason reason;
    bool canCancel;
    const wchar_t* title;
    const wchar_t* messageStart;
  };
  // The messages are compared only by their start. In the last case the reason value matches none
  // of the named cases, and it is expected to give an empty title and message.
  const Case cases[] = {
      {BlockingReason::eUnknown, true, L"An activity is in progress",
       L"An activity is still running. If you quit now, it will be canceled."},
      {BlockingReason::eConverting, true, L"An import is in progress",
       L"Media is still being imported. If you quit now, the import will be canceled."},
      {BlockingReason::eConverting, false, L"An import is in progress",
       L"Media is still being imported. If you quit now, the import stops"},
      {BlockingReason::eCDBurning, false, L"A disc is being burned",
       L"A disc is still being burned. If you quit now, the disc"},
      {BlockingReason::eCloudLibraryUploading, true, L"An upload is in progress",
       L"Files are still being uploaded to your cloud library. If you quit now, the upload will be canceled."},
      {BlockingReason::eCopyingFiles, false, L"Files are being copied",
       L"Files are still being copied. If you quit now, copying stops"},
      {static_cast<BlockingReason>(7), true, L"", L""},
  };
  MakeWindow();
  std::size_t asked = 0;
  for (const auto& c : cases) {
    // The trace joins the reason and the flag: a reason numbered 7 with canCancel true traces as
    // 71.
    SCOPED_TRACE(static_cast<int>(c.reason) * 10 + c.canCancel);
    activities_->Set({{c.reason, c.canCancel}});
    UserCloses();
    ASSERT_EQ(Asked().size(), asked + 1);
    const auto q = Asked()[asked];
    EXPECT_EQ(q.title, c.title);
    EXPECT_THAT(q.message, testing::StartsWith(c.messageStart));
    // A non-cancellable activity gets an empty primary button, so it offers no way to quit.
    EXPECT_EQ(q.primary, c.canCancel ? kQuit : L"");
    EXPECT_EQ(q.secondary, L"");
    EXPECT_EQ(q.close, kDontQuit);
    EXPECT_EQ(q.defaultButton, 3) << "the framework's number for the close button, Don't quit";
    // Each case is declined, so the window stays open and the next case starts with a fresh close
    // and a fresh request.
    Answer(asked++, 0);
    EXPECT_FALSE(Closed());
  }
}

TEST_F(ShutdownCoordinatorTest, ARequestDeclinedAfterConfirmedDownloadsForgetsTheConfirmation) {
  activities_->Set({{BlockingReason::eConverting, true}});
  activities_->Downloads(true);
  MakeWindow();
  UserCloses();
  Answer(0, 1);  // the import: quit
  Answer(1, 1);  // the downloads: quit; the import is still listed, so the second close asks again
  EXPECT_FALSE(Closed());
  // The third question is the import again: the closing handler found it still listed and started
  // a new request from the first activity.
  ASSERT_EQ(Asked().size(), 3u);
  Answer(2, 0);  // the import: don't quit
  activities_->Clear();
  // Every request starts unconfirmed: the next close asks for the downloads again.
  EXPECT_TRUE(ui_.Run([this] { return coordinator_->IsQuitBlocked(); }));
  UserCloses();
  ASSERT_EQ(Asked().size(), 4u);
  EXPECT_EQ(Asked()[3].title, L"Downloads are in progress");
}

TEST_F(ShutdownCoordinatorTest, OnlyThePrimaryButtonIsQuit) {
  activities_->Set({{BlockingReason::eConverting, true}});
  MakeWindow();
  // None of these is 1, the primary button. Each answer should therefore leave the window open,
  // and each close should ask once.
  const std::int32_t buttons[] = {0, 2, 3};
  for (std::size_t i = 0; i < std::size(buttons); ++i) {
    UserCloses();
    Answer(i, buttons[i]);
    EXPECT_FALSE(Closed()) << buttons[i];
  }
  EXPECT_EQ(Asked().size(), std::size(buttons)) << "an answer other than Quit went on to close";
}

TEST_F(ShutdownCoordinatorTest, DecliningTheFirstActivityAsksNothingMore) {
  // Two activities plus downloads. Declining the first activity should end the request before the
  // second activity or the downloads are asked about.
  activities_->Set({{BlockingReason::eConverting, true}, {BlockingReason::eCDBurning, true}});
  activities_->Downloads(true);
  MakeWindow();
  UserCloses();
  ASSERT_EQ(Asked().size(), 1u);
  Answer(0, 0);
  EXPECT_EQ(Asked().size(), 1u);
  EXPECT_FALSE(Closed());
}

TEST_F(ShutdownCoordinatorTest, AllConfirmedClosesOnceTheFrameworkNoLongerListsTheActivities) {
  activities_->Set({{BlockingReason::eConverting, true}, {BlockingReason::eCopyingFiles, true}});
  activities_->Downloads(true);
  MakeWindow();
  UserCloses();
  // Activities are asked about in list order, and the downloads come last.
  Answer(0, 1);
  Answer(1, 1);
  ASSERT_EQ(Asked().size(), 3u);
  EXPECT_EQ(Asked()[1].title, L"Files are being copied");
  EXPECT_EQ(Asked()[2].title, L"Downloads are in progress");
  // Still listed when the window closes again: the guard stops the close and asks from the start.
  Answer(2, 1);
  // The third Quit closes the window again, but both activities are still listed, so the guard
  // blocks and a new request starts with the import.
  EXPECT_FALSE(Closed());
  ASSERT_EQ(Asked().size(), 4u);
  EXPECT_EQ(Asked()[3].title, L"An import is in progress");

  // The framework has ended them by the time of the next close; the downloads were confirmed.
  activities_->Clear();
  Answer(3, 1);  // the list it read still holds the copy
  Answer(4, 1);
  // The new request asks about the downloads again, because every request starts unconfirmed.
  // Confirming them now lets the close pass, since the list is null by then.
  ASSERT_EQ(Asked().size(), 6u);
  Answer(5, 1);
  EXPECT_TRUE(Closed());
}

TEST_F(ShutdownCoordinatorTest, AListThatShrankWhileAQuestionWasOpenAsksNoMoreActivities) {
  activities_->Set({{BlockingReason::eConverting, true}, {BlockingReason::eCDBurning, true}});
  MakeWindow();
  UserCloses();
  ASSERT_EQ(Asked().size(), 1u);
  // Shrinks the very list the coordinator is reading. The quit should then ask nothing more, close
  // the window and log nothing.
  activities_->list->Set({});
  Answer(0, 1);
  EXPECT_EQ(Asked().size(), 1u);
  EXPECT_TRUE(Closed());
  EXPECT_TRUE(log_->Lines().empty());
}

TEST_F(ShutdownCoordinatorTest, WithoutADialogServiceTheQuestionsDefaultButtonStands) {
  struct Case {
    const char* name;
    pal::ObjectPtr dialogService;
    bool activity;
    bool closes;
  };
  // With no presenter, the question's default button stands. For downloads that is Quit, so the
  // window closes; for an activity it is Don't quit, so the window stays open. Each case logs
  // exactly one line.
  const Case cases[] = {
      {"null, an activity", nullptr, true, false},
      {"null, downloads", nullptr, false, true},
      {"an object without the interface, downloads", std::make_shared<pal::IInspectable>(), false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ON_CALL(*container_, GetDialogService()).WillByDefault(Return(c.dialogService));
    if (c.activity)
      activities_->Set({{BlockingReason::eConverting, true}});
    else
      activities_->Clear();
    activities_->Downloads(!c.activity);
    // MakeWindow replaces the window and coordinator, but closed_ carries over from the last case,
    // so it is reset first.
    ui_.Run([this] { closed_ = 0; });
    MakeWindow();
    UserCloses();
    EXPECT_EQ(Closed(), c.closes);
    EXPECT_EQ(log_->Lines().size(), 1u);
    log_->Clear();
  }
}

TEST_F(ShutdownCoordinatorTest, AFailingQuestionIsLoggedAndLeavesTheWindowOpen) {
  activities_->Downloads(true);
  MakeWindow();
  UserCloses();
  // The error is expected to be logged at level 2 under RequestQuit, with E_ACCESSDENIED written
  // as the signed -2147024891.
  Fail(0, pal::E_ACCESSDENIED);
  EXPECT_FALSE(Closed());
  ASSERT_EQ(log_->Lines().size(), 1u);
  EXPECT_THAT(log_->Lines()[0], testing::StartsWith(L"2 RequestQuit -- Exception -2147024891: "));
  // The next close asks again.
  UserCloses();
  EXPECT_EQ(Asked().size(), 2u);
}

TEST_F(ShutdownCoordinatorTest, ASecondRequestWhileAQuestionIsOpenNeitherCrashesNorClosesTwice) {
  activities_->Downloads(true);
  MakeWindow();
  UserCloses();
  // The second close comes while the first question is open, so it starts a second request and a
  // second question.
  UserCloses();
  ASSERT_EQ(Asked().size(), 2u);
  Answer(0, 1);
  EXPECT_TRUE(Closed());
  Answer(1, 1);  // the window is closed already
  EXPECT_TRUE(Closed());
  // Three closings: two cancelled by the guard, and one from the first Quit. The second Quit adds
  // no closing and logs nothing, because the window is already closed.
  EXPECT_EQ(ui_.Run([this] { return closings_; }), 3);
  EXPECT_TRUE(log_->Lines().empty());
}

TEST_F(ShutdownCoordinatorTest, ConstructionFailsWithTheContainersErrorAndReleasesInReverseOrder) {
  auto window = std::make_shared<NiceMock<mocks::MockFrameworkWindow>>();
  // When the container throws, construction passes on its error and does not keep the window, so
  // the window's use count is back to 1.
  EXPECT_CALL(*container_, GetDialogService()).WillOnce(Throw(pal::HResultError(pal::E_UNEXPECTED)));
  EXPECT_EQ(testing_support::HrOf([&] { std::make_shared<ShutdownCoordinator>(window, container_); }),
            pal::E_UNEXPECTED);
  EXPECT_EQ(window.use_count(), 1) << "the window is let go";
  // A null container fails construction with E_POINTER.
  EXPECT_EQ(testing_support::HrOf([&] { std::make_shared<ShutdownCoordinator>(window, nullptr); }), pal::E_POINTER);

  // Release order: the dialog service, the window, the activity service.
  std::vector<std::string> released;
  // Each tracker is a shared_ptr whose deleter records its name. Storing one in each fake records
  // the order in which the fakes are destroyed.
  auto tracker = [&released](std::string name) {
    return std::shared_ptr<int>(new int(0), [&released, name](int* p) {
      released.push_back(name);
      delete p;
    });
  };
  struct TrackedActivities final : IActivityService {
    ASAllDownloadsAction AllDownloadsAction() override { return ASAllDownloadsAction::eNone; }
    std::shared_ptr<pal::IVectorView<std::shared_ptr<BlockingActivity>>> BlockingActivities() override {
      return nullptr;
    }
    std::shared_ptr<int> onRelease;
  };
  struct TrackedDialogs final : IDialogService {
    std::shared_ptr<IDialogPresenter> GetDialogPresenter() override { return nullptr; }
    std::shared_ptr<int> onRelease;
  };
  struct TrackedWindow : mocks::MockFrameworkWindow {
    std::shared_ptr<int> onRelease;
  };
  {
    auto a = std::make_shared<TrackedActivities>();
    a->onRelease = tracker("activities");
    auto d = std::make_shared<TrackedDialogs>();
    d->onRelease = tracker("dialogs");
    auto w = std::make_shared<NiceMock<TrackedWindow>>();
    w->onRelease = tracker("window");
    EXPECT_CALL(*container_, GetActivityService()).WillOnce(Return(a));
    EXPECT_CALL(*container_, GetDialogService()).WillOnce(Return(d));
    // After the local references are reset, the coordinator holds the last reference to each fake.
    // Nothing is released until it goes out of scope at the end of the block.
    auto coordinator = std::make_shared<ShutdownCoordinator>(w, container_);
    a.reset();
    d.reset();
    w.reset();
    EXPECT_TRUE(released.empty());
  }
  EXPECT_EQ(released, (std::vector<std::string>{"dialogs", "window", "activities"}));
}

}  // namespace shutdown_coordinator_test

namespace shutdown_coordinator_test {

// With the stand-in framework's own services, answered by the dialog policy: a confirmed quit gives the
// activity up, as the framework would, so the window's second close passes the guard.
TEST_F(ShutdownCoordinatorTest, TheStandInFrameworkAnsweredByThePolicyClosesOnlyOnQuit) {
  for (const char* answer : {"close", "primary"}) {
    SCOPED_TRACE(answer);
    testing_support::ScopedEnv policy("KORVO_DIALOG_ANSWER", answer);
    Vexa::StandIn::FrameworkProfile profile;
    profile.activities = {{BlockingReason::eConverting, true}};
    profile.downloadsRunning = true;
    Vexa::StandIn::Configure(profile);
    container_ = nullptr;
    ui_.Run([this] {
      closed_ = 0;
      auto standIn = ServiceProvider::Create();
      window_ = std::make_shared<Vexa::UI::Controls::Window>();
      coordinator_ = std::make_shared<ShutdownCoordinator>(window_, standIn);
      window_->WindowClosing([this](pal::ObjectPtr, std::shared_ptr<Vexa::UI::Controls::WindowClosingEventArgs> args) {
        if (coordinator_->IsQuitBlocked()) {
          args->Cancel(true);
          coordinator_->RequestQuit();
        }
      });
      window_->Closed([this](pal::ObjectPtr, auto) { ++closed_; });
    });
    UserCloses();
    ui_.Run([] {});
    const bool quit = std::string(answer) == "primary";
    EXPECT_EQ(Closed(), quit);
    // When the answer is close, the import is declined first, so the activity is never cancelled
    // and the downloads question is never shown.
    EXPECT_EQ(testing_support::CountOf(L"ActivityService: activity eConverting cancelled"), quit ? 1u : 0u);
    EXPECT_EQ(testing_support::CountStartingWith(L"DialogPresenter.ShowDialogAsync(\"Downloads"), quit ? 1u : 0u);
  }
}

}  // namespace shutdown_coordinator_test
