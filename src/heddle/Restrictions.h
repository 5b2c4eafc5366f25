// Heddle's job: copy the current user's content restrictions from the app's local settings (container
// "Restrictions") into the app's restrictions file, under the user's SID. Heddle's one thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/runtime/Json.h"

namespace Heddle {

// The whole job; true only when the file was written. Errors of the platform calls escape.
bool WriteRestrictions(bool locked);
// A fresh object: "locked", then the four Booleans and the three numbers, in that order.
pal::JsonObjectPtr BuildUserRestrictions(bool locked);
// The setting as stored (a boxed Boolean / unsigned 32-bit number); false / 0 when the container or the
// value is missing or of another type. The container is never created.
bool ReadRestrictionBool(std::wstring_view name);
std::uint32_t ReadRestrictionUInt32(std::wstring_view name);
// The process token's user in the SID's text form, or empty (the failure recorded); never throws.
std::wstring GetCurrentUserSid();

// The program entry: "lock" or "unlock" (compared over their length, case-sensitively) as the first
// argument of the process's command line; 0 when the file was written, 1 for everything else.
int HeddleMain();

}  // namespace Heddle
