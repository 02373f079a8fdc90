/*
 * Shows the Windows common dialogs for opening and saving files, choosing a font or a printer and
 * finding text, plus a small input form. Every system call goes through the ICommonDialogs held in
 * GDialogs, which SetCommonDialogs can swap for another implementation. Each Execute fills the
 * system structure from the component's properties and runs the dialog. If the dialog returns
 * FALSE, Execute asks Cancelled whether that was a cancel or an error to raise; on success it
 * writes the choices back. The find dialog stays open and reports to a hidden owner window, whose
 * procedure hands each find message to Notified, so FBuffer and FParams must outlive the dialog.
 */
#include "platform/Dialogs.h"

#include <cderr.h>
#include <dlgs.h>

#include <algorithm>
#include <cstring>

#include "platform/Format.h"
#include "platform/Forms.h"
#include "platform/Gettext.h"
#include "platform/Printers.h"
#include "platform/Replaceable.h"
#include "platform/StdCtrls.h"

namespace {

// Passes each call straight to the matching wide-character system function.
class TSystemDialogs : public ICommonDialogs {
public:
  BOOL GetOpenFileName(OPENFILENAMEW& Params) override { return GetOpenFileNameW(&Params); }
  BOOL GetSaveFileName(OPENFILENAMEW& Params) override { return GetSaveFileNameW(&Params); }
  BOOL ChooseFont(CHOOSEFONTW& Params) override { return ChooseFontW(&Params); }
  BOOL PrintDlg(PRINTDLGW& Params) override { return PrintDlgW(&Params); }
  HWND FindText(FINDREPLACEW& Params) override { return FindTextW(&Params); }
  DWORD ExtendedError() override { return CommDlgExtendedError(); }
};

TSystemDialogs GSystemDialogs;
// Starts with the system dialogs; CommonDialogs reads the current implementation on every call.
TReplaceable<ICommonDialogs> GDialogs(GSystemDialogs);

// Room for the names of many files chosen at once; Windows allows no longer path.
constexpr size_t kFileBufferLength = 65536;

// The window a system dialog belongs to: the active form of the program.
HWND DialogOwner() {
  // With no active window and no main form, the dialog has no owner.
  if (HWND active = GetActiveWindow()) return active;
  return Application.MainForm() ? Application.MainForm()->Handle() : nullptr;
}

// After a dialog returned FALSE: a Cancel, or an error that is raised.
bool Cancelled() {
  // A zero code means the user closed the dialog, so Execute returns false. Any other code is
  // raised, with a plainer message when a multi-select list did not fit the buffer.
  const DWORD code = CommonDialogs().ExtendedError();
  if (code == 0) return false;
  if (code == FNERR_BUFFERTOOSMALL) throw EDialogError(_(L"Too many files were selected at once."));
  throw EDialogError(Format(_(L"The dialog could not be shown (error %x)."), {static_cast<unsigned>(code)}));
}

// "Text|*.txt|All|*.*" as the system reads it: each text ended by a null, the
// list by another. A description without a pattern after it is left out.
std::wstring SystemFilter(const std::wstring& Filter) {
  // Splits at every bar and keeps empty pieces. Example: Text|*.txt|All|*.* gives two pairs, and
  // Text||All|*.* keeps only All. An odd last piece is dropped, and an empty filter gives an empty
  // result, which Execute passes as no filter.
  std::vector<std::wstring> parts;
  for (size_t start = 0;;) {
    const size_t bar = Filter.find(L'|', start);
    parts.push_back(Filter.substr(start, bar == std::wstring::npos ? std::wstring::npos : bar - start));
    if (bar == std::wstring::npos) break;
    start = bar + 1;
  }
  std::wstring result;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i + 1].empty()) continue;
    result += parts[i];
    result += L'\0';
    result += parts[i + 1];
    result += L'\0';
  }
  return result;  // c_str() adds the closing null
}

