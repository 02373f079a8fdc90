// Translating a form: captions, cue texts and items change language and come
// back, typed text never does, and texts the program set in between count as
// its own.
#include "platform/Translate.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/ComCtrls.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/Gettext.h"
#include "platform/Menus.h"
#include "platform/StdCtrls.h"
#include "tests/support/FormDriver.h"
#include "tests/support/TestSupport.h"

namespace {

// The catalogue that the fixture writes as formtest.mo. The empty key holds the header that
// declares UTF-8. "&Name:" maps to itself, so that label must read the same in both languages.
// "More", "Archive.zip" and the screen-reader hints have no entry and stay in English.
const test::TMoEntries kGerman = {
    {"", "Content-Type: text/plain; charset=UTF-8\n"},
    {"&Name:", "&Name:"},
    {"&Subfolders", "&Unterordner"},
    {"All files", "Alle Dateien"},
    {"Cancel", "Abbrechen"},
    {"Changed files", "Ge\xC3\xA4nderte Dateien"},
    {"Copy &path", "&Pfad kopieren"},
    {"Daily", "T\xC3\xA4glich"},
    {"Date", "Datum"},
    {"Delete", "L\xC3\xB6schen"},
    {"Name", "Name"},
    {"Options", "Optionen"},
    {"Ready", "Bereit"},
    {"Restore", "Wiederherstellen"},
    {"Restores the chosen files", "Stellt die gew\xC3\xA4hlten Dateien wieder her"},
    {"Run", "Ausf\xC3\xBChrung"},
    {"Search ...", "Suchen ..."},
    {"Search:", "Suchen:"},
    {"Type a name", "Einen Namen eingeben"},
    {"Weekly", "W\xC3\xB6" "chentlich"},
};

// A form that holds each kind of translatable text: captions, cue texts, hints, combo and radio
// items, list-view columns and popup-menu items.
class TRestoreForm : public TForm {
public:
  TRestoreForm() : TForm({.Caption = L"Restore", .ClientWidth = 490, .ClientHeight = 170, .Position = poScreenCenter}) {
    Kind.SetItems({L"All files", L"Changed files", L"Archive.zip"});
    // Index 1 must survive translation; both expected snapshots hold 1.
    Kind.SetItemIndex(1);
    NameEdit.SetTextHint(L"Type a name");
    Search.SetTextHint(L"Search ...");
    CancelBtn.SetHint(L"Restores the chosen files");
    // Names a screen reader tells; the catalogue has none for them.
    Kind.SetHint(L"Kind of files");
    Files.SetHint(L"Files to restore");
    Runs.SetItems({L"Daily", L"Weekly"});
    Runs.SetItemIndex(1);
    // The item's caption "Delete" has a catalogue entry; the test expects it to stay untranslated
    // anyway.
    Files.AddItem(L"Delete", {L"2024-01-01"});  // data, never translated
    Menu.Items().Add(L"Copy &path");
    Menu.Items().Add(L"-");
    // The submenu's "Delete" is a menu caption, so it is translated, unlike the list item above.
    Menu.Items().Add(L"More").Add(L"Delete");
  }
  TLabel NameLabel{this, {.Left = 10, .Top = 10, .Caption = L"&Name:"}};
  TEdit NameEdit{this, {.Left = 10, .Top = 30, .Width = 300, .Height = 23}};
  TGroupBox Options{this, {.Left = 10, .Top = 60, .Width = 300, .Height = 60, .Caption = L"Options"}};
  TCheckBox SubDirs{&Options, {.Left = 12, .Top = 24, .Width = 130, .Height = 17, .Caption = L"&Subfolders"}};
  TComboBox Kind{&Options, {.Left = 150, .Top = 20, .Width = 140, .Height = 23}, csDropDownList};
  // Its own label: an edit takes the nearest label before it as its name.
  TLabel SearchLabel{this, {.Left = 10, .Top = 138, .Caption = L"Search:"}};
  TEdit Search{this, {.Left = 60, .Top = 134, .Width = 120, .Height = 23}};
  TButton CancelBtn{this, {.Left = 230, .Top = 132, .Width = 80, .Height = 27, .Caption = L"Cancel"}};
  TRadioGroup Runs{this, {.Left = 330, .Top = 10, .Width = 150, .Height = 70, .Caption = L"Run"}};
  TListView Files{this, {.Left = 330, .Top = 90, .Width = 150, .Height = 70},
                  {.Columns = {{.Caption = L"Name", .Width = 70}, {.Caption = L"Date", .Width = 70}}}};
  TPopupMenu Menu{this};
};

// A snapshot of every text the tests compare. Name is the text typed into NameEdit, and ItemIndex
// is Kind's choice.
struct TShown {
  std::wstring Form, Label, Group, Check, Button, NameHint, SearchHint, Name;
  std::vector<std::wstring> Items;
  int ItemIndex;
  // Hint, radio group, its buttons and choice, column titles, the first
  // item's caption, the menu's items.
  std::vector<std::wstring> More;
};

// The order of the values must match the last vector of the German snapshot in the first test. The
// const_cast only reaches Menu.Items() through a non-const reference; nothing is changed.
std::vector<std::wstring> MoreTexts(const TRestoreForm& f) {
  TRestoreForm& form = const_cast<TRestoreForm&>(f);
  TMenuItem& items = form.Menu.Items();
  // The radio group's first button must carry the translated first item, not its own untranslated
  // caption.
  return {f.CancelBtn.Hint(), f.Runs.Caption(), f.Runs.Items()[0], f.Runs.Items()[1], f.Runs.Buttons(0)->Caption(),
          std::to_wstring(f.Runs.ItemIndex()), f.Files.ColumnCaption(0), f.Files.ColumnCaption(1),
          f.Files.Item(0)->Caption(), items.Items(0)->Caption(), items.Items(1)->Caption(),
          items.Items(2)->Caption(), items.Items(2)->Items(0)->Caption()};
}

TShown Shown(const TRestoreForm& f) {
  return {f.Caption(), f.NameLabel.Caption(), f.Options.Caption(), f.SubDirs.Caption(), f.CancelBtn.Caption(),
          f.NameEdit.TextHint(), f.Search.TextHint(), f.NameEdit.Text(), f.Kind.Items(), f.Kind.ItemIndex(),
          MoreTexts(f)};
}

// Compares field by field, so a failure names the text that differs.
void ExpectShown(const TRestoreForm& f, const TShown& want) {
  const TShown got = Shown(f);
  EXPECT_EQ(got.Form, want.Form);
  EXPECT_EQ(got.Label, want.Label);
  EXPECT_EQ(got.Group, want.Group);
  EXPECT_EQ(got.Check, want.Check);
  EXPECT_EQ(got.Button, want.Button);
  EXPECT_EQ(got.NameHint, want.NameHint);
  EXPECT_EQ(got.SearchHint, want.SearchHint);
  EXPECT_EQ(got.Name, want.Name);
  EXPECT_EQ(got.Items, want.Items);
  EXPECT_EQ(got.ItemIndex, want.ItemIndex);
  EXPECT_EQ(got.More, want.More);
}

class Translate : public testing::Test {
protected:
  // Builds locale\de\LC_MESSAGES under the test output directory, writes the catalogue there and
  // binds the formtest domain to it.
  void SetUp() override {
    const std::wstring locale = test::OutputDir() + L"\\translate\\locale";
    std::filesystem::create_directories(std::filesystem::path(locale + L"\\de\\LC_MESSAGES"));
    test::WriteBytes(locale + L"\\de\\LC_MESSAGES\\formtest.mo", test::MoFile(kGerman));
    bindtextdomain(L"formtest", locale);
  }
  // Resets the language and the binding, so later tests start from the untranslated texts.
  void TearDown() override {
    UseLanguage(L"");
    bindtextdomain(L"formtest", L"");
  }
};

TEST_F(Translate, FormShowsGermanTextsAndTheOriginalsAgain) {
  TRestoreForm form;
  // The typed text equals a catalogue key, which shows that an edit's text is never translated.
  FormDriver::SetText(form.NameEdit, L"Cancel");  // the user's text, never translated
  // Taken before any translation, this snapshot is what switching back to the empty language must
  // restore.
  const TShown english = Shown(form);
  const TShown german = {L"Wiederherstellen", L"&Name:", L"Optionen", L"&Unterordner", L"Abbrechen",
                         L"Einen Namen eingeben", L"Suchen ...", L"Cancel",
                         {L"Alle Dateien", L"Ge\u00E4nderte Dateien", L"Archive.zip"}, 1,
                         {L"Stellt die gew\u00E4hlten Dateien wieder her", L"Ausf\u00FChrung", L"T\u00E4glich",
                          L"W\u00F6chentlich", L"T\u00E4glich", L"1", L"Name", L"Datum", L"Delete",
                          L"&Pfad kopieren", L"-", L"More", L"L\u00F6schen"}};

  UseLanguage(L"de");
  TranslateComponent(form, L"formtest");
  ExpectShown(form, german);
  form.Show();
  form.CancelBtn.SetFocus();
  // Pumps messages for about 300 ms so the shown form has painted before the screenshot is taken.
  for (int i = 0; i < 20; ++i) {
    Application.ProcessMessages();
    Sleep(15);
  }
  test::SaveScreenshot(L"translated-form-de");

  UseLanguage(L"");
  // Retranslating with the empty language must give back the recorded originals, not translate the
  // German texts back.
  RetranslateComponent(form);
  ExpectShown(form, english);

  UseLanguage(L"de");
  RetranslateComponent(form);
  ExpectShown(form, german);
}

TEST_F(Translate, TextsTheProgramSetsLaterAreItsOwn) {
  TRestoreForm form;
  UseLanguage(L"de");
  TranslateComponent(form, L"formtest");
  // A text set after translation becomes the new original, so it shows unchanged in English and as
  // "Bereit" in German.
  form.CancelBtn.SetCaption(L"Ready");           // set by the program in English
  // A new item list replaces the recorded items, and the chosen index 0 must survive both
  // retranslations.
  form.Kind.SetItems({L"Options", L"Cancel"});  // a new list of items
  form.Kind.SetItemIndex(0);

  UseLanguage(L"");
  RetranslateComponent(form);
  EXPECT_EQ(form.CancelBtn.Caption(), L"Ready");
  EXPECT_EQ(form.Kind.Items(), (std::vector<std::wstring>{L"Options", L"Cancel"}));

  UseLanguage(L"de");
  RetranslateComponent(form);
  EXPECT_EQ(form.CancelBtn.Caption(), L"Bereit");
  EXPECT_EQ(form.Kind.Items(), (std::vector<std::wstring>{L"Optionen", L"Abbrechen"}));
  EXPECT_EQ(form.Kind.ItemIndex(), 0);
  EXPECT_EQ(form.Caption(), L"Wiederherstellen");
}

TEST_F(Translate, ControlsKeepTheirOwnDomain) {
  TRestoreForm form;
  UseLanguage(L"de");
  TranslateComponent(form, L"formtest");
  // The button is translated again with a domain that has no catalogue, so its original "Cancel"
  // shows. The form's retranslation must keep the button in that domain while the group box stays
  // in formtest.
  TranslateComponent(form.CancelBtn, L"no-such-domain");
  EXPECT_EQ(form.CancelBtn.Caption(), L"Cancel");
  RetranslateComponent(form);
  EXPECT_EQ(form.CancelBtn.Caption(), L"Cancel");
  EXPECT_EQ(form.Options.Caption(), L"Optionen");
}

// A form lists its popup menus in creation order, and a destroyed menu drops out of the list.
TEST_F(Translate, AFormKnowsItsMenusAndAMenuMayOutliveItsForm) {
  auto form = std::make_unique<TForm>();
  auto first = std::make_unique<TPopupMenu>(form.get());
  TPopupMenu second(form.get());
  EXPECT_EQ(form->Menus(), (std::vector<TPopupMenu*>{first.get(), &second}));
  first.reset();
  EXPECT_EQ(form->Menus(), std::vector<TPopupMenu*>{&second});
  form.reset();  // the menu's destructor then tells no form
  // Changing the menu after its form is gone must still work.
  second.Items().Add(L"Still here");
}

}  // namespace
