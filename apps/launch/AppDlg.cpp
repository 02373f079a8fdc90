/*
 * The launcher's start dialog and its stored settings. ReadAppDialogSettings and
 * WriteAppDialogSettings map TAppDialogSettings onto an ini section through the kDialog table plus
 * a numbered history. LoadFromIni reads them, and the destructor writes Settings() back to the
 * same file and section. Execute shows the dialog modally: a Start button sets FMode and mrOk, and
 * FormCloseQuery refuses to close until the chosen program exists. The password is then asked for
 * through EnterPassword when it is missing or the account changed.
 */
#include "apps/launch/AppDlg.h"

#include <algorithm>
#include <span>

#include "apps/common/ProgramSettings.h"
#include "files/XlFileUtils.h"
#include "foundation/BuConsts.h"
#include "foundation/ControlUtils.h"
#include "foundation/Crypt.h"
#include "foundation/InitProg.h"
#include "foundation/ListUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "platform/Dialogs.h"
#include "platform/Gettext.h"
#include "platform/MemIniFile.h"
#include "platform/SysUtils.h"
#include "platform/Translate.h"
#include "ui/Icons.h"
#include "ui/ImageLoader.h"
#include "ui/NewPwdDlg.h"
#include "ui/ShowMessageDlg.h"
#include "ui/WinUtils.h"

namespace {

// Indexes into imlGlyphs.
enum TGlyph { giSelect, giStart, giClose };

constexpr wchar_t kHistoryPrefix[] = L"App";

// The dialog's keys in its section, in the file's order; Top and Left are
// written only for a placed dialog.
using A = TAppDialogSettings;
const TSetting<A> kDialog[] = {
    {nullptr, L"Top", &A::Top},
    {nullptr, L"Left", &A::Left},
    {nullptr, L"Height", &A::Height},
    {nullptr, L"Width", &A::Width},
    {nullptr, L"FileManager", &A::FileManager},
    {nullptr, L"Application", &A::Application},
};
// The number of leading kDialog entries skipped when the dialog has no place; it relies on Top and
// Left being the table's first two entries.
constexpr size_t kPlace = 2;  // Top and Left

// The file manager's field names one file; quotes around it are allowed.
std::wstring FileManagerPath(const std::wstring& Text) {
  std::wstring path(Trim(Text));
  // Only a matching pair of outer quotes is removed: "C:\Tools\fm.exe" in quotes gives
  // C:\Tools\fm.exe, while a text that is a single quote character stays as it is.
  if (path.size() >= 2 && path.front() == L'"' && path.back() == L'"') path = path.substr(1, path.size() - 2);
  return path;
}

// An empty path counts as missing without asking the file system.
bool IsExistingFile(const std::wstring& Path) { return !Path.empty() && XlFileExists(Path, true); }

// The logon start gets the password in the ANSI code page: one that does
// not convert unchanged would log on with another password than was typed.
bool LogonPasswordAccepted(TEdit& Field) {
  std::string ansi;
  const TPasswordCheck check = PasswordToAnsi(Field.Text(), kMaxLogonPasswordLength, ansi);
  // The converted bytes are needed only for the check, so they are wiped at once, whatever the
  // result.
  SecureZeroMemory(ansi.data(), ansi.size());
  if (check == pcOk) return true;
  ErrorDialog(PasswordCheckText(check, kMaxLogonPasswordLength));
  Field.SetFocus();
  return false;
}

// The open dialog in the folder of Current, or in the program folder when
// there is none; the chosen file, empty after Cancel.
std::wstring ChooseProgram(const std::wstring& Current, const std::wstring& Title) {
  TOpenDialog dialog;
  dialog.InitialDir = Current.empty() ? ProgramFilesFolder() : ExtractFilePath(Current);
  dialog.Title = Title;
  dialog.DefaultExt = L"exe";
  dialog.Filter = _(L"Programs|*.exe|all|*.*");
  return dialog.Execute() ? dialog.FileName : std::wstring();
}

}  // namespace

void ReadAppDialogSettings(const TMemIniFile& Ini, std::wstring_view Section, TAppDialogSettings& Settings) {
  ReadHistorySection(Ini, Section, kHistoryPrefix, Settings.History, DefaultHistoryCount, false);
  // Placed is only ever set here, never cleared, so a caller's true stays true when the file has
  // no place.
  if (Ini.ValueExists(Section, L"Top") || Ini.ValueExists(Section, L"Left")) Settings.Placed = true;
  // The table read comes after the history, and fields whose keys are missing keep the values
  // Settings came in with.
  ReadSettings<A>(Ini, kDialog, Settings, std::wstring(Section));
}