// The dialog's answer: one full path, or with multi-select a folder followed
// by the names chosen in it, every text ended by a null and the list by another.
std::vector<std::wstring> ChosenFiles(const wchar_t* Buffer, bool MultiSelect) {
  // In multi-select mode, a single choice is one full path followed at once by the closing null,
  // so it is taken as it stands. Example: C:\Docs, a.txt and b.txt give C:\Docs\a.txt and
  // C:\Docs\b.txt. An empty buffer gives no files.
  std::vector<std::wstring> files;
  const std::wstring first(Buffer);
  if (first.empty()) return files;
  const wchar_t* next = Buffer + first.size() + 1;
  if (!MultiSelect || *next == L'\0') {
    files.push_back(first);
    return files;
  }
  // A root folder ("C:\") ends in a backslash already.
  const std::wstring folder = first.back() == L'\\' ? first : first + L'\\';
  for (; *next; next += wcslen(next) + 1) files.push_back(folder + next);
  return files;
}

// Our option bits and the system's flags they stand for.
struct TFlagMap {
  unsigned Option;
  DWORD Flag;
};

// Option bits with no entry in Map are left out of the result.
template <size_t N>
DWORD SystemFlags(unsigned Options, const TFlagMap (&Map)[N]) {
  DWORD flags = 0;
  for (const TFlagMap& entry : Map)
    if (Options & entry.Option) flags |= entry.Flag;
  return flags;
}

const TFlagMap kOpenFlags[] = {
    {ofReadOnly, OFN_READONLY},         {ofOverwritePrompt, OFN_OVERWRITEPROMPT},
    {ofHideReadOnly, OFN_HIDEREADONLY}, {ofNoChangeDir, OFN_NOCHANGEDIR},
    {ofAllowMultiSelect, OFN_ALLOWMULTISELECT}, {ofPathMustExist, OFN_PATHMUSTEXIST},
    {ofFileMustExist, OFN_FILEMUSTEXIST}, {ofEnableSizing, OFN_ENABLESIZING},
};

const TFlagMap kFontFlags[] = {
    {fdFixedPitchOnly, CF_FIXEDPITCHONLY},
    {fdNoSimulations, CF_NOSIMULATIONS},
    {fdNoVectorFonts, CF_NOVECTORFONTS},
};

const TFlagMap kFindFlags[] = {
    {frDown, FR_DOWN},
    {frMatchCase, FR_MATCHCASE},
    {frWholeWord, FR_WHOLEWORD},
    {frHideMatchCase, FR_HIDEMATCHCASE},
    {frHideWholeWord, FR_HIDEWHOLEWORD},
    {frHideUpDown, FR_HIDEUPDOWN},
};

// Global memory handed to a dialog, freed with the object.
class TGlobalMemory {
public:
  // Holds a reference to the handle field, not its value, so the block freed is whatever the field
  // holds at destruction, including one the dialog put there. A null field frees nothing, and
  // copying is deleted so that no block is freed twice.
  explicit TGlobalMemory(HGLOBAL& Handle) : FHandle(Handle) {}
  ~TGlobalMemory() {
    if (FHandle) GlobalFree(FHandle);
  }
  TGlobalMemory(const TGlobalMemory&) = delete;
  TGlobalMemory& operator=(const TGlobalMemory&) = delete;

private:
  HGLOBAL& FHandle;  // the dialog may put a new block in its place
};

// A failed allocation is raised; a block that is returned belongs to the caller.
HGLOBAL GlobalCopy(const void* Data, size_t Size) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, Size);
  if (!memory) throw EDialogError(_(L"There is not enough memory for the dialog."));
  std::memcpy(GlobalLock(memory), Data, Size);
  GlobalUnlock(memory);
  return memory;
}

// DEVNAMES for a printer: the spooler as driver, the printer's name, no port.
HGLOBAL MakeDevNames(const std::wstring& Printer) {
  const std::wstring driver = L"winspool";
  // The DEVNAMES header sits at the start of the block and its offsets count wide characters from
  // there, which is why data starts with room for it. Example: the 8-byte header takes 4
  // characters, so winspool starts at 4, the printer's name at 13, and the empty port name follows
  // that.
  std::vector<wchar_t> data(sizeof(DEVNAMES) / sizeof(wchar_t));
  auto append = [&](const std::wstring& Text) {
    const size_t offset = data.size();
    data.insert(data.end(), Text.begin(), Text.end());
    data.push_back(L'\0');
    return static_cast<WORD>(offset);
  };
  DEVNAMES names{};
  names.wDriverOffset = append(driver);
  names.wDeviceOffset = append(Printer);
  names.wOutputOffset = append(L"");
  std::memcpy(data.data(), &names, sizeof(names));
  return GlobalCopy(data.data(), data.size() * sizeof(wchar_t));
}

