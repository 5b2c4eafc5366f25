#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "framework/ui/PlaybackViews.h"
#include "framework/ui/Window.h"
#include "korvo/VideoPlaybackClient.h"
#include "platform/runtime/ActivationFactory.h"
#include "platform/ui/Window.h"
#include "support/FrameworkMocks.h"

using namespace pal;
namespace CM = Vexa::Services::CommonModels;
using Korvo::VideoPlaybackClient;
using testing::_;
using testing::A;
using testing::InSequence;
using testing::NiceMock;
using testing::Return;
using testing::StrictMock;
using testing_support::HrOf;

namespace video_playback_client_test {

// Every test gets a client built in SetUp. handler_ is the handler that client gave the view
// model, so calling it plays the part of the view model raising PropertyChanged.
class PlaybackClient : public KorvoTest {
 protected:
  void SetUp() override {
    KorvoTest::SetUp();
    // Any arguments get the shared viewModel_, so clients that tests create themselves also wire
    // to this mock.
    ON_CALL(*factory_, CreateInstance(_, _)).WillByDefault(Return(viewModel_));
    // Keeps the client's handler and answers token 7. The release test expects this same token to
    // come back to PropertyChanged when the subscription is revoked.
    ON_CALL(*viewModel_, PropertyChanged(A<PropertyChangedEventHandler>())).WillByDefault([this](auto handler) {
      handler_ = handler;
      return EventToken{7};
    });
    // The factory must be registered before Create, because the client's view model is made
    // through the factory registered under this class name.
    scope_.emplace(CM::VideoPlaybackViewModel::ClassName, factory_);
    container_ = Vexa::Services::ServiceProvider::Create();
    client_ =
        VideoPlaybackClient::Create(container_, As<Vexa::Services::IServiceBridge>(container_->GetServiceBridge()));
  }

  // NiceMock lets the many calls made during construction and forwarding go unremarked. Tests add
  // EXPECT_CALLs only where order or count matters.
  std::shared_ptr<NiceMock<mocks::MockVideoPlaybackViewModel>> viewModel_ =
      std::make_shared<NiceMock<mocks::MockVideoPlaybackViewModel>>();
  std::shared_ptr<NiceMock<mocks::MockVideoPlaybackViewModelFactory>> factory_ =
      std::make_shared<NiceMock<mocks::MockVideoPlaybackViewModelFactory>>();
  // Held in an optional so that it is built in SetUp, after the base fixture's own setup.
  std::optional<ScopedActivationFactory> scope_;
  // Empty until the client subscribes; the visibility test asserts that it was set.
  PropertyChangedEventHandler handler_;
  std::shared_ptr<Vexa::Services::ServiceProvider> container_;
  std::shared_ptr<VideoPlaybackClient> client_;
};

// A command that accepts everything and does nothing. It serves only as a value that mocks return
// and tests compare by pointer.
struct AnyCommand final : ICommand {
  bool CanExecute(const ObjectPtr&) override { return true; }
  void Execute(const ObjectPtr&) override {}
};

// A playback window that notes each page attached to it together with its content at that moment.
class NotingPlaybackWindow final : public Vexa::UI::Controls::Window,
                                   public CM::IPlaybackWindowHost,
                                   public CM::IPlaybackWindowSite {
 public:
  // Pairs each attached page with the window's content at the moment of attaching. This shows
  // whether the content was set before AttachPage.
  struct Attached {
    std::shared_ptr<UIElement> page, contentThen;
    bool operator==(const Attached&) const = default;
  };
  // Content() is read at call time, not when the test later inspects the window.
  void AttachPage(std::shared_ptr<UIElement> page) override { attached.push_back({std::move(page), Content()}); }
  // Answers whatever the test stored, so the client's QueryPlaybackWindowFlag can be seen passing
  // the window's answer through.
  bool QueryWindowFlag() override { return flag; }

  std::vector<Attached> attached;
  bool flag = false;
};

// Reads the operation's results and answers the HRESULT of the error that reading raises.
HRESULT ErrorOf(const IAsyncOperation<bool>& op) {
  return HrOf([&] { op.GetResults(); });
}

}  // namespace video_playback_client_test

