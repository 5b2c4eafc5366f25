// The XAML application's resources read by key, for the host and the application object (the
// framework's UI broker is one such resource). Any thread that may use the application object.
#pragma once

#include <string_view>

#include "platform/runtime/Inspectable.h"

namespace SharedUtils {

// The object that the application's resources hold under the key, as their own HasKey and Lookup
// find it; null without an application, without resources, or when the key is absent. A failing
// dictionary call throws its HRESULT.
pal::ObjectPtr LookupAppResource(const pal::ObjectPtr& key);

// LookupAppResource with the key boxed as a string property value.
pal::ObjectPtr FindAppResource(std::wstring_view key);

}  // namespace SharedUtils
