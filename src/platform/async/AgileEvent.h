// An event whose handler list may be added to, removed from and raised concurrently, from any thread.
// Raising calls the handlers registered when it began, in registration order, on the raising thread,
// outside the lock. A handler that fails does not stop the others and its failure does not reach the
// raiser; a handler that fails because its target has disconnected is also removed from the event.
#pragma once

#include <functional>
#include <utility>

#include "platform/async/Events.h"
#include "platform/runtime/Errors.h"

namespace pal {

constexpr HRESULT RPC_S_SERVER_UNAVAILABLE_HR = MakeHr(0x800706BA);
constexpr HRESULT JSCRIPT_E_CANTEXECUTE = MakeHr(0x89020001);

// The failures that mean a handler's target is gone for good.
constexpr bool IsDisconnectedFailure(HRESULT hr) {
  return hr == RPC_E_DISCONNECTED || hr == RPC_S_SERVER_UNAVAILABLE_HR || hr == JSCRIPT_E_CANTEXECUTE;
}

// The handler list of Event; only a failing handler is treated otherwise: its failure does not reach the
// raiser, and a handler whose target is gone is dropped.
template <typename... Args>
class AgileEvent {
 public:
  using Handler = std::function<void(Args...)>;

  EventToken Add(Handler handler) { return handlers_.Add(std::move(handler)); }
  void Remove(EventToken token) { handlers_.Remove(token); }

  void Raise(Args... args) {
    for (auto& [token, handler] : handlers_.Snapshot()) {
      try {
        (*handler)(args...);
      } catch (...) {
        if (IsDisconnectedFailure(CaughtHr())) Remove(token);
      }
    }
  }

  std::size_t HandlerCount() const { return handlers_.Count(); }

 private:
  detail::HandlerList<Handler> handlers_;
};

}  // namespace pal
