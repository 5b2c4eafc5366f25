// The text of a local-settings file: JSON that names every value's type, so that a value reads back
// with exactly the type it was stored with. Pure functions; any thread.
//
//   { "format": "korvo local settings", "version": 1,
//     "values": { "AgreedToEULA": { "type": "Boolean", "value": true } },
//     "containers": { "Restrictions": { "values": { ... }, "containers": { ... } } } }
//
// Every value reads back bit for bit. Single and Double values that JSON cannot hold as numbers are
// written as "Infinity", "-Infinity", "NaN" (the type's usual quiet NaN) or, for any other NaN, its bits
// in hex ("NaN:0xFFC00000" for a Single, sixteen digits for a Double).
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/storage/SettingsNode.h"

namespace pal {

class SettingsFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string EncodeSettings(const SettingsNode& root);
// Throws SettingsFormatError naming the first fault when the text is not such a document.
SettingsNode DecodeSettings(std::string_view text);

// Whether two contents are the same to the bit: names spelt alike, values of the same type and bits.
bool IdenticalSettings(const SettingsNode& a, const SettingsNode& b);
bool IdenticalValues(const SettingValue& a, const SettingValue& b);

}  // namespace pal
