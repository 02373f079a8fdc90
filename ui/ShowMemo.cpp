/*
 * A viewer for text and log files. It reads a file, decodes it in a code page that is either
 * chosen or detected, and shows it in a read-only memo. The user can search, jump between section
 * and error markers, change the font and code page, print, export to zip, and delete a selection
 * or the whole file. ShowLogFile creates a single viewer in GViewer, mirrored by ShowTextDialog; a
 * modal run frees it afterwards, while a non-modal viewer stays and shows the files of later
 * calls. View settings come from the file named to LoadPrinterSettings and are written back on
 * destruction; FLineCount, FCodePage and FEncoding link loading, status, search and saving.
 */
#include "ui/ShowMemo.h"

#include <algorithm>
#include <climits>

#include "files/XlFileUtils.h"
#include "foundation/InitProg.h"
#include "foundation/PathUtils.h"
#include "platform/Format.h"
#include "platform/Gettext.h"
#include "platform/MemIniFile.h"
#include "platform/Printers.h"
#include "platform/StrUtils.h"
#include "platform/SysUtils.h"
#include "platform/Translate.h"
#include "ui/Icons.h"
#include "ui/ImageLoader.h"
#include "ui/ShowMessageDlg.h"
#include "ui/TextPrint.h"
#include "ui/ZipExport.h"

// Points at the same object as GViewer; it is set right after GViewer is created and cleared
// before GViewer is reset, so it is never left pointing at a freed viewer.
TShowTextDialog* ShowTextDialog = nullptr;

namespace {

// Owns the one viewer; ShowLogFile creates it on demand and FreeShowTextDialog destroys it, which
// runs FormDestroy and writes the view settings.
std::unique_ptr<TShowTextDialog> GViewer;
// The settings file named to LoadPrinterSettings, where the viewer keeps [View].
std::wstring GViewIniName;

// The settings section for bounds, font, export folder and search text, used by both
// LoadViewSettings and FormDestroy.
const wchar_t kView[] = L"View";

// Indexes into imlGlyphs, in the order the list is filled.
enum TGlyph {
  // The enumerators are positions in the list FormCreate hands to AddIcons, so a new glyph needs
  // the same place in both lists.
  giOpen,
  giRefresh,
  giDelete,
  giPrinter,
  giSearch,
  giPrevSect,
  giNextSect,
  giPrevError,
  giNextError,
  giFont,
  giCodePage,
  giExport,
  giClose
};

// Button widths at 96 dpi: with a caption, without one, and the Close button.
constexpr int kCaptionWidth = 101;
// Used for the glyph-only buttons; LayoutButtons adds each shown button's width to place the next
// one.
constexpr int kGlyphWidth = 46;
constexpr int kCloseWidth = 131;

// The lines of a text as the memo holds it: a last empty line after a final
// line break is no line.
int CountLines(const std::wstring& Text) {
  // Only "\r\n" counts as a break: "a\r\nb" gives 2, "a\r\nb\r\n" also gives 2, and a lone "\n"
  // does not split a line.
  if (Text.empty()) return 0;
  int breaks = 0;
  // Resumes two characters on so the pair just counted is not found again.
  for (size_t pos = Text.find(L"\r\n"); pos != std::wstring::npos; pos = Text.find(L"\r\n", pos + 2)) ++breaks;
  return Text.ends_with(L"\r\n") ? breaks : breaks + 1;
}

// Keeps only the four style bits, so any other bits in a stored FontStyle integer are dropped
// before they reach the font.
TFontStyles StyleOf(int32_t Mask) {
  return static_cast<TFontStyles>(Mask) & (fsBold | fsItalic | fsUnderline | fsStrikeOut);
}

}  // namespace

// --- TShowTextDialog -----------------------------------------------------------

