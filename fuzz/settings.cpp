// The local-settings file format, both ways. Any text decodes or is refused with one bounded line, and
// what decodes encodes to a text that decodes to the same contents. The same bytes, read as a list of
// values to store (any bits: NaNs with payloads, subnormals, -0, the types' limits), must read back bit
// for bit after a write.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "ErrorLine.h"
#include "platform/storage/SettingsFormat.h"

namespace {

void CheckRoundTrip(const pal::SettingsNode& node) {
  const std::string text = pal::EncodeSettings(node);
  pal::SettingsNode back;
  try {
    back = pal::DecodeSettings(text);
  } catch (const pal::SettingsFormatError&) {
    __builtin_trap();
  }
  if (!pal::IdenticalSettings(node, back)) __builtin_trap();
}

class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Empty() const { return pos_ >= size_; }
  template <typename T>
  T Take() {
    std::uint8_t raw[sizeof(T)] = {};
    for (auto& b : raw)
      if (pos_ < size_) b = data_[pos_++];
    T v;
    std::memcpy(&v, raw, sizeof v);
    return v;
  }
  std::wstring Text(std::size_t most) {
    std::wstring text(Take<std::uint8_t>() % (most + 1), L'\0');
    for (auto& c : text) {
      const auto b = Take<std::uint8_t>();
      c = static_cast<wchar_t>(b < 0xF0 ? b : Take<std::uint32_t>() % 0x110000);
    }
    return text;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// Values and containers as the store would take them: whatever it refuses is left out.
pal::SettingsNode NodeFromBytes(Bytes& in, std::size_t depth) {
  pal::SettingsNode node;
  while (!in.Empty()) {
    const auto tag = in.Take<std::uint8_t>();
    if (tag == 0xFF) break;  // the end of this container
    const std::wstring name = in.Text(8);
    pal::SettingValue value;
    switch (tag % 8) {
      case 0: value = (in.Take<std::uint8_t>() & 1) != 0; break;
      case 1: value = in.Take<std::int32_t>(); break;
      case 2: value = in.Take<std::uint32_t>(); break;
      case 3: value = in.Take<std::int64_t>(); break;
      case 4: value = std::bit_cast<float>(in.Take<std::uint32_t>()); break;
      case 5: value = std::bit_cast<double>(in.Take<std::uint64_t>()); break;
      case 6: value = in.Text(64); break;
      default:
        if (depth < pal::kMaxContainerDepth && pal::CheckContainerName(name).empty()) {
          pal::SettingsNode child = NodeFromBytes(in, depth + 1);
          node.containers.emplace(name, std::move(child));
        }
        continue;
    }
    if (pal::CheckSettingKey(name).empty() && pal::CheckSettingValue(value).empty())
      node.values.emplace(name, std::move(value));
  }
  return node;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    CheckRoundTrip(pal::DecodeSettings(std::string_view(reinterpret_cast<const char*>(data), size)));
  } catch (const pal::SettingsFormatError& e) {
    fuzz::CheckErrorLine(e.what());
  }
  Bytes in(data, size);
  CheckRoundTrip(NodeFromBytes(in, 0));
  return 0;
}