UINT FindMessage() {
  // Registered once and kept, so FindOwnerProc compares against the same number the find dialog
  // sends.
  static const UINT message = RegisterWindowMessageW(FINDMSGSTRINGW);
  return message;
}

const wchar_t kFindOwnerClass[] = L"CorvaneFindOwner";

// The longest text the find dialog takes.
constexpr size_t kFindTextLength = 1024;

}  // namespace

ICommonDialogs& CommonDialogs() { return GDialogs.Get(); }

ICommonDialogs* SetCommonDialogs(ICommonDialogs* Dialogs) { return GDialogs.Replace(Dialogs); }

// --- TOpenDialog, TSaveDialog -------------------------------------------------

BOOL TOpenDialog::Run(OPENFILENAMEW& Params) { return CommonDialogs().GetOpenFileName(Params); }

BOOL TSaveDialog::Run(OPENFILENAMEW& Params) { return CommonDialogs().GetSaveFileName(Params); }

bool TOpenDialog::Execute() {
  // Two nulls past the end that the dialog never writes keep the list ended.
  std::vector<wchar_t> buffer(kFileBufferLength + 2, L'\0');
  // The initial name is cut to one less than nMaxFile, so the system finds a null within the size
  // it was given.
  std::copy_n(FileName.begin(), std::min(FileName.size(), kFileBufferLength - 1), buffer.begin());
  const std::wstring filter = SystemFilter(Filter);
  // The system wants the extension without its dot ("zip"), and adds a dot of its own.
  const std::wstring defaultExt = DefaultExt.starts_with(L'.') ? DefaultExt.substr(1) : DefaultExt;

  OPENFILENAMEW params{};
  params.lStructSize = sizeof(params);
  params.hwndOwner = DialogOwner();
  params.lpstrFilter = filter.empty() ? nullptr : filter.c_str();
  // The system counts filters from 1, so a FilterIndex of 0 or less selects the first filter.
  params.nFilterIndex = static_cast<DWORD>(std::max(FilterIndex, 1));
  params.lpstrFile = buffer.data();
  params.nMaxFile = static_cast<DWORD>(kFileBufferLength);
  params.lpstrInitialDir = InitialDir.empty() ? nullptr : InitialDir.c_str();
  params.lpstrTitle = Title.empty() ? nullptr : Title.c_str();
  params.lpstrDefExt = defaultExt.empty() ? nullptr : defaultExt.c_str();
  // OFN_EXPLORER makes the multi-select answer null-separated, which ChosenFiles relies on.
  params.Flags = OFN_EXPLORER | SystemFlags(Options, kOpenFlags);
  if (!Run(params)) return Cancelled();

  Files = ChosenFiles(buffer.data(), (Options & ofAllowMultiSelect) != 0);
  FileName = Files.empty() ? std::wstring() : Files.front();
  FilterIndex = static_cast<int>(params.nFilterIndex);
  // Of all the flags, only the read-only check box is read back into Options.
  Options = (params.Flags & OFN_READONLY) ? (Options | ofReadOnly) : (Options & ~ofReadOnly);
  return true;
}

// --- TFontDialog ----------------------------------------------------------------