TShowTextDialog::TShowTextDialog()
    : TForm({.ClientWidth = 973,
             .ClientHeight = 512,
             .BorderStyle = bsSizeable,
             .Position = poMainFormCenter,
             .KeyPreview = true}),
      TopPanel(this, {.Name = L"TopPanel", .Height = 51, .Align = alTop}),
      OpenBtn(&TopPanel, {.Name = L"OpenBtn",
                          .Left = 2,
                          .Top = 2,
                          .Width = kCaptionWidth,
                          .Height = 46,
                          .Caption = DN_(L"dialogs-svg", L"&Open")}),
      ExportBtn(&TopPanel, {.Name = L"ExportBtn", .Left = 2, .Top = 2, .Width = kGlyphWidth, .Height = 46}),
      UpdateBtn(&TopPanel, {.Name = L"UpdateBtn", .Left = 2, .Top = 2, .Width = kGlyphWidth, .Height = 46}),
      FontBtn(&TopPanel, {.Name = L"FontBtn", .Left = 2, .Top = 2, .Width = kGlyphWidth, .Height = 46}),
      EncBtn(&TopPanel, {.Name = L"EncBtn", .Left = 2, .Top = 2, .Width = kGlyphWidth, .Height = 46}),
      PrintBtn(&TopPanel, {.Name = L"PrintBtn",
                           .Left = 2,
                           .Top = 2,
                           .Width = kCaptionWidth,
                           .Height = 46,
                           .Caption = DN_(L"dialogs-svg", L"&Print")}),
      DeleteBtn(&TopPanel, {.Name = L"DeleteBtn",
                            .Left = 2,
                            .Top = 2,
                            .Width = kCaptionWidth,
                            .Height = 46,
                            .Caption = DN_(L"dialogs-svg", L"&Delete")}),
      SearchBtn(&TopPanel, {.Name = L"SearchBtn",
                            .Left = 2,
                            .Top = 2,
                            .Width = kCaptionWidth,
                            .Height = 46,
                            .Caption = DN_(L"dialogs-svg", L"&Search")}),
      PrevSectBtn(&TopPanel, {.Name = L"PrevSectBtn", .Left = 2, .Top = 2, .Width = kGlyphWidth, .Height = 46}),
      NextSectBtn(&TopPanel, {.Name = L"NextSectBtn", .Left = 2, .Top = 2, .Width = kGlyphWidth, .Height = 46}),
      PrevErrBtn(&TopPanel, {.Name = L"PrevErrBtn", .Left = 2, .Top = 2, .Width = kGlyphWidth, .Height = 46}),
      NextErrBtn(&TopPanel, {.Name = L"NextErrBtn", .Left = 2, .Top = 2, .Width = kGlyphWidth, .Height = 46}),
      EndeBtn(&TopPanel, {.Name = L"EndeBtn",
                          .Left = 973 - kCloseWidth - 2,
                          .Top = 2,
                          .Width = kCloseWidth,
                          .Height = 46,
                          .Caption = DN_(L"dialogs-svg", L"Close"),
                          .Anchors = akTop | akRight}),
      StatusBar(this, {.Name = L"StatusBar"}),
      Memo(this, {.Name = L"Memo", .Align = alClient}) {
  // Each row gives a button its glyph and, where the pointer is not null, a hint; the loop below
  // applies them in one pass.
  TopPanel.SetBevelOuter(bvNone);
  const struct {
    TLmButton* Button;
    TGlyph Glyph;
    const wchar_t* Hint;
  } buttons[] = {
      {&OpenBtn, giOpen, nullptr},
      {&ExportBtn, giExport, DN_(L"dialogs-svg", L"Save as zip")},
      {&UpdateBtn, giRefresh, DN_(L"dialogs-svg", L"Update")},
      {&FontBtn, giFont, DN_(L"dialogs-svg", L"Select font")},
      {&EncBtn, giCodePage, DN_(L"dialogs-svg", L"Select codepage")},
      {&PrintBtn, giPrinter, nullptr},
      {&DeleteBtn, giDelete, nullptr},
      {&SearchBtn, giSearch, nullptr},
      {&PrevSectBtn, giPrevSect, DN_(L"dialogs-svg", L"Go to previous section")},
      {&NextSectBtn, giNextSect, DN_(L"dialogs-svg", L"Go to next section")},
      {&PrevErrBtn, giPrevError, DN_(L"dialogs-svg", L"Go to previous error")},
      {&NextErrBtn, giNextError, DN_(L"dialogs-svg", L"Go to next error")},
      {&EndeBtn, giClose, nullptr},
  };
  for (const auto& b : buttons) {
    b.Button->SetImages(&imlGlyphs);
    b.Button->SetImageIndex(b.Glyph);
    // Buttons built without a caption get the glyph above, captioned ones get it to the left of
    // the text.
    b.Button->SetLayout(b.Button->Caption().empty() ? blGlyphTop : blGlyphLeft);
    if (b.Hint) b.Button->SetHint(b.Hint);
    b.Button->SetShowHint(true);
  }
  // As the Cancel button with mrCancel, Close ends a modal run on Esc or click; the non-modal case
  // is handled in EndeBtnClick and FormKeyDown.
  EndeBtn.SetCancel(true);
  EndeBtn.SetModalResult(mrCancel);
  // Panel 0 shows the caret line, panel 1 the code page name and panel 2 the message from a
  // section or error jump that found nothing.
  StatusBar.AddPanel(150);
  StatusBar.AddPanel(250);
  StatusBar.AddPanel(50);
  Memo.SetReadOnly(true);
  Memo.SetWordWrap(false);
  Memo.SetScrollBars(ssBoth);
  // Keeps a search hit highlighted while the find dialog has the focus.
  Memo.SetHideSelection(false);
  // Courier New 8 is also the fallback FormDestroy writes when the memo has no font.
  TFont fixed;
  fixed.SetName(L"Courier New");
  fixed.SetSize(8);
  Memo.SetFont(fixed);
  SetDefaultMonitor(dmDesktop);

  OpenDialog.Options |= ofFileMustExist | ofPathMustExist;
  // Only fixed-pitch fonts from 6 to 24 points are offered, so columns in logs stay aligned.
  FontDialog.Options = fdFixedPitchOnly | fdNoSimulations | fdNoVectorFonts;
  FontDialog.MinFontSize = 6;
  FontDialog.MaxFontSize = 24;
  SaveDialog.DefaultExt = L"zip";

  OnShow = [this](TControl*) { FormShow(); };
  OnActivate = [this](TControl*) { FormActivate(); };
  // The width at closing is kept in FLWidth, and FormShow applies it again, so the next showing
  // keeps the width the user left.
  OnClose = [this](TControl*, TCloseAction&) { FLWidth = Width(); };
  OnKeyDown = [this](TControl*, WORD& Key, TShiftState Shift) { FormKeyDown(Key, Shift); };
  OpenBtn.OnClick = [this](TControl*) { OpenBtnClick(); };
  UpdateBtn.OnClick = [this](TControl*) { UpdateBtnClick(); };
  ExportBtn.OnClick = [this](TControl*) { ExportBtnClick(); };
  FontBtn.OnClick = [this](TControl*) { FontBtnClick(); };
  EncBtn.OnClick = [this](TControl*) { EncBtnClick(); };
  PrintBtn.OnClick = [this](TControl*) { PrintBtnClick(); };
  DeleteBtn.OnClick = [this](TControl*) { DeleteBtnClick(); };
  SearchBtn.OnClick = [this](TControl*) { SearchBtnClick(); };
  PrevSectBtn.OnClick = [this](TControl*) { SectionClick(false); };
  NextSectBtn.OnClick = [this](TControl*) { SectionClick(true); };
  PrevErrBtn.OnClick = [this](TControl*) { ErrorClick(false); };
  NextErrBtn.OnClick = [this](TControl*) { ErrorClick(true); };
  EndeBtn.OnClick = [this](TControl*) { EndeBtnClick(); };
  Memo.OnKeyUp = [this](TControl*, WORD& Key, TShiftState) { MemoKeyUp(Key); };
  // Clicks and key releases move the caret, so the line number in panel 0 is refreshed after each.
  Memo.OnMouseDown = [this](TControl*) { UpdateStatus(); };
  FindDialog.OnFind = [this](TFindDialog&) { FindDialogFind(); };
  FindDialog.OnClose = [this](TFindDialog&) { FindDialogClose(); };
  // The value handed to OnSelect becomes FCodePage in CodePageSelect, which then reloads the file.
  ListSelectDialog.OnSelect = [this](int AIndex) { CodePageSelect(AIndex); };
  // Runs last, after all handlers are set, because it needs the constructed controls.
  FormCreate();
}

