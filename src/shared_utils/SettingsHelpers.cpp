/*
 * Removes one value from the current package's local settings, checking for the key first.
 */
#include "shared_utils/SettingsHelpers.h"

#include "platform/storage/ApplicationData.h"

namespace SharedUtils {

void RemoveSetting(std::wstring_view key) {
  const auto values = pal::ApplicationData::Current()->LocalSettings()->Values();
  if (values->HasKey(key)) values->Remove(key);
}

}  // namespace SharedUtils
