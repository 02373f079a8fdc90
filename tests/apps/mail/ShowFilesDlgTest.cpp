// The file view of a profile folder, driven from inside its modal loop: the
// folder shown above the list, double clicks into sub-folders, "One
// directory up" back to the folder it was opened with and no further, the
// hint F11 reads out, a missing folder, and its pictures in both styles, at
// 96 and 144 dpi, in English and German.
#include "apps/mail/ShowFilesDlg.h"

#include <commctrl.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/Forms.h"
#include "tests/support/DialogTest.h"
#include "tests/support/FormDriver.h"
#include "tests/support/ModalScript.h"
#include "tests/support/TestSupport.h"
#include "ui/ShowMessageDlg.h"

namespace {

namespace fs = std::filesystem;

std::string Text(const std::wstring& S) { return testing::PrintToString(S); }

// A profile folder as the mail client keeps it, inside a folder of its own
// that the view must never show.
class FilesDlg : public test::TDialogTest {
protected:
  void SetUp() override {
    TDialogTest::SetUp();
    const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    Parent = test::OutputDir() + L"\\files-" + std::wstring(name.begin(), name.end());
    Profile = Parent + L"\\ab12cd34.default-release";
    fs::remove_all(fs::path(Parent));
    fs::create_directories(fs::path(Profile + L"\\mail\\Local Folders"));
    fs::create_directories(fs::path(Profile + L"\\calendar-data"));
    test::WriteBytes(Profile + L"\\prefs.js", "user_pref(\"mail.shell.checkDefaultClient\", false);\n");
    test::WriteBytes(Profile + L"\\mail\\Local Folders\\Inbox", "From - \n");
  }

  // Shows Dir through ShowFiles with Action inside the dialog's loop; other
  // boxes go to Box, and are closed after it. A dialog the action leaves
  // open is closed with mrAbort.
  void Run(const std::wstring& Title, const std::wstring& Dir, const std::function<void(TShowFilesDialog&)>& Action) {
    Application.OnModalShown = [&](TForm& Form) {
      if (auto* dialog = dynamic_cast<TShowFilesDialog*>(&Form)) {
        test::Activate(Form);
        Action(*dialog);
        test::CloseIfOpen(*dialog, mrAbort);
        Result = dialog->ModalResult();
        return;
      }
      test::AnswerBox(Form, Boxes, mrNone);
      Form.SetModalResult(mrCancel);
    };
    ShowFiles(Title, Dir);
  }

  static std::vector<std::wstring> Names(const TShellListView& List) {
    std::vector<std::wstring> names;
    for (int i = 0; i < List.ItemCount(); ++i) names.push_back(List.Folders(i)->DisplayName());
    return names;
  }

