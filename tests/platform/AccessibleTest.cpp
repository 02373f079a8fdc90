// The name a screen reader gets for a control through the accessibility
// layer: a picture button and a tree without a label before them are named
// by their hints, a combo box and a time picker too rather than by what
// they hold, an edit after another one rather than by that one's label, a
// captioned button keeps its caption, and a control without a hint is left
// to the system's own object.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/ComCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "platform/TextCodec.h"
#include "tests/support/AccessibleName.h"

namespace {

// As a screen reader asks it; "<none>" when no object comes.
std::wstring AccessibleName(HWND Wnd) { return test::AccessibleName(Wnd).value_or(L"<none>"); }

class TNamesForm : public TForm {
public:
  TNamesForm() : TForm({.Caption = L"Names", .ClientWidth = 300, .ClientHeight = 230}) {
    btGlyph.SetHint(L"Add a file");
    btCaption.SetHint(L"Closes the window");
    tvFolders.SetHint(L"Folders");
    cbPath.SetHint(L"Folder");
    cbPath.SetText(L"C:\\Data & more");
    tpStart.SetHint(L"Start time");
    edCue.SetHint(L"Search text");
  }
  TButton btGlyph{this, {.Name = L"btGlyph", .Left = 10, .Top = 10, .Width = 25, .Height = 25}};
  TButton btCaption{this,
                    {.Name = L"btCaption", .Left = 40, .Top = 10, .Width = 75, .Height = 25, .Caption = L"&Close"}};
  TButton btBare{this, {.Name = L"btBare", .Left = 120, .Top = 10, .Width = 25, .Height = 25}};
  TTreeView tvFolders{this, {.Name = L"tvFolders", .Left = 10, .Top = 40, .Width = 150, .Height = 150}};
  // Their own texts are their content: the path held, the time shown.
  TComboBox cbPath{this, {.Name = L"cbPath", .Left = 170, .Top = 40, .Width = 120, .Height = 23}};
  // An edit after another one: Windows stops looking for its label at the
  // other edit, Wine would take the other edit's label.
  TLabel lbName{this, {.Left = 10, .Top = 202, .Caption = L"&Name:"}};
  TEdit edName{this, {.Name = L"edName", .Left = 50, .Top = 200, .Width = 100, .Height = 21}};
  TEdit edCue{this, {.Name = L"edCue", .Left = 170, .Top = 200, .Width = 120, .Height = 21}};
  TDateTimePicker tpStart{this, {.Name = L"tpStart", .Left = 170, .Top = 70, .Width = 120, .Height = 23}, dtkTime};
};

TEST(AccessibleNames, AControlWithoutANameOfItsOwnIsNamedByItsHint) {
  TNamesForm form;
  form.Show();
  Application.ProcessMessages();
  const struct {
    TControl& Control;
    const wchar_t* Name;
  } cases[] = {
      {form.btGlyph, L"Add a file"}, {form.btCaption, L"Close"},   {form.btBare, L""},
      {form.tvFolders, L"Folders"},  {form.cbPath, L"Folder"},     {form.tpStart, L"Start time"},
      {form.edName, L"Name:"},       {form.edCue, L"Search text"},
  };
  for (const auto& c : cases) EXPECT_EQ(AccessibleName(c.Control.Handle()), c.Name) << ToUtf8(c.Control.Name());
  // A hint changed later (a translation, a new folder) is the name from then on.
  form.btGlyph.SetHint(L"Datei hinzufügen");
  EXPECT_EQ(AccessibleName(form.btGlyph.Handle()), L"Datei hinzufügen");
  form.Hide();
}

}  // namespace
