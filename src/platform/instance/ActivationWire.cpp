/*
 * Turns one redirected activation into a byte payload and back, refusing anything that does not
 * decode exactly. Writer appends little-endian uint32 values and counted UTF-16 strings to a
 * growing buffer; Reader walks a span with a position and checks each count against the bytes left
 * before taking them. Encoding writes the signature, key, kind and the kind's fields, then
 * enforces the size bound. Decoding enforces the bound first, reads the fields in the same order,
 * rebuilds the arguments through the Make functions and fails if any bytes remain.
 */
#include "platform/instance/ActivationWire.h"

#include <fmt/format.h>

#include "platform/runtime/Text.h"

namespace pal {
namespace {

constexpr std::uint8_t kMagic[4] = {'K', 'V', 'A', '1'};

class Writer {
 public:
  void Bytes(std::span<const std::uint8_t> bytes) {
    for (std::uint8_t b : bytes) out_.push_back(b);
  }
  void U32(std::uint32_t v) {
    // Least significant byte first: 0x01020304 goes out as 04 03 02 01, the order that Reader::U32
    // reassembles.
    for (int i = 0; i < 4; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void String(std::wstring_view text) {
    const std::string bytes = ToUtf16Le(text);
    // The count is of 16-bit units, half the byte length, so a character outside the Basic
    // Multilingual Plane counts 2.
    U32(static_cast<std::uint32_t>(bytes.size() / 2));
    out_.insert(out_.end(), bytes.begin(), bytes.end());
  }
  std::vector<std::uint8_t> Take() { return std::move(out_); }

 private:
  std::vector<std::uint8_t> out_;
};

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> in) : in_(in) {}

  // Cannot wrap, because every read checks Left before advancing pos_.
  std::size_t Left() const { return in_.size() - pos_; }
  bool Magic() {
    if (Left() < 4 || !std::equal(kMagic, kMagic + 4, in_.begin() + static_cast<std::ptrdiff_t>(pos_))) return false;
    pos_ += 4;
    return true;
  }
  bool U32(std::uint32_t& v) {
    if (Left() < 4) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(in_[pos_ + static_cast<std::size_t>(i)]) << (8 * i);
    pos_ += 4;
    return true;
  }
  // A string of valid UTF-16 without NUL characters; false with the reason otherwise.
  bool String(const char* what, std::wstring& out, std::string& reason) {
    std::uint32_t count = 0;
    if (!U32(count)) {
      reason = fmt::format("{}: truncated before its length", what);
      return false;
    }
    // Checked before anything is taken: with 10 bytes left, a count of 6 needs 12 and fails,
    // whatever the count's size.
    if (count > Left() / 2) {
      reason = fmt::format("{}: length {} exceeds the {} bytes left", what, count, Left());
      return false;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(in_.data() + pos_), 2 * std::size_t{count});
    pos_ += bytes.size();
    // Of a NUL and a lone surrogate in one string, the NUL is the reason named.
    std::wstring text;
    const bool valid = TryFromUtf16Le(bytes, text);
    if ((valid ? text : FromUtf16Le(bytes)).find(L'\0') != std::wstring::npos) {
      reason = fmt::format("{}: holds a NUL character", what);
      return false;
    }
    if (!valid) {
      reason = fmt::format("{}: not valid UTF-16", what);
      return false;
    }
    out = std::move(text);
    return true;
  }

