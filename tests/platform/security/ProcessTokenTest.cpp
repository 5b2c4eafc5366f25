// The process token as the machine describes it: its elevation type and its user, and the errors of
// their queries.
#include <gtest/gtest.h>

#include <vector>

#include "platform/machine/Machine.h"
#include "platform/security/ProcessToken.h"
#include "platform/security/Sid.h"

using namespace pal;

TEST(ProcessToken, ElevationTypeComesFromTheMachine) {
  // Each elevation type set on the machine description must come back unchanged through
  // GetTokenInformation, with a reported length of 4 bytes.
  for (std::uint32_t type : {1u, 2u, 3u}) {
    Machine m = DefaultMachine();
    m.token.elevationType = type;
    ScopedMachine scoped(m);
    TOKEN_ELEVATION_TYPE answer{};
    DWORD length = 0;
    ASSERT_TRUE(GetTokenInformation(GetCurrentProcessToken(), TokenElevationType, &answer, sizeof(answer), &length));
    EXPECT_EQ(answer, static_cast<TOKEN_ELEVATION_TYPE>(type));
    EXPECT_EQ(length, 4u);
  }
}

TEST(ProcessToken, FailuresSetTheLastError) {
  Machine m = DefaultMachine();
  m.token.elevationQueryError = ERROR_ACCESS_DENIED;
  {
    // The injected access-denied error applies only inside this block, so the later failures come
    // from the buffer and the handle instead.
    ScopedMachine scoped(m);
    TOKEN_ELEVATION_TYPE answer{};
    DWORD length = 0;
    EXPECT_FALSE(GetTokenInformation(GetCurrentProcessToken(), TokenElevationType, &answer, sizeof(answer), &length));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  }
  // A 2-byte buffer is too small for the 4-byte answer: the call fails but still reports the
  // length needed.
  std::uint16_t small = 0;
  DWORD length = 0;
  EXPECT_FALSE(GetTokenInformation(GetCurrentProcessToken(), TokenElevationType, &small, sizeof(small), &length));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(length, 4u);
  // The buffer here is also too small, yet the error is ERROR_INVALID_HANDLE, so the null handle
  // is checked before the buffer size.
  EXPECT_FALSE(GetTokenInformation(nullptr, TokenElevationType, &small, sizeof(small), &length));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(TokenUser, AnswersTheMachinesUserBehindTheStructureOrTheQueryError) {
  Machine m = DefaultMachine();
  m.user.sid = L"S-1-5-21-7-8-9-1002";
  ScopedMachine machine(m);
  DWORD size = 0;
  // Sizing query: a null buffer of length 0 fails and returns the full size, which exceeds
  // TOKEN_USER because the SID's bytes follow the structure.
  EXPECT_FALSE(GetTokenInformation(GetCurrentProcessToken(), TokenUser, nullptr, 0, &size));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  ASSERT_GT(size, sizeof(TOKEN_USER));
  // A vector of TOKEN_USER with one spare element gives at least size bytes, aligned for the
  // structure.
  std::vector<TOKEN_USER> buffer(size / sizeof(TOKEN_USER) + 1);
  ASSERT_TRUE(GetTokenInformation(GetCurrentProcessToken(), TokenUser, buffer.data(), size, &size));
  EXPECT_EQ(SidToString(buffer[0].User.Sid), L"S-1-5-21-7-8-9-1002");

  // The value 1314 is passed through unchanged as the query error and must come back as the last
  // error.
  m.user.queryError = 1314;
  ScopedMachine failing(m);
  EXPECT_FALSE(GetTokenInformation(GetCurrentProcessToken(), TokenUser, nullptr, 0, &size));
  EXPECT_EQ(GetLastError(), 1314u);
}
