// The review helper's text and list dialogs, run as the reviewer runs them:
// dialog_demo in a process of its own, its window answered through
// messages from here, its result line read back.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Handles.h"
#include "tests/support/TestSupport.h"

namespace {

// The top-level window of the process with that caption, waited for.
HWND WaitForWindow(DWORD ProcessId, const std::wstring& Caption) {
  // Polls 300 times at 50 ms, about 15 s, before giving up with nullptr. A window counts only if
  // it belongs to the started process and is already visible, so a same-caption window from
  // another program, or one not yet shown, is passed over.
  for (int i = 0; i < 300; ++i) {
    // FindWindowExW with no parent and wnd as the window to start after walks on through every
    // further top-level window with the same caption.
    for (HWND wnd = FindWindowW(nullptr, Caption.c_str()); wnd; wnd = FindWindowExW(nullptr, wnd, nullptr, Caption.c_str())) {
      DWORD owner = 0;
      GetWindowThreadProcessId(wnd, &owner);
      if (owner == ProcessId && IsWindowVisible(wnd)) return wnd;
    }
    Sleep(50);
  }
  return nullptr;
}

struct TFound {
  std::wstring Class, Text;
  HWND Wnd = nullptr;
};

// EnumChildWindows callback. It matches the class case-insensitively and the text exactly, and an
// empty Text matches any text. Returning FALSE stops the walk at the first match. Texts longer
// than 255 characters are cut to fit the buffer, so they never match.
BOOL CALLBACK FindChild(HWND Wnd, LPARAM Param) {
  auto& found = *reinterpret_cast<TFound*>(Param);
  wchar_t cls[64]{}, text[256]{};
  GetClassNameW(Wnd, cls, 64);
  GetWindowTextW(Wnd, text, 256);
  if (_wcsicmp(cls, found.Class.c_str()) == 0 && (found.Text.empty() || found.Text == text)) {
    found.Wnd = Wnd;
    return FALSE;
  }
  return TRUE;
}

// Searches all descendants of Parent; if nothing matches, found.Wnd keeps its nullptr.
HWND Child(HWND Parent, const std::wstring& Class, const std::wstring& Text = L"") {
  TFound found{Class, Text};
  EnumChildWindows(Parent, FindChild, reinterpret_cast<LPARAM>(&found));
  return found.Wnd;
}

// Runs dialog_demo with Args, answers its window (found by Caption) with
// Answer and returns the result line without its line end.
std::wstring RunDemo(const std::wstring& Args, const std::wstring& Caption, const std::function<void(HWND)>& Answer) {
  // The old output file is deleted first, so a line left by an earlier run cannot pass for this
  // run's result.
  const std::wstring out = test::OutputFile(L"demo.txt");
  DeleteFileW(out.c_str());
  // The program path comes from the CORVANE_DIALOG_DEMO environment variable and is quoted in case
  // it holds blanks.
  std::wstring command = L"\"" + test::Env(L"CORVANE_DIALOG_DEMO") + L"\" /out:\"" + out + L"\" " + Args;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  // CreateProcessW may write into the command line, so it gets the string's writable buffer.
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
    ADD_FAILURE() << "dialog_demo did not start";
    return {};
  }
  THandle process(info.hProcess), thread(info.hThread);
  const HWND dialog = WaitForWindow(info.dwProcessId, Caption);
  EXPECT_NE(dialog, nullptr) << "no window " << testing::PrintToString(Caption);
  // Without a window there is nothing to answer, but the process is still waited for and its
  // result still read.
  if (dialog) Answer(dialog);
  // Waits up to 30 s for the demo to exit; on timeout it is terminated so the remaining cases can
  // run.
  if (WaitForSingleObject(process.Get(), 30000) != WAIT_OBJECT_0) {
    TerminateProcess(process.Get(), 1);
    ADD_FAILURE() << "dialog_demo did not end";
    return {};
  }
  DWORD code = 1;
  GetExitCodeProcess(process.Get(), &code);
  EXPECT_EQ(code, 0u);
  std::wstring line = test::ReadUtf8File(out);
  while (!line.empty() && (line.back() == L'\n' || line.back() == L'\r')) line.pop_back();
  return line;
}

void SetText(HWND Wnd, const std::wstring& Text) {
  // WM_SETTEXT may be sent to another process's window; the system copies the text across.
  SendMessageW(Wnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Text.c_str()));
}

void Press(HWND Dialog, const std::wstring& Caption) {
  const HWND button = Child(Dialog, L"Button", Caption);
  ASSERT_NE(button, nullptr) << testing::PrintToString(Caption);
  // Posted rather than sent, so the call returns at once instead of waiting while the other
  // process handles the click. Two presses in a row are queued in order.
  PostMessageW(button, BM_CLICK, 0, 0);
}

// Each row gives the demo arguments, the caption of the window to answer, the answer, and the
// expected result line. Input and list rows write an OK flag and texts, separated by tabs. The
// character table writes a code: typing 41 gives 65, which is hexadecimal 41, and Cancel gives 0.
// Selectlist lower-cases on OK and writes the first entry, then all entries joined by "|". Remove
// all followed by Cancel keeps the original spelling. In filelist, Remove takes out a.buj and
// leaves b.buj.
TEST(DialogDemo, TheTextAndListDialogsWriteTheirResultLine) {
  struct TCase {
    const char* Name;
    std::wstring Args, Caption;
    std::function<void(HWND)> Answer;
    std::wstring Line;
  };
  const std::vector<TCase> cases = {
      {"input, OK", L"input hello", L"Edit text",
       [](HWND D) {
         SetText(Child(D, L"ComboBox"), L"changed");
         Press(D, L"OK");
       },
       L"true\tchanged"},
      {"input, Cancel", L"input hello", L"Edit text", [](HWND D) { Press(D, L"Cancel"); }, L"false\thello"},
      {"memo", L"memo \"one two\"", L"Text", [](HWND D) { Press(D, L"OK"); }, L"true\tone two"},
      {"chartable, 41", L"chartable Tahoma", L"Character table",
       [](HWND D) {
         SetText(Child(D, L"Edit"), L"41");
         Press(D, L"Select");
       },
       L"65"},
      {"chartable, Cancel", L"chartable Tahoma", L"Character table", [](HWND D) { Press(D, L"Cancel"); }, L"0"},
      {"selectlist: lower case on OK", L"selectlist Alpha Beta", L"Filter expressions",
       [](HWND D) { Press(D, L"OK"); }, L"true\talpha\talpha|beta"},
      {"selectlist, Remove all then Cancel", L"selectlist Alpha Beta", L"Filter expressions",
       [](HWND D) {
         Press(D, L"Remove all");
         Press(D, L"Cancel");
       },
       L"false\tAlpha\tAlpha|Beta"},
      {"filelist, Remove", L"filelist C:\\Tasks a.buj b.buj", L"Edit items from list",
       [](HWND D) {
         Press(D, L"Remove");
         Press(D, L"OK");
       },
       L"true\tb.buj"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(RunDemo(c.Args, c.Caption, c.Answer), c.Line);
  }
}

}  // namespace
