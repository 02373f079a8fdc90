// The launcher's application-start dialog driven from inside its modal loop:
// when the password is asked for, what each way of closing gives back, the
// checks before a start, the password the logon start cannot take, the
// settings read and written back in the file's encoding, the program
// chosen in the open dialog, and pictures in both styles, at 96 and 144
// dpi, in English and German.
#include "apps/launch/AppDlg.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Crypt.h"
#include "platform/Dialogs.h"
#include "platform/MemIniFile.h"
#include "tests/support/DialogShots.h"
#include "tests/support/DialogTest.h"
#include "tests/support/FormDriver.h"
#include "tests/support/ModalScript.h"
#include "tests/support/TestSupport.h"
#include "ui/NewPwdDlg.h"
#include "ui/ShowMessageDlg.h"
#include "ui/WinUtils.h"

namespace {

using TTexts = std::vector<std::wstring>;
using TAppAct = std::function<void(TAppDialog&)>;

// Prints the string quoted and escaped in a failure message, so blanks and empty values are
// visible.
std::string Text(const std::wstring& S) { return testing::PrintToString(S); }

// Programs to start: one in a folder whose name holds a blank.
struct TPrograms {
  std::wstring Folder = test::OutputDir() + L"\\My Tools";
  // Folder is declared first, so it is initialised before Tool and FileMgr, which are built from
  // it. Reordering the members would build Tool from an empty Folder.
  std::wstring Tool = Folder + L"\\tool.exe";
  std::wstring FileMgr = test::OutputFile(L"fm.exe");
  // The files only need to exist as files, so two bytes are enough. The CreateDirectoryW result is
  // not checked, so a folder left from an earlier test is simply reused.
  TPrograms() {
    CreateDirectoryW(Folder.c_str(), nullptr);
    test::WriteBytes(Tool, "MZ");
    test::WriteBytes(FileMgr, "MZ");
  }
};

class AppDlg : public test::TDialogTest {
protected:
  // App acts in the dialog's loop; Answer is typed into the password
  // question and taken with OK (none: Cancel). Message boxes are recorded
  // and closed; a dialog left open is closed with mrAbort.
  void Drive(TAppAct App, std::optional<std::wstring> Answer = std::nullopt) {
    // Message boxes are handled first: AnswerBox records and closes them, so a box raised inside
    // either dialog never reaches the casts below.
    Application.OnModalShown = [this, App, Answer](TForm& Form) {
      if (test::AnswerBox(Form, Messages, mrOk)) return;
      // The password question is matched before the app dialog because it opens while the app
      // dialog is modal. Its caption is kept to show whether the question came up and for which
      // account.
      if (auto* pwd = dynamic_cast<TNewPwdDialog*>(&Form)) {
        Titles.push_back(pwd->Caption());
        if (Answer) {
          FormDriver::Type(pwd->edtPwd, *Answer);
          Press(*pwd, pwd->OKBtn);
        } else {
          FormDriver::Click(pwd->CancelBtn);
        }
        Finish(*pwd);
      } else if (auto* dialog = dynamic_cast<TAppDialog*>(&Form)) {
        App(*dialog);
        Finish(*dialog);
      }
    };
  }
  // A click on a button that closes the form, with the check the modal loop
  // makes after it: Refused counts the closes the form said no to.
  void Press(TForm& Form, TControl& Button) {
    FormDriver::Click(Button);
    // Only an mrOk result is put to CloseQuery. After a refusal the result goes back to mrNone,
    // the form stays open, and Finish later closes it with mrAbort, so Execute still returns.
    if (Form.ModalResult() == mrOk && !Form.CloseQuery()) {
      ++Refused;
      Form.SetModalResult(mrNone);
    }
  }
  static void Finish(TForm& Form) { test::CloseIfOpen(Form, mrAbort); }