void WriteAppDialogSettings(TMemIniFile& Ini, std::wstring_view Section, const TAppDialogSettings& Settings) {
  // With Placed false the span starts at index kPlace, so writing begins at Height; Top and Left
  // keys already in the section are left as they were.
  WriteSettings<A>(Ini, std::span(kDialog).subspan(Settings.Placed ? 0 : kPlace), Settings, std::wstring(Section));
  WriteHistorySection(Ini, Section, kHistoryPrefix, false, Settings.History, DefaultHistoryCount, false);
}

std::wstring CommandLineProgram(const std::wstring& CommandLine) {
  std::wstring rest(Trim(CommandLine));
  // Only the first field is returned; any arguments after the program play no part in the
  // existence check.
  return ReadNextQuotedStr(rest, L' ', L'"');
}

bool EnterPassword(const std::wstring& Title, std::wstring& Pwd) {
  // The dialog exists only for this call, so the wrapped OnCloseQuery below cannot outlive the
  // captured Dialog.
  return WithFreshDialog(NewPwdDialog, [&](TNewPwdDialog& Dialog) {
    // The dialog's own check first; a refusal here keeps it open as its own do.
    const auto dialogCheck = Dialog.OnCloseQuery;
    Dialog.OnCloseQuery = [&Dialog, dialogCheck](TControl* Sender, bool& CanClose) {
      if (dialogCheck) dialogCheck(Sender, CanClose);
      // Only an OK close that the dialog's own check allowed reaches the ANSI check; Cancel closes
      // without it.
      if (CanClose && Dialog.ModalResult() == mrOk) CanClose = LogonPasswordAccepted(Dialog.edtPwd);
    };
    return Dialog.Execute(DefaultPos, Title, Pwd, false, false, 8);
  });
}

// --- TAppDialog -------------------------------------------------------------

TAppDialog::TAppDialog()
    : TForm({.Caption = N_(L"Start an application under different user account"),
             .ClientWidth = 480,
             .ClientHeight = 226,
             .BorderStyle = bsSizeable,
             .BorderIcons = biSystemMenu,
             .Position = poMainFormCenter,
             .KeyPreview = true}),
      edAccount(this, {.Name = L"edAccount", .Left = 8, .Top = 26, .Width = 250, .Height = 23}, N_(L"User account:")),
      edFileMgr(
          this,
          {.Name = L"edFileMgr", .Left = 8, .Top = 82, .Width = 330, .Height = 23, .Anchors = akLeft | akTop | akRight},
          N_(L"User selected file manager")),
      bbSelFileMgr(
          this,
          {.Name = L"bbSelFileMgr", .Left = 344, .Top = 75, .Width = 36, .Height = 36, .Anchors = akTop | akRight}),
      bbStartFileMgr(this, {.Name = L"bbStartFileMgr",
                            .Left = 386,
                            .Top = 75,
                            .Width = 86,
                            .Height = 36,
                            .Caption = N_(L"Start"),
                            .Anchors = akTop | akRight}),
      laApp(this, {.Name = L"laApp", .Left = 8, .Top = 122, .Caption = N_(L"Other application")}),
      cbApp(this,
            {.Name = L"cbApp", .Left = 8, .Top = 140, .Width = 330, .Height = 23, .Anchors = akLeft | akTop | akRight}),
      bbSelApp(this,
               {.Name = L"bbSelApp", .Left = 344, .Top = 133, .Width = 36, .Height = 36, .Anchors = akTop | akRight}),
      bbStartApp(this, {.Name = L"bbStartApp",
                        .Left = 386,
                        .Top = 133,
                        .Width = 86,
                        .Height = 36,
                        .Caption = N_(L"Start"),
                        .Anchors = akTop | akRight}),
      CloseBtn(this, {.Name = L"CloseBtn",
                      .Left = 372,
                      .Top = 182,
                      .Width = 100,
                      .Height = 36,
                      .Caption = N_(L"Close"),
                      .Anchors = akRight | akBottom}) {
  edAccount.SetTextHint(N_(L"User account"));
  bbSelFileMgr.SetHint(N_(L"Select file manager"));
  bbStartFileMgr.SetHint(N_(L"Run file manager"));
  cbApp.SetHint(N_(L"Other application"));
  // The history keeps as many programs as the settings file does.
  cbApp.SetDropDownCount(DefaultHistoryCount);
  bbSelApp.SetHint(N_(L"Select application"));
  bbStartApp.SetHint(N_(L"Run selected application"));
  for (TLmButton* button : {&bbSelFileMgr, &bbStartFileMgr, &bbSelApp, &bbStartApp}) button->SetShowHint(true);
  // The glyph indexes of TGlyph must follow the order in which FormCreate adds the icons:
  // app-open, run, close.
  SetButtonGlyphs(imlGlyphs, {{&bbSelFileMgr, giSelect},
                              {&bbStartFileMgr, giStart},
                              {&bbSelApp, giSelect},
                              {&bbStartApp, giStart},
                              {&CloseBtn, giClose}});
  CloseBtn.SetCancel(true);
  // Escape presses CloseBtn, and its mrCancel makes FormCloseQuery let the dialog close without
  // any check.
  CloseBtn.SetModalResult(mrCancel);

  OnShow = [this](TControl*) { FormShow(); };
  OnCloseQuery = [this](TControl*, bool& CanClose) { FormCloseQuery(CanClose); };
  OnAfterMonitorDpiChanged = [this](TControl*, int OldDPI, int NewDPI) { FormAfterMonitorDpiChanged(OldDPI, NewDPI); };
  bbStartFileMgr.OnClick = [this](TControl*) { bbStartFileMgrClick(); };
  bbStartApp.OnClick = [this](TControl*) { bbStartAppClick(); };
  bbSelFileMgr.OnClick = [this](TControl*) { bbSelFileMgrClick(); };
  bbSelApp.OnClick = [this](TControl*) { bbSelAppClick(); };
  // Runs last, once every control and handler exists, because it translates the controls and
  // records the form's size as the designed one.
  FormCreate();
}

