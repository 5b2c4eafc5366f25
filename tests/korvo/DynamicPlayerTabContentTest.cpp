/*
 * Tests VideoPlaybackClient::GetDynamicPlayerTabContentAsync, with the bridge, data source, parser
 * factory, patcher and tab cache as gmock mocks. The bridge gives the data source and the provider
 * gives the cache item. A fresh item answers its cached object. A miss is fetched, parsed, stored
 * and answered. A stale item is fetched and parsed, the patcher makes a patch from the cached
 * object to the parsed one, any non-empty patch is applied on the UI thread, and the item is
 * marked refreshed once. Landings records which thread Apply and MarkRefreshed ran on. Await
 * waits, with a bound, for completion.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/standin/StandIn.h"
#include "korvo/RuntimeClasses.h"
#include "korvo/VideoPlaybackClient.h"
#include "platform/async/ThreadPool.h"
#include "platform/runtime/ActivationFactory.h"
#include "support/FrameworkMocks.h"
#include "support/StandInFramework.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

using namespace pal;
namespace CM = Vexa::Services::CommonModels;
namespace VM = Vexa::UI::ViewModels;
using testing::_;
using testing::NiceMock;
using testing::Return;
using testing::StrictMock;

namespace dynamic_tab_content_test {

// Lets a test tell the cached object from a freshly parsed one, by identity and by text.
struct TextContent final : IInspectable {
  explicit TextContent(std::wstring t) : text(std::move(t)) {}
  std::wstring text;
};

// Where a call landed: the UI thread, a pool thread, or the test's own thread. CallerContext is an
// expectation only: the caller's context, which for a test thread without a queue is that thread when
// the refresh had already failed by the time it was awaited, and the pool otherwise.
enum class Where { None, UI, Pool, Caller, CallerContext };

// The mocks' actions append from the UI thread, pool threads and the test thread, so the lists are
// written under the mutex and read back only as copies.
struct Landings {
  std::mutex mutex;
  std::vector<Where> applied, marked;  // guarded by mutex
  // Both ids are set once in SetUp, before any call is made, and are only read after that.
  std::thread::id ui, caller;
  void Note(std::vector<Where>& list) {
    const auto here = std::this_thread::get_id();
    // The UI thread is tested before IsPoolThread and the caller last. A thread that matches none
    // is recorded as None, which no case expects, so a landing anywhere else fails the comparison.
    const Where where = here == ui                   ? Where::UI
                        : ThreadPool::IsPoolThread() ? Where::Pool
                        : here == caller             ? Where::Caller
                                                     : Where::None;
    std::lock_guard lock(mutex);
    list.push_back(where);
  }
  std::vector<Where> Applied() {
    std::lock_guard lock(mutex);
    return applied;
  }
  std::vector<Where> Marked() {
    std::lock_guard lock(mutex);
    return marked;
  }
};

// Waits through the Completed handler rather than by polling. Ready has a bound, so a hung
// operation throws instead of blocking the test. GetResults rethrows a failed operation's error,
// which the failure tests read through HrOf.
template <typename T>
T Await(const IAsyncOperation<T>& op) {
  auto done = std::make_shared<std::promise<void>>();
  // The handler owns the promise through the shared pointer, so a completion that arrives after
  // Await has given up still finds a live promise.
  op.Completed([done](auto, auto) { done->set_value(); });
  auto finished = done->get_future();
  if (!testing_support::Ready(finished)) throw std::runtime_error("the operation did not complete");
  return op.GetResults();
}

template <typename T>
IAsyncOperation<T> FailedOperation(HRESULT hr) {
  auto [op, completer] = MakePendingOperation<T>();
  completer.Fail(hr);
  return op;
}

// A client over mocks of the bridge, data source, parser and patcher; the rest is the stand-in.
class TabContent : public testing::Test {
 public:
  void SetUp() override {
    Korvo::RegisterRuntimeClasses();
    parserClass_.emplace(VM::ParserFactory::ClassName, parserFactory_);  // in place of the stand-in's
    patcherClass_.emplace(VM::Patcher::ClassName, patcher_);
    // Run returns the lambda's result, here the UI thread's id.
    landings_.ui = ui_.Run([] { return std::this_thread::get_id(); });
    landings_.caller = std::this_thread::get_id();
    ON_CALL(*bridge_, GetDataSource()).WillByDefault(Return(dataSource_));
    // By default every fetch completes at once with "fresh text". Failure cases override this per
    // World.
    ON_CALL(*dataSource_, FetchAsync(_, _)).WillByDefault([](const std::wstring&, const std::wstring&) {
      return MakeCompletedOperation(std::wstring(L"fresh text"));
    });
    ON_CALL(*parserFactory_, CreateParser(_)).WillByDefault(Return(parser_));
    ON_CALL(*parser_, Parse(_)).WillByDefault([](const std::wstring& text) {
      return ObjectPtr(std::make_shared<TextContent>(text));
    });
    // IsStale is left to gmock's default of false unless a test sets it, so the item counts as
    // fresh by default.
    ON_CALL(*item_, CachedContent()).WillByDefault(Return(current_));
    ON_CALL(*item_, MarkRefreshed()).WillByDefault([this] { landings_.Note(landings_.marked); });
    ON_CALL(*provider_, GetCacheItem(_)).WillByDefault(Return(item_));
    client_ = Korvo::VideoPlaybackClient::Create(Vexa::Services::ServiceProvider::Create(), bridge_);
  }
  void TearDown() override {
    // An operation completes before its coroutine lets go of what it held; the mocks are checked when the
    // test ends, so wait (bounded) until no frame on a pool thread still holds the client (each holds it).
    testing_support::Eventually([&] { return client_.use_count() == 1; });
    patcherClass_.reset();
    parserClass_.reset();
  }

  void GivePatch(std::shared_ptr<VM::IPatch> patch) {
    ON_CALL(*patcher_, CreatePatchAsync(_, _, _)).WillByDefault(Return(MakeCompletedOperation(std::move(patch))));
  }
  // Apply records its landing before it throws, so a patch that fails to apply still shows as
  // applied on the UI thread.
  std::shared_ptr<NiceMock<mocks::MockPatch>> MakePatch(bool empty, bool applyFails = false) {
    auto patch = std::make_shared<NiceMock<mocks::MockPatch>>();
    ON_CALL(*patch, IsEmpty()).WillByDefault(Return(empty));
    ON_CALL(*patch, Apply()).WillByDefault([this, applyFails] {
      landings_.Note(landings_.applied);
      if (applyFails) throw HResultError(E_FAIL);
    });
    return patch;
  }

  testing_support::QueueThread ui_;
  testing_support::TestTerminal terminal_;
  Landings landings_;
  std::shared_ptr<NiceMock<mocks::MockServiceBridge>> bridge_ = std::make_shared<NiceMock<mocks::MockServiceBridge>>();
  std::shared_ptr<NiceMock<mocks::MockDataSource>> dataSource_ = std::make_shared<NiceMock<mocks::MockDataSource>>();
  std::shared_ptr<NiceMock<mocks::MockParserFactoryStatics>> parserFactory_ =
      std::make_shared<NiceMock<mocks::MockParserFactoryStatics>>();
  std::shared_ptr<NiceMock<mocks::MockParser>> parser_ = std::make_shared<NiceMock<mocks::MockParser>>();
  std::shared_ptr<NiceMock<mocks::MockPatcherStatics>> patcher_ =
      std::make_shared<NiceMock<mocks::MockPatcherStatics>>();
  // Optional so they can be made in SetUp and withdrawn in TearDown, before the mocks they hold
  // are destroyed.
  std::optional<ScopedActivationFactory> parserClass_, patcherClass_;
  std::shared_ptr<NiceMock<mocks::MockDynamicPlayerTabsCacheProvider>> provider_ =
      std::make_shared<NiceMock<mocks::MockDynamicPlayerTabsCacheProvider>>();
  std::shared_ptr<NiceMock<mocks::MockDynamicPlayerTabCacheItem>> item_ =
      std::make_shared<NiceMock<mocks::MockDynamicPlayerTabCacheItem>>();
  ObjectPtr current_ = std::make_shared<TextContent>(L"cached");
  std::shared_ptr<Korvo::VideoPlaybackClient> client_;
  // Declared last, so it is built after ui_, whose queue it takes, and destroyed before it.
  testing_support::FreshStandIn standIn_{{}, ui_.Queue()};
};

// A concrete fixture that a test can build once per case, calling SetUp and TearDown by hand.
// gtest never runs its body.
struct World : TabContent {
  void TestBody() override {}
};

}  // namespace dynamic_tab_content_test

using namespace dynamic_tab_content_test;

TEST_F(TabContent, ANullProviderOrNoDataSourceAnswersNullAndCallsNothingElse) {
  auto strictProvider = std::make_shared<StrictMock<mocks::MockDynamicPlayerTabsCacheProvider>>();
  // Exactly two calls. The null-provider request still asks for the data source, gets one, and
  // answers null for lack of a provider. The second call gets no source, and the StrictMock
  // provider shows that the cache is then not touched.
  EXPECT_CALL(*bridge_, GetDataSource()).WillOnce(Return(dataSource_)).WillOnce(Return(nullptr));
  EXPECT_CALL(*dataSource_, FetchAsync(_, _)).Times(0);
  EXPECT_EQ(Await(client_->GetDynamicPlayerTabContentAsync(nullptr, L"info", L"")), nullptr);
  EXPECT_EQ(Await(client_->GetDynamicPlayerTabContentAsync(strictProvider, L"info", L"")), nullptr);
}

TEST_F(TabContent, AFreshItemAnswersItsContentWithoutFetching) {
  ON_CALL(*item_, IsStale()).WillByDefault(Return(false));
  EXPECT_CALL(*dataSource_, FetchAsync(_, _)).Times(0);
  EXPECT_CALL(*item_, MarkRefreshed()).Times(0);
  EXPECT_EQ(Await(client_->GetDynamicPlayerTabContentAsync(provider_, L"info", L"")), current_);
}

TEST_F(TabContent, AMissFetchesParsesStoresAndAnswersTheSameObject) {
  const std::wstring longKey(1 << 20, L'k');  // keys come from the network
  for (const std::wstring& key : {std::wstring(L"info"), std::wstring(), longKey}) {
    SCOPED_TRACE(key.size());
    // With no item for this key, every request takes the miss path.
    ON_CALL(*provider_, GetCacheItem(key)).WillByDefault(Return(nullptr));
    ObjectPtr stored;
    EXPECT_CALL(*dataSource_, FetchAsync(key, std::wstring(L"arg")));
    EXPECT_CALL(*parserFactory_, CreateParser(_));  // asked anew on every fetch
    EXPECT_CALL(*provider_, StoreContent(key, _)).WillOnce([&](auto&, ObjectPtr c) { stored = c; });
    const auto content = Await(client_->GetDynamicPlayerTabContentAsync(provider_, key, L"arg"));
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content, stored);
    EXPECT_EQ(std::static_pointer_cast<TextContent>(content)->text, L"fresh text");
    // Checks this key's single StoreContent and clears it, so the next key is counted alone.
    // ON_CALL defaults are kept.
    testing::Mock::VerifyAndClearExpectations(provider_.get());
  }
}

TEST_F(TabContent, AMissThatFailsCompletesWithTheErrorAndStoresNothing) {
  struct Case {
    const char* name;
    std::function<void(TabContent&)> arrange;
    HRESULT expected;
  };
  const Case cases[] = {
      {"fetch fails",
       [](TabContent& t) {
         ON_CALL(*t.dataSource_, FetchAsync(_, _)).WillByDefault(Return(FailedOperation<std::wstring>(E_ACCESSDENIED)));
       },
       E_ACCESSDENIED},
      {"parser rejects",
       [](TabContent& t) {
         ON_CALL(*t.parser_, Parse(_)).WillByDefault([](auto&) -> ObjectPtr { throw HResultError(E_INVALIDARG); });
       },
       E_INVALIDARG},
      {"no parser", [](TabContent& t) { ON_CALL(*t.parserFactory_, CreateParser(_)).WillByDefault(Return(nullptr)); },
       E_POINTER},
      {"storing fails",
       [](TabContent& t) {
         ON_CALL(*t.provider_, StoreContent(_, _)).WillByDefault([](auto&, auto) {
           throw HResultError(E_OUTOFMEMORY);
         });
       },
       E_OUTOFMEMORY},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A World per case keeps one case's ON_CALL overrides from reaching the next.
    World t;
    t.SetUp();
    ON_CALL(*t.provider_, GetCacheItem(_)).WillByDefault(Return(nullptr));
    c.arrange(t);
    const auto op = t.client_->GetDynamicPlayerTabContentAsync(t.provider_, L"info", L"");
    EXPECT_EQ(testing_support::HrOf([&] { Await(op); }), c.expected);
    t.TearDown();
  }
}

TEST_F(TabContent, WhenTheDataSourceVanishesBeforeTheFetchTheFetchYieldsNull) {
  // gmock tries newer expectations first. The first GetDataSource gets dataSource_ and retires
  // that expectation, and every later call falls to the null one. The client's second look, made
  // just before the fetch, therefore finds no source.
  EXPECT_CALL(*bridge_, GetDataSource()).WillRepeatedly(Return(nullptr));
  EXPECT_CALL(*bridge_, GetDataSource()).WillOnce(Return(dataSource_)).RetiresOnSaturation();
  ON_CALL(*provider_, GetCacheItem(_)).WillByDefault(Return(nullptr));
  // A fetch with no source still stores its null result under the key.
  EXPECT_CALL(*provider_, StoreContent(std::wstring(L"info"), ObjectPtr()));
  EXPECT_EQ(Await(client_->GetDynamicPlayerTabContentAsync(provider_, L"info", L"")), nullptr);

  // A refresh then asks for a patch towards null.
  EXPECT_CALL(*bridge_, GetDataSource()).WillOnce(Return(dataSource_)).RetiresOnSaturation();
  ON_CALL(*provider_, GetCacheItem(_)).WillByDefault(Return(item_));
  ON_CALL(*item_, IsStale()).WillByDefault(Return(true));
  EXPECT_CALL(*patcher_, CreatePatchAsync(std::wstring(L"info"), current_, ObjectPtr()))
      .WillOnce(Return(MakeCompletedOperation(std::shared_ptr<VM::IPatch>())));
  EXPECT_EQ(Await(client_->GetDynamicPlayerTabContentAsync(provider_, L"info", L"")), current_);
}

TEST_F(TabContent, AStaleItemIsRefreshedInPlaceAndMarkedOnceWhereTheRefreshEnded) {
  struct Case {
    const char* name;
    std::function<void(TabContent&)> arrange;
    std::vector<Where> applied;
    Where marked;
  };
  // When the fetch or the parse fails, the refresh has already failed by the time it is awaited,
  // so the mark lands on the calling thread. A null or empty patch is never sent to the UI thread,
  // and it is marked on the pool.
  const Case cases[] = {
      {"fetch fails",
       [](TabContent& t) {
         ON_CALL(*t.dataSource_, FetchAsync(_, _)).WillByDefault(Return(FailedOperation<std::wstring>(E_FAIL)));
       },
       {},
       Where::Caller},
      {"parser rejects",
       [](TabContent& t) {
         ON_CALL(*t.parser_, Parse(_)).WillByDefault([](auto&) -> ObjectPtr { throw HResultError(E_INVALIDARG); });
       },
       {},
       Where::Caller},
      {"null patch", [](TabContent& t) { t.GivePatch(nullptr); }, {}, Where::Pool},
      {"empty patch", [](TabContent& t) { t.GivePatch(t.MakePatch(true)); }, {}, Where::Pool},
      {"patch", [](TabContent& t) { t.GivePatch(t.MakePatch(false)); }, {Where::UI}, Where::UI},
      {"patch fails to apply",
       [](TabContent& t) { t.GivePatch(t.MakePatch(false, true)); },
       {Where::UI},
       Where::CallerContext},
      {"patcher fails",
       [](TabContent& t) {
         ON_CALL(*t.patcher_, CreatePatchAsync(_, _, _))
             .WillByDefault(Return(FailedOperation<std::shared_ptr<VM::IPatch>>(E_OUTOFMEMORY)));
       },
       {},
       Where::CallerContext},
      {"UI thread refuses",
       [](TabContent& t) {
         t.GivePatch(t.MakePatch(false));
         // With the UI thread shut down the hop is refused, so Apply never runs and the refresh
         // ends away from the UI thread.
         t.ui_.Shutdown();
       },
       {},
       Where::CallerContext},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    World t;  // a world per case: one shuts its UI thread down
    t.SetUp();
    ON_CALL(*t.item_, IsStale()).WillByDefault(Return(true));
    c.arrange(t);
    // A stale item is refreshed in place and is never stored again, whatever the outcome.
    EXPECT_CALL(*t.provider_, StoreContent(_, _)).Times(0);
    const auto content = Await(t.client_->GetDynamicPlayerTabContentAsync(t.provider_, L"info", L""));
    // Never the freshly parsed object: the cached one, as the refresh left it.
    EXPECT_EQ(content, t.current_);
    EXPECT_EQ(t.landings_.Applied(), c.applied);
    const auto marked = t.landings_.Marked();
    // Exactly one mark per refresh, failed ones included.
    ASSERT_EQ(marked.size(), 1u);
    if (c.marked == Where::CallerContext)
      EXPECT_TRUE(marked[0] == Where::Caller || marked[0] == Where::Pool) << static_cast<int>(marked[0]);
    else
      EXPECT_EQ(marked[0], c.marked);
    t.TearDown();
  }
}

TEST_F(TabContent, AHopThatTheDispatcherDropsLaterIsSwallowedAndMarkedOnce) {
  // A dispatcher that keeps the handler, then lets it go unrun on the UI thread, as a queue that shuts down.
  auto dispatcher = std::make_shared<NiceMock<mocks::MockDispatcher>>();
  auto statics = std::make_shared<NiceMock<mocks::MockDispatcherStatics>>();
  ON_CALL(*statics, GetUIDispatcher()).WillByDefault(Return(dispatcher));
  ScopedActivationFactory dispatcherClass(Vexa::Services::Dispatcher::ClassName, statics);
  std::promise<Vexa::Services::IDispatcher::Handler> kept;
  // A single hop, enqueued at priority 0.
  EXPECT_CALL(*dispatcher, TryEnqueueWithPriority(0, _))  // the framework's normal priority
      .WillOnce([&](auto, auto&& handler) {
        kept.set_value(std::move(handler));
        return true;
      });
  GivePatch(MakePatch(false));
  ON_CALL(*item_, IsStale()).WillByDefault(Return(true));
  // Taken before the call, so the end of the test can show that the dropped hop's frame gave back
  // its references.
  const long holders = dispatcher.use_count();
  const auto op = client_->GetDynamicPlayerTabContentAsync(provider_, L"info", L"");
  auto handler = kept.get_future();
  ASSERT_TRUE(testing_support::Ready(handler));
  // The handler is destroyed on the UI thread without being run, as a queue dropping its work
  // would.
  ui_.Run([h = handler.get()]() mutable { h = nullptr; });
  EXPECT_EQ(Await(op), current_);
  EXPECT_TRUE(landings_.Applied().empty());
  EXPECT_EQ(landings_.Marked(), std::vector<Where>{Where::Pool});  // back in the refresh's own context
  // The dropped hop's frame lets go of the dispatcher on the pool, after the operation has completed; it
  // must do so, or the frame would be kept alive.
  testing_support::Eventually([&] { return dispatcher.use_count() == holders; });
  EXPECT_EQ(dispatcher.use_count(), holders);
}

TEST_F(TabContent, AStaleItemAnswersWhatItHoldsOnceThePatchIsApplied) {
  // The framework's item may hold another object after the patch: the answer is read from it then.
  std::mutex mutex;
  ObjectPtr held = current_;  // guarded by mutex
  const ObjectPtr patched = std::make_shared<TextContent>(L"patched");
  // Read under the mutex: Apply writes held on the UI thread while the refresh reads the item
  // elsewhere.
  ON_CALL(*item_, CachedContent()).WillByDefault([&] {
    std::lock_guard lock(mutex);
    return held;
  });
  ON_CALL(*item_, IsStale()).WillByDefault(Return(true));
  auto patch = MakePatch(false);
  ON_CALL(*patch, Apply()).WillByDefault([&] {
    std::lock_guard lock(mutex);
    held = patched;
  });
  GivePatch(patch);
  // The answer is patched, not current_, because the cached content is read after Apply has
  // replaced it.
  EXPECT_EQ(Await(client_->GetDynamicPlayerTabContentAsync(provider_, L"info", L"")), patched);
  // The frames still finishing on the pool may read the item: they end before mutex and held go.
  testing_support::Eventually([&] { return client_.use_count() == 1; });
}