using namespace video_playback_client_test;

TEST_F(PlaybackClient, ConstructionWiresWindowViewModelAndPageOnceInOrder) {
  const auto window = std::make_shared<NotingPlaybackWindow>();
  // The window class hands out this one window, so the construction uses it and the test can
  // inspect it afterwards.
  ScopedActivationFactory windowScope(Vexa::UI::Views::VideoPlaybackWindow::ClassName,
                                      MakeActivationFactory([window] { return ObjectPtr(window); }));
  const auto bridge = As<Vexa::Services::IServiceBridge>(container_->GetServiceBridge());
  // The view model must be made with the window as its host and with the same bridge the client
  // was given.
  EXPECT_CALL(*factory_, CreateInstance(std::shared_ptr<CM::IPlaybackWindowHost>(window), bridge));
  Vexa::StandIn::ClearCalls();

  const auto client = VideoPlaybackClient::Create(container_, bridge);

  EXPECT_EQ(Vexa::StandIn::Calls(), std::vector<std::wstring>{L"VideoPlaybackPage created"});
  // The page is the window's content before it is attached, and it is attached once.
  ASSERT_NE(window->Content(), nullptr);
  EXPECT_EQ(window->Content()->Describe(), L"Vexa.UI.Views.VideoPlaybackPage");
  // A single entry whose page equals the content at that moment means the page was set as content
  // first and attached exactly once.
  EXPECT_EQ(window->attached, (std::vector<NotingPlaybackWindow::Attached>{{window->Content(), window->Content()}}));
  EXPECT_FALSE(window->Visible());  // neither activated nor shown

  // The flag is the window's answer, whichever it is.
  for (const bool flag : {true, false}) {
    // Both values are tried, so a client answering a constant would fail one of them.
    window->flag = flag;
    EXPECT_EQ(client->QueryPlaybackWindowFlag(), flag);
  }
}

TEST_F(PlaybackClient, ConstructionFailuresReachTheCreator) {
  // A null bridge is refused with E_INVALIDARG.
  EXPECT_EQ(HrOf([&] { VideoPlaybackClient::Create(container_, nullptr); }), E_INVALIDARG);
  // When the factory throws, Create must surface the factory's own code, E_ACCESSDENIED, rather
  // than one of its own.
  ON_CALL(*factory_, CreateInstance(_, _)).WillByDefault([]() -> std::shared_ptr<CM::IVideoPlaybackViewModel> {
    throw HResultError(E_ACCESSDENIED);
  });
  EXPECT_EQ(HrOf([&] {
              VideoPlaybackClient::Create(container_,
                                          As<Vexa::Services::IServiceBridge>(container_->GetServiceBridge()));
            }),
            E_ACCESSDENIED);
  // Only the factory with both arguments makes clients.
  EXPECT_EQ(HrOf([] { ActivateInstance(VideoPlaybackClient::ClassName); }), E_NOTIMPL);
}

