// The wire between instances: every activation kind crosses it unchanged, and malformed messages are
// refused with a reason.
#include <gtest/gtest.h>

#include "ActivationKinds.h"
#include "app_host/InstanceKey.h"
#include "platform/instance/ActivationArguments.h"
#include "platform/instance/ActivationWire.h"

using namespace pal;
using activation_kinds::EveryKind;

namespace {

// Each UTF-16 unit becomes two bytes, low byte first, so u"K" gives {0x4B, 0x00}.
std::vector<std::uint8_t> Le16(std::u16string_view units) {
  std::vector<std::uint8_t> out;
  for (char16_t u : units)
    out.insert(out.end(), {static_cast<std::uint8_t>(u & 0xFF), static_cast<std::uint8_t>(u >> 8)});
  return out;
}

// Appends v as four bytes, least significant first; 1 gives {1, 0, 0, 0}.
void U32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A hand-made message: signature, key "K", kind, then the given tail.
std::vector<std::uint8_t> Message(std::uint32_t kind, const std::vector<std::uint8_t>& tail) {
  std::vector<std::uint8_t> out = {'K', 'V', 'A', '1'};
  // The key's length in units (1 for "K") comes before its units, as the truncated-key cases below
  // rely on.
  U32(out, 1);
  auto key = Le16(u"K");
  out.insert(out.end(), key.begin(), key.end());
  U32(out, kind);
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

// A string on the wire is its unit count as four bytes followed by its units: u"ab" gives
// {2,0,0,0,'a',0,'b',0}.
std::vector<std::uint8_t> String(std::u16string_view text) {
  std::vector<std::uint8_t> out;
  U32(out, static_cast<std::uint32_t>(text.size()));
  auto units = Le16(text);
  out.insert(out.end(), units.begin(), units.end());
  return out;
}

}  // namespace

// Each kind must decode to the key, kind and description it was encoded with; a failed decode
// prints the reason it gave.
TEST(ActivationWire, EveryKindCrossesUnchanged) {
  for (const auto& args : EveryKind()) {
    const auto bytes = EncodeActivationMessage(AppCommon::kSingleInstanceKey, *args);
    std::string reason;
    const auto decoded = DecodeActivationMessage(bytes, &reason);
    ASSERT_TRUE(decoded) << reason;
    EXPECT_EQ(decoded->key, AppCommon::kSingleInstanceKey);
    EXPECT_EQ(decoded->arguments->Kind(), args->Kind());
    EXPECT_EQ(DescribeActivation(*decoded->arguments), DescribeActivation(*args));
  }
}

TEST(ActivationWire, MalformedMessagesAreRefusedWithAReason) {
  // valid is a protocol message (kind 4) and is checked to decode first, so that each case below
  // fails on its own flaw alone.
  auto valid = Message(4, String(u"korvo://x"));
  // oversized has a kind-0 header and a length of 0x7FFFFFFF, then is grown with zeros to one byte
  // over kMaxActivationMessageBytes; its reason must name the bound.
  auto oversized = Message(0, {});
  U32(oversized, 0x7FFFFFFF);
  oversized.resize(kMaxActivationMessageBytes + 1);
  // trailing is valid with one zero byte added after its end.
  auto trailing = valid;
  trailing.push_back(0);
  // fileCount is a file activation (kind 3) with the verb "open" whose file count 0xFFFFFFFF is
  // far more than the zero bytes left after it.
  auto fileCount = Message(3, String(u"open"));
  U32(fileCount, 0xFFFFFFFF);

  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* reason;
  } cases[] = {
      {"empty", {}, "signature"},
      {"wrong signature", {'X', 'V', 'A', '1', 0, 0, 0, 0}, "signature"},
      {"truncated key length", {'K', 'V', 'A', '1', 1, 0}, "key"},
      {"key longer than the rest", {'K', 'V', 'A', '1', 0xFF, 0xFF, 0xFF, 0x7F, 'K', 0}, "exceeds"},
      {"truncated kind", {'K', 'V', 'A', '1', 1, 0, 0, 0, 'K', 0, 4}, "kind"},
      {"lone surrogate",
       Message(1010, String(u"a\xD800"
                            "b")),
       "UTF-16"},
      {"NUL in a string", Message(0, String(std::u16string(u"a\0b", 3))), "NUL"},
      {"URI without scheme", Message(4, String(u"no scheme here")), "scheme"},
      {"file count beyond the rest", fileCount, "file count"},
      {"bytes after the end", trailing, "after the end"},
      {"over the bound", oversized, "bound"},
  };
  // reason is cleared for each case so that a word left by an earlier case cannot make a later
  // check pass.
  std::string reason;
  ASSERT_TRUE(DecodeActivationMessage(valid, &reason)) << reason;
  for (const auto& c : cases) {
    reason.clear();
    EXPECT_FALSE(DecodeActivationMessage(c.bytes, &reason)) << c.what;
    // A refusal passes only if its reason contains the case's word, which tells which check
    // failed.
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
  }
}
