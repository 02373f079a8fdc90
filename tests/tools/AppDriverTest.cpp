// The window driver against a real program of ours in its own process: the
// dialog review helper, whose dialogs are answered through the controls'
// design names, then its result line is read.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Handles.h"
#include "tests/support/TestSupport.h"
#include "tools/driver/AppDriver.h"

namespace {

using driver::EAppDriverError;
using driver::TAppProcess;
using driver::TAppWindow;

std::wstring DemoOut() { return test::OutputFile(L"driver-demo.txt"); }

// The helper's command line for one dialog; its result line goes to DemoOut().
std::wstring DemoCommand(const std::wstring& Arguments) {
  DeleteFileW(DemoOut().c_str());
  return L"\"" + test::Env(L"CORVANE_DIALOG_DEMO") + L"\" /out:\"" + DemoOut() + L"\" " + Arguments;
}

std::wstring ResultLine() {
  std::wstring line = test::ReadUtf8File(DemoOut());
  while (!line.empty() && (line.back() == L'\n' || line.back() == L'\r')) line.pop_back();
  return line;
}

TEST(AppDriver, AnswersThePasswordDialogByTheNamesOfItsControls) {
  struct TCase {
    const char* Name;
    std::wstring Arguments, Typed, Button, Line;
  };
  const TCase cases[] = {
      {"typed, OK", L"password Restore \"Password of a.gze:\"", L"ab\u00E4", L"OKBtn", L"1\t6162e4"},
      {"Skip", L"password Restore \"Password of a.gze:\" skip", L"x", L"btnSkip", L"6\t"},
      {"Cancel", L"password Restore Password:", L"x", L"CancelBtn", L"2\t"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TAppProcess demo(DemoCommand(c.Arguments));
    const TAppWindow dialog = demo.WaitForWindow(L"Restore");
    dialog.Type(L"edtPwd", c.Typed);
    dialog.Click(c.Button);
    EXPECT_EQ(demo.WaitForExit(), 0u);
    EXPECT_EQ(ResultLine(), c.Line);
  }
}

TEST(AppDriver, SetsTextsWithTheirChangeNotificationAndTicksBoxes) {
  {
    // The input dialog takes its text from the combo box's change.
    TAppProcess demo(DemoCommand(L"input hello"));
    const TAppWindow dialog = demo.WaitForWindow(L"Edit", driver::cmPrefix);
    EXPECT_EQ(dialog.Text(L"TextFeld"), L"hello");
    dialog.SetText(L"TextFeld", L"changed");
    EXPECT_EQ(dialog.Text(L"TextFeld"), L"changed");
    dialog.Click(L"OKBtn");
    EXPECT_EQ(demo.WaitForExit(), 0u);
    EXPECT_EQ(ResultLine(), L"true\tchanged");
  }
  {
    // The option dialog's buttons are found by caption and by name.
    TAppProcess demo(DemoCommand(L"option A B C D"));
    const TAppWindow dialog = demo.WaitForWindow(L"", driver::cmPrefix);
    EXPECT_FALSE(dialog.Ticked(L"cbOption"));
    dialog.Tick(L"cbOption", true);
    EXPECT_TRUE(dialog.Ticked(L"cbOption"));
    EXPECT_EQ(dialog.Text(L"btChoice2"), L"C");
    dialog.ClickCaption(L"C");
    EXPECT_EQ(demo.WaitForExit(), 0u);
    EXPECT_EQ(ResultLine(), L"258");
  }
}

TEST(AppDriver, ReadsAndSelectsTheItemsOfAnOwnerDataList) {
  const std::wstring dir = test::OutputDir() + L"\\driver-folder";
  CreateDirectoryW(dir.c_str(), nullptr);
  CreateDirectoryW((dir + L"\\sub1").c_str(), nullptr);
  test::WriteBytes(dir + L"\\a.txt", "a");
  test::WriteBytes(dir + L"\\b.txt", std::string(3000, 'b'));
  test::WriteBytes(dir + L"\\c.txt", "c");
  const std::wstring ini = test::OutputFile(L"driver-folder.ini");
  DeleteFileW(ini.c_str());

  // The folder dialog's file list, which describes its lines on demand.
  TAppProcess demo(DemoCommand(L"folder \"" + ini + L"\" \"" + dir + L"\""));
  const TAppWindow dialog = demo.WaitForWindow(L"Select directory");
  dialog.Tick(L"cbxFiles", true);
  EXPECT_EQ(dialog.ListTexts(L"ShellListView"), (std::vector<std::wstring>{L"a.txt", L"b.txt", L"c.txt"}));
  EXPECT_EQ(dialog.ListCount(L"ShellListView"), 3);
  EXPECT_EQ(dialog.ListItemText(L"ShellListView", 1, 1), L"3 KB");

  dialog.ListSelectTexts(L"ShellListView", {L"C.TXT", L"a.txt"});
  EXPECT_EQ(dialog.ListSelected(L"ShellListView"), (std::vector<int>{0, 2}));
  dialog.ListSelect(L"ShellListView", {1});
  EXPECT_EQ(dialog.ListSelected(L"ShellListView"), (std::vector<int>{1}));
  dialog.ListSelect(L"ShellListView", {});
  EXPECT_TRUE(dialog.ListSelected(L"ShellListView").empty());
  EXPECT_THROW(dialog.ListSelectTexts(L"ShellListView", {L"d.txt"}), EAppDriverError);
  EXPECT_THROW(dialog.ListSelect(L"ShellListView", {3}), EAppDriverError);

  const std::wstring shot = dialog.SaveScreenshot(L"driver-folder-dialog");
  EXPECT_TRUE(!shot.empty() && test::Exists(shot));

  // A path typed into the combo box moves the dialog there.
  dialog.SetText(L"cbxSelectedDir", dir + L"\\sub1");
  dialog.Click(L"btbOK");
  EXPECT_EQ(demo.WaitForExit(), 0u);
  EXPECT_EQ(ResultLine(), L"1\t" + dir + L"\\sub1\\");
}

// A list of one selected item and one of several: selecting an item makes
// it the only one, as the dialog's result shows.
TEST(AppDriver, ReadsAndSelectsTheItemsOfAListBox) {
  const std::wstring ini = test::OutputFile(L"driver-history.ini");
  test::WriteBytes(ini, "[Server]\r\nHistory0=first\r\nHistory1=second\r\nHistory2=third\r\n");
  const struct {
    const char* Name;
    std::wstring Arguments, Caption;
    std::vector<std::wstring> Clicks;
    std::wstring Line;
  } cases[] = {
      {"one selected",
       L"selectlist first second third",
       L"Filter expressions",
       {L"OKBtn"},
       L"true\tthird\tfirst|second|third"},
      {"several selected",
       L"history \"" + ini + L"\" Server",
       L"Edit list entries",
       {L"btnDelete", L"OKBtn"},
       L"1\tfirst|second"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TAppProcess demo(DemoCommand(c.Arguments));
    const TAppWindow dialog = demo.WaitForWindow(c.Caption);
    EXPECT_EQ(dialog.ListBoxItems(L"lbxStringList"), (std::vector<std::wstring>{L"first", L"second", L"third"}));
    EXPECT_EQ(dialog.ListBoxSelected(L"lbxStringList"), (std::vector<int>{0}));
    dialog.ListBoxSelect(L"lbxStringList", 2);
    EXPECT_EQ(dialog.ListBoxSelected(L"lbxStringList"), (std::vector<int>{2}));
    EXPECT_THROW(dialog.ListBoxSelect(L"lbxStringList", 3), EAppDriverError);
    EXPECT_THROW(dialog.ListBoxSelect(L"lbxStringList", -1), EAppDriverError);
    for (const std::wstring& button : c.Clicks) dialog.Click(button);
    EXPECT_EQ(demo.WaitForExit(), 0u);
    EXPECT_EQ(ResultLine(), c.Line);
  }
}

// A click on the box moves its state on; the driver clicks until the state
// it wants has come, which takes one or two clicks here.
TEST(AppDriver, TicksTheItemsOfACheckListBoxAndPressesKeysOnIt) {
  TAppProcess demo(DemoCommand(L"checklist \"a,b,c d\" 012"));
  const TAppWindow form = demo.WaitForWindow(L"Check list box");
  EXPECT_EQ(form.ListBoxItems(L"clbItems"), (std::vector<std::wstring>{L"a", L"b", L"c d"}));
  const std::vector<TCheckBoxState> initial{cbUnchecked, cbChecked, cbGrayed};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(form.ListBoxState(L"clbItems", i), initial[i]) << i;
  EXPECT_TRUE(form.ListBoxSelected(L"clbItems").empty());

  const struct {
    int Index;
    TCheckBoxState State;
  } steps[] = {{0, cbChecked}, {1, cbUnchecked}, {2, cbChecked}, {0, cbGrayed}, {0, cbGrayed}};
  for (const auto& step : steps) {
    form.ListBoxSetState(L"clbItems", step.Index, step.State);
    EXPECT_EQ(form.ListBoxState(L"clbItems", step.Index), step.State) << step.Index;
  }
  EXPECT_THROW(form.ListBoxState(L"clbItems", 3), EAppDriverError);

  // Space on the list moves the selected item's tick on; Ctrl+Home, given
  // through the keyboard, selects the first item.
  form.ListBoxSelect(L"clbItems", 1);
  form.PressKey(L"clbItems", VK_SPACE);
  ASSERT_TRUE(test::WaitFor([&] { return form.ListBoxState(L"clbItems", 1) == cbChecked; }));
  form.TypeChord({VK_CONTROL, VK_HOME});
  ASSERT_TRUE(test::WaitFor([&] { return form.ListBoxSelected(L"clbItems") == std::vector<int>{0}; }));
  form.Close();
  EXPECT_EQ(demo.WaitForExit(), 0u);
  EXPECT_EQ(ResultLine(), L"211\t0");
}

// The message box's buttons are found by the answer they give, in any
// language and wherever the box puts them.
TEST(AppDriver, PressesTheMessageBoxButtonsByTheirRole) {
  const struct {
    const char* Name;
    std::wstring Arguments;
    TModalResult Role;
    std::wstring Line;
  } cases[] = {
      {"confirm: Yes", L"message confirm \"Go on?\"", mrYes, L"6"},
      {"confirm: No, German", L"/lang:de message confirm \"Weiter?\"", mrNo, L"7"},
      {"three buttons: Cancel", L"message confirmyesno \"Save|Save the changes?\"", mrCancel, L"2"},
      {"three buttons: No, German", L"/lang:de message confirmyesno Speichern?", mrNo, L"7"},
      {"retry, German", L"/lang:de message confirmretry \"Medium fehlt\"", mrRetry, L"4"},
      {"an error to confirm: its Yes answers OK", L"message confirmerror Failed.", mrOk, L"1"},
      {"information: Close", L"message information Done.", mrCancel, L"2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TAppProcess demo(DemoCommand(c.Arguments));
    const TAppWindow box = demo.WaitForControl(L"stInfo");
    box.ClickRole(c.Role);
    EXPECT_EQ(demo.WaitForExit(), 0u);
    EXPECT_EQ(ResultLine(), c.Line);
  }

  // The role, not the caption: the German Yes reads otherwise; an answer
  // the box does not offer is reported, hidden buttons included.
  TAppProcess demo(DemoCommand(L"/lang:de message information Fertig."));
  const TAppWindow box = demo.WaitForControl(L"stInfo");
  EXPECT_THROW(box.ClickRole(mrYes), EAppDriverError);
  EXPECT_THROW(box.ButtonByRole(mrOk), EAppDriverError);
  EXPECT_NE(box.Text(L"btClose"), L"&Close");
  box.ClickRole(mrCancel);
  EXPECT_EQ(demo.WaitForExit(), 0u);
  EXPECT_EQ(ResultLine(), L"2");
}

TEST(AppDriver, FailuresSayWhatWasLookedForAndTheProgramEndsWithTheDriver) {
  HANDLE watched = nullptr;
  {
    TAppProcess demo(DemoCommand(L"password Restore Password:"));
    const TAppWindow dialog = demo.WaitForWindow(L"Restore");
    try {
      demo.WaitForWindow(L"Nothing like this", driver::cmExact, 300);
      ADD_FAILURE() << "no error";
    } catch (const EAppDriverError& e) {
      EXPECT_NE(e.Message().find(L"\"Nothing like this\""), std::wstring::npos) << e.what();
      EXPECT_NE(e.Message().find(L"\"Restore\""), std::wstring::npos) << e.what();
    }
    EXPECT_EQ(dialog.Find(L"btRestore"), nullptr);
    EXPECT_THROW(dialog.Click(L"btRestore"), EAppDriverError);
    EXPECT_THROW(dialog.ClickCaption(L"Restore now"), EAppDriverError);
    EXPECT_THROW(demo.WaitForExit(200), EAppDriverError);
    watched = OpenProcess(SYNCHRONIZE, FALSE, demo.Id());
    ASSERT_NE(watched, nullptr);
  }
  THandle process(watched);
  EXPECT_EQ(WaitForSingleObject(process.Get(), 5000), WAIT_OBJECT_0);

  // A program that ends without the window is reported at once.
  TAppProcess bad(DemoCommand(L"password OnlyTitle"));
  try {
    bad.WaitForWindow(L"Restore", driver::cmExact, 20000);
    ADD_FAILURE() << "no error";
  } catch (const EAppDriverError& e) {
    EXPECT_NE(e.Message().find(L"exit code 2"), std::wstring::npos) << e.what();
  }
  EXPECT_THROW(TAppProcess(L"\"" + test::OutputFile(L"missing.exe") + L"\""), EAppDriverError);
}

}  // namespace