// FormDestroy can throw while writing the settings file; the catch keeps the exception from
// leaving the destructor, which would end the program.
TShowTextDialog::~TShowTextDialog() {
  try {
    FormDestroy();
  } catch (...) {
    // The settings could not be written: the user is told, the viewer goes
    // all the same.
    HandleCurrentException();
  }
}

void TShowTextDialog::FormCreate() {
  TranslateComponent(*this, L"dialogs-svg");
  // The names must stay in TGlyph order, since the buttons pick their images by those indexes.
  AddIcons(imlGlyphs,
           {L"doc-open", L"refresh", L"doc-delete", L"printer", L"doc-view", L"goto-prev-sect", L"goto-next-sect",
            L"goto-prev-error", L"goto-next-error", L"font", L"codepage", L"doc-save-zip", L"close"});
  LoadIcons(L"dialogs", {&imlGlyphs.SVGIconItems()});
  FPrinterSettings.Init();
  // Until LoadViewSettings or a close changes it, FormShow restores the design width.
  FLWidth = Width();
  // The export folder starts at the documents folder; a stored ExportPath or a later export
  // replaces it.
  FExportPath = DocumentsFolder();
  // Scales the icon list to the form's current pixels per inch.
  imlGlyphs.DPIChanged(PixelsPerInch());
}

void TShowTextDialog::FormDestroy() {
  // FIniName is set only by LoadViewSettings, so settings are written only when they were read,
  // and only to a file that still exists.
  if (FIniName.empty() || !XlFileExists(FIniName, true)) return;
  TMemIniFile ini(FIniName);
  ini.WriteInteger(kView, L"Top", Top());
  ini.WriteInteger(kView, L"Left", Left());
  ini.WriteInteger(kView, L"Height", Height());
  ini.WriteInteger(kView, L"Width", Width());
  ini.WriteString(kView, L"ExportPath", FExportPath);
  const TFont* font = Memo.Font();
  ini.WriteString(kView, L"FontName", font ? font->Name() : L"Courier New");
  ini.WriteInteger(kView, L"FontSize", font ? font->Size() : 8);
  // Stored as an integer; LoadViewSettings reads it back through StyleOf.
  ini.WriteInteger(kView, L"FontStyle", font ? static_cast<int32_t>(font->Style()) : 0);
  ini.WriteString(kView, L"SearchString", FSrchText);
  // TMemIniFile keeps its changes in memory until this call writes them to disk.
  ini.UpdateFile();
}