TEST_F(PlaybackClient, StartOperationsCompleteWithFalseOrWithTheViewModelsError) {
  struct Case {
    const char* name;
    std::function<IAsyncOperation<bool>(VideoPlaybackClient&)> start;
    std::function<void(mocks::MockVideoPlaybackViewModel&, bool fail)> expect;
  };
  // Each case pairs a start call with the view-model call it leads to. Its expect function arms
  // that call to succeed or to fail with E_FAIL.
  const Case cases[] = {
      {"StartOrQueuePlaybackAsync", [](auto& c) { return c.StartOrQueuePlaybackAsync(nullptr); },
       [](auto& vm, bool fail) {
         // The asynchronous view-model call fails through an already-failed action, and the
         // client's operation must carry that E_FAIL.
         EXPECT_CALL(vm, StartOrQueueAsync(_))
             .WillOnce(Return(fail ? MakeFailedAction(E_FAIL) : MakeCompletedAction()));
       }},
      {"StartPlaybackWithParametersAsync", [](auto& c) { return c.StartPlaybackWithParametersAsync(nullptr); },
       [](auto& vm, bool fail) {
         // The synchronous calls fail by throwing. The error must end up in the returned
         // operation, and the start call itself must not throw.
         auto& call = EXPECT_CALL(vm, StartWithParameters(_));
         if (fail) call.WillOnce([](auto) { throw HResultError(E_FAIL); });
       }},
      {"StartClipSequenceWithParametersAsync",
       [](auto& c) { return c.StartClipSequenceWithParametersAsync(nullptr, CM::ClipSequenceViewModel::Create()); },
       [](auto& vm, bool fail) {
         auto& call = EXPECT_CALL(vm, PrepareForClipSequence());
         if (fail) call.WillOnce([] { throw HResultError(E_FAIL); });
       }},
  };
  for (const auto& c : cases) {
    for (const bool fail : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (fail ? ", failing" : ", accepted"));
      c.expect(*viewModel_, fail);
      const auto op = c.start(*client_);
      // Status is checked immediately. Since every action given here is already finished, the
      // client's operation must be finished too.
      ASSERT_EQ(op.Status(), fail ? AsyncStatus::Error : AsyncStatus::Completed);  // no wait anywhere here
      if (fail)
        EXPECT_EQ(ErrorOf(op), E_FAIL);
      else
        EXPECT_FALSE(op.GetResults());
      // Clears this round's expectations so that the next round's EXPECT_CALL does not stack on
      // them.
      testing::Mock::VerifyAndClearExpectations(viewModel_.get());
    }
  }
}

TEST_F(PlaybackClient, EveryStartInstallsItsClipSequenceFirst) {
  std::vector<std::shared_ptr<CM::ClipSequenceViewModel>> installed;
  const auto given = CM::ClipSequenceViewModel::Create();
  {
    // InSequence turns the eight expectations into one order across the three starts. Each start
    // installs its clip sequence before it starts anything.
    InSequence order;
    EXPECT_CALL(*viewModel_, ClipSequenceViewModel(A<std::shared_ptr<CM::ClipSequenceViewModel>>()))
        .WillOnce([&](auto s) { installed.push_back(s); });
    EXPECT_CALL(*viewModel_, StartWithParameters(_));
    EXPECT_CALL(*viewModel_, ClipSequenceViewModel(A<std::shared_ptr<CM::ClipSequenceViewModel>>()))
        .WillOnce([&](auto s) { installed.push_back(s); });
    EXPECT_CALL(*viewModel_, StartOrQueueAsync(_)).WillOnce(Return(MakeCompletedAction()));
    // For a clip sequence, PrepareForClipSequence comes first, then the given sequence is
    // installed, then StartWithParameters runs.
    EXPECT_CALL(*viewModel_, PrepareForClipSequence());
    EXPECT_CALL(*viewModel_, ClipSequenceViewModel(given)).WillOnce([&](auto s) { installed.push_back(s); });
    EXPECT_CALL(*viewModel_, StartWithParameters(_));
  }
  client_->StartPlaybackWithParametersAsync(nullptr);
  client_->StartOrQueuePlaybackAsync(nullptr);
  client_->StartClipSequenceWithParametersAsync(nullptr, given);
  ASSERT_EQ(installed.size(), 3u);
  EXPECT_NE(installed[0], nullptr);
  EXPECT_NE(installed[1], nullptr);
  // The two starts without a sequence of their own each install a freshly created one.
  EXPECT_NE(installed[0], installed[1]);  // a new one on every call
  EXPECT_EQ(installed[2], given);
}

