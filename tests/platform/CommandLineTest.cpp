/*
 * Checks SplitCommandLine against a table of raw command lines, and starts a probe program with
 * one such line to see that a started program's argument list and count follow the same rule. The
 * probe writes its arguments one per line to the file named by an environment variable and exits
 * with their count.
 */
#include "platform/CommandLine.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace {

using Args = std::vector<std::wstring>;

TEST(CommandLine, QuotesToggleAndBackslashesAreLiteral) {
  const struct {
    const wchar_t* Line;
    Args Expected;
  } cases[] = {
      {L"prog.exe", {L"prog.exe"}},
      {L"\"C:\\Program Files\\Corvane\\CorvaneMail.exe\" /force", {L"C:\\Program Files\\Corvane\\CorvaneMail.exe", L"/force"}},
      {L"p /ini:\"D:\\CV\\\" /portable", {L"p", L"/ini:D:\\CV\\", L"/portable"}},
      {L"p \"a b\"c d", {L"p", L"a bc", L"d"}},
      {L"p a\"b c\"d", {L"p", L"ab cd"}},
      {L"p \"\" x", {L"p", L"", L"x"}},
      {L"p \"unclosed rest", {L"p", L"unclosed rest"}},
      {L"  p\t a \r\n b  ", {L"p", L"a", L"b"}},
      {L"p C:\\dir\\\\ \\\"x", {L"p", L"C:\\dir\\\\", L"\\x"}},
      {L"", {}},
  };
  // The raw line is printed with each failure, so a mismatch shows which case it came from.
  for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.Line), c.Expected) << testing::PrintToString(std::wstring(c.Line));
}

// A program of ours started with this command line sees the arguments the
// suite's rule gives, not those of the C run time.
TEST(CommandLine, AStartedProgramSeesTheSuitesArguments) {
  wchar_t self[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring probe(self, n);
  // The probe is looked for beside this test executable: the path is kept up to and including its
  // last backslash.
  probe = probe.substr(0, probe.rfind(L'\\') + 1) + L"cmdline_probe.exe";
  const std::wstring out = test::OutputDir() + L"\\probe.txt";
  DeleteFileW(out.c_str());
  SetEnvironmentVariableW(L"CORVANE_PROBE_OUT", out.c_str());
  // The exit code is the probe's ParamCount. It is 2 here, the two arguments after the program
  // name. The backslash before the closing quote stays literal, so the first argument ends in a
  // backslash and the quote only closes.
  ASSERT_EQ(test::RunAndWait(L"\"" + probe + L"\" /ini:\"D:\\CV\\\" /portable"), 2);
  EXPECT_EQ(test::ReadUtf8File(out), L"/ini:D:\\CV\\\n/portable\n");
  // The variable is removed so that later processes do not inherit it.
  SetEnvironmentVariableW(L"CORVANE_PROBE_OUT", nullptr);
}

}  // namespace
