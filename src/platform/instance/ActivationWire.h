// The message that carries one redirected activation to the owner of a single-instance key. Text travels
// as UTF-16 (little-endian), every count is checked against what is left, and anything that does not
// decode exactly is refused with a reason; nothing here trusts the bytes it reads. Pure functions.
//
// Payload: "KVA1", key, kind (int32), then by kind: Launch arguments | File verb, count (uint32), paths |
// Protocol uri | ToastNotification argument | nothing. A string is a uint32 count of UTF-16 units and
// the units. On the socket each payload is preceded by its length (uint32), and the owner's answer is
// one HRESULT (uint32): S_OK when it takes the activation, or why not (for instance that it is closing).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/instance/ActivationArguments.h"

namespace pal {

constexpr std::size_t kMaxActivationMessageBytes = 1u << 20;

// The payload; throws HResultError(E_INVALIDARG) when it would exceed kMaxActivationMessageBytes.
std::vector<std::uint8_t> EncodeActivationMessage(std::wstring_view key, const AppActivationArguments& arguments);

struct ActivationMessage {
  std::wstring key;
  std::shared_ptr<AppActivationArguments> arguments;
};

// The decoded payload, or nothing with the reason in *reason.
std::optional<ActivationMessage> DecodeActivationMessage(std::span<const std::uint8_t> payload, std::string* reason);

}  // namespace pal