bool TFontDialog::Execute() {
  const HDC screen = GetDC(nullptr);
  // Sizes are kept in points, but the structure wants screen pixels. Example: 10 points at 96 dots
  // per inch give -13, where the minus asks for the character height rather than the cell height.
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);

  LOGFONTW font{};
  font.lfHeight = -MulDiv(Font.Size, dpi, 72);
  font.lfWeight = Font.Bold ? FW_BOLD : FW_NORMAL;
  font.lfItalic = Font.Italic;
  font.lfUnderline = Font.Underline;
  font.lfStrikeOut = Font.StrikeOut;
  font.lfCharSet = DEFAULT_CHARSET;
  // font is zeroed, so a name cut to LF_FACESIZE - 1 characters still ends with a null.
  Font.Name.copy(font.lfFaceName, LF_FACESIZE - 1);

  CHOOSEFONTW params{};
  params.lStructSize = sizeof(params);
  params.hwndOwner = DialogOwner();
  params.lpLogFont = &font;
  params.Flags = CF_INITTOLOGFONTSTRUCT | CF_SCREENFONTS | CF_EFFECTS | SystemFlags(Options, kFontFlags);
  if (MaxFontSize > 0) {
    params.Flags |= CF_LIMITSIZE;
    // The smallest size is at least 1, and the largest is never below the smallest.
    params.nSizeMin = std::max(MinFontSize, 1);
    params.nSizeMax = std::max(MaxFontSize, params.nSizeMin);
  }
  if (!CommonDialogs().ChooseFont(params)) return Cancelled();

  font.lfFaceName[LF_FACESIZE - 1] = L'\0';
  Font.Name = font.lfFaceName;
  // The dialog reports the size in tenths of a point.
  Font.Size = params.iPointSize > 0 ? (params.iPointSize + 5) / 10 : MulDiv(std::abs(font.lfHeight), 72, dpi);
  Font.Bold = font.lfWeight >= FW_BOLD;
  Font.Italic = font.lfItalic != 0;
  Font.Underline = font.lfUnderline != 0;
  Font.StrikeOut = font.lfStrikeOut != 0;
  return true;
}

// --- TPrintDialog ---------------------------------------------------------------

bool TPrintDialog::Execute() {
  TPrinter& printer = Printer();
  PRINTDLGW params{};
  params.lStructSize = sizeof(params);
  params.hwndOwner = DialogOwner();
  // Only the printer and copies can be chosen; there is no selection or page range.
  params.Flags = PD_NOSELECTION | PD_NOPAGENUMS | PD_USEDEVMODECOPIESANDCOLLATE;
  params.nCopies = 1;
  // Created before the fields get their blocks, the guards free whatever the fields hold when
  // Execute ends, including when it throws.
  TGlobalMemory mode(params.hDevMode), names(params.hDevNames);
  // With printers installed, the dialog opens on the current printer and its settings; otherwise
  // the system picks its default.
  if (!printer.Printers().empty()) {
    const std::vector<BYTE>& devMode = printer.DevMode();
    params.hDevMode = GlobalCopy(devMode.data(), devMode.size());
    params.hDevNames = MakeDevNames(printer.Printers()[static_cast<size_t>(printer.PrinterIndex())]);
  }
  if (!CommonDialogs().PrintDlg(params)) {
    // A missing printer is raised as a printer error rather than a dialog error.
    if (CommonDialogs().ExtendedError() == PDERR_NODEFAULTPRN) throw EPrinter(_(L"No printer is installed."));
    return Cancelled();
  }
  // Without a names block there is nothing to compare, and the current printer stays selected.
  if (!params.hDevNames) return true;

  std::wstring chosen;
  if (const auto* devNames = static_cast<const DEVNAMES*>(GlobalLock(params.hDevNames))) {
    // wcsnlen stops at the end of the block if the name has no closing null.
    const size_t length = GlobalSize(params.hDevNames) / sizeof(wchar_t);
    const auto* text = reinterpret_cast<const wchar_t*>(devNames);
    if (devNames->wDeviceOffset < length)
      chosen.assign(text + devNames->wDeviceOffset, wcsnlen(text + devNames->wDeviceOffset, length - devNames->wDeviceOffset));
    GlobalUnlock(params.hDevNames);
  }
  auto indexOf = [&] {
    const auto& list = printer.Printers();
    const auto found = std::find(list.begin(), list.end(), chosen);
    return found == list.end() ? -1 : static_cast<int>(found - list.begin());
  };
  int index = indexOf();
  if (index < 0) {
    // A printer the user has just added in the dialog.
    printer.Refresh();
    index = indexOf();
  }
  // A name still unknown after refreshing the list is raised.
  if (index < 0) throw EPrinter(Format(_(L"The printer \"%s\" is not installed."), {chosen}));
  printer.SetPrinterIndex(index);
  if (params.hDevMode) {
    const size_t size = GlobalSize(params.hDevMode);
    if (const auto* devMode = static_cast<const DEVMODEW*>(GlobalLock(params.hDevMode))) {
      // Settings are taken only from a block large enough for a whole DEVMODEW, and the block's
      // full size is passed along.
      if (size >= sizeof(DEVMODEW)) printer.SetDevMode(*devMode, size);
      GlobalUnlock(params.hDevMode);
    }
  }
  return true;
}

