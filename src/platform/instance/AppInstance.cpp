#include "platform/instance/AppInstance.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/async/ThreadPool.h"
#include "platform/instance/InstanceChannel.h"
#include "platform/process/CommandLine.h"
#include "platform/runtime/FailureLog.h"
#include "platform/runtime/InitOnce.h"
#include "platform/runtime/Text.h"

namespace pal {

// The process-wide registration: the current instance and, once it owns a key, the listener that
// receives activations for it. Never destroyed: the listener's thread runs until the process ends.
struct ProcessInstances {
  std::mutex mutex;
  std::shared_ptr<AppInstance> current;          // guarded by mutex
  std::unique_ptr<ActivationListener> listener;  // guarded by mutex

  static ProcessInstances& Get() {
    static auto* instances = new ProcessInstances;
    return *instances;
  }

  std::shared_ptr<AppInstance> CurrentLocked() {
    if (!current)
      current = std::make_shared<AppInstance>(AppInstance::PrivateTag{}, L"", true, std::filesystem::path());
    return current;
  }

  static void Deliver(const std::weak_ptr<AppInstance>& weak, std::shared_ptr<AppActivationArguments> args,
                      const ActivationListener::Answer& answer) {
    if (auto instance = weak.lock()) instance->Deliver(std::move(args), answer);
  }
};

std::shared_ptr<AppInstance> AppInstance::GetCurrent() {
  auto& instances = ProcessInstances::Get();
  std::lock_guard lock(instances.mutex);
  return instances.CurrentLocked();
}

std::shared_ptr<AppInstance> AppInstance::FindOrRegisterForKey(std::wstring_view key) {
  if (key.empty()) throw HResultError(E_INVALIDARG, L"the key is empty");
  auto& instances = ProcessInstances::Get();
  std::lock_guard lock(instances.mutex);
  auto current = instances.CurrentLocked();
  if (instances.listener) {
    if (current->Key() == key) return current;
    throw HResultError(E_ILLEGAL_METHOD_CALL, L"this process already owns the key " + current->Key());
  }
  const auto folder = InstanceFolder();
  auto ownership = KeyOwnership::TryAcquire(folder, key);
  if (!ownership) return std::make_shared<AppInstance>(PrivateTag{}, std::wstring(key), false, folder);

  std::weak_ptr<AppInstance> weak = current;
  instances.listener = std::make_unique<ActivationListener>(
      std::move(ownership), std::wstring(key),
      [weak](std::shared_ptr<AppActivationArguments> args, const ActivationListener::Answer& answer) {
        ProcessInstances::Deliver(weak, std::move(args), answer);
      },
      ActivationListener::DefaultOptions());
  {
    std::lock_guard instanceLock(current->mutex_);
    current->key_ = key;
    current->folder_ = folder;
  }
  return current;
}

EventToken AppInstance::Activated(ActivatedHandler handler) {
  EventToken token;
  {
    std::lock_guard lock(intakeMutex_);
    token.value = ++lastToken_;
    handlers_.emplace(token.value, std::make_shared<ActivatedHandler>(std::move(handler)));
    hadHandler_ = true;
  }
  intakeChanged_.notify_all();
  return token;
}

void AppInstance::Activated(EventToken token) {
  std::shared_ptr<ActivatedHandler> removed;  // destroyed outside the lock: it may hold anything
  std::unique_lock lock(intakeMutex_);
  if (auto it = handlers_.find(token.value); it != handlers_.end()) {
    removed = std::move(it->second);
    handlers_.erase(it);
  }
  // The sender of an activation being handed to the handlers was told that it is taken: the remover
  // must find what those calls handed on, so it waits for them (a handler that removes itself cannot).
  if (callingHandlers_ != std::this_thread::get_id()) intakeChanged_.wait(lock, [&] { return !callingHandlers_; });
}

void AppInstance::Deliver(std::shared_ptr<AppActivationArguments> args, const std::function<bool(HRESULT)>& answer) {
  std::vector<std::shared_ptr<ActivatedHandler>> handlers;
  {
    std::unique_lock lock(intakeMutex_);
    intakeChanged_.wait(lock, [&] { return hadHandler_ || stopDelivering_; });
    if (stopDelivering_ || handlers_.empty()) {
      answer(kInstanceClosing);
      return;
    }
    // The handlers are chosen while their removal waits, so an S_OK always reaches one; they run
    // outside the lock.
    if (!answer(S_OK)) return;
    for (const auto& [token, handler] : handlers_) handlers.push_back(handler);
    callingHandlers_ = std::this_thread::get_id();
  }
  const ObjectPtr sender = shared_from_this();
  for (const auto& handler : handlers) {
    try {
      (*handler)(sender, args);
    } catch (...) {
      // A handler's error goes back to the source, which has nobody to tell.
      OutputDebugStringW(L"AppInstance: an Activated handler failed: " + CaughtMessage());
    }
  }
  {
    std::lock_guard lock(intakeMutex_);
    callingHandlers_.reset();
  }
  intakeChanged_.notify_all();
}

void AppInstance::StopDelivering() {
  {
    std::lock_guard lock(intakeMutex_);
    stopDelivering_ = true;
  }
  intakeChanged_.notify_all();
}

void EndActivationIntake() { AppInstance::GetCurrent()->StopDelivering(); }

std::wstring AppInstance::Key() const {
  std::lock_guard lock(mutex_);
  return key_;
}

std::uint32_t AppInstance::ProcessId() const {
  if (isCurrent_) return static_cast<std::uint32_t>(::getpid());
  std::lock_guard lock(mutex_);
  return ReadKeyOwnerProcessId(folder_, key_);
}

std::shared_ptr<AppActivationArguments> AppInstance::GetActivatedEventArgs() const {
  return CurrentProcessActivation();
}

IAsyncAction AppInstance::RedirectActivationToAsync(std::shared_ptr<AppActivationArguments> args) const {
  if (!args) throw HResultError(E_POINTER, L"no activation arguments to redirect");
  std::wstring key;
  std::filesystem::path folder;
  {
    std::lock_guard lock(mutex_);
    key = key_;
    folder = folder_;
  }
  if (key.empty()) throw HResultError(E_ILLEGAL_METHOD_CALL, L"this instance has no key to redirect to");
  auto [action, completer] = MakePendingAction();
  auto send = [folder = std::move(folder), key = std::move(key), args = std::move(args),
               completer = std::move(completer)]() mutable {
    try {
      SendActivationToKeyOwner(folder, key, *args);
      completer.Complete();
    } catch (...) {
      completer.Fail(std::current_exception());
    }
  };
  // Pool threads are there to block: asked on one, the redirect is made on it at once rather than on
  // another pool thread that this one would only wait for.
  ThreadPool::RunHereOrSubmit(std::move(send));
  return action;
}

void ResetAppInstanceForTesting() {
  auto& instances = ProcessInstances::Get();
  std::unique_ptr<ActivationListener> listener;
  std::shared_ptr<AppInstance> current;
  {
    std::lock_guard lock(instances.mutex);
    listener = std::move(instances.listener);
    current = std::move(instances.current);
  }
  if (current) current->StopDelivering();  // a delivery waiting for a first handler lets go
  listener.reset();                        // joins its thread, outside the lock
}

std::shared_ptr<AppActivationArguments> CurrentProcessActivation() {
  static InitOnce<std::shared_ptr<AppActivationArguments>> activation;
  return activation.Get([]() -> std::shared_ptr<AppActivationArguments> {
    const char* described = std::getenv("KORVO_ACTIVATION");
    if (described == nullptr || *described == '\0') return MakeLaunchActivation(GetCommandLineW());
    try {
      return ParseActivationDescription(described);
    } catch (const HResultError& e) {
      throw HResultError(e.code(), L"KORVO_ACTIVATION: " + e.message());
    }
  });
}

}  // namespace pal
