// password TITLE PROMPT [skip] and newpassword MINLEN: the password
// questions of the 8-bit routines; the result line is the routine's result
// and the password as hex bytes of the ANSI code page.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "tools/dialog_demo/DialogDemo.h"
#include "ui/NewPwdDlg.h"
#include "ui/PwdDlg.h"
#include "ui/WinUtils.h"

namespace {

std::wstring HexBytes(const std::string& Bytes) {
  std::wstring hex;
  for (unsigned char b : Bytes) {
    wchar_t two[3];
    swprintf(two, 3, L"%02x", b);
    hex += two;
  }
  return hex;
}

std::vector<std::wstring> RunPassword(const std::vector<std::wstring>& Args) {
  if (Args.size() < 2 || Args.size() > 3 || (Args.size() == 3 && Args[2] != L"skip"))
    throw Exception(L"usage: password TITLE PROMPT [skip]");
  std::string password;
  const TModalResult result = InputPassword(Args[0], Args[1], Args.size() == 3, password);
  return {std::to_wstring(result), HexBytes(password)};
}

std::vector<std::wstring> RunNewPassword(const std::vector<std::wstring>& Args) {
  int minLen = -1;
  if (Args.size() == 1 && !Args[0].empty() && Args[0].size() <= 4 &&
      Args[0].find_first_not_of(L"0123456789") == std::wstring::npos)
    minLen = std::stoi(Args[0]);
  if (minLen < 0) throw Exception(L"usage: newpassword MINLEN");
  std::string password;
  const bool ok = InputNewPassword(DefaultPos, L"New password", password, true, false, minLen);
  return {ok ? L"1" : L"0", HexBytes(password)};
}

const TDemoRegistration Password(L"password", RunPassword);
const TDemoRegistration NewPassword(L"newpassword", RunNewPassword);

}  // namespace
