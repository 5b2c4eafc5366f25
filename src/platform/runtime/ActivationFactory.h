// Runtime classes by name: a process-wide registry of activation factories. A class is activated by its
// full name ("Vexa.Services.ServiceProvider"); its factory may also carry the class's statics or its
// constructors with arguments, reached by asking the factory for that interface. Any thread may look
// up or activate; registration replaces an earlier factory of the same name.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/Inspectable.h"

namespace pal {

class IActivationFactory : public virtual IInspectable {
 public:
  // A new instance made without arguments; E_NOTIMPL for a class that has no such constructor (a
  // static class, or one made only with arguments).
  virtual ObjectPtr ActivateInstance();
};

// Registers (or replaces) the factory of a class. A null factory removes the class.
void RegisterActivationFactory(std::wstring className, std::shared_ptr<IActivationFactory> factory);

// A registration that runs at the next use of the registry (any function here), before that use, after
// those deferred before it: a process that never activates a class never pays for it.
void DeferActivationFactoryRegistration(std::function<void()> registration);
// Runs the deferred registrations now (the application starts; it will use them).
void CompleteDeferredActivationFactoryRegistrations();

// The factory of a class; REGDB_E_CLASSNOTREG when no factory is registered under the name.
std::shared_ptr<IActivationFactory> GetActivationFactory(std::wstring_view className);

// The factory of a class as one of its interfaces (statics, or a constructor with arguments):
// REGDB_E_CLASSNOTREG for an unknown name, E_NOINTERFACE when the factory lacks the interface.
template <typename I>
std::shared_ptr<I> GetActivationFactoryAs(std::wstring_view className) {
  return As<I>(GetActivationFactory(className));
}

// A new instance by class name (the platform's RoActivateInstance).
ObjectPtr ActivateInstance(std::wstring_view className);

// A new instance by class name, as interface I (E_NOINTERFACE when the instance lacks it).
template <typename I>
std::shared_ptr<I> ActivateInstanceAs(std::wstring_view className) {
  return As<I>(ActivateInstance(className));
}

bool IsActivationFactoryRegistered(std::wstring_view className);
// The registered class names that begin with prefix, sorted.
std::vector<std::wstring> RegisteredClassNames(std::wstring_view prefix = {});

// A factory from a function that makes an instance without arguments.
template <typename F>
std::shared_ptr<IActivationFactory> MakeActivationFactory(F make) {
  struct Factory final : IActivationFactory {
    explicit Factory(F f) : make_(std::move(f)) {}
    ObjectPtr ActivateInstance() override { return make_(); }
    F make_;
  };
  return std::make_shared<Factory>(std::move(make));
}

// For tests: registers a factory for the scope and restores the previous one (or none) after it.
class ScopedActivationFactory {
 public:
  ScopedActivationFactory(std::wstring className, std::shared_ptr<IActivationFactory> factory);
  ~ScopedActivationFactory();
  ScopedActivationFactory(const ScopedActivationFactory&) = delete;
  ScopedActivationFactory& operator=(const ScopedActivationFactory&) = delete;

 private:
  std::wstring className_;
  std::shared_ptr<IActivationFactory> previous_;
};

}  // namespace pal