void TShowTextDialog::LoadViewSettings(const std::wstring& AIniName) {
  // With no usable file the form keeps its designed position and font, and FormDestroy later
  // writes nothing.
  if (AIniName.empty() || !XlFileExists(AIniName, true)) return;
  FIniName = AIniName;
  // Tells Execute not to call PlaceForm, so the stored position is kept.
  FPosFromIni = true;
  const TMemIniFile ini(AIniName);
  const int top = ini.ReadInteger(kView, L"Top", Top());
  const int left = ini.ReadInteger(kView, L"Left", Left());
  const int height = ini.ReadInteger(kView, L"Height", Height());
  const int width = ini.ReadInteger(kView, L"Width", Width());
  // Set before SetBounds so the centring given in the constructor does not move the form from the
  // stored bounds.
  SetPosition(poDesigned);
  SetBounds(left, top, width, height);
  // Without this, FormShow would set the width back to the old FLWidth.
  FLWidth = Width();
  FExportPath = ini.ReadString(kView, L"ExportPath", FExportPath);
  TFont font = Memo.Font() ? *Memo.Font() : TFont();
  font.SetName(ini.ReadString(kView, L"FontName", font.Name()));
  font.SetSize(ini.ReadInteger(kView, L"FontSize", font.Size()));
  font.SetStyle(StyleOf(ini.ReadInteger(kView, L"FontStyle", 0)));
  Memo.SetFont(font);
  // SearchBtnClick puts this text into the find dialog.
  FSrchText = ini.ReadString(kView, L"SearchString", L"");
}

void TShowTextDialog::Execute(const std::wstring& Title, const std::wstring& TextDatei, const std::wstring& PrevCap1,
                              const std::wstring& NextCap1, const std::wstring& SrchText1, const std::wstring& PrevCap2,
                              const std::wstring& NextCap2, const std::wstring& SrchText2, const std::wstring& Filter,
                              POINT APos, int Line, TShowDlgType DlgType, TShowDlgButtons Buttons,
                              const TPrinterSettings& PrtSettings, int CodePage) {
  // Stores the printer settings before the other overload runs, so FormShow's printer check sees
  // them.
  FPrinterSettings = PrtSettings;
  Execute(Title, TextDatei, PrevCap1, NextCap1, SrchText1, PrevCap2, NextCap2, SrchText2, Filter, APos, Line, DlgType,
          Buttons, CodePage);
}

void TShowTextDialog::Execute(const std::wstring& Title, const std::wstring& TextDatei, const std::wstring& PrevCap1,
                              const std::wstring& NextCap1, const std::wstring& SrchText1, const std::wstring& PrevCap2,
                              const std::wstring& NextCap2, const std::wstring& SrchText2, const std::wstring& Filter,
                              POINT APos, int Line, TShowDlgType DlgType, TShowDlgButtons Buttons, int CodePage) {
  // Only a non-modal viewer can still be visible here; a modal one has returned from ShowModal or
  // been freed.
  if (Visible()) {
    // A non-modal viewer from an earlier call shows the new file where it is.
    if (XlFileExists(TextDatei, true)) ShowFile(TextDatei);
    SetForegroundWindow(Handle());
    return;
  }
  // Positions from the settings file win over APos.
  if (!FPosFromIni) PlaceForm(*this, APos, false);
  FTitle = Title;
  SetCaption(Title + L" [" + TextDatei + L"]");
  FFilter = Filter;
  // The line ShowFile scrolls to; a value outside 1 to FLineCount - 1 shows the end of the text.
  FLPos = Line;
  FSectText = SrchText1;
  FErrText = SrchText2;
  LayoutButtons(Buttons, PrevCap1, NextCap1, PrevCap2, NextCap2);
  // The code page list is built once, on the first call that asks for the code page button.
  if ((Buttons & sbCodepage) && FCodePageList.empty())
    GetCodePageList(FCodePageList, dgettext(L"dialogs-svg", L"Automatic"));
  // Once FCodePage is nonzero, a code page chosen by the user or set by a fallback outlasts the
  // CodePage of later calls.
  if (FCodePage == 0) FCodePage = CodePage;
  FDlgType = DlgType;
  // When the file is missing, the dialog is not shown and FTextName keeps its earlier value.
  if (!XlFileExists(TextDatei, true)) {
    ErrorDialog(dgettext(L"dialogs-svg", L"File: ") +
                Format(dgettext(L"dialogs-svg", L"\"%s\" not found!"), {TextDatei}));
    return;
  }
  // FormShow loads this name through ShowFile when the form appears.
  FTextName = TextDatei;
  if (DlgType == stModal) {
    ShowModal();
  } else {
    Show();
  }
}

void TShowTextDialog::LayoutButtons(TShowDlgButtons Buttons, const std::wstring& PrevCap1, const std::wstring& NextCap1,
                                    const std::wstring& PrevCap2, const std::wstring& NextCap2) {
  // Buttons are laid out left to right from a margin of 2 pixels at 96 dpi; for example, Open
  // (101) and Export (46) land at 2 and 103, and the next button at 149.
  int x = ScaleFrom96(2, PixelsPerInch());
  const auto place = [&](TLmButton& Button, bool Shown) {
    Button.SetVisible(Shown);
    if (!Shown) return;
    Button.SetLeft(x);
    // Neighbouring buttons touch; one on top of the other's edge would hide it.
    x += Button.Width();
  };
  const struct {
    TLmButton* Button;
    TShowDlgBtn Member;
  } row[] = {{&OpenBtn, sbOpen},    {&ExportBtn, sbExport}, {&UpdateBtn, sbOpen},  {&FontBtn, sbFont},
             {&EncBtn, sbCodepage}, {&PrintBtn, sbPrint},   {&DeleteBtn, sbErase}, {&SearchBtn, sbSearch}};
  for (const auto& r : row) place(*r.Button, (Buttons & r.Member) != 0);
  place(PrevSectBtn, (Buttons & sbSection) != 0);
  place(NextSectBtn, (Buttons & sbSection) != 0);
  if (Buttons & sbSection) {
    // The caller's captions become the jump buttons' hints and replace the default ones.
    PrevSectBtn.SetHint(PrevCap1);
    NextSectBtn.SetHint(NextCap1);
  }
  place(PrevErrBtn, (Buttons & sbError) != 0);
  place(NextErrBtn, (Buttons & sbError) != 0);
  if (Buttons & sbError) {
    PrevErrBtn.SetHint(PrevCap2);
    NextErrBtn.SetHint(NextCap2);
  }
}