TEST_F(PlaybackClient, PlaybackResultIsPreparedBeforeEveryRead) {
  const auto result = std::make_shared<IInspectable>();
  // Prepare, then read, twice over. A client that prepared once and read twice would break the
  // sequence.
  InSequence order;
  for (int i = 0; i < 2; ++i) {
    EXPECT_CALL(*viewModel_, PreparePlaybackResult());
    EXPECT_CALL(*viewModel_, PlaybackResult()).WillOnce(Return(result));
  }
  EXPECT_EQ(client_->GetPlaybackResult(), result);
  EXPECT_EQ(client_->GetPlaybackResult(), result);
}

TEST_F(PlaybackClient, OnlyTheTwoInteractionStatesOfTheSenderRaiseVisibility) {
  struct Case {
    const wchar_t* property;
    const wchar_t* state;
    std::vector<std::int32_t> raised;
  };
  // Only the exact property name with one of two exact states raises: Open raises visibility 0 and
  // Closed raises 1. A different case, a suffix, another property or another state raises nothing.
  const Case cases[] = {
      {L"WindowInteractionState", L"WindowInteractionStateOpen", {0}},
      {L"WindowInteractionState", L"WindowInteractionStateClosed", {1}},
      {L"WindowInteractionState", L"WindowInteractionStateMinimal", {}},
      {L"WindowInteractionState", L"windowinteractionstateopen", {}},
      {L"windowInteractionState", L"WindowInteractionStateOpen", {}},
      {L"WindowInteractionStateX", L"WindowInteractionStateOpen", {}},
      {L"IsFullscreenModeEnabled", L"WindowInteractionStateOpen", {}},
  };
  ASSERT_TRUE(handler_);
  std::vector<std::int32_t> raised;
  ObjectPtr lastSender;
  // The sender is recorded so the test can check that subscribers see the client, not the view
  // model.
  client_->PlaybackWindowVisibilityChanged([&](ObjectPtr sender, CM::PlaybackWindowVisibilityChangedArgs args) {
    raised.push_back(args.Visibility);
    lastSender = sender;
  });
  // The state is read from the event's sender, never from the stored view model.
  EXPECT_CALL(*viewModel_, WindowInteractionState()).Times(0);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.property) + L" " + c.state));
    raised.clear();
    // A fresh mock per case, distinct from viewModel_, acts as the sender.
    auto sender = std::make_shared<NiceMock<mocks::MockVideoPlaybackViewModel>>();
    ON_CALL(*sender, WindowInteractionState()).WillByDefault(Return(c.state));
    handler_(sender, std::make_shared<PropertyChangedEventArgs>(c.property));
    EXPECT_EQ(raised, c.raised);
    if (!c.raised.empty()) {
      // The sender passed on is the client as its IVideoPlaybackClient.
      EXPECT_EQ(lastSender, ObjectPtr(std::static_pointer_cast<CM::IVideoPlaybackClient>(client_)));
    }
  }
}

TEST_F(PlaybackClient, FailingHandlersDoNotStopOthersAndDisconnectedOnesAreDropped) {
  std::vector<std::string> ran;
  // Four subscribers are added in order, and the third one is removed by its token before any
  // raise.
  client_->PlaybackWindowVisibilityChanged([&](auto, auto) {
    ran.push_back("failing");
    throw HResultError(E_FAIL);
  });
  client_->PlaybackWindowVisibilityChanged([&](auto, auto) {
    ran.push_back("disconnected");
    throw HResultError(RPC_E_DISCONNECTED);
  });
  const auto removed = client_->PlaybackWindowVisibilityChanged([&](auto, auto) { ran.push_back("removed"); });
  client_->PlaybackWindowVisibilityChanged([&](auto, auto) { ran.push_back("last"); });
  client_->PlaybackWindowVisibilityChanged(removed);
  auto sender = std::make_shared<NiceMock<mocks::MockVideoPlaybackViewModel>>();
  ON_CALL(*sender, WindowInteractionState()).WillByDefault(Return(L"WindowInteractionStateOpen"));
  const auto args = std::make_shared<PropertyChangedEventArgs>(L"WindowInteractionState");
  // The handler must not throw, even though two of the subscribers do.
  EXPECT_NO_THROW(handler_(sender, args));
  EXPECT_NO_THROW(handler_(sender, args));  // repeated reports raise again
  // The first raise runs failing, disconnected and last. The second raise runs only failing and
  // last: the subscriber that threw RPC_E_DISCONNECTED was dropped, while the E_FAIL one stays.
  // The removed subscriber never runs.
  EXPECT_EQ(ran, (std::vector<std::string>{"failing", "disconnected", "last", "failing", "last"}));
}

