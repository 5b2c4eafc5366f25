/*
 * Exercises Event sources. Tokens and scoped revokers detach handlers, Raise returns a handler's
 * error while the remaining handlers still run, and a handler can remove itself through a shared
 * token.
 */
#include <gtest/gtest.h>

#include "platform/async/Events.h"

using namespace pal;

// The revoker detaches its handler when it leaves scope, so 2 reaches only the first handler and 3
// reaches none: the result is 1, 10, 2.
TEST(Events, TokensRemoveAndRevokersRevoke) {
  Event<int> source;
  std::vector<int> seen;
  auto a = source.Add([&](int v) { seen.push_back(v); });
  {
    auto revoker = source.AddRevoker([&](int v) { seen.push_back(v * 10); });
    source.Raise(1);
  }
  source.Raise(2);
  source.Remove(a);
  source.Raise(3);
  EXPECT_EQ(seen, (std::vector<int>{1, 10, 2}));
}

TEST(Events, HandlerErrorReturnsToTheSourceAndOthersStillRun) {
  Event<> source;
  int calls = 0;
  source.Add([&] {
    ++calls;
    throw HResultError(E_ACCESSDENIED);
  });
  source.Add([&] { ++calls; });
  EXPECT_EQ(source.Raise(), E_ACCESSDENIED);
  EXPECT_EQ(calls, 2);
}

TEST(Events, SharedTokenLetsAHandlerRemoveItself) {
  Event<> source;
  int calls = 0;
  // The token is shared so that the handler can read the value assigned after Add returns.
  auto token = MakeSharedEventToken();
  *token = source.Add([&, token] {
    ++calls;
    source.Remove(*token);
  });
  source.Raise();
  source.Raise();
  EXPECT_EQ(calls, 1);
}

TEST(Events, RevokerOutlivingItsSourceIsHarmless) {
  EventRevoker revoker;
  {
    Event<> source;
    revoker = source.AddRevoker([] {});
  }
  revoker.Revoke();
  SUCCEED();
}