void TShowTextDialog::FormShow() {
  // Keeps the entries in the order they are assigned, which the preselected position in
  // EncBtnClick depends on.
  ListSelectDialog.SetSorted(false);
  ListSelectDialog.SetListWidth(ClientWidth() / 4);
  try {
    // When there is no printer, or the printer query throws, the name is cleared and Print is
    // disabled.
    TPrinter& printer = Printer();
    if (printer.Printers().empty()) {
      FPrinterSettings.PrtName.clear();
    } else {
      const auto& names = printer.Printers();
      const auto found = std::find(names.begin(), names.end(), FPrinterSettings.PrtName);
      // A stored name that is no longer installed gives index -1; the name of whatever printer is
      // then selected is read back into the settings.
      printer.SetPrinterIndex(found == names.end() ? -1 : static_cast<int>(found - names.begin()));
      FPrinterSettings.PrtName = names[static_cast<size_t>(printer.PrinterIndex())];
    }
  } catch (const Exception&) {
    FPrinterSettings.PrtName.clear();
  }
  PrintBtn.SetEnabled(!FPrinterSettings.PrtName.empty());
  SetWidth(FLWidth);
  FitFormToWorkArea(*this);
  // An empty name reloads FTextName, the file set by Execute.
  ShowFile(L"");
}

void TShowTextDialog::FormActivate() { Memo.SetFocus(); }

bool TShowTextDialog::Load(const std::wstring& FileName, std::wstring& Reason) {
  // An empty name means reload; a given name replaces FTextName even when reading then fails.
  if (!FileName.empty()) FTextName = FileName;
  std::string bytes;
  const DWORD error = ReadTextFileBytes(FTextName, bytes);
  if (error) {
    // A read error fills Reason and leaves the memo and FLineCount as they were; ShowFile then
    // shows the reason.
    Reason = error == ERROR_FILE_TOO_LARGE ? dgettext(L"dialogs-svg", L"The file is larger than 2 GB.")
                                           : SysErrorMessage(error);
    return false;
  }
  std::wstring text;
  // DecodeText also fills FEncoding, which names the code page in the status bar and is used by
  // SaveTextFile.
  if (!DecodeText(bytes, static_cast<UINT>(FCodePage), text, FEncoding)) {
    ErrorDialogAt(BottomRightPos(EncBtn), dgettext(L"dialogs-svg", L"Invalid code page - Windows default is used!"));
    // The fallback is kept in FCodePage, so later reloads use the Windows ANSI code page without
    // warning again.
    FCodePage = static_cast<int>(GetACP());
    DecodeText(bytes, GetACP(), text, FEncoding);
  }
  // Frees the raw bytes before the memo takes its copy of the text.
  bytes.clear();
  bytes.shrink_to_fit();
  // Counted from the decoded text before it goes into the memo, because the jumps and UpdateStatus
  // use FLineCount rather than the memo's own count.
  FLineCount = CountLines(text);
  Memo.SetText(text);
  StatusBar.SetPanelText(1, CodePageName(FEncoding.CodePage));
  return true;
}

void TShowTextDialog::ShowFile(const std::wstring& FileName) {
  std::wstring reason;
  if (!Load(FileName, reason)) {
    // The error message is one line, so the counter matches what the memo now shows.
    FLineCount = 1;
    Memo.SetText(
        L"*** " +
        Format(dgettext(L"dialogs-svg", L"Error loading file: \"%s\""), {FileName.empty() ? FTextName : FileName}) +
        L" - " + reason);
    StatusBar.SetPanelText(1, L"");
    UpdateStatus();
    return;
  }
  if (FLPos > 0 && FLPos < FLineCount) {
    Memo.SetSelStart(Memo.LineIndex(FLPos - 1));
    Memo.ScrollToLine(FLPos - 1);
  } else {
    // LineIndex(FLineCount) is the empty line after a final break, which exists only when the text
    // ends with "\r\n".
    Memo.ScrollToLine(Memo.LineCount());
    // The end of a text that ends with a line break; otherwise the caret stays.
    if (const int index = Memo.LineIndex(FLineCount); index >= 0) Memo.SetSelStart(index);
    Memo.ScrollCaret();
  }
  UpdateStatus();
  // After a load, a repeated search (F3) runs upward.
  FindDialog.SetOptions(FindDialog.Options() & ~frDown);
}

