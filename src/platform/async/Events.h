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

  EventToken Add(Handler handler) { return impl_->Add(std::move(handler)); }
  void Remove(EventToken token) { impl_->Remove(token); }
  [[nodiscard]] EventRevoker AddRevoker(Handler handler) { return EventRevoker(impl_, Add(std::move(handler))); }

  // Calls every handler present when raising began, in subscription order. Answers S_OK, or the
  // failure code of the first handler that threw (the others still run).
  HRESULT Raise(Args... args) const {
    HRESULT first = S_OK;
    for (auto& handler : impl_->Snapshot()) {
      try {
        (*handler)(args...);
      } catch (...) {
        if (SUCCEEDED(first)) first = CaughtHr();
      }
    }
    return first;
  }

  bool HasHandlers() const { return impl_->Count() != 0; }
  std::size_t HandlerCount() const { return impl_->Count(); }

 private:
  struct Impl final : detail::EventSourceBase {
    EventToken Add(Handler handler) {
      std::lock_guard lock(mutex);
      const EventToken token{++lastToken};
      handlers.emplace(token.value, std::make_shared<Handler>(std::move(handler)));
      return token;
    }
    void Remove(EventToken token) override {
      std::shared_ptr<Handler> removed;  // destroyed outside the lock: it may own the source
      std::lock_guard lock(mutex);
      if (auto it = handlers.find(token.value); it != handlers.end()) {
        removed = std::move(it->second);
        handlers.erase(it);
      }
    }
    std::vector<std::shared_ptr<Handler>> Snapshot() const {
      std::lock_guard lock(mutex);
      std::vector<std::shared_ptr<Handler>> out;
      out.reserve(handlers.size());
      for (auto& [token, handler] : handlers) out.push_back(handler);
      return out;
    }
    std::size_t Count() const {
      std::lock_guard lock(mutex);
      return handlers.size();
    }

    mutable std::mutex mutex;
    std::map<std::int64_t, std::shared_ptr<Handler>> handlers;
    std::int64_t lastToken = 0;
  };
  std::shared_ptr<Impl> impl_;
};

}  // namespace pal
