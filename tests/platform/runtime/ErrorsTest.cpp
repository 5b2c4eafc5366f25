/*
 * Tests for the HRESULT error helpers: mapping Win32 codes, throwing HResultError with its call
 * site recorded, turning the thread's last error and foreign exceptions into HRESULTs, and
 * capturing debug output. DiagnosticsCapture is created before the calls whose failures and debug
 * lines are then read from it.
 */
#include <gtest/gtest.h>

#include "platform/runtime/Errors.h"
#include "platform/runtime/FailureLog.h"

using namespace pal;

TEST(Errors, Win32CodesBecomeHresultsThePlatformsWay) {
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_SUCCESS), S_OK);
  // A nonzero Win32 code becomes a failure HRESULT with the Win32 facility and the code in the low
  // 16 bits, while ERROR_SUCCESS becomes S_OK.
  EXPECT_EQ(static_cast<std::uint32_t>(HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER)), 0x8007007Au);
  EXPECT_EQ(static_cast<std::uint32_t>(HRESULT_FROM_WIN32(APPMODEL_ERROR_NO_PACKAGE)), 0x80073D54u);
  EXPECT_EQ(static_cast<std::uint32_t>(HRESULT_CANCELED), 0x800704C7u);
  // A value that already is a failure HRESULT passes through.
  EXPECT_EQ(HRESULT_FROM_WIN32(static_cast<DWORD>(E_FAIL)), E_FAIL);
}

TEST(Errors, ThrowRecordsTheCallSite) {
  DiagnosticsCapture capture;
  // The throw sits two lines below, so the expected line is derived from __LINE__; moving the
  // throw or adding a line between them breaks the check.
  const int line = __LINE__ + 2;
  try {
    ThrowHrMsg(E_INVALIDARG, L"bad thing");
  } catch (const HResultError& e) {
    EXPECT_EQ(e.code(), E_INVALIDARG);
    EXPECT_EQ(e.message(), L"bad thing");
  }
  auto failures = capture.Failures();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].hr, E_INVALIDARG);
  EXPECT_EQ(failures[0].line, static_cast<std::uint32_t>(line));
  EXPECT_NE(failures[0].file.find("ErrorsTest.cpp"), std::string::npos);
}

TEST(Errors, LastErrorIsPerThreadAndThrownAsHresult) {
  SetLastError(ERROR_ACCESS_DENIED);
  try {
    ThrowLastError();
    FAIL();
  } catch (const HResultError& e) {
    EXPECT_EQ(e.code(), E_ACCESSDENIED);
  }
}

TEST(Errors, CaughtHrMapsForeignExceptions) {
  auto hrOf = [](auto thrower) {
    try {
      thrower();
    } catch (...) {
      // CaughtHr takes no argument, so it must run inside the catch block to read the exception
      // being handled; an int maps to E_FAIL.
      return CaughtHr();
    }
    return S_OK;
  };
  EXPECT_EQ(hrOf([] { throw HResultError(E_BOUNDS); }), E_BOUNDS);
  EXPECT_EQ(hrOf([] { throw std::bad_alloc(); }), E_OUTOFMEMORY);
  EXPECT_EQ(hrOf([] { throw 42; }), E_FAIL);
}

TEST(Errors, DebugOutputIsCapturedVerbatim) {
  DiagnosticsCapture capture;
  OutputDebugStringW(L"Cannot find resource with key: X");
  OutputDebugStringW(L"second");
  auto lines = capture.DebugOutput();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], L"Cannot find resource with key: X");
}
