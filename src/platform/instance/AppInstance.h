// The application instance of the platform's app lifecycle: a process registers a key and either owns it
// (it is the current instance and receives later activations through Activated) or learns that another
// process owns it and can redirect its own activation there. Real across processes (InstanceChannel).
// Activated is raised on the instance's delivery thread (one activation at a time, in order of receipt),
// never on the UI thread; every other member may be called from any thread.
//
// A redirect completes only when the owner raises Activated for it. Until the owner's first handler is
// added, a redirected activation waits there (its sender keeps waiting); once the owner has no handler
// left, or its application is ending (EndActivationIntake), it answers kInstanceClosing instead, those
// still waiting included, and the sender may take the key when it becomes free.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/async/Async.h"
#include "platform/async/Events.h"
#include "platform/instance/ActivationArguments.h"

namespace pal {

// The answer of an owner that no longer takes activations: it is closing.
inline constexpr HRESULT kInstanceClosing = HRESULT_FROM_WIN32(1115);  // ERROR_SHUTDOWN_IN_PROGRESS

class AppInstance final : public IInspectable, public std::enable_shared_from_this<AppInstance> {
 public:
  // The sender is the current instance.
  using ActivatedHandler = std::function<void(ObjectPtr sender, std::shared_ptr<AppActivationArguments> args)>;

  // This process's instance (its key is empty until the process has registered one).
  static std::shared_ptr<AppInstance> GetCurrent();
  // The current instance when this process owns the key or takes it now (a dead owner's key is taken
  // over); otherwise an instance that stands for the owning process. A process owns at most one key:
  // asking for another one after owning a first throws E_ILLEGAL_METHOD_CALL. Throws HResultError when
  // the instance folder cannot be used.
  static std::shared_ptr<AppInstance> FindOrRegisterForKey(std::wstring_view key);

  std::wstring Key() const;
  bool IsCurrent() const { return isCurrent_; }
  // The owning process's id (0 when it cannot be told).
  std::uint32_t ProcessId() const;
  // This process's own activation, whichever instance is asked.
  std::shared_ptr<AppActivationArguments> GetActivatedEventArgs() const;
  // Delivers the arguments to the process that owns this instance's key; completes when that process
  // has taken them, fails when it cannot be reached, drops them or is closing (kInstanceClosing). Asked
  // on a pool thread, it returns when the operation has finished.
  IAsyncAction RedirectActivationToAsync(std::shared_ptr<AppActivationArguments> args) const;

  EventToken Activated(ActivatedHandler handler);
  // Once it returns, no activation goes to the handler any more, and a call of it for an activation
  // that was answered S_OK before has returned (except on the delivery thread itself, in a handler):
  // whatever that call handed on, the remover finds.
  void Activated(EventToken token);

  std::wstring GetRuntimeClassName() const override { return L"Microsoft.Windows.AppLifecycle.AppInstance"; }

  struct PrivateTag {};
  AppInstance(PrivateTag, std::wstring key, bool isCurrent, std::filesystem::path folder)
      : isCurrent_(isCurrent), key_(std::move(key)), folder_(std::move(folder)) {}

 private:
  friend struct ProcessInstances;
  friend void ResetAppInstanceForTesting();

  // Decides on one redirected activation on the delivery thread: waits for the first handler, then
  // answers, and raises Activated only for an activation whose sender took the S_OK.
  void Deliver(std::shared_ptr<AppActivationArguments> args, const std::function<bool(HRESULT)>& answer);
  void StopDelivering();
  friend void EndActivationIntake();

  const bool isCurrent_;
  mutable std::mutex mutex_;
  std::wstring key_;              // guarded by mutex_ (the current instance gets its key late)
  std::filesystem::path folder_;  // guarded by mutex_
  // The Activated handlers, and the answers to redirected activations: an answer and the choice of the
  // handlers that the activation goes to are made under one lock with the handlers' removal, which is why
  // they are kept here and not in an event's handler list.
  std::mutex intakeMutex_;
  std::condition_variable intakeChanged_;
  std::map<std::int64_t, std::shared_ptr<ActivatedHandler>> handlers_;  // guarded by intakeMutex_
  std::int64_t lastToken_ = 0;                                          // guarded by intakeMutex_
  bool hadHandler_ = false;                                             // guarded by intakeMutex_
  bool stopDelivering_ = false;                                         // guarded by intakeMutex_
  // The delivery thread while it calls handlers for an activation answered S_OK; a removal waits for it.
  std::optional<std::thread::id> callingHandlers_;  // guarded by intakeMutex_
};

// This process's activation: the one that the KORVO_ACTIVATION variable describes (see
// ParseActivationDescription), else a Launch whose Arguments are GetCommandLineW(). Computed once;
// a malformed variable throws HResultError(E_INVALIDARG) naming it.
std::shared_ptr<AppActivationArguments> CurrentProcessActivation();

// The platform's side of the application's end: this process takes no activation any more, and every
// one, those waiting for a first handler included, is answered kInstanceClosing. Any thread.
void EndActivationIntake();

// For tests: stops receiving, gives up the key this process owns and forgets the current instance.
void ResetAppInstanceForTesting();

}  // namespace pal
