// The dialog review helper run as the reviewer runs it: a program of its
// own that this test answers through its windows (clicks on buttons found
// by their text, characters typed or texts set into its edits), then reads
// the line it wrote.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Handles.h"
#include "tests/support/TestSupport.h"

namespace {

// The helper's form, with that caption when one is asked for.
struct TFound {
  DWORD Process;
  std::wstring Caption;
  HWND Window = nullptr;
};

// Visits each top-level window for EnumWindows and keeps the first visible CorvaneForm of the
// helper's process whose caption matches; an empty Caption takes any such form. Returning FALSE
// stops the walk, and a null Window tells RunDemo to poll again.
BOOL CALLBACK FindFormOf(HWND Wnd, LPARAM Param) {
  auto* found = reinterpret_cast<TFound*>(Param);
  DWORD process = 0;
  GetWindowThreadProcessId(Wnd, &process);
  // Captions are cut at 255 characters, so a longer caption never equals the one asked for.
  wchar_t cls[64]{}, caption[256]{};
  GetClassNameW(Wnd, cls, 64);
  GetWindowTextW(Wnd, caption, 256);
  if (process == found->Process && IsWindowVisible(Wnd) && std::wstring(cls) == L"CorvaneForm" &&
      (found->Caption.empty() || found->Caption == caption)) {
    found->Window = Wnd;
    return FALSE;
  }
  return TRUE;
}

// Class is compared without regard to case and Text exactly, with an empty Text matching any text;
// Skip is how many matching controls to pass over before taking one.
struct TChildQuery {
  std::wstring Class, Text;
  int Skip = 0;
  HWND Found = nullptr;
};

BOOL CALLBACK FindChild(HWND Wnd, LPARAM Param) {
  auto* query = reinterpret_cast<TChildQuery*>(Param);
  wchar_t cls[64]{}, text[256]{};
  GetClassNameW(Wnd, cls, 64);
  GetWindowTextW(Wnd, text, 256);
  // Skip is only decremented once class and text have matched, so it counts matches alone: with
  // Skip 1 the first match turns it to 0 and is passed over, and the second match is taken.
  if (_wcsicmp(cls, query->Class.c_str()) == 0 && (query->Text.empty() || query->Text == text) && query->Skip-- == 0) {
    query->Found = Wnd;
    return FALSE;
  }
  return TRUE;
}

// The helper's window and the ways to answer it.
class TDemoWindow {
public:
  explicit TDemoWindow(HWND Wnd) : FWnd(Wnd) {}
  // Returns nullptr when nothing matches; EnumChildWindows also visits the children of child
  // windows, not just the form's direct children.
  HWND Child(const std::wstring& Class, const std::wstring& Text, int Skip = 0) const {
    TChildQuery query{Class, Text, Skip};
    EnumChildWindows(FWnd, FindChild, reinterpret_cast<LPARAM>(&query));
    return query.Found;
  }
  // Posted, not sent: a button that asks a question of its own must not
  // hold this test until the question is answered.
  void Click(const std::wstring& Caption) const {
    const HWND button = Child(L"Button", Caption);
    ASSERT_NE(button, nullptr) << testing::PrintToString(Caption);
    PostMessageW(button, BM_CLICK, 0, 0);
  }
  // Edit is the index among the Edit controls in enumeration order, so Type(1, ...) fills the
  // second one, as newpassword's second field.
  void Type(int Edit, const std::wstring& Text) const {
    const HWND edit = Child(L"Edit", L"", Edit);
    ASSERT_NE(edit, nullptr);
    // Each UTF-16 unit is sent as one WM_CHAR with a repeat count of 1, and sending waits until
    // the edit has handled it before the next is sent.
    for (wchar_t c : Text) SendMessageW(edit, WM_CHAR, c, 1);
  }
  // Sets the text of the first child of that class as a program would.
  void SetText(const std::wstring& Class, const std::wstring& Text) const {
    const HWND control = Child(Class, L"");
    ASSERT_NE(control, nullptr) << testing::PrintToString(Class);
    // WM_SETTEXT is sent, not posted, so Text's buffer is only read while this call runs.
    SendMessageW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Text.c_str()));
  }
  HWND Handle() const { return FWnd; }

