// The application's process-wide property set (CoreApplication.Properties): any object under a string
// key, enumerated in insertion order. Removing an absent key fails with E_BOUNDS. Any thread.
#pragma once

#include <memory>

#include "platform/runtime/Collections.h"

namespace pal {

class CoreApplication {
 public:
  static std::shared_ptr<PropertySet> Properties();
};

}  // namespace pal