  std::wstring Parent, Profile;
  std::vector<std::wstring> Boxes;
  TModalResult Result = mrNone;
};

// One step through the view: a double click on the named item, or "One
// directory up" (no name); then the folder shown above the list, whether
// the button is enabled, and the list's names.
struct TStep {
  const char* Name;
  std::wstring Open;
  std::wstring Shown;
  bool UpEnabled;
  std::vector<std::wstring> Items;
};

TEST_F(FilesDlg, DoubleClicksGoDownAndOneDirectoryUpStopsAtTheFolderItWasOpenedWith) {
  const std::wstring mail = Profile + L"\\mail", local = mail + L"\\Local Folders";
  const std::vector<std::wstring> top{L"calendar-data", L"mail", L"prefs.js"};
  const TStep steps[] = {
      {"opened", L"", Profile, false, top},
      {"into mail", L"mail", mail, true, {L"Local Folders"}},
      {"into Local Folders", L"Local Folders", local, true, {L"Inbox"}},
      {"a file opens nothing", L"Inbox", local, true, {L"Inbox"}},
      {"up to mail", L"", mail, true, {L"Local Folders"}},
      {"up to the profile", L"", Profile, false, top},
      {"no further up", L"", Profile, false, top},
      {"into calendar-data", L"calendar-data", Profile + L"\\calendar-data", true, {}},
      {"back up", L"", Profile, false, top},
  };
  std::wstring caption, rootName;
  bool closed = false;
  Run(L"Profile: default-release", Profile, [&](TShowFilesDialog& D) {
    caption = D.Caption();
    rootName = D.RootName;
    for (size_t i = 0; i < std::size(steps); ++i) {
      const TStep& step = steps[i];
      SCOPED_TRACE(step.Name);
      if (i > 0) {
        if (step.Open.empty()) {
          FormDriver::Click(D.btnDirUp);
        } else {
          const int index = D.lvFiles.IndexOf(step.Open);
          ASSERT_GE(index, 0);
          FormDriver::DoubleClickItem(D.lvFiles, index);
        }
      }
      EXPECT_EQ(D.pnTop.Caption(), step.Shown);
      EXPECT_EQ(D.lvFiles.Hint(), L"Directory: " + step.Shown);
      EXPECT_EQ(D.btnDirUp.Enabled(), step.UpEnabled);
      EXPECT_EQ(Names(D.lvFiles), step.Items);
    }
    FormDriver::Click(D.OKBtn);
    closed = D.ModalResult() != mrNone;
  });
  EXPECT_EQ(caption, L"Profile: default-release");
  EXPECT_EQ(rootName, Profile + L"\\");
  EXPECT_TRUE(closed) << "Close ends the dialog";
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(FilesDlg, TheColumnsFitTheListAndF11ReadsOutTheFolderShown) {
  int columns = 0, client = 0;
  Run(L"", Profile, [&](TShowFilesDialog& D) {
    D.SetClientWidth(D.ClientWidth() + 200);
    Application.ProcessMessages();
    for (int i = 0; i < 4; ++i)
      columns += static_cast<int>(SendMessageW(D.lvFiles.Handle(), LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(i), 0));
    client = D.lvFiles.ClientWidth();
    FormDriver::DoubleClickItem(D.lvFiles, D.lvFiles.IndexOf(L"mail"));
    D.lvFiles.SetFocus();
    FormDriver::PressKey(VK_F11);
  });
  EXPECT_LE(columns, client) << "no horizontal scrolling at a new width";
  EXPECT_GT(columns, client * 3 / 4) << "the name takes the width the others leave";
  EXPECT_EQ(Boxes, std::vector<std::wstring>{L"Directory: " + Profile + L"\\mail"});
}

TEST_F(FilesDlg, AFolderThatDoesNotExistIsAnErrorBoxAndNoView) {
  const struct {
    const char* Name;
    std::wstring Dir;
  } cases[] = {
      {"missing", Profile + L"\\gone"},
      {"a file", Profile + L"\\prefs.js"},
      {"empty", L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Boxes.clear();
    bool shown = false;
    Run(L"", c.Dir, [&](TShowFilesDialog&) { shown = true; });
    EXPECT_FALSE(shown);
    EXPECT_EQ(Boxes, std::vector<std::wstring>{L"Directory not found:\r\n" + c.Dir + L"!"});
  }
  EXPECT_EQ(ShowFilesDialog, nullptr) << "the dialog is freed again";
}

TEST_F(FilesDlg, PicturesInBothStylesAtTwoDpiInEnglishAndGerman) {
  int saved = 0;
  test::ForEachLook(L"mail-filesdlg", [&](const std::wstring& Name, int Dpi, bool German) {
    SCOPED_TRACE(Text(Name));
    std::wstring caption, up;
    TShowFilesDialog dialog;
    dialog.ChangeDpi(Dpi);
    Application.OnModalShown = [&](TForm& Form) {
      if (&Form == &dialog) {
        SendMessageW(Form.Handle(), WM_ACTIVATE, WA_ACTIVE, 0);
        FormDriver::DoubleClickItem(dialog.lvFiles, dialog.lvFiles.IndexOf(L"mail"));
        caption = dialog.Caption();
        up = dialog.btnDirUp.Caption();
        if (test::SettleAndSave(Name)) ++saved;
      }
      Form.SetModalResult(mrCancel);
    };
    dialog.Show(L"", Profile);
    EXPECT_EQ(caption, German ? L"Dateien zeigen" : L"Show files");
    EXPECT_EQ(up, German ? L"Ein Verzeichnis h\u00F6her" : L"One directory up");
  });
  EXPECT_EQ(saved, 8);
}

}  // namespace