private:
  HWND FWnd;
};

// Runs the helper, answers its window (the one with that caption, when one
// is given) with Answer and returns the line it wrote without its line end.
std::wstring RunDemo(const std::wstring& Arguments, const std::function<void(const TDemoWindow&)>& Answer,
                     const std::wstring& Caption = L"") {
  // The result file is deleted first so that a helper that writes nothing cannot leave an earlier
  // run's line to be read.
  const std::wstring out = test::OutputFile(L"demo.txt");
  DeleteFileW(out.c_str());
  std::wstring cmd = L"\"" + test::Env(L"CORVANE_DIALOG_DEMO") + L"\" /out:\"" + out + L"\" " + Arguments;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // CreateProcessW needs a writable command line, which cmd.data() gives; the marker returned on
  // failure matches no expected line.
  if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return L"<no start>";
  // Both handles are closed when RunDemo returns, on every path.
  THandle process(pi.hProcess), thread(pi.hThread);
  TFound found{pi.dwProcessId, Caption};
  // Polls for up to 300 × 50 ms, about 15 s, before giving up on the window.
  for (int i = 0; i < 300 && !found.Window; ++i) {
    Sleep(50);
    EnumWindows(FindFormOf, reinterpret_cast<LPARAM>(&found));
  }
  if (found.Window) {
    Sleep(300);  // the dialog's own loop runs
    Answer(TDemoWindow(found.Window));
  }
  // A helper still running after 30 s is ended with code 1, so no process outlives the test.
  if (WaitForSingleObject(process.Get(), 30000) != WAIT_OBJECT_0) {
    TerminateProcess(process.Get(), 1);
    return L"<no end>";
  }
  // Checked only after the wait, so a helper that ended on its own without a window has still been
  // waited for; the caption in the marker shows what was sought.
  if (!found.Window) return L"<no window " + Caption + L">";
  // Starts at 1 so a failed GetExitCodeProcess cannot pass for a clean exit.
  DWORD code = 1;
  GetExitCodeProcess(process.Get(), &code);
  EXPECT_EQ(code, 0u);
  std::wstring line = test::ReadUtf8File(out);
  while (!line.empty() && (line.back() == L'\n' || line.back() == L'\r')) line.pop_back();
  return line;
}

TEST(DialogDemo, EachDialogWritesItsResultLine) {
  struct TCase {
    const char* Name;
    std::wstring Arguments;
    std::function<void(const TDemoWindow&)> Answer;
    std::wstring Line;
  };
  // Closes the form as its close box would, leaving the dialog to decide its result.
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
      {"erroraction: a box ticked, OK", L"erroraction Shutdown 35",
       [](const TDemoWindow& W) {
         W.Click(L"Other errors during backup");
         W.Click(L"OK");
       },
       L"1\t19"},
      {"checkcombo: closed as set", L"checkcombo \"Monday|Mo,Tuesday|Tu,Wednesday|We\" 5", esc, L"5\tMo,We"},
      {"checkcombo: nothing set gives the first item", L"checkcombo A,B 0", esc, L"1\tA"},
      {"shortcut: OK builds the line", L"shortcut Nightly \"Daily,My data\" \"Daily /e:s /lockscreen\"",
       [](const TDemoWindow& W) { W.Click(L"OK"); }, L"1\tNightly\tDaily /force /lockscreen /end:shutdown"},
      {"shortcut: Cancel", L"shortcut Nightly Daily /p lock", [](const TDemoWindow& W) { W.Click(L"Cancel"); },
       L"0\tNightly\t/p"},
      {"desktopicon: OK rebuilds the options", L"desktopicon Backup \"A B\" \"/end:poweroff /verify\" runas",
       [](const TDemoWindow& W) { W.Click(L"OK"); }, L"1\tBackup\t\t /prompt:delay /hide /end:poweroff /verify\t0\t-1"},
      {"desktopicon: Cancel", L"desktopicon Backup A /p 1:Daily", [](const TDemoWindow& W) { W.Click(L"Cancel"); },
       L"0\tBackup\t\t/p\t-1\t-1"},
      {"placeholder: the first entry", L"placeholder ptPostEx", [](const TDemoWindow& W) { W.Click(L"OK"); },
       L"%taskname%"},
      {"placeholder: another entry", L"placeholder ptMail Send",
       [](const TDemoWindow& W) {
         W.Click(L"Duration of action");
         W.Click(L"OK");
       },
       L"%duration%"},
      {"erroraction: Cancel", L"erroraction Shutdown 35", [](const TDemoWindow& W) { W.Click(L"Cancel"); }, L"0\t35"},
  };
  // Each row starts its own helper process; the trace names the row that failed.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(RunDemo(c.Arguments, c.Answer), c.Line);
  }
}