TEST_F(PlaybackClient, AChangeAfterTheClientIsReleasedDoesNothingAndTheSubscriptionIsRevoked) {
  // Releasing the client must hand token 7 back to PropertyChanged.
  EXPECT_CALL(*viewModel_, PropertyChanged(EventToken{7}));
  std::weak_ptr<VideoPlaybackClient> weak = client_;
  client_.reset();
  // Expiry shows that the captured handler_ holds no strong reference to the client.
  EXPECT_TRUE(weak.expired());  // the view model's handler did not keep it alive
  // StrictMock turns any call on the sender into a failure, so the handler must return without
  // consulting it.
  auto sender = std::make_shared<StrictMock<mocks::MockVideoPlaybackViewModel>>();  // nothing may be asked
  EXPECT_NO_THROW(handler_(sender, std::make_shared<PropertyChangedEventArgs>(L"WindowInteractionState")));
}

TEST_F(PlaybackClient, ABadSenderOrMissingArgumentsAreReturnedToTheSourceAsAFailure) {
  // Raised through an event source as the view model raises it: the failure is the source's answer.
  Event<ObjectPtr, std::shared_ptr<PropertyChangedEventArgs>> source;
  // Raise answers the HRESULT that the handler ends with, which is how the view model would see a
  // failure.
  source.Add(handler_);
  // Arguments that are null fail with E_POINTER.
  EXPECT_EQ(source.Raise(viewModel_, nullptr), E_POINTER);
  // A property the client does not watch is answered with S_OK.
  EXPECT_EQ(source.Raise(viewModel_, std::make_shared<PropertyChangedEventArgs>(L"Other")), S_OK);
  // A null sender with the watched property fails with E_POINTER.
  EXPECT_EQ(HrOf([&] { handler_(nullptr, std::make_shared<PropertyChangedEventArgs>(L"WindowInteractionState")); }),
            E_POINTER);
  // A sender that is not a view model fails with E_NOINTERFACE.
  EXPECT_EQ(HrOf([&] {
              handler_(std::make_shared<IInspectable>(),
                       std::make_shared<PropertyChangedEventArgs>(L"WindowInteractionState"));
            }),
            E_NOINTERFACE);
}

TEST_F(PlaybackClient, NavigateToTabAnswersTheTabsCommandOrNull) {
  // With no tabs view model, NavigateToTab answers null. Once there is one, it answers that view
  // model's command.
  EXPECT_CALL(*viewModel_, DynamicPlayerTabsViewModel()).WillOnce(Return(nullptr));
  EXPECT_EQ(client_->NavigateToTab(), nullptr);
  auto tabs = std::make_shared<NiceMock<mocks::MockDynamicPlayerTabsViewModel>>();
  auto command = std::make_shared<AnyCommand>();
  ON_CALL(*tabs, NavigateToTab()).WillByDefault(Return(command));
  EXPECT_CALL(*viewModel_, DynamicPlayerTabsViewModel()).WillOnce(Return(tabs));
  EXPECT_EQ(client_->NavigateToTab(), command);
}