  TPrograms Programs;
  TTexts Messages, Titles;
  int Refused = 0;
};

TEST_F(AppDlg, ThePasswordIsAskedForWhenMissingOrWhenTheAccountChanged) {
  // An empty Account keeps the account that Execute was given, so only the stored password decides
  // whether the question comes up.
  const auto startFileMgr = [this](const std::wstring& Account) {
    return TAppAct([this, Account](TAppDialog& D) {
      if (!Account.empty()) FormDriver::SetText(D.edAccount, Account);
      FormDriver::SetText(D.edFileMgr, Programs.FileMgr);
      Press(D, D.bbStartFileMgr);
    });
  };
  // Result is what Execute returns, and UserOut, PwdOut and AppOut are its three in/out strings
  // afterward. An AppOut of "before" means Execute left the application untouched.
  struct TCase {
    const char* Name;
    std::wstring Pwd;
    TAppAct Act;
    std::optional<std::wstring> Answer;
    bool Result;
    TTexts Titles;
    std::wstring UserOut, PwdOut, AppOut;
  };
  // A quoted program path followed by a quoted argument. It must come back exactly as typed.
  const std::wstring line = L"\"" + Programs.Tool + L"\" /a \"b c\"";
  const TCase cases[] = {
      {"same account, stored password: no question",
       L"stored12",
       startFileMgr(L""),
       std::nullopt,
       true,
       {},
       L"backup",
       L"stored12",
       Programs.FileMgr},
      {"the account in other letters is the same",
       L"stored12",
       startFileMgr(L"BACKUP"),
       std::nullopt,
       true,
       {},
       L"BACKUP",
       L"stored12",
       Programs.FileMgr},
      {"a changed account asks though a password is held",
       L"stored12",
       startFileMgr(L"admin"),
       L"admin-pw",
       true,
       {L"Password for user: admin"},
       L"admin",
       L"admin-pw",
       Programs.FileMgr},
      {"no stored password asks",
       L"",
       startFileMgr(L""),
       L"typed-pw",
       true,
       {L"Password for user: backup"},
       L"backup",
       L"typed-pw",
       Programs.FileMgr},
      {"Cancel in the password question changes nothing",
       L"stored12",
       startFileMgr(L"admin"),
       std::nullopt,
       false,
       {L"Password for user: admin"},
       L"backup",
       L"stored12",
       L"before"},
      {"the application line as typed",
       L"stored12",
       [&](TAppDialog& D) {
         FormDriver::SetText(D.cbApp, line);
         Press(D, D.bbStartApp);
       },
       std::nullopt,
       true,
       {},
       L"backup",
       L"stored12",
       line},
      {"a file manager path with a blank comes quoted",
       L"stored12",
       [&](TAppDialog& D) {
         FormDriver::SetText(D.edFileMgr, Programs.Tool);
         Press(D, D.bbStartFileMgr);
       },
       std::nullopt,
       true,
       {},
       L"backup",
       L"stored12",
       L"\"" + Programs.Tool + L"\""},
      {"Close asks nothing",
       L"",
       [](TAppDialog& D) { FormDriver::Click(D.CloseBtn); },
       std::nullopt,
       false,
       {},
       L"backup",
       L"",
       L"before"},
      {"Esc closes",
       L"stored12",
       [](TAppDialog&) { FormDriver::PressKey(VK_ESCAPE); },
       std::nullopt,
       false,
       {},
       L"backup",
       L"stored12",
       L"before"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Titles.clear();
    TAppDialog dialog;
    Drive(c.Act, c.Answer);
    // Every case starts from the account "backup", its own stored password and the marker
    // "before", so an untouched string can be told apart from a written one.
    std::wstring user = L"backup", pwd = c.Pwd, app = L"before";
    EXPECT_EQ(dialog.Execute(user, pwd, app), c.Result);
    EXPECT_EQ(Titles, c.Titles);
    EXPECT_EQ(user, c.UserOut) << Text(user);
    EXPECT_EQ(pwd, c.PwdOut) << Text(pwd);
    EXPECT_EQ(app, c.AppOut) << Text(app);
  }
  // Messages is not cleared between cases, so this one check covers all of them.
  EXPECT_TRUE(Messages.empty()) << testing::PrintToString(Messages);
}

TEST_F(AppDlg, AStartNeedsAnExistingProgramFile) {
  const std::wstring missing = Programs.Folder + L"\\gone.exe";
  struct TCase {
    const char* Name;
    bool App;  // else the file manager
    std::wstring Text;
    std::wstring Message;  // empty: accepted
  };
  const std::wstring noFileMgr = L"Please specify a file manager!", noApp = L"Please specify an application!";
  // In the unquoted case the path is cut at the blank, so "...\My Tools\tool.exe /x" is checked as
  // "...\My", which does not exist and is refused. The quoted file manager is accepted once its
  // outer blanks and quotes are stripped.
  const TCase cases[] = {
      {"no file manager", false, L"", noFileMgr},
      {"a missing file manager", false, missing, noFileMgr},
      {"a folder is no file manager", false, Programs.Folder, noFileMgr},
      {"an existing file manager", false, Programs.FileMgr, L""},
      {"a quoted file manager", false, L" \"" + Programs.Tool + L"\" ", L""},
      {"no application", true, L"  ", noApp},
      {"a quoted path with blanks and arguments", true, L"\"" + Programs.Tool + L"\" /x \"a b\"", L""},
      {"the same path missing", true, L"\"" + missing + L"\" /x \"a b\"", noApp},
      {"a path with a blank unquoted is cut at the blank", true, Programs.Tool + L" /x", noApp},
      {"a plain path and an argument", true, Programs.FileMgr + L" C:\\", L""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Messages.clear();
    Refused = 0;
    TAppDialog dialog;
    Drive([&](TAppDialog& D) {
      // The cast gives both branches of the conditional the same type, TControl&.
      FormDriver::SetText(c.App ? static_cast<TControl&>(D.cbApp) : D.edFileMgr, c.Text);
      Press(D, c.App ? D.bbStartApp : D.bbStartFileMgr);
    });
    std::wstring user = L"backup", pwd = L"stored12", app;
    // A refused start keeps the dialog open until Finish aborts it, so Execute returns false. Mode
    // still names the button that was pressed.
    EXPECT_EQ(dialog.Execute(user, pwd, app), c.Message.empty());
    EXPECT_EQ(Refused, c.Message.empty() ? 0 : 1);
    EXPECT_EQ(Messages, c.Message.empty() ? TTexts{} : TTexts{c.Message});
    EXPECT_EQ(dialog.Mode(), c.App ? amApp : amFileMgr);
  }
}

TEST_F(AppDlg, APasswordTheLogonCannotTakeIsRefusedWhileTheQuestionStaysOpen) {
  struct TCase {
    const char* Name;
    std::wstring Typed;
    std::wstring Message;  // empty: accepted
  };
  // 65 characters are refused and 64 accepted, the two sides of the length limit. The umlauts are
  // accepted because the code page holds them, unlike the CJK character.
  const TCase cases[] = {
      {"65 characters", std::wstring(65, L'a'), PasswordCheckText(pcTooLong, kMaxLogonPasswordLength)},
      {"a character outside the code page", L"pass\u4E2Dword", PasswordCheckText(pcNotAnsi, kMaxLogonPasswordLength)},
      {"64 characters", std::wstring(64, L'b'), L""},
      {"umlauts of the code page", L"S\u00FC\u00DFes Passwort", L""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Messages.clear();
    Refused = 0;
    bool stillOpen = false;
    // No app dialog takes part here, because EnterPassword opens the question on its own.
    Application.OnModalShown = [&](TForm& Form) {
      if (test::AnswerBox(Form, Messages, mrOk)) return;
      if (auto* pwd = dynamic_cast<TNewPwdDialog*>(&Form)) {
        FormDriver::Type(pwd->edtPwd, c.Typed);
        Press(*pwd, pwd->OKBtn);
        // A refused password shows as the question still having no modal result after Press reset
        // it.
        stillOpen = pwd->ModalResult() == mrNone;
        // Corrected, it is taken.
        if (stillOpen) {
          FormDriver::SetText(pwd->edtPwd, L"good-one");
          Press(*pwd, pwd->OKBtn);
        }
        Finish(*pwd);
      }
    };
    std::wstring pwd = L"old";
    EXPECT_TRUE(EnterPassword(L"Password for user: backup", pwd));
    EXPECT_EQ(pwd, c.Message.empty() ? c.Typed : L"good-one") << Text(pwd);
    EXPECT_EQ(stillOpen, !c.Message.empty());
    EXPECT_EQ(Messages, c.Message.empty() ? TTexts{} : TTexts{c.Message});
  }
}

TEST_F(AppDlg, ThePasswordQuestionIsAFreshDialogAndLeavesTheMainWindowsOneAlone) {
  TNewPwdDialog mainWindows;
  // Stands in for the main window's shared question. EnterPassword must open another instance and
  // leave this global pointing where it did.
  NewPwdDialog = &mainWindows;
  const TNewPwdDialog* asked = nullptr;
  Application.OnModalShown = [&](TForm& Form) {
    asked = dynamic_cast<TNewPwdDialog*>(&Form);
    Form.SetModalResult(mrCancel);
  };
  std::wstring pwd = L"kept";
  EXPECT_FALSE(EnterPassword(L"Password for user: backup", pwd));
  EXPECT_EQ(pwd, L"kept");
  EXPECT_NE(asked, nullptr);
  EXPECT_NE(asked, &mainWindows);
  EXPECT_EQ(NewPwdDialog, &mainWindows);
  // Reset so later tests do not see a pointer to this local dialog.
  NewPwdDialog = nullptr;
}

// The launcher's settings file with another section before the dialog's.
std::wstring IniText(const std::wstring& Applications) {
  // A Global section before the keys and Keep=1 after them make the checks notice a write-back
  // that erases or rewrites more than the dialog's own keys.
  return L"[Global]\r\nLastTask=Daily\r\n\r\n[Applications]\r\n" + Applications + L"Keep=1\r\n";
}

TEST_F(AppDlg, TheSettingsAreReadAndWrittenBackInTheFilesEncoding) {
  int designHeight = 0, designWidth = 0;
  {
    TAppDialog fresh;
    designHeight = fresh.Height();
    designWidth = fresh.Width();
  }
  struct TCase {
    const char* Name;
    int Height, Width;
    int ShownHeight, ShownWidth;
  };
  // Each dimension is checked against its design value on its own. If the design height were 300,
  // a stored 260 would show 300 and a stored 370 would show 370.
  const TCase cases[] = {
      {"a height below the designed one is ignored", designHeight - 40, designWidth + 60, designHeight,
       designWidth + 60},
      {"a larger height is taken", designHeight + 70, designWidth, designHeight + 70, designWidth},
      {"a width below the designed one is ignored too", designHeight, 10, designHeight, designWidth},
  };
  const std::wstring file = test::OutputFile(L"launch-app.ini");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    test::WriteBytes(file, test::Utf16Bytes(IniText(L"Top=40\r\nLeft=50\r\nHeight=" + std::to_wstring(c.Height) +
                                                    L"\r\nWidth=" + std::to_wstring(c.Width) +
                                                    L"\r\nFileManager=C:\\fm.exe\r\nApplication=notepad.exe x\r\n"
                                                    L"App0=notepad.exe x\r\nApp1=calc.exe\r\nApp2=CALC.EXE\r\n"),
                                            false));
    {
      TAppDialog dialog;
      dialog.LoadFromIni(file, L"Applications");
      EXPECT_EQ(dialog.edFileMgr.Text(), L"C:\\fm.exe");
      EXPECT_EQ(dialog.cbApp.Text(), L"notepad.exe x");
      // App0 repeats Application and App2 differs from App1 only in letter case, so each appears
      // once.
      EXPECT_EQ(dialog.cbApp.Items(), (TTexts{L"notepad.exe x", L"calc.exe"})) << "no duplicates";
      EXPECT_EQ(dialog.Left(), 50);
      EXPECT_EQ(dialog.Top(), 40);
      EXPECT_EQ(dialog.Height(), c.ShownHeight);
      EXPECT_EQ(dialog.Width(), c.ShownWidth);
      FormDriver::SetText(dialog.edFileMgr, L"D:\\other.exe");
      FormDriver::SetText(dialog.cbApp, L"new line");
    }
    const std::string bytes = test::ReadBytes(file);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE") << "still UTF-16LE";
    const TMemIniFile ini(file);
    EXPECT_EQ(ini.ReadString(L"Global", L"LastTask", L""), L"Daily");
    EXPECT_EQ(ini.ReadString(L"Applications", L"Keep", L""), L"1") << "the section is not erased";
    EXPECT_EQ(ini.ReadString(L"Applications", L"FileManager", L""), L"D:\\other.exe");
    EXPECT_EQ(ini.ReadString(L"Applications", L"Application", L""), L"new line");
    // What is written back is the shown size, not the stored one, so a stored height that was too
    // small comes back as the design height.
    EXPECT_EQ(ini.ReadInteger(L"Applications", L"Height", 0), c.ShownHeight);
    EXPECT_EQ(ini.ReadInteger(L"Applications", L"Width", 0), c.ShownWidth);
    EXPECT_EQ(ini.ReadString(L"Applications", L"App0", L""), L"notepad.exe x");
    EXPECT_EQ(ini.ReadString(L"Applications", L"App1", L""), L"calc.exe");
  }
}

TEST_F(AppDlg, TheHistoryKeepsFiftyProgramsAndANewFileIsUtf16WithoutAPlaceNotShown) {
  const std::wstring file = test::OutputFile(L"launch-history.ini");
  std::wstring keys;
  for (int i = 0; i < 60; ++i) keys += L"App" + std::to_wstring(i) + L"=prog" + std::to_wstring(i) + L".exe\r\n";
  test::WriteBytes(file, test::Utf16Bytes(IniText(keys), false));
  {
    TAppDialog dialog;
    dialog.LoadFromIni(file, L"Applications");
    // Of the 60 stored entries, only prog0 to prog49 are loaded.
    EXPECT_EQ(dialog.cbApp.ItemCount(), 50);
    // A new program goes on top; the oldest kept one drops out.
    FormDriver::SetText(dialog.cbApp, L"\"" + Programs.Tool + L"\"");
    Drive([this](TAppDialog& D) { Press(D, D.bbStartApp); });
    std::wstring user = L"backup", pwd = L"stored12", app;
    EXPECT_TRUE(dialog.Execute(user, pwd, app));
    EXPECT_EQ(dialog.cbApp.ItemCount(), 50);
  }
  TAppDialog again;
  again.LoadFromIni(file, L"Applications");
  ASSERT_EQ(again.cbApp.ItemCount(), 50);
  EXPECT_EQ(again.cbApp.Items().front(), L"\"" + Programs.Tool + L"\"");
  // The new program takes the top place, and prog0 to prog48 follow, so prog49 drops out and the
  // list stays at 50.
  EXPECT_EQ(again.cbApp.Items().back(), L"prog48.exe");

  const std::wstring made = test::OutputFile(L"launch-new.ini");
  // Deleted first so LoadFromIni meets a missing file, which is then created when the dialog goes
  // away.
  DeleteFileW(made.c_str());
  {
    TAppDialog dialog;
    dialog.LoadFromIni(made, L"Applications");
  }
  EXPECT_EQ(test::ReadBytes(made).substr(0, 2), "\xFF\xFE");
  // Not shown, the dialog has no place to keep: it opens centred next time.
  const TMemIniFile ini(made);
  // Height is written even though the dialog was never shown, while Top and Left are left out.
  EXPECT_TRUE(ini.ValueExists(L"Applications", L"Height"));
  EXPECT_FALSE(ini.ValueExists(L"Applications", L"Top"));
  EXPECT_FALSE(ini.ValueExists(L"Applications", L"Left"));
  EXPECT_TRUE(TMemIniFile(file).ValueExists(L"Applications", L"Top")) << "shown, it has";
}

// The open dialog's answer, and what it was asked with.
class TOpenDouble : public ICommonDialogs {
public:
  std::wstring Answer, Title, InitialDir, Filter, DefaultExt;
  BOOL GetOpenFileName(OPENFILENAMEW& Params) override {
    Title = Params.lpstrTitle ? Params.lpstrTitle : L"";
    InitialDir = Params.lpstrInitialDir ? Params.lpstrInitialDir : L"";
    DefaultExt = Params.lpstrDefExt ? Params.lpstrDefExt : L"";
    // The filter is a list of strings, each ending in a null, with an empty string at the end.
    // "Programs\0*.exe\0all\0*.*\0\0" is joined as "Programs|*.exe|all|*.*|".
    for (const wchar_t* p = Params.lpstrFilter; p && *p; p += wcslen(p) + 1) Filter += std::wstring(p) + L"|";
    // An empty Answer acts like a cancelled open dialog: it returns FALSE and leaves lpstrFile as
    // it was.
    if (Answer.empty()) return FALSE;
    std::memcpy(Params.lpstrFile, Answer.c_str(), (Answer.size() + 1) * sizeof(wchar_t));
    return TRUE;
  }
  BOOL GetSaveFileName(OPENFILENAMEW&) override { return FALSE; }
  BOOL ChooseFont(CHOOSEFONTW&) override { return FALSE; }
  BOOL PrintDlg(PRINTDLGW&) override { return FALSE; }
  HWND FindText(FINDREPLACEW&) override { return nullptr; }
  DWORD ExtendedError() override { return 0; }
};

TEST_F(AppDlg, TheOpenDialogPutsTheChosenProgramInPlace) {
  TOpenDouble open;
  // The previous dialogs are kept so they can be put back at the end.
  ICommonDialogs* const before = SetCommonDialogs(&open);
  TAppDialog dialog;
  // An item is already listed so the test can show the chosen program goes above it.
  dialog.cbApp.SetItems({L"calc.exe"});
  open.Answer = Programs.Tool;
  FormDriver::Click(dialog.bbSelApp);
  EXPECT_EQ(open.Title, L"Select application");
  EXPECT_EQ(open.DefaultExt, L"exe");
  EXPECT_EQ(open.Filter, L"Programs|*.exe|all|*.*|");
  EXPECT_EQ(dialog.cbApp.Items(), (TTexts{L"\"" + Programs.Tool + L"\"", L"calc.exe"}))
      << "on top, quoted for its blank";
  EXPECT_EQ(dialog.cbApp.Text(), L"\"" + Programs.Tool + L"\"");

  // The next one starts in the folder of the program shown.
  open.Answer.clear();
  FormDriver::Click(dialog.bbSelApp);
  // The folder of the shown program, which is quoted in the box, comes with a trailing backslash.
  EXPECT_EQ(open.InitialDir, Programs.Folder + L"\\");

  open.Answer = Programs.FileMgr;
  FormDriver::Click(dialog.bbSelFileMgr);
  EXPECT_EQ(open.Title, L"Select file manager");
  EXPECT_EQ(dialog.edFileMgr.Text(), Programs.FileMgr);
  SetCommonDialogs(before);
}

TEST_F(AppDlg, F11ReadsOutTheHintOfTheFocusedControl) {
  Drive([this](TAppDialog& D) {
    D.bbStartApp.SetFocus();
    // F11 shows the hint of the focused control as a message box, which Drive records in Messages.
    FormDriver::PressKey(VK_F11);
    D.cbApp.SetFocus();
    FormDriver::PressKey(VK_F11);
    FormDriver::Click(D.CloseBtn);
  });
  TAppDialog dialog;
  std::wstring user, pwd, app;
  dialog.Execute(user, pwd, app);
  EXPECT_EQ(Messages, (TTexts{L"Run selected application", L"Other application"}));
}

TEST_F(AppDlg, ThePicturesFollowTheDpiAndTheLeastSizeWithThem) {
  TAppDialog dialog;
  // The height is read at 96 dpi and then stored in the file below.
  const int height = dialog.Height();
  dialog.ChangeDpi(144);
  EXPECT_EQ(dialog.imlGlyphs.Width(), 36);
  // A height stored at 96 dpi is below the dialog's size at 144.
  const std::wstring file = test::OutputFile(L"launch-dpi.ini");
  test::WriteBytes(file, test::Utf16Bytes(IniText(L"Height=" + std::to_wstring(height) + L"\r\n"), false));
  dialog.LoadFromIni(file, L"Applications");
  // The stored 96 dpi height is below the least size at 144 dpi, so it is raised, the same way a
  // height below the design value is ignored.
  EXPECT_GT(dialog.Height(), height);
}

TEST_F(AppDlg, PicturesInBothStylesAtTwoDpisInEnglishAndGerman) {
  int saved = 0;
  test::ForEachLook(L"launch-appdlg", [&](const std::wstring& Name, int Dpi, bool) {
    TAppDialog dialog;
    dialog.ChangeDpi(Dpi);
    dialog.cbApp.SetItems({L"\"C:\\Program Files\\Tool\\tool.exe\" /a", L"notepad.exe"});
    dialog.cbApp.SetText(L"\"C:\\Program Files\\Tool\\tool.exe\" /a");
    dialog.edFileMgr.SetText(L"C:\\Program Files\\Manager\\fm.exe");
    Application.OnModalShown = [&](TForm& Form) {
      // SettleAndSave reports whether a picture was saved, and only saved pictures are counted.
      if (test::SettleAndSave(Name)) ++saved;
      Form.SetModalResult(mrCancel);
    };
    std::wstring user = L"DOMAIN\\backup", pwd, app;
    dialog.Execute(user, pwd, app);
  });
  // 8 is 2 styles times 2 dpis times 2 languages, one picture per call.
  EXPECT_EQ(saved, 8);
}

}  // namespace
