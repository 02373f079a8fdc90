#include "platform/SysUtils.h"

#include <gtest/gtest.h>

namespace {

// Settings lines, number texts and code-page names are trimmed alike: every
// character up to the blank goes at either end, nothing inside.
TEST(Trim, BlanksAndControlCharactersAtTheEnds) {
  const struct {
    const wchar_t* Text;
    const wchar_t* Trimmed;
  } cases[] = {
      {L"", L""},
      {L"   ", L""},
      {L"key", L"key"},
      {L"  key = value  ", L"key = value"},
      {L"\t\r\nline\r\n", L"line"},
      {L"\x01x\x1F", L"x"},
      {L"\u00A0x\u00A0", L"\u00A0x\u00A0"},  // a no-break space is text
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.Text)));
    EXPECT_EQ(Trim(c.Text), c.Trimmed);
  }
}

}  // namespace