void TShowTextDialog::ReloadText() {
  // A hidden viewer is not reloaded; the next FormShow loads the file anyway.
  if (Visible()) ShowFile(L"");
}

void TShowTextDialog::UpdateStatus() {
  // CaretLine is zero-based; both numbers are shown with one added.
  StatusBar.SetPanelText(0,
                         Format(dgettext(L"dialogs-svg", L" Line: %u of %u"), {Memo.CaretLine() + 1, FLineCount + 1}));
}

bool TShowTextDialog::SearchMemo(bool ScrollMore, const std::wstring& Text, TFindOptions Options, bool Reverse) {
  if (Text.empty() || FLineCount == 0) return false;
  const std::wstring buffer = Memo.Text();
  if (buffer.empty()) return false;
  TStringSearchOptions options = 0;
  // Reverse flips the dialog's direction: frDown with Reverse searches up, and without frDown it
  // searches down.
  if (((Options & frDown) != 0) != Reverse) options |= soDown;
  if (Options & frMatchCase) options |= soMatchCase;
  if (Options & frWholeWord) options |= soWholeWord;
  // The current selection is passed so that the search starts from it and can move past the last
  // hit.
  const size_t found =
      SearchBuf(buffer, static_cast<size_t>(Memo.SelStart()), static_cast<size_t>(Memo.SelLength()), Text, options);
  // On no match the selection and view stay as they were.
  if (found == std::wstring::npos) return false;
  Memo.SetSelStart(static_cast<int>(found));
  Memo.SetSelLength(static_cast<int>(Text.size()));
  Memo.ScrollCaret();
  // Only forward jumps ask for this: when the hit is below the top visible line, the view is moved
  // to the first visible line plus two.
  if (ScrollMore && Memo.FirstVisibleLine() < Memo.LineFromChar(static_cast<int>(found)))
    Memo.ScrollToLine(Memo.FirstVisibleLine() + 2);
  return true;
}

void TShowTextDialog::SearchAgain(bool Reverse) {
  const std::wstring text = FindDialog.FindText();
  // Uses the dialog's last text and options, so F3 repeats whatever Jump or the find dialog
  // searched for last.
  if (SearchMemo(false, text, FindDialog.Options(), Reverse)) {
    UpdateStatus();
  } else {
    ErrorDialog(Format(dgettext(L"dialogs-svg", L"\"%s\" not found!"), {text}));
  }
}

void TShowTextDialog::FindDialogFind() { SearchAgain(false); }

// Kept in FSrchText for the next search, and written to the settings by FormDestroy.
void TShowTextDialog::FindDialogClose() { FSrchText = FindDialog.FindText(); }

void TShowTextDialog::SearchBtnClick() {
  FindDialog.Position = TopRightPos(SearchBtn);
  FindDialog.SetFindText(FSrchText);
  // A search started from the button always begins downward.
  FindDialog.SetOptions(FindDialog.Options() | frDown);
  FindDialog.Execute();
}

void TShowTextDialog::CaretAfterLastLine() {
  const int index = Memo.LineIndex(FLineCount);
  // Without a final line break the line after the last is the end of the text.
  Memo.SetSelStart(index >= 0 ? index : INT_MAX);
}

void TShowTextDialog::Jump(const std::wstring& Marker, bool Next, const std::wstring& NotFound, bool ScrollToEnd) {
  FindDialog.SetFindText(Marker);
  // The marker becomes the find text with the jump's direction, so a following F3 continues the
  // same jump.
  FindDialog.SetOptions(Next ? FindDialog.Options() | frDown : FindDialog.Options() & ~frDown);
  // A forward jump passes ScrollMore, which moves the view a little further after the hit.
  if (SearchMemo(Next, Marker, FindDialog.Options(), false)) {
    StatusBar.SetPanelText(2, L"");
  } else {
    // On a miss, a forward jump leaves the caret past the last line and a backward jump at the
    // top; in both cases panel 2 shows the message.
    if (Next) {
      CaretAfterLastLine();
      // Section jumps scroll to the end of the text; error jumps only move the caret.
      if (ScrollToEnd) Memo.ScrollCaret();
    } else {
      Memo.SetSelStart(0);
      Memo.ScrollCaret();
    }
    StatusBar.SetPanelText(2, NotFound);
  }
  UpdateStatus();
}

void TShowTextDialog::SectionClick(bool Next) {
  // FSectText and FErrText come from SrchText1 and SrchText2 of Execute; when they are empty,
  // SearchMemo finds nothing and the jump goes to the end or the top.
  Jump(FSectText, Next, dgettext(L"dialogs-svg", L"No further sections!"), true);
}

void TShowTextDialog::ErrorClick(bool Next) {
  Jump(FErrText, Next, dgettext(L"dialogs-svg", L"No further errors!"), false);
}

void TShowTextDialog::CodePageSelect(int AIndex) {
  // Reloads the current file at once with the new code page.
  FCodePage = AIndex;
  ShowFile(L"");
}