TAppDialog::~TAppDialog() {
  try {
    // Writing the settings file can throw, and the exception must not leave the destructor, so it
    // is handled here.
    FormDestroy();
  } catch (...) {
    HandleCurrentException();
  }
}

void TAppDialog::FormCreate() {
  TranslateComponent(*this);
  AddIcons(imlGlyphs, {L"app-open", L"run", L"close"});
  LoadDefaultIcons({&imlGlyphs.SVGIconItems()});
  SetReadOnlyTabStops(*this, ScreenReaderActive);
  FMode = amFileMgr;
  // Recorded before LoadFromIni can resize the form, so these hold the designed size at the DPI
  // the form was made at.
  FDesignWidth = Width();
  FDesignHeight = Height();
  imlGlyphs.DPIChanged(PixelsPerInch());
}

void TAppDialog::FormAfterMonitorDpiChanged(int OldDPI, int NewDPI) {
  // The pictures follow by themselves; the least size goes with the form.
  FDesignWidth = MulDiv(FDesignWidth, NewDPI, OldDPI);
  FDesignHeight = MulDiv(FDesignHeight, NewDPI, OldDPI);
}

void TAppDialog::FormShow() {
  FitFormToWorkArea(*this);
  // Set after the first show, so a dialog that was shown always writes its place on destruction.
  FPlaced = true;
}

TAppDialogSettings TAppDialog::Settings() const {
  TAppDialogSettings settings;
  // A dialog never shown has no place of its own yet.
  settings.Placed = FPlaced;
  settings.Top = Top();
  settings.Left = Left();
  settings.Height = Height();
  settings.Width = Width();
  settings.FileManager = edFileMgr.Text();
  settings.Application = cbApp.Text();
  // The history is the combo's list as it stands, including entries added during this run.
  settings.History = cbApp.Items();
  return settings;
}

