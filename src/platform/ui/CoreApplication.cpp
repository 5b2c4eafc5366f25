#include "platform/ui/CoreApplication.h"

namespace pal {

std::shared_ptr<PropertySet> CoreApplication::Properties() {
  // Never destroyed: windows and factories kept there may be asked for during exit.
  static auto* properties = new std::shared_ptr<PropertySet>(std::make_shared<PropertySet>());
  return *properties;
}

}  // namespace pal
