// The activation arguments: the description that a later instance passes on round-trips, and each
// kind answers only as itself.
#include <gtest/gtest.h>

#include "ActivationKinds.h"
#include "platform/instance/ActivationArguments.h"

using namespace pal;
using activation_kinds::EveryKind;

// Each kind's description, parsed and described again, gives the same text. Each malformed
// description must throw HResultError with E_INVALIDARG; one that is accepted is reported with its
// text.
TEST(ActivationDescription, RoundTripsAndRefusesWhatIsNotOne) {
  for (const auto& args : EveryKind())
    EXPECT_EQ(DescribeActivation(*ParseActivationDescription(DescribeActivation(*args))), DescribeActivation(*args));

  // The texts cover an empty text and one that is not an object, a kind given as a string, kinds
  // lacking or misusing their fields, kinds beyond 32 and 64 bits, an embedded NUL, an unclosed
  // object, a repeated key and a number beyond double range.
  for (const char* bad : {"", "[]", "{\"kind\":\"4\"}", "{\"kind\":4}", "{\"kind\":4,\"uri\":\"no scheme\"}",
                          "{\"kind\":3,\"verb\":\"open\",\"files\":\"/a\"}", "{\"kind\":7,\"uri\":\"k:x\"}",
                          "{\"kind\":4294967296}", "{\"kind\":1010,\"argument\":\"a\\u0000b\"}", "{\"kind\":0",
                          // once wrapped to the kinds -1 and INT64_MIN, which then fitted 32 bits
                          "{\"kind\":18446744073709551615}", "{\"kind\":9223372036854775808}",
                          "{\"kind\":4,\"uri\":\"k:x\",\"uri\":\"k:y\"}", "{\"kind\":1e400}"}) {
    try {
      ParseActivationDescription(bad);
      ADD_FAILURE() << "accepted: " << bad;
    } catch (const HResultError& e) {
      EXPECT_EQ(e.code(), E_INVALIDARG) << bad;
    }
  }
}

// Data() answers As<> only for its own kind's interface, and asking a protocol activation for the
// launch interface throws E_NOINTERFACE. A file's Name is the last part of its Path.
TEST(ActivationArguments, DataAnswersOnlyForItsKind) {
  const auto protocol = MakeProtocolActivation(std::make_shared<Uri>(L"korvo://x"));
  EXPECT_EQ(As<IProtocolActivatedEventArgs>(protocol->Data())->Uri()->ToString(), L"korvo://x");
  try {
    As<ILaunchActivatedEventArgs>(protocol->Data());
    ADD_FAILURE() << "a protocol activation answered as a launch";
  } catch (const HResultError& e) {
    EXPECT_EQ(e.code(), E_NOINTERFACE);
  }
  const auto file = MakeFileActivation(L"open", {L"/a/b.mkv"});
  const auto files = As<IFileActivatedEventArgs>(file->Data())->Files();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0]->Path(), L"/a/b.mkv");
  EXPECT_EQ(files[0]->Name(), L"b.mkv");
}
