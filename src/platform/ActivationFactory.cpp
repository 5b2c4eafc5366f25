/*
 * Keeps the process-wide map from class name to activation factory behind one mutex. Registering a
 * null factory removes the name, and looking up an unknown name throws REGDB_E_CLASSNOTREG.
 * ScopedActivationFactory swaps a factory in for its lifetime and then puts back what was there,
 * or removes the name if nothing was.
 */
#include "platform/ActivationFactory.h"

#include <map>
#include <mutex>
#include <utility>


namespace pal {
namespace {

struct Registry {
  std::mutex mutex;
  // std::less<> lets find take a wstring_view without building a wstring.
  std::map<std::wstring, std::shared_ptr<IActivationFactory>, std::less<>> factories;  // guarded by mutex
};

Registry& TheRegistry() {
  static Registry* registry = new Registry();  // never destroyed: factories may be asked for at exit
  return *registry;
}

}  // namespace

ObjectPtr IActivationFactory::ActivateInstance() {
  throw HResultError(E_NOTIMPL, L"the class cannot be activated without arguments");
}

void RegisterActivationFactory(std::wstring className, std::shared_ptr<IActivationFactory> factory) {
  // This is declared before the lock, so it is destroyed after the lock is released. The replaced
  // factory's last reference therefore drops outside the mutex, and a factory destructor that
  // registers or looks up does not lock the same mutex again.
  std::shared_ptr<IActivationFactory> previous;  // released outside the lock
  auto& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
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
    // The factory is copied out under the lock, so the caller keeps it alive even if another
    // thread replaces or removes it.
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
  // The current factory is captured before the new one is registered, so the destructor can
  // restore it. When previous_ is null, the destructor's call removes the name.
  if (IsActivationFactoryRegistered(className_)) previous_ = GetActivationFactory(className_);
  RegisterActivationFactory(className_, std::move(factory));
}

ScopedActivationFactory::~ScopedActivationFactory() { RegisterActivationFactory(className_, std::move(previous_)); }

}  // namespace pal
