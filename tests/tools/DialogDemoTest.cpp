// The dialog review helper run as the reviewer runs it: a program of its
// own that this test answers through its windows (clicks on buttons found
// by their text, characters typed into its edits), then reads the line it
// wrote.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

struct TFound {
  DWORD Process;
  HWND Window = nullptr;
};

BOOL CALLBACK FindFormOf(HWND Wnd, LPARAM Param) {
  auto* found = reinterpret_cast<TFound*>(Param);
  DWORD process = 0;
  GetWindowThreadProcessId(Wnd, &process);
  wchar_t cls[64]{};
  GetClassNameW(Wnd, cls, 64);
  if (process == found->Process && IsWindowVisible(Wnd) && std::wstring(cls) == L"CorvaneForm") {
    found->Window = Wnd;
    return FALSE;
  }
  return TRUE;
}

struct TChildQuery {
  std::wstring Class, Text;
  int Skip = 0;
  HWND Found = nullptr;
};

BOOL CALLBACK FindChild(HWND Wnd, LPARAM Param) {
  auto* query = reinterpret_cast<TChildQuery*>(Param);
  wchar_t cls[64]{}, text[128]{};
  GetClassNameW(Wnd, cls, 64);
  GetWindowTextW(Wnd, text, 128);
  if (_wcsicmp(cls, query->Class.c_str()) == 0 && (query->Text.empty() || query->Text == text) &&
      query->Skip-- == 0) {
    query->Found = Wnd;
    return FALSE;
  }
  return TRUE;
}

// The helper's window and the ways to answer it.
class TDemoWindow {
public:
  explicit TDemoWindow(HWND Wnd) : FWnd(Wnd) {}
  HWND Child(const std::wstring& Class, const std::wstring& Text, int Skip = 0) const {
    TChildQuery query{Class, Text, Skip};
    EnumChildWindows(FWnd, FindChild, reinterpret_cast<LPARAM>(&query));
    return query.Found;
  }
  void Click(const std::wstring& Caption) const {
    const HWND button = Child(L"Button", Caption);
    ASSERT_NE(button, nullptr) << testing::PrintToString(Caption);
    SendMessageW(button, BM_CLICK, 0, 0);
  }
  void Type(int Edit, const std::wstring& Text) const {
    const HWND edit = Child(L"Edit", L"", Edit);
    ASSERT_NE(edit, nullptr);
    for (wchar_t c : Text) SendMessageW(edit, WM_CHAR, c, 1);
  }
  HWND Handle() const { return FWnd; }

private:
  HWND FWnd;
};

// Runs the helper, answers its window with Answer and returns the line it wrote.
std::wstring RunDemo(const std::wstring& Arguments, const std::function<void(const TDemoWindow&)>& Answer) {
  const std::wstring out = test::OutputFile(L"demo.txt");
  DeleteFileW(out.c_str());
  std::wstring cmd = L"\"" + test::Env(L"CORVANE_DIALOG_DEMO") + L"\" /out:\"" + out + L"\" " + Arguments;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return L"<no start>";
  CloseHandle(pi.hThread);
  TFound found{pi.dwProcessId};
  for (int i = 0; i < 300 && !found.Window; ++i) {
    Sleep(50);
    EnumWindows(FindFormOf, reinterpret_cast<LPARAM>(&found));
  }
  if (found.Window) {
    Sleep(300);  // the dialog's own loop runs
    Answer(TDemoWindow(found.Window));
  }
  if (WaitForSingleObject(pi.hProcess, 20000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hProcess);
  if (!found.Window) return L"<no window>";
  std::wstring line = test::ReadUtf8File(out);
  if (!line.empty() && line.back() == L'\n') line.pop_back();
  return line;
}

TEST(DialogDemo, EachDialogWritesItsResultLine) {
  struct TCase {
    const char* Name;
    std::wstring Arguments;
    std::function<void(const TDemoWindow&)> Answer;
    std::wstring Line;
  };
  const auto esc = [](const TDemoWindow& W) { PostMessageW(W.Handle(), WM_CLOSE, 0, 0); };
  const TCase cases[] = {
      {"option: the second caption", L"option A B C D", [](const TDemoWindow& W) { W.Click(L"B"); }, L"1"},
      {"option: the box ticked, the fourth caption", L"option A B C D",
       [](const TDemoWindow& W) {
         W.Click(L"Apply to all");
         W.Click(L"D");
       },
       L"259"},
      {"option: closed", L"option A B", esc, L"-1"},
      {"option in German: Cancel", L"/lang:de option A", [](const TDemoWindow& W) { W.Click(L"Abbrechen"); }, L"-1"},
      {"status: Cancel", L"status", [](const TDemoWindow& W) { W.Click(L"Cancel"); }, L"stopped"},
      {"password: Skip", L"password Restore \"Password of a.zip:\" skip",
       [](const TDemoWindow& W) { W.Click(L"Skip"); }, L"6\t"},
      {"password: OK", L"/dark password Restore Password:",
       [](const TDemoWindow& W) {
         W.Type(0, L"ab\u00E4");
         W.Click(L"OK");
       },
       L"1\t6162e4"},
      {"newpassword: OK", L"newpassword 3",
       [](const TDemoWindow& W) {
         W.Type(0, L"xyz1");
         W.Type(1, L"xyz1");
         W.Click(L"OK");
       },
       L"1\t78797a31"},
      {"newpassword: Cancel", L"newpassword 8", [](const TDemoWindow& W) { W.Click(L"Cancel"); }, L"0\t"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(RunDemo(c.Arguments, c.Answer), c.Line);
  }
}

TEST(DialogDemo, BadArgumentsAreReportedWithoutAWindow) {
  const std::wstring demo = L"\"" + test::Env(L"CORVANE_DIALOG_DEMO") + L"\" /out:\"" + test::OutputFile(L"x.txt") + L"\" ";
  EXPECT_EQ(test::RunAndWait(demo + L"newpassword many"), 2);
  EXPECT_EQ(test::RunAndWait(demo + L"password OnlyTitle"), 2);
}

TEST(DialogDemo, FolderGivesTheChosenFolderAndKeepsItsSettings) {
  const std::wstring dir = test::OutputDir() + L"\\folder-demo";
  CreateDirectoryW(dir.c_str(), nullptr);
  const std::wstring ini = dir + L"\\Recover.ini";
  DeleteFileW(ini.c_str());
  const std::wstring args = L"folder \"" + ini + L"\" \"" + dir + L"\"";
  EXPECT_EQ(RunDemo(args, [](const TDemoWindow& W) { W.Click(L"OK"); }), L"1\t" + dir + L"\\");
  EXPECT_EQ(RunDemo(L"/lang:de " + args, [](const TDemoWindow& W) { W.Click(L"Abbrechen"); }), L"0\t" + dir);
  EXPECT_NE(test::ReadUtf8File(ini).find(L"History0=" + dir), std::wstring::npos);
}

}  // namespace
