// The root of every runtime object: objects are held as std::shared_ptr and asked for an interface
// with As / TryAs (the platform's QueryInterface). Interfaces derive virtually from IInspectable so that
// one object can answer for several of them. Thread-agnostic.
#pragma once

#include <memory>
#include <string>

#include "platform/runtime/Errors.h"

namespace pal {

class IInspectable {
 public:
  virtual ~IInspectable() = default;
  // The full name of the object's runtime class ("Vexa.UI.Views.MainPage"); empty for plain objects.
  virtual std::wstring GetRuntimeClassName() const { return {}; }
};

using ObjectPtr = std::shared_ptr<IInspectable>;

// The interface I of an object, or null when the object is null or lacks it.
template <typename I, typename T>
std::shared_ptr<I> TryAs(const std::shared_ptr<T>& object) {
  return std::dynamic_pointer_cast<I>(object);
}

// The interface I of an object; a null object is E_POINTER, a missing interface E_NOINTERFACE.
template <typename I, typename T>
std::shared_ptr<I> As(const std::shared_ptr<T>& object) {
  if (!object) throw HResultError(E_POINTER, L"the object is null");
  auto result = std::dynamic_pointer_cast<I>(object);
  if (!result) throw HResultError(E_NOINTERFACE, L"the object does not implement the interface");
  return result;
}

}  // namespace pal
