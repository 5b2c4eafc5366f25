// An event whose handler list may be added to, removed from and raised concurrently, from any thread.
// Raising calls the handlers registered when it began, in registration order, on the raising thread,
// outside the lock. A handler that fails does not stop the others and its failure does not reach the
// raiser; a handler that fails because its target has disconnected is also removed from the event.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/runtime/Errors.h"
#include "platform/async/Events.h"

namespace pal {

constexpr HRESULT RPC_S_SERVER_UNAVAILABLE_HR = MakeHr(0x800706BA);
constexpr HRESULT JSCRIPT_E_CANTEXECUTE = MakeHr(0x89020001);

// The failures that mean a handler's target is gone for good.
constexpr bool IsDisconnectedFailure(HRESULT hr) {
  return hr == RPC_E_DISCONNECTED || hr == RPC_S_SERVER_UNAVAILABLE_HR || hr == JSCRIPT_E_CANTEXECUTE;
}

template <typename... Args>
class AgileEvent {
 public:
  using Handler = std::function<void(Args...)>;

  EventToken Add(Handler handler) {
    std::lock_guard lock(mutex_);
    const EventToken token{++lastToken_};
    handlers_.emplace(token.value, std::make_shared<Handler>(std::move(handler)));
    return token;
  }

  void Remove(EventToken token) {
    std::shared_ptr<Handler> removed;  // released outside the lock: it may own what owns the event
    std::lock_guard lock(mutex_);
    if (auto it = handlers_.find(token.value); it != handlers_.end()) {
      removed = std::move(it->second);
      handlers_.erase(it);
    }
  }

  void Raise(Args... args) {
    std::vector<std::pair<std::int64_t, std::shared_ptr<Handler>>> snapshot;
    {
      std::lock_guard lock(mutex_);
      snapshot.assign(handlers_.begin(), handlers_.end());
    }
    for (auto& [token, handler] : snapshot) {
      try {
        (*handler)(args...);
      } catch (...) {
        if (IsDisconnectedFailure(CaughtHr())) Remove(EventToken{token});
      }
    }
  }

  std::size_t HandlerCount() const {
    std::lock_guard lock(mutex_);
    return handlers_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::int64_t, std::shared_ptr<Handler>> handlers_;  // guarded by mutex_; ordered by registration
  std::int64_t lastToken_ = 0;                                 // guarded by mutex_
};

}  // namespace pal