void TShowTextDialog::EncBtnClick() {
  std::vector<TListSelectItem> items;
  int current = -1;
  for (const TCodePageEntry& entry : FCodePageList) {
    // current stays -1 when FCodePage matches no entry, so no entry is preselected.
    if (static_cast<int>(entry.CodePage) == FCodePage) current = static_cast<int>(items.size());
    items.push_back({entry.Text, static_cast<int>(entry.CodePage)});
  }
  ListSelectDialog.Assign(items, current);
  // The list tells what the button that opened it tells.
  ListSelectDialog.lbSelect.SetHint(EncBtn.Hint());
  // The list opens two pixels below the button, as tall as the memo.
  ListSelectDialog.ShowList(BottomLeftPosOffset(EncBtn, 0, 2), Memo.Height());
}

void TShowTextDialog::FontBtnClick() {
  const TFont current = Memo.Font() ? *Memo.Font() : TFont();
  const TFontStyles style = current.Style();
  // The memo's style set is split into the dialog's four flags here and joined again after OK; a
  // cancelled dialog changes nothing.
  FontDialog.Font = {.Name = current.Name(),
                     .Size = current.Size(),
                     .Bold = (style & fsBold) != 0,
                     .Italic = (style & fsItalic) != 0,
                     .Underline = (style & fsUnderline) != 0,
                     .StrikeOut = (style & fsStrikeOut) != 0};
  if (!FontDialog.Execute()) return;
  TFont font;
  font.SetName(FontDialog.Font.Name);
  font.SetSize(FontDialog.Font.Size);
  TFontStyles chosen = 0;
  if (FontDialog.Font.Bold) chosen |= fsBold;
  if (FontDialog.Font.Italic) chosen |= fsItalic;
  if (FontDialog.Font.Underline) chosen |= fsUnderline;
  if (FontDialog.Font.StrikeOut) chosen |= fsStrikeOut;
  font.SetStyle(chosen);
  Memo.SetFont(font);
}

void TShowTextDialog::OpenBtnClick() {
  // Opens in the folder of the current file, with the caller's title and filter from Execute.
  OpenDialog.InitialDir = FTextName.empty() ? std::wstring() : ExtractFilePath(FTextName);
  OpenDialog.Title = FTitle;
  OpenDialog.Filter = FFilter;
  OpenDialog.FileName.clear();
  if (!OpenDialog.Execute()) return;
  std::wstring reason;
  // A successful Load updates only the status, leaving the caret where it is; on failure ShowFile
  // loads the file again and puts the error into the memo.
  if (Load(OpenDialog.FileName, reason)) {
    UpdateStatus();
  } else {
    ShowFile(OpenDialog.FileName);
  }
  // The caption names the new file in both cases.
  SetCaption(FTitle + L" [" + OpenDialog.FileName + L"]");
}

void TShowTextDialog::UpdateBtnClick() { ShowFile(L""); }

void TShowTextDialog::ExportBtnClick() {
  SaveDialog.InitialDir = FExportPath;
  // Proposes the text file's name with a .zip extension inside the last export folder; run.log
  // becomes run.zip.
  SaveDialog.FileName = JoinPath(FExportPath, ChangeExt(ExtractFileName(FTextName), L".zip"));
  SaveDialog.Title = dgettext(L"dialogs-svg", L"Save text file as zip archive");
  SaveDialog.Filter = dgettext(L"dialogs-svg", L"Zip archives") + Format(L"|*%s", {std::wstring(L".zip")});
  if (!SaveDialog.Execute()) return;
  // The folder is remembered as soon as the user picks it, even if the export below fails.
  FExportPath = ExtractFilePath(SaveDialog.FileName);
  try {
    ExportToZip(FTextName, SaveDialog.FileName);
  } catch (const Exception& E) {
    ErrorDialog(E.Message());
  }
}

void TShowTextDialog::PrintBtnClick() {
  TPrinter& printer = Printer();
  // Nothing happens while the printer is busy with a job.
  if (printer.Printing()) return;
  // The question comes only when text is selected, and before the print dialog; if the print
  // dialog is cancelled, nothing is printed.
  const bool selection = Memo.SelLength() > 0 && ConfirmDialog(dgettext(L"dialogs-svg", L"Print selected lines?"));
  if (!PrintDialog.Execute()) return;
  const std::wstring text = Memo.Text();
  std::vector<std::wstring> lines;
  if (selection) {
    const auto start = static_cast<size_t>(Memo.SelStart());
    // SelectedLines gets the character range from the start of the selection to its end.
    lines = SelectedLines(text, start, start + static_cast<size_t>(Memo.SelLength()));
  } else {
    lines = Memo.Lines();
  }
  PrintLines(printer, lines, FPrinterSettings, Caption(), FTextName);
  Memo.SetFocus();
}

POINT TShowTextDialog::ConfirmPos() const {
  // 200 by 100 pixels at 96 dpi from the form's top-left corner; at 144 dpi this is 300 by 150.
  return {Left() + ScaleFrom96(200, PixelsPerInch()), Top() + ScaleFrom96(100, PixelsPerInch())};
}

