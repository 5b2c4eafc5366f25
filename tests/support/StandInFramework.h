// The stand-in framework afresh for one test, and the queries over its journal of calls. Header-only: the
// support library links the platform only, and these are for the tests that link the framework.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/standin/StandIn.h"
#include "platform/async/DispatcherQueue.h"

namespace testing_support {

// Every class of the framework registered and the profile given (the default one unless told), which
// starts a new journal, settings, player and agent state. Whatever UI queue the framework was given, here
// or on the way, is taken back when the object ends, so that no test leaves the framework a queue whose
// thread has gone. As a fixture's member, declare it after the members whose queue it is given.
class FreshStandIn {
 public:
  explicit FreshStandIn(Vexa::StandIn::FrameworkProfile profile = {},
                        std::shared_ptr<pal::DispatcherQueue> ui = nullptr) {
    Vexa::StandIn::RegisterFramework();
    Vexa::StandIn::Configure(std::move(profile));
    if (ui) Vexa::StandIn::SetUIQueue(std::move(ui));
  }
  ~FreshStandIn() { Vexa::StandIn::SetUIQueue(nullptr); }
  FreshStandIn(const FreshStandIn&) = delete;
  FreshStandIn& operator=(const FreshStandIn&) = delete;
};

// The journal's entry for a message that reached the framework's logging service from the shell
// (category 0): as information (level 1) or as an error (level 2).
inline std::wstring LoggedInfo(std::wstring_view message) {
  return L"LoggingService.Log(0, 1, \"" + std::wstring(message) + L"\")";
}
inline std::wstring LoggedError(std::wstring_view message) {
  return L"LoggingService.Log(0, 2, \"" + std::wstring(message) + L"\")";
}

// Whether the journal holds this call.
inline bool Called(std::wstring_view call) {
  const auto calls = Vexa::StandIn::Calls();
  return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// How many times the journal holds this call.
inline std::size_t CountOf(std::wstring_view call) {
  const auto calls = Vexa::StandIn::Calls();
  return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), call));
}

// The journal's calls that start with this prefix, in their order.
inline std::vector<std::wstring> CallsStartingWith(std::wstring_view prefix) {
  std::vector<std::wstring> found;
  for (auto& call : Vexa::StandIn::Calls())
    if (call.starts_with(prefix)) found.push_back(std::move(call));
  return found;
}

inline std::size_t CountStartingWith(std::wstring_view prefix) { return CallsStartingWith(prefix).size(); }

// Where this call first stands in the journal; the journal's size when it is not there, so that an order
// between calls never holds for a call that was not made.
inline std::size_t IndexOf(std::wstring_view call) {
  const auto calls = Vexa::StandIn::Calls();
  return static_cast<std::size_t>(std::find(calls.begin(), calls.end(), call) - calls.begin());
}

// Where the first call with this prefix stands in the journal; the journal's size when there is none.
inline std::size_t IndexStartingWith(std::wstring_view prefix) {
  const auto calls = Vexa::StandIn::Calls();
  return static_cast<std::size_t>(
      std::find_if(calls.begin(), calls.end(), [&](const std::wstring& c) { return c.starts_with(prefix); }) -
      calls.begin());
}

// Whether the journal holds these calls in this order (others may stand between them).
inline bool CalledInOrder(const std::vector<std::wstring>& expected) {
  const auto calls = Vexa::StandIn::Calls();
  auto at = calls.begin();
  for (const auto& call : expected) {
    at = std::find(at, calls.end(), call);
    if (at == calls.end()) return false;
    ++at;
  }
  return true;
}

}  // namespace testing_support
