/*
 * The geometry readers build on GetSingleSetting, and each coordinate or dimension is a separate
 * read that opens the store again. A pair can therefore mix a stored value with a default. Every
 * typed reader goes through ReadSetting, and every writer inserts a freshly boxed value.
 */
#include "app_host/LocalSettings.h"

#include <memory>

#include "platform/runtime/PropertyValue.h"
#include "platform/storage/ApplicationData.h"

namespace AppCommon {
namespace {

std::shared_ptr<pal::ApplicationDataContainerSettings> OpenValues() {
  return pal::ApplicationData::Current()->LocalSettings()->Values();
}

template <typename T>
T ReadSetting(std::wstring_view key, T defaultValue) {
  const auto values = OpenValues();
  // An absent key gives the default without a lookup. A present key of another type makes TryUnbox
  // empty, so value_or gives the default as well.
  if (!values->HasKey(key)) return defaultValue;
  return pal::TryUnbox<T>(values->Lookup(key)).value_or(defaultValue);
}

}  // namespace

// An unset flag reads false, so a flag counts as set only once something has written true.
bool GetBoolSetting(std::wstring_view key) { return ReadSetting<bool>(key, false); }

float GetSingleSetting(std::wstring_view key, float defaultValue) { return ReadSetting<float>(key, defaultValue); }

// Each half falls back on its own: a stored X of 120 with no Y gives (120, defaultY).
std::pair<float, float> GetInitialWindowPosition(float defaultX, float defaultY) {
  const float x = GetSingleSetting(kInitialWindowPositionXKey, defaultX);
  const float y = GetSingleSetting(kInitialWindowPositionYKey, defaultY);
  return {x, y};
}

std::pair<float, float> GetInitialWindowSize(float defaultWidth, float defaultHeight) {
  const float width = GetSingleSetting(kInitialWindowWidthKey, defaultWidth);
  const float height = GetSingleSetting(kInitialWindowHeightKey, defaultHeight);
  return {width, height};
}

// An absent state, or one not stored as Int32, reads as 0.
std::int32_t GetInitialWindowState() { return ReadSetting<std::int32_t>(kInitialWindowStateKey, 0); }

void SetBoolSetting(std::wstring_view key, bool value) {
  OpenValues()->Insert(key, pal::PropertyValue::CreateBoolean(value));
}

void SetSingleSetting(std::wstring_view key, float value) {
  OpenValues()->Insert(key, pal::PropertyValue::CreateSingle(value));
}

void SetSetting(std::wstring_view key, const pal::ObjectPtr& value) {
  if (value == nullptr)
    OpenValues()->Remove(key);
  else
    OpenValues()->Insert(key, value);
}

}  // namespace AppCommon