 private:
  std::span<const std::uint8_t> in_;
  std::size_t pos_ = 0;
};

}  // namespace

std::vector<std::uint8_t> EncodeActivationMessage(std::wstring_view key, const AppActivationArguments& arguments) {
  Writer w;
  w.Bytes(kMagic);
  w.String(key);
  // The kind goes out as its bit pattern, so a kind other than the four below, such as 7,
  // round-trips with no data.
  w.U32(static_cast<std::uint32_t>(arguments.Kind()));
  const auto data = arguments.Data();
  switch (arguments.Kind()) {
    case ExtendedActivationKind::Launch: w.String(As<ILaunchActivatedEventArgs>(data)->Arguments()); break;
    case ExtendedActivationKind::File: {
      const auto file = As<IFileActivatedEventArgs>(data);
      const auto files = file->Files();
      w.String(file->Verb());
      w.U32(static_cast<std::uint32_t>(files.size()));
      for (const auto& item : files) w.String(item->Path());
      break;
    }
    case ExtendedActivationKind::Protocol: w.String(As<IProtocolActivatedEventArgs>(data)->Uri()->RawUri()); break;
    case ExtendedActivationKind::ToastNotification:
      w.String(As<IToastNotificationActivatedEventArgs>(data)->Argument());
      break;
    default: break;
  }
  auto bytes = w.Take();
  // The same bound that the decoder refuses first, so a payload made here is never rejected for
  // its size.
  if (bytes.size() > kMaxActivationMessageBytes)
    throw HResultError(E_INVALIDARG, L"the activation is too large to redirect");
  return bytes;
}

std::optional<ActivationMessage> DecodeActivationMessage(std::span<const std::uint8_t> payload, std::string* reason) {
  std::string why;
  // The reason is stored only when the caller passed somewhere to put it; the result is always
  // empty.
  auto fail = [&](std::string text) -> std::optional<ActivationMessage> {
    if (reason != nullptr) *reason = std::move(text);
    return std::nullopt;
  };
  if (payload.size() > kMaxActivationMessageBytes)
    return fail(fmt::format("{} bytes exceed the bound of {}", payload.size(), kMaxActivationMessageBytes));
  Reader r(payload);
  if (!r.Magic()) return fail("no activation message (wrong signature)");
  ActivationMessage message;
  if (!r.String("key", message.key, why)) return fail(why);
  // An empty key is refused, since the owner compares the key and no owner can hold an empty one.
  if (message.key.empty()) return fail("key: empty");
  std::uint32_t rawKind = 0;
  if (!r.U32(rawKind)) return fail("kind: truncated");
  // Through int32 to the enum; any value outside the four cases falls to default and gets a data
  // object that answers only its kind.
  const auto kind = static_cast<ExtendedActivationKind>(static_cast<std::int32_t>(rawKind));
  switch (kind) {
    case ExtendedActivationKind::Launch: {
      std::wstring arguments;
      if (!r.String("arguments", arguments, why)) return fail(why);
      message.arguments = MakeLaunchActivation(std::move(arguments));
      break;
    }
    case ExtendedActivationKind::File: {
      std::wstring verb;
      std::uint32_t count = 0;
      if (!r.String("verb", verb, why)) return fail(why);
      if (!r.U32(count)) return fail("file count: truncated");
      // Each path takes at least its own 4-byte count, so more paths than Left()/4 cannot fit;
      // this also bounds the vector made next, e.g. 12 bytes left allow at most 3 paths.
      if (count > r.Left() / 4) return fail(fmt::format("file count {} exceeds what is left", count));
      std::vector<std::wstring> paths(count);
      for (auto& path : paths)
        if (!r.String("file path", path, why)) return fail(why);
      message.arguments = MakeFileActivation(std::move(verb), std::move(paths));
      break;
    }
    case ExtendedActivationKind::Protocol: {
      std::wstring uri;
      if (!r.String("uri", uri, why)) return fail(why);
      // A uri without a scheme is refused before any Uri object is built from it.
      if (!Uri::HasScheme(uri)) return fail("uri: no scheme");
      message.arguments = MakeProtocolActivation(std::make_shared<Uri>(uri));
      break;
    }
    case ExtendedActivationKind::ToastNotification: {
      std::wstring argument;
      if (!r.String("argument", argument, why)) return fail(why);
      message.arguments = MakeToastActivation(std::move(argument));
      break;
    }
    default: message.arguments = MakeOtherActivation(kind); break;
  }
  // Bytes left over mean the payload is not exactly one message, so it is refused even though
  // every field decoded.
  if (r.Left() != 0) return fail(fmt::format("{} bytes after the end of the message", r.Left()));
  return message;
}

}  // namespace pal