void TShowTextDialog::DeleteSelection() {
  // Yes is the default answer; declining leaves text and file unchanged.
  if (!ConfirmDialogAt(ConfirmPos(), dgettext(L"dialogs-svg", L"Delete selected text?"), mbYes)) return;
  Memo.SetSelText(L"");
  const std::wstring text = Memo.Text();
  // Recounted because the deletion may have removed line breaks.
  FLineCount = CountLines(text);
  try {
    // In the encoding the file was read in, so a UTF-16 log stays one.
    SaveTextFile(FTextName, text, FEncoding);
  } catch (const Exception& E) {
    ErrorDialog(E.Message());
    // The file is as it was: show it so.
    ShowFile(L"");
    return;
  }
  UpdateStatus();
}

// With a selection only that text is deleted; otherwise the whole file is offered for deletion.
void TShowTextDialog::DeleteBtnClick() {
  if (Memo.SelLength() > 0) {
    DeleteSelection();
    return;
  }
  if (ConfirmDialogAt(ConfirmPos(), Format(dgettext(L"dialogs-svg", L"Delete file \"%s\"?"), {FTextName}), mbYes)) {
    if (DeleteFileW(FTextName.c_str())) {
      // After a deletion the memo is empty and jumps and searches find nothing.
      Memo.SetText(L"");
      FLineCount = 0;
    } else {
      ErrorDialog(Format(dgettext(L"dialogs-svg", L"Error deleting \"%s\""), {FTextName}) + L"\r\n" +
                  SysErrorMessage(GetLastError()));
    }
  }
  // Reached with or without deleting the file; in a modal run this closes the dialog.
  SetModalResult(mrCancel);
}

void TShowTextDialog::EndeBtnClick() {
  // A modal run ends through the button's ModalResult; a non-modal viewer has to be closed here.
  if (!Modal()) Close();
}

void TShowTextDialog::MemoKeyUp(WORD& Key) {
  // The memo is read-only, so Del removes the selected text only through DeleteSelection, which
  // also saves the file.
  if (Key == VK_DELETE && Memo.SelLength() > 0) DeleteSelection();
  if (Key == VK_ESCAPE) SetModalResult(mrCancel);
  // Runs after every key, because the arrow and paging keys move the caret.
  UpdateStatus();
}

// KeyPreview lets the form see these keys before the memo does; Key = 0 stops them from going on
// to the memo.
void TShowTextDialog::FormKeyDown(WORD& Key, TShiftState Shift) {
  if (Key == 'F' && Shift == ssCtrl) {
    SearchBtnClick();
    Key = 0;
  } else if (Key == VK_F3 && (Shift == 0 || Shift == ssShift)) {
    SearchAgain(Shift == ssShift);
    Key = 0;
  } else if (Key == VK_ESCAPE && !Modal()) {
    Close();
    Key = 0;
  }
}

// --- The routines ------------------------------------------------------------------

TPrinterSettings LoadPrinterSettings(const std::wstring& IniName, const std::wstring& Section) {
  // Remembers the settings file so that the viewer ShowLogFile creates later reads its [View]
  // section from it; the name must be set before that first creation.
  GViewIniName = IniName;
  return ReadPrinterSettings(IniName, Section);
}

void ShowLogFile(const std::wstring& Title, const std::wstring& TextDatei, const std::wstring& PrevCap1,
                 const std::wstring& NextCap1, const std::wstring& SrchText1, const std::wstring& PrevCap2,
                 const std::wstring& NextCap2, const std::wstring& SrchText2, const std::wstring& Filter, POINT APos,
                 int Line, TShowDlgType DlgType, TShowDlgButtons Buttons, const TPrinterSettings& PrtSettings,
                 int CodePage) {
  // The view settings are read only when the viewer is created, and not when APos is (0, -1).
  if (!GViewer) {
    GViewer = std::make_unique<TShowTextDialog>();
    ShowTextDialog = GViewer.get();
    if (!(APos.x == 0 && APos.y == -1)) GViewer->LoadViewSettings(GViewIniName);
  }
  GViewer->Execute(Title, TextDatei, PrevCap1, NextCap1, SrchText1, PrevCap2, NextCap2, SrchText2, Filter, APos, Line,
                   DlgType, Buttons, PrtSettings, CodePage);
  // A modal run has finished here; freeing the viewer writes its settings. A non-modal viewer
  // stays, and later calls reach its Visible branch in Execute.
  if (DlgType == stModal) FreeShowTextDialog();
}

void ShowTextFile(const std::wstring& Title, const std::wstring& TextDatei, POINT APos, TShowDlgType DlgType,
                  TShowDlgButtons Buttons, const TPrinterSettings& PrtSettings, bool AtEnd, int CodePage) {
  // Without markers or a filter; AtEnd passes -1, which ShowFile treats as the end, and otherwise
  // 1 opens at the top when the text has more than one line.
  ShowLogFile(Title, TextDatei, L"", L"", L"", L"", L"", L"", L"", APos, AtEnd ? -1 : 1, DlgType, Buttons, PrtSettings,
              CodePage);
}

void FreeShowTextDialog() {
  // The raw pointer is cleared before the destructor runs, so it is never left pointing at a freed
  // viewer.
  ShowTextDialog = nullptr;
  GViewer.reset();
}
