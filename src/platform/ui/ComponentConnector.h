// The connector that the XAML build generates for a class with markup: loading the markup hands it each
// named element and each element with event handlers, by the connection id that the markup gave it.
// UI thread.
#pragma once

#include <cstdint>

#include "platform/runtime/Inspectable.h"

namespace pal {

class IComponentConnector : public virtual IInspectable {
 public:
  // Wires the element with this connection id (a named field, its event handlers).
  virtual void Connect(std::int32_t connectionId, const ObjectPtr& target) = 0;
  // The connector of a compiled binding on that element; null when the markup has none there.
  virtual ObjectPtr GetBindingConnector(std::int32_t connectionId, const ObjectPtr& target) = 0;
};

}  // namespace pal
