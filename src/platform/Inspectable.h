// The root of the runtime's object model: every runtime object that travels as "object" (a boxed
// value, a resource, a framework object) derives from IInspectable and is held by std::shared_ptr.
// Callers ask for the interface they need with dynamic_pointer_cast, as they would query on the platform.
#pragma once

#include <memory>

namespace pal {

class IInspectable {
 public:
  virtual ~IInspectable() = default;

 protected:
  IInspectable() = default;
  IInspectable(const IInspectable&) = default;
  IInspectable& operator=(const IInspectable&) = default;
};

using InspectablePtr = std::shared_ptr<IInspectable>;

}  // namespace pal