// --- TFindDialog ----------------------------------------------------------------

LRESULT CALLBACK FindOwnerProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  // The TFindDialog pointer sits in the window's user data from Execute until the destructor
  // clears it; without it, a find message is answered with no effect. Exceptions from the handlers
  // are dealt with here and never leave the window procedure.
  if (Msg == FindMessage() && LParam) {
    if (auto* dialog = reinterpret_cast<TFindDialog*>(GetWindowLongPtrW(Wnd, GWLP_USERDATA))) {
      try {
        dialog->Notified(*reinterpret_cast<const FINDREPLACEW*>(LParam));
      } catch (...) {
        HandleCurrentException();
      }
    }
    return 0;
  }
  return DefWindowProcW(Wnd, Msg, WParam, LParam);
}

// The buffer has a fixed size because the open dialog writes into it and FParams gives its length
// once.
TFindDialog::TFindDialog() : FBuffer(kFindTextLength, L'\0') {
  RegisterWindowClass(kFindOwnerClass, 0, nullptr, FindOwnerProc);
}

TFindDialog::~TFindDialog() {
  // The pointer is cleared first so that messages sent while the windows close no longer reach
  // this object; the dialog is destroyed before its owner.
  if (FOwner) SetWindowLongPtrW(FOwner, GWLP_USERDATA, 0);
  if (FHandle) {
    Application.RemoveDialogWindow(FHandle);
    DestroyWindow(FHandle);
  }
  if (FOwner) DestroyWindow(FOwner);
}

bool TFindDialog::Execute() {
  // An open dialog is only brought forward; its text and options stay as they are.
  if (FHandle && IsWindow(FHandle)) {
    ShowWindow(FHandle, SW_SHOW);
    SetActiveWindow(FHandle);
    return true;
  }
  // The dialog reports to a hidden window of ours, owned by the active form,
  // so that it stays above that form.
  if (FOwner) DestroyWindow(FOwner);
  FOwner = CreateWindowExW(0, kFindOwnerClass, L"", WS_POPUP, 0, 0, 0, 0, DialogOwner(), nullptr,
                           GetModuleHandleW(nullptr), nullptr);
  if (!FOwner) throw EDialogError(_(L"A window could not be created."));
  SetWindowLongPtrW(FOwner, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));

  // The whole buffer is cleared, so the new text ends with a null however long the previous text
  // was.
  std::fill(FBuffer.begin(), FBuffer.end(), L'\0');
  FFindText.copy(FBuffer.data(), FBuffer.size() - 1);
  FParams = {};
  FParams.lStructSize = sizeof(FParams);
  FParams.hwndOwner = FOwner;
  FParams.Flags = SystemFlags(FOptions, kFindFlags);
  FParams.lpstrFindWhat = FBuffer.data();
  FParams.wFindWhatLen = static_cast<WORD>(FBuffer.size());
  FHandle = CommonDialogs().FindText(FParams);
  if (!FHandle) {
    // Cancelled raises any reported error; when there is no code it returns, and the general
    // message is raised instead.
    Cancelled();
    throw EDialogError(_(L"The find dialog could not be shown."));
  }
  // A negative Position in both coordinates leaves the system's placement.
  if (Position.x >= 0 || Position.y >= 0)
    SetWindowPos(FHandle, nullptr, Position.x, Position.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  // Stays registered with Application until Notified sees FR_DIALOGTERM or the destructor removes
  // it.
  Application.AddDialogWindow(FHandle);
  return true;
}

void TFindDialog::CloseDialog() {
  // As the Cancel button: the dialog reports its end and goes.
  if (FHandle) SendMessageW(FHandle, WM_COMMAND, IDCANCEL, 0);
}

