/*
 * Tests the error-text helpers against the system's own message table. Systems fetches
 * FormatMessageW's text for a code and trims the trailing whitespace and periods, which is the
 * form SystemErrorMessage puts before the hexadecimal code. SafeFormat is checked to return an
 * error text instead of failing when arguments and format do not fit.
 */
#include "foundation/ExtSysUtils.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

std::wstring Systems(DWORD code) {
  wchar_t buf[512] = {};
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buf, 512,
                           nullptr);
  // n is the length FormatMessageW wrote, 0 when the code has no text, which gives an empty
  // string.
  std::wstring text(buf, n);
  while (!text.empty() && (text.back() <= L' ' || text.back() == L'.')) text.pop_back();
  return text;
}

TEST(ExtSysUtils, SystemErrorMessageForms) {
  const std::wstring denied = Systems(ERROR_ACCESS_DENIED);
  ASSERT_FALSE(denied.empty());
  // The code follows as eight lower-case hexadecimal digits in parentheses.
  EXPECT_EQ(SystemErrorMessage(5), denied + L" (0x00000005)");
  EXPECT_EQ(SystemErrorMessage(0x8007000E), Systems(0x8007000E) + L" (0x8007000e)");
  // A code without a system text.
  EXPECT_EQ(SystemErrorMessage(0x2000BEEF), L"Error code = 0x2000beef");
}

TEST(ExtSysUtils, SystemErrorMessageBeforeVistaChoseByFacility) {
  using ExtSysUtilsDetail::SystemErrorMessageFor;
  const struct {
    uint32_t Code;
    std::wstring Expected;
  } cases[] = {
      {0x80070005, Systems(5) + L" (0x80070005)"},  // FACILITY_WIN32: the low 16 bits
      {5, Systems(5) + L" (0x00000005)"},
      {0x80040154, L"Unknown system error code (0x80040154)"},  // facility 4
      {0x80010001, L"Remote procedure call error (0x80010001)"},
      {0x80020009, L"Dispatch error (0x80020009)"},
      {0x80030002, L"Storage error (0x80030002)"},
      {0x80080005, L"Windows error (0x80080005)"},
      {0x80800002, L"Error in SHFileOperation (0x80800002)"},
      {0x80810002, L"ShellExecute error (0x80810002)"},
  };
  // With false, other facilities get a fixed text for their facility, and facility 4 gets the
  // generic unknown text.
  for (const auto& c : cases) EXPECT_EQ(SystemErrorMessageFor(c.Code, false), c.Expected) << std::hex << c.Code;
}

TEST(ExtSysUtils, SafeFormatTurnsMisfitsIntoText) {
  EXPECT_EQ(SafeFormat(L"%d files", {12}), L"12 files");
  EXPECT_EQ(SafeFormat(L"%d files", {L"twelve"}), L"Format error: %d files");
  EXPECT_EQ(SafeFormat(L"%s and %s", {L"one"}), L"Format error: %s and %s");
  EXPECT_EQ(SafeFormat(L"100%", {}), L"Format error: 100%");
  // %1:s and %0:s select arguments by index, so "b", "a" gives "a b".
  EXPECT_EQ(SafeFormat(L"%1:s %0:s", {L"b", L"a"}), L"a b");
}

}  // namespace