void TAppDialog::LoadFromIni(const std::wstring& AIniName, const std::wstring& ASection) {
  FIniName = AIniName;
  FSection = ASection;
  // The name and section are kept even when one is empty; then nothing is read here and
  // FormDestroy writes nothing.
  if (FIniName.empty() || FSection.empty()) return;
  // Starting from the current values means keys missing from the file leave the dialog's designed
  // values in place.
  TAppDialogSettings settings = Settings();
  ReadAppDialogSettings(TMemIniFile(FIniName), FSection, settings);
  cbApp.SetItems(settings.History);
  cbApp.SetText(settings.Application);
  edFileMgr.SetText(settings.FileManager);
  // A size below the designed one would cut the buttons off.
  SetBounds(settings.Left, settings.Top, std::max(settings.Width, FDesignWidth),
            std::max(settings.Height, FDesignHeight));
  if (settings.Placed) {
    FPlaced = true;
    // Only a stored place switches to poDesigned; otherwise the constructor's poMainFormCenter
    // stays.
    SetPosition(poDesigned);
  }
}

void TAppDialog::FormDestroy() {
  if (FIniName.empty() || FSection.empty()) return;
  TMemIniFile ini(FIniName);
  // The launcher's settings file is UTF-16LE; one made here is no other.
  if (!XlFileExists(FIniName, true)) ini.SetEncoding(TTextEncoding::Utf16LE);
  WriteAppDialogSettings(ini, FSection, Settings());
  // The writes above change only the copy in memory; UpdateFile puts it on disk.
  ini.UpdateFile();
}

void TAppDialog::bbStartFileMgrClick() {
  // FMode is set before mrOk so that FormCloseQuery checks the program that belongs to the pressed
  // button.
  FMode = amFileMgr;
  SetModalResult(mrOk);
}

void TAppDialog::bbStartAppClick() {
  FMode = amApp;
  SetModalResult(mrOk);
}

void TAppDialog::bbSelFileMgrClick() {
  // The field's current file, without quotes, gives the open dialog its folder; Cancel leaves the
  // field unchanged.
  if (const std::wstring file = ChooseProgram(FileManagerPath(edFileMgr.Text()), _(L"Select file manager"));
      !file.empty())
    edFileMgr.SetText(file);
}

void TAppDialog::bbSelAppClick() {
  // The chosen file is quoted when it holds a blank, so that CommandLineProgram later reads it
  // back as a single field.
  if (const std::wstring file = ChooseProgram(CommandLineProgram(cbApp.Text()), _(L"Select application"));
      !file.empty())
    AddComboHistory(cbApp, QuoteIfNeeded(file, L" "));
}

void TAppDialog::FormCloseQuery(bool& CanClose) {
  // Every close other than a Start button passes without checks.
  if (ModalResult() != mrOk) return;
  if (FMode == amFileMgr) {
    // Returning here leaves CanClose true, so the dialog closes for the file manager.
    if (IsExistingFile(FileManagerPath(edFileMgr.Text()))) return;
    ErrorDialog(_(L"Please specify a file manager!"));
    edFileMgr.SetFocus();
  } else {
    if (IsExistingFile(CommandLineProgram(cbApp.Text()))) {
      // The line started goes to the top of the history.
      AddComboTextToHistory(cbApp);
      return;
    }
    ErrorDialog(_(L"Please specify an application!"));
    cbApp.SetFocus();
  }
  // Reached only after an error message; the dialog stays open with focus on the field at fault.
  CanClose = false;
}

bool TAppDialog::Execute(std::wstring& User, std::wstring& Pwd, std::wstring& App) {
  edAccount.SetText(User);
  // Keeps the account that was offered, so a change made in the dialog can be told apart.
  const std::wstring shownUser = User;
  if (ShowModal() != mrOk) return false;
  const std::wstring account = edAccount.Text();
  // A stored password is reused only for the same account. Example: Pwd non-empty and the account
  // unchanged asks nothing, while an edited account asks even though a password is stored.
  if (Pwd.empty() || !SameFileName(account, shownUser)) {
    std::wstring entered;
    const bool ok = EnterPassword(_(L"Password for user: ") + account, entered);
    if (ok) Pwd = entered;
    // entered is wiped in both outcomes; on OK, Pwd already holds its copy.
    SecureZeroMemory(entered.data(), entered.size() * sizeof(wchar_t));
    // Returning before User and App are assigned means a cancelled password question leaves all
    // three arguments unchanged.
    if (!ok) return false;
  }
  User = account;
  // A file manager path with blanks is quoted: unquoted, the system would
  // try "C:\Program.exe" for "C:\Program Files\...".
  App = FMode == amApp ? cbApp.Text() : QuoteIfNeeded(FileManagerPath(edFileMgr.Text()), L" ");
  return true;
}
