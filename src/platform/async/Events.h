// Event sources of runtime classes: handlers are added for a token and removed by it, revokers remove
// on destruction, and a shared token cell lets a handler remove its own subscription. A handler's error
// goes back to the source as a failure code; it never propagates through the source.
// Any thread may add, remove or raise; handlers run on the raising thread, outside the source's lock.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/runtime/Errors.h"

namespace pal {

struct EventToken {
  std::int64_t value = 0;
  explicit operator bool() const { return value != 0; }
  friend bool operator==(EventToken, EventToken) = default;
};

// A reference-counted cell holding a token, for handlers that must remove their own subscription.
using SharedEventToken = std::shared_ptr<EventToken>;
inline SharedEventToken MakeSharedEventToken() { return std::make_shared<EventToken>(); }

namespace detail {
struct EventSourceBase {
  virtual ~EventSourceBase() = default;
  virtual void Remove(EventToken token) = 0;
};

// The handlers of one event, behind both kinds (Event, AgileEvent): any thread may add, remove or take a
// snapshot to raise, and raising runs outside the lock, so a handler may add or remove handlers.
template <typename Handler>
class HandlerList {
 public:
  EventToken Add(Handler handler) {
    std::lock_guard lock(mutex_);
    const EventToken token{++lastToken_};
    handlers_.emplace(token.value, std::make_shared<Handler>(std::move(handler)));
    return token;
  }
  void Remove(EventToken token) {
    std::shared_ptr<Handler> removed;  // destroyed outside the lock: it may own the source
    std::lock_guard lock(mutex_);
    if (auto it = handlers_.find(token.value); it != handlers_.end()) {
      removed = std::move(it->second);
      handlers_.erase(it);
    }
  }
  // The handlers present now, in subscription order, with their tokens.
  std::vector<std::pair<EventToken, std::shared_ptr<Handler>>> Snapshot() const {
    std::lock_guard lock(mutex_);
    std::vector<std::pair<EventToken, std::shared_ptr<Handler>>> out;
    out.reserve(handlers_.size());
    for (const auto& [token, handler] : handlers_) out.emplace_back(EventToken{token}, handler);
    return out;
  }
  std::size_t Count() const {
    std::lock_guard lock(mutex_);
    return handlers_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::int64_t, std::shared_ptr<Handler>> handlers_;  // guarded by mutex_; ordered by subscription
  std::int64_t lastToken_ = 0;                                 // guarded by mutex_
};
}  // namespace detail

// Removes its subscription when destroyed or when Revoke() is called; outliving the source is harmless.
class EventRevoker {
 public:
  EventRevoker() = default;
  EventRevoker(std::weak_ptr<detail::EventSourceBase> source, EventToken token)
      : source_(std::move(source)), token_(token) {}
  EventRevoker(EventRevoker&& other) noexcept { *this = std::move(other); }
  EventRevoker& operator=(EventRevoker&& other) noexcept {
    if (this != &other) {
      Revoke();
      source_ = std::move(other.source_);
      token_ = std::exchange(other.token_, EventToken{});
    }
    return *this;
  }
  ~EventRevoker() { Revoke(); }

  void Revoke() {
    if (auto source = source_.lock(); source && token_) source->Remove(token_);
    source_.reset();
    token_ = {};
  }
  explicit operator bool() const { return static_cast<bool>(token_); }

 private:
  std::weak_ptr<detail::EventSourceBase> source_;
  EventToken token_;
};

template <typename... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  Event() : impl_(std::make_shared<Impl>()) {}
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  EventToken Add(Handler handler) { return impl_->handlers.Add(std::move(handler)); }
  void Remove(EventToken token) { impl_->handlers.Remove(token); }
  [[nodiscard]] EventRevoker AddRevoker(Handler handler) { return EventRevoker(impl_, Add(std::move(handler))); }

  // Calls every handler present when raising began, in subscription order. Answers S_OK, or the
  // failure code of the first handler that threw (the others still run).
  HRESULT Raise(Args... args) const {
    HRESULT first = S_OK;
    for (auto& [token, handler] : impl_->handlers.Snapshot()) {
      try {
        (*handler)(args...);
      } catch (...) {
        if (SUCCEEDED(first)) first = CaughtHr();
      }
    }
    return first;
  }

  bool HasHandlers() const { return impl_->handlers.Count() != 0; }
  std::size_t HandlerCount() const { return impl_->handlers.Count(); }

 private:
  // Shared with the revokers, which hold it weakly.
  struct Impl final : detail::EventSourceBase {
    void Remove(EventToken token) override { handlers.Remove(token); }
    detail::HandlerList<Handler> handlers;
  };
  std::shared_ptr<Impl> impl_;
};

}  // namespace pal