// The text and list dialogs, each waited for by its caption.
TEST(DialogDemo, TheTextAndListDialogsWriteTheirResultLine) {
  struct TCase {
    const char* Name;
    std::wstring Arguments, Caption;
    std::function<void(const TDemoWindow&)> Answer;
    std::wstring Line;
  };
  const std::vector<TCase> cases = {
      {"input, OK", L"input hello", L"Edit text",
       [](const TDemoWindow& W) {
         // The combo box gets its new text without keystrokes, and the dialog is expected to
         // return it on OK.
         W.SetText(L"ComboBox", L"changed");
         W.Click(L"OK");
       },
       L"true\tchanged"},
      {"input, Cancel", L"input hello", L"Edit text", [](const TDemoWindow& W) { W.Click(L"Cancel"); },
       L"false\thello"},
      {"memo", L"memo \"one two\"", L"Text", [](const TDemoWindow& W) { W.Click(L"OK"); }, L"true\tone two"},
      {"chartable, 41", L"chartable Tahoma", L"Character table",
       [](const TDemoWindow& W) {
         W.SetText(L"Edit", L"41");
         W.Click(L"Select");
       },
       L"65"},
      {"chartable, Cancel", L"chartable Tahoma", L"Character table", [](const TDemoWindow& W) { W.Click(L"Cancel"); },
       L"0"},
      {"selectlist: lower case on OK", L"selectlist Alpha Beta", L"Filter expressions",
       [](const TDemoWindow& W) { W.Click(L"OK"); }, L"true\talpha\talpha|beta"},
      {"selectlist, Remove all then Cancel", L"selectlist Alpha Beta", L"Filter expressions",
       [](const TDemoWindow& W) {
         W.Click(L"Remove all");
         W.Click(L"Cancel");
       },
       L"false\tAlpha\tAlpha|Beta"},
      {"filelist, Remove", L"filelist C:\\Tasks a.buj b.buj", L"Edit items from list",
       [](const TDemoWindow& W) {
         W.Click(L"Remove");
         W.Click(L"OK");
       },
       L"true\tb.buj"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(RunDemo(c.Arguments, c.Answer, c.Caption), c.Line);
  }
}

// The section holds three history entries and one other key, so the test can see that only the
// history lines are rewritten.
TEST(DialogDemo, HistoryEditsTheSectionAndWritesItBackOnOk) {
  const std::wstring ini = test::OutputFile(L"history-demo.ini");
  test::WriteBytes(ini, "[Server]\r\nHistory0=a\r\nHistory1=b\r\nHistory2=c\r\nOther=1\r\n");
  EXPECT_EQ(
      RunDemo(
          L"history \"" + ini + L"\" Server", [](const TDemoWindow& W) { W.Click(L"Cancel"); }, L"Edit list entries"),
      L"0\ta|b|c");
  // Runs after the Cancel run, which must have left the file unchanged for this run to remove a
  // and keep b and c.
  EXPECT_EQ(RunDemo(
                L"history \"" + ini + L"\" Server",
                [](const TDemoWindow& W) {
                  W.Click(L"Remove");
                  W.Click(L"OK");
                },
                L"Edit list entries"),
            L"1\tb|c");
  const std::wstring written = test::ReadUtf8File(ini);
  // The entries are written back numbered from 0, so b moves to History0 and no History2 remains.
  EXPECT_EQ(written.find(L"History2"), std::wstring::npos) << "the removed entry does not come back";
  EXPECT_NE(written.find(L"History0=b"), std::wstring::npos);
  EXPECT_NE(written.find(L"Other=1"), std::wstring::npos);
}

// Exit code 2 stands for arguments the helper rejects; these runs are not expected to show a
// window, so they go through RunAndWait rather than RunDemo.
TEST(DialogDemo, BadArgumentsAreReportedWithoutAWindow) {
  const std::wstring demo =
      L"\"" + test::Env(L"CORVANE_DIALOG_DEMO") + L"\" /out:\"" + test::OutputFile(L"x.txt") + L"\" ";
  EXPECT_EQ(test::RunAndWait(demo + L"newpassword many"), 2);
  EXPECT_EQ(test::RunAndWait(demo + L"password OnlyTitle"), 2);
  EXPECT_EQ(test::RunAndWait(demo + L"erroraction Shutdown x"), 2);
  EXPECT_EQ(test::RunAndWait(demo + L"history only.ini"), 2);
  EXPECT_EQ(test::RunAndWait(demo + L"checkcombo A,B -1"), 2);
  EXPECT_EQ(test::RunAndWait(demo + L"shortcut a b c unlock"), 2);
  EXPECT_EQ(test::RunAndWait(demo + L"desktopicon a b"), 2);
  EXPECT_EQ(test::RunAndWait(demo + L"placeholder ptNone"), 2);
  EXPECT_EQ(test::RunAndWait(demo + L"message question Why?"), 2);
  EXPECT_EQ(test::RunAndWait(demo + L"checklist A,B 013"), 2);
}

TEST(DialogDemo, TheViewerShowsTheLogAndLeavesItAsItWas) {
  const std::wstring log = test::OutputFile(L"viewer-demo.log");
  // Written as bytes with CR LF line ends so the byte-for-byte comparison after closing would
  // catch any rewrite of the log.
  const std::string bytes = "Corvane - run 1\r\n  *** Error copying a.txt\r\ndone\r\n";
  test::WriteBytes(log, bytes);
  EXPECT_EQ(RunDemo(L"viewer \"" + log + L"\"", [](const TDemoWindow& W) { PostMessageW(W.Handle(), WM_CLOSE, 0, 0); }),
            L"closed\t" + log);
  EXPECT_EQ(test::ReadBytes(log), bytes);
}

// The ini is deleted first so the recorded history below can only come from these runs.
TEST(DialogDemo, FolderGivesTheChosenFolderAndKeepsItsSettings) {
  const std::wstring dir = test::OutputDir() + L"\\folder-demo";
  CreateDirectoryW(dir.c_str(), nullptr);
  const std::wstring ini = dir + L"\\Recover.ini";
  DeleteFileW(ini.c_str());
  const std::wstring args = L"folder \"" + ini + L"\" \"" + dir + L"\"";
  // OK returns the folder with a trailing backslash, while the German Cancel run returns 0 and the
  // folder as passed in, without one.
  EXPECT_EQ(RunDemo(args, [](const TDemoWindow& W) { W.Click(L"OK"); }), L"1\t" + dir + L"\\");
  EXPECT_EQ(RunDemo(L"/lang:de " + args, [](const TDemoWindow& W) { W.Click(L"Abbrechen"); }), L"0\t" + dir);
  EXPECT_NE(test::ReadUtf8File(ini).find(L"History0=" + dir), std::wstring::npos);
}

}  // namespace
