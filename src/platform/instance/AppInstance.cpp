#include "platform/instance/AppInstance.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/process/CommandLine.h"
#include "platform/runtime/InitOnce.h"
#include "platform/instance/InstanceChannel.h"
#include "platform/runtime/Text.h"
#include "platform/runtime/ThreadPool.h"

namespace pal {

// The process-wide registration: the current instance and, once it owns a key, the listener that
// receives activations for it. Never destroyed: the listener's thread runs until the process ends.
struct ProcessInstances {
  std::mutex mutex;
  std::shared_ptr<AppInstance> current;             // guarded by mutex
  std::unique_ptr<ActivationListener> listener;     // guarded by mutex

  static ProcessInstances& Get() {
    static auto* instances = new ProcessInstances;
    return *instances;
  }

  std::shared_ptr<AppInstance> CurrentLocked() {
    if (!current) current = std::make_shared<AppInstance>(AppInstance::PrivateTag{}, L"", true, std::filesystem::path());
    return current;
  }

  static void Deliver(const std::weak_ptr<AppInstance>& weak, std::shared_ptr<AppActivationArguments> args) {
    if (auto instance = weak.lock()) instance->activated_.Raise(instance, std::move(args));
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
      [weak](std::shared_ptr<AppActivationArguments> args) { ProcessInstances::Deliver(weak, std::move(args)); },
      ActivationListener::DefaultOptions());
  {
    std::lock_guard instanceLock(current->mutex_);
    current->key_ = key;
    current->folder_ = folder;
  }
  return current;
}

std::wstring AppInstance::Key() const {
  std::lock_guard lock(mutex_);
  return key_;
}

std::uint32_t AppInstance::ProcessId() const {
  if (isCurrent_) return static_cast<std::uint32_t>(::getpid());
  std::lock_guard lock(mutex_);
  return ReadKeyOwnerProcessId(folder_, key_);
}

std::shared_ptr<AppActivationArguments> AppInstance::GetActivatedEventArgs() const { return CurrentProcessActivation(); }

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
  {
    std::lock_guard lock(instances.mutex);
    listener = std::move(instances.listener);
    instances.current.reset();
  }
  listener.reset();  // joins its thread, outside the lock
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
