/*
 * Keeps the process-wide map from class name to factory behind one mutex, and a queue of deferred
 * registrations behind a separate recursive mutex. Every public lookup or registration goes
 * through TheRegistry(), which first drains the queue, so deferred registrations are in place
 * before any use. The atomic anyDeferred flag lets calls skip the deferred lock once the queue is
 * empty. ScopedActivationFactory swaps a factory in and puts the earlier one back using only the
 * public functions.
 */
#include "platform/runtime/ActivationFactory.h"

#include <atomic>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace pal {
namespace {

struct Registry {
  std::mutex mutex;
  // std::less<> lets find() take a wstring_view without building a wstring.
  std::map<std::wstring, std::shared_ptr<IActivationFactory>, std::less<>> factories;  // guarded by mutex

  // Deferred registrations run under their own lock, outside the registry's, since they register.
  std::recursive_mutex deferredMutex;
  std::vector<std::function<void()>> deferred;  // guarded by deferredMutex
  bool runningDeferred = false;                 // guarded by deferredMutex
  std::atomic<bool> anyDeferred{false};
};

Registry& TheRegistryUnprepared() {
  static Registry* registry = new Registry();  // never destroyed: factories may be asked for at exit
  return *registry;
}

// The registry after the deferred registrations have run. Other threads wait for them; a registration
// that uses the registry itself goes on (the lock is recursive).
Registry& TheRegistry() {
  auto& registry = TheRegistryUnprepared();
  if (!registry.anyDeferred.load(std::memory_order_acquire)) return registry;
  std::lock_guard lock(registry.deferredMutex);
  // A registration running on this thread that uses the registry re-enters here; it returns at
  // once instead of running the queue again.
  if (registry.runningDeferred) return registry;
  registry.runningDeferred = true;
  struct Done {
    Registry& r;
    // Resets the flag even when a registration throws.
    ~Done() { r.runningDeferred = false; }
  } done{registry};
  // A registration may defer further ones; taking the queue out before each pass means those land
  // in a fresh vector and run in the next pass, after the current batch.
  while (!registry.deferred.empty()) {
    auto batch = std::exchange(registry.deferred, {});
    for (auto& registration : batch) registration();
  }
  // Cleared only after a pass found the queue empty, while still holding deferredMutex.
  registry.anyDeferred.store(false, std::memory_order_release);
  return registry;
}

}  // namespace

void DeferActivationFactoryRegistration(std::function<void()> registration) {
  auto& registry = TheRegistryUnprepared();
  std::lock_guard lock(registry.deferredMutex);
  registry.deferred.push_back(std::move(registration));
  registry.anyDeferred.store(true, std::memory_order_release);
}

void CompleteDeferredActivationFactoryRegistrations() { TheRegistry(); }

ObjectPtr IActivationFactory::ActivateInstance() {
  throw HResultError(E_NOTIMPL, L"the class cannot be activated without arguments");
}

void RegisterActivationFactory(std::wstring className, std::shared_ptr<IActivationFactory> factory) {
  // A factory's destructor that used the registry would otherwise try to lock the non-recursive
  // mutex it already holds.
  std::shared_ptr<IActivationFactory> previous;  // released outside the lock
  auto& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  // A null factory removes the name; removing a name that is not registered does nothing.
  if (factory) {
    auto& slot = registry.factories[std::move(className)];
    previous = std::exchange(slot, std::move(factory));
  } else if (auto it = registry.factories.find(className); it != registry.factories.end()) {
    previous = std::move(it->second);
    registry.factories.erase(it);
  }
}

std::shared_ptr<IActivationFactory> GetActivationFactory(std::wstring_view className) {
  auto& registry = TheRegistry();
  {
    std::lock_guard lock(registry.mutex);
    // The HRESULT is thrown only after the lock is released.
    if (auto it = registry.factories.find(className); it != registry.factories.end()) return it->second;
  }
  throw HResultError(REGDB_E_CLASSNOTREG, L"Class not registered: " + std::wstring(className));
}

ObjectPtr ActivateInstance(std::wstring_view className) { return GetActivationFactory(className)->ActivateInstance(); }

bool IsActivationFactoryRegistered(std::wstring_view className) {
  auto& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  return registry.factories.find(className) != registry.factories.end();
}

std::vector<std::wstring> RegisteredClassNames(std::wstring_view prefix) {
  auto& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  std::vector<std::wstring> names;
  for (const auto& [name, factory] : registry.factories)
    if (std::wstring_view(name).substr(0, prefix.size()) == prefix) names.push_back(name);
  return names;
}

ScopedActivationFactory::ScopedActivationFactory(std::wstring className, std::shared_ptr<IActivationFactory> factory)
    : className_(std::move(className)) {
  if (IsActivationFactoryRegistered(className_)) previous_ = GetActivationFactory(className_);
  RegisterActivationFactory(className_, std::move(factory));
}

// When no factory was registered before, previous_ is null and the class is removed.
ScopedActivationFactory::~ScopedActivationFactory() { RegisterActivationFactory(className_, std::move(previous_)); }

}  // namespace pal