TEST_F(PlaybackClient, ForwardingOperationsAnswerTheViewModelsValues) {
  // Each property a value of its own, so that one answered for another shows.
  ON_CALL(*viewModel_, IsPlayerWindowOpen()).WillByDefault(Return(true));
  ON_CALL(*viewModel_, CurrentCanonicalId()).WillByDefault(Return(L"canon"));
  ON_CALL(*viewModel_, CurrentDunmereId()).WillByDefault(Return(L"dunmere"));
  ON_CALL(*viewModel_, CurrentPlayablePassThrough()).WillByDefault(Return(L"pass"));
  ON_CALL(*viewModel_, CurrentEntityType()).WillByDefault(Return(L"movie"));
  ON_CALL(*viewModel_, CanShowInfoTab()).WillByDefault(Return(true));
  const auto goLive = std::make_shared<AnyCommand>();
  ON_CALL(*viewModel_, SecondaryGoLiveCommand()).WillByDefault(Return(goLive));
  // Closed is the negation of the view model's IsPlayerWindowOpen, so true there gives false here.
  EXPECT_FALSE(client_->IsPlayerWindowClosed());
  EXPECT_EQ(client_->CurrentCanonicalId(), L"canon");
  EXPECT_EQ(client_->CurrentDunmereId(), L"dunmere");
  EXPECT_EQ(client_->CurrentPlayablePassThrough(), L"pass");
  EXPECT_EQ(client_->CurrentEntityType(), L"movie");
  EXPECT_TRUE(client_->CanShowInfoTab());
  EXPECT_EQ(client_->SecondaryGoLiveCommand(), goLive);
  const auto a = std::make_shared<IInspectable>(), b = std::make_shared<IInspectable>(),
             c = std::make_shared<IInspectable>();
  {
    // Each relay must reach its own view-model call, with the same arguments and in call order.
    InSequence order;
    EXPECT_CALL(*viewModel_, FirstRelayedCall(a));
    EXPECT_CALL(*viewModel_, SecondRelayedCall(a, b, c));
    EXPECT_CALL(*viewModel_, ThirdRelayedCall());
  }
  client_->RelayFirstViewModelCall(a);
  client_->RelaySecondViewModelCall(a, b, c);
  client_->RelayThirdViewModelCall();
  EXPECT_FALSE(client_->QueryPlaybackWindowFlag());  // the stand-in window's answer
}

TEST_F(PlaybackClient, ShowJsonPageLeavesFullScreenFirstAndIgnoresOtherArguments) {
  struct Case {
    const char* name;
    ObjectPtr arguments;
    bool fullscreen;
    bool presented;
  };
  // Null or non-page arguments present nothing and never ask about full screen. Page arguments ask
  // first, leave full screen only when it is on, and then present a JsonPage.
  const Case cases[] = {
      {"null", nullptr, true, false},
      {"not page arguments", std::make_shared<IInspectable>(), true, false},
      {"full screen", Vexa::StandIn::MakeJsonPageArguments(), true, true},
      {"windowed", Vexa::StandIn::MakeJsonPageArguments(), false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Vexa::StandIn::ClearCalls();
    if (c.presented) {
      // InSequence makes ExitFullscreenMode come before PresentPage.
      InSequence order;
      EXPECT_CALL(*viewModel_, IsFullscreenModeEnabled()).WillOnce(Return(c.fullscreen));
      EXPECT_CALL(*viewModel_, ExitFullscreenMode()).Times(c.fullscreen ? 1 : 0);
      EXPECT_CALL(*viewModel_, PresentPage(_)).WillOnce([](std::shared_ptr<UIElement> page) {
        EXPECT_EQ(page->Describe(), L"Vexa.UI.Views.JsonPage");
      });
    } else {
      EXPECT_CALL(*viewModel_, IsFullscreenModeEnabled()).Times(0);
      EXPECT_CALL(*viewModel_, PresentPage(_)).Times(0);
    }
    client_->ShowJsonPage(c.arguments);
    const auto calls = Vexa::StandIn::Calls();
    if (c.presented)
      EXPECT_EQ(calls,
                (std::vector<std::wstring>{L"JsonPageViewModel(arguments)", L"JsonPage.SetViewModel(view model)"}));
    else
      EXPECT_TRUE(calls.empty());
    testing::Mock::VerifyAndClearExpectations(viewModel_.get());
  }
}