void TFindDialog::Notified(const FINDREPLACEW& Params) {
  // The dialog has written the text into FBuffer. Only the three options the dialog shows are
  // replaced, so the hide flags stay.
  FFindText.assign(FBuffer.data(), wcsnlen(FBuffer.data(), FBuffer.size()));
  const TFindOptions shown = frDown | frMatchCase | frWholeWord;
  FOptions &= ~shown;
  if (Params.Flags & FR_DOWN) FOptions |= frDown;
  if (Params.Flags & FR_MATCHCASE) FOptions |= frMatchCase;
  if (Params.Flags & FR_WHOLEWORD) FOptions |= frWholeWord;
  if (Params.Flags & FR_DIALOGTERM) {
    Application.RemoveDialogWindow(FHandle);
    // FHandle is cleared before OnClose, so a handler that calls Execute opens a new dialog.
    FHandle = nullptr;
    if (OnClose) OnClose(*this);
  } else if (Params.Flags & FR_FINDNEXT) {
    if (OnFind) OnFind(*this);
  }
}

void TFindDialog::SetFindText(const std::wstring& Value) {
  // Cut to the buffer's length less one; an open dialog gets the text in its edit field at once.
  FFindText = Value.substr(0, FBuffer.size() - 1);
  if (!FHandle) return;
  std::fill(FBuffer.begin(), FBuffer.end(), L'\0');
  FFindText.copy(FBuffer.data(), FBuffer.size() - 1);
  SetDlgItemTextW(FHandle, edt1, FFindText.c_str());
}

void TFindDialog::SetOptions(TFindOptions Value) {
  FOptions = Value;
  if (FHandle) ShowOptions();
}

void TFindDialog::ShowOptions() {
  // Keeps FParams.Flags in step with the options and sets the controls: chx1 for whole word, chx2
  // for match case, and rad2 for down and rad1 for up.
  FParams.Flags = (FParams.Flags & ~(FR_DOWN | FR_MATCHCASE | FR_WHOLEWORD)) | SystemFlags(FOptions, kFindFlags);
  CheckDlgButton(FHandle, chx1, (FOptions & frWholeWord) ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(FHandle, chx2, (FOptions & frMatchCase) ? BST_CHECKED : BST_UNCHECKED);
  CheckRadioButton(FHandle, rad1, rad2, (FOptions & frDown) ? rad2 : rad1);
}

// --- InputQuery -----------------------------------------------------------------

namespace {

class TInputQueryForm : public TForm {
public:
  // PromptLabel is declared first, so it is built before the edit and the buttons from their
  // member initializers, all before this body runs. Example: a label 334 pixels wide against the
  // 284-pixel edit makes the client area 350 wide.
  TInputQueryForm(const std::wstring& ACaption, const std::wstring& Prompt, const std::wstring& Value)
      : TForm({.Caption = ACaption,
               .ClientWidth = 300,
               .ClientHeight = 93,
               .BorderStyle = bsDialog,
               .BorderIcons = biSystemMenu,
               .Position = poScreenCenter}),
        PromptLabel(this, {.Left = 8, .Top = 8, .Caption = Prompt}) {
    // A long prompt widens the form; the edit and the buttons follow by their anchors.
    if (const int more = PromptLabel.Width() - ValueEdit.Width(); more > 0) SetClientWidth(ClientWidth() + more);
    ValueEdit.SetText(Value);
    ValueEdit.SelectAll();
    SetActiveControl(&ValueEdit);
    OkButton.SetDefault(true);
    // The buttons close the form through their modal results, and Enter and Escape reach them as
    // the default and cancel buttons.
    OkButton.SetModalResult(mrOk);
    CancelButton.SetCancel(true);
    CancelButton.SetModalResult(mrCancel);
  }

  TLabel PromptLabel;
  TEdit ValueEdit{this, {.Left = 8, .Top = 28, .Width = 284, .Height = 23, .Anchors = akLeft | akTop | akRight}};
  TButton OkButton{this, {.Left = 136, .Top = 60, .Width = 75, .Height = 25, .Caption = _(L"OK"),
                          .Anchors = akTop | akRight}};
  TButton CancelButton{this, {.Left = 217, .Top = 60, .Width = 75, .Height = 25, .Caption = _(L"Cancel"),
                              .Anchors = akTop | akRight}};
};

}  // namespace

bool InputQuery(const std::wstring& Caption, const std::wstring& Prompt, std::wstring& Value) {
  // Value changes only when the form ends with OK.
  TInputQueryForm form(Caption, Prompt, Value);
  if (form.ShowModal() != mrOk) return false;
  Value = form.ValueEdit.Text();
  return true;
}
