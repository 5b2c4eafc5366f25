/*
 * Reads application resources through the current application object; each missing link of the
 * chain answers null.
 */
#include "shared_utils/AppResources.h"

#include <string>

#include "platform/runtime/PropertyValue.h"
#include "platform/ui/Application.h"

namespace SharedUtils {

pal::ObjectPtr LookupAppResource(const pal::ObjectPtr& key) {
  const auto application = pal::Application::Current();
  if (!application) return nullptr;
  const auto resources = application->Resources();
  if (!resources) return nullptr;
  // HasKey is asked first, so Lookup is only called for a key the resources hold.
  if (!resources->HasKey(key)) return nullptr;
  return resources->Lookup(key);
}

pal::ObjectPtr FindAppResource(std::wstring_view key) {
  // The key text is copied into an owned string before it is boxed.
  return LookupAppResource(pal::PropertyValue::CreateString(std::wstring(key)));
}

}  // namespace SharedUtils
