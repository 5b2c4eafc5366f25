// A redirected activation as the owner receives it from a peer: a length, then the payload. Any bytes
// decode or are refused with a one-line reason, and a payload that decodes is exactly the one that its
// activation encodes to.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "ErrorLine.h"
#include "platform/instance/ActivationWire.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> payload(data, size);
  std::string reason;
  const auto message = pal::DecodeActivationMessage(payload, &reason);
  if (!message) {
    fuzz::CheckErrorLine(reason);
    return 0;
  }
  if (message->key.empty() || message->arguments == nullptr) __builtin_trap();
  const auto again = pal::EncodeActivationMessage(message->key, *message->arguments);
  if (!std::equal(again.begin(), again.end(), payload.begin(), payload.end())) __builtin_trap();
  return 0;
}
