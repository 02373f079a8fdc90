#include "ui/ShowMessageDlg.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>

#include "foundation/CvUtils.h"
#include "platform/Gettext.h"
#include "platform/Graphics.h"
#include "platform/Translate.h"
#include "ui/Icons.h"
#include "ui/ImageLoader.h"

TShowMsgDialog* ShowMsgDialog = nullptr;

namespace {
TMessageDialogOptions FOptions;
}  // namespace

TMessageDialogOptions SetMessageDialogOptions(const TMessageDialogOptions& Options) {
  return std::exchange(FOptions, Options);
}

namespace {

// A text of the box's own, in the catalogue domain the options name.
std::wstring BoxText(const wchar_t* MsgId) { return dgettext(FOptions.Domain, MsgId); }

// Indexes into imlGlyphs and imlIcons, in the order the lists are filled.
enum TGlyph { giClose, giCancel, giOk, giError, giRetry };
enum TIcon { iiNone = -1, iiWarning, iiError, iiInfo, iiQuery };

// What a button becomes for a message type. A button without caption is
// hidden. DefaultFor: the DefaultButton that makes it the default, or
// kAlways.
constexpr int kAlways = -1;
struct TButtonRole {
  const wchar_t* Caption = nullptr;
  int Glyph = -1;
  TModalResult Result = mrNone;
  int DefaultFor = kAlways;
};

struct TTypeRow {
  TButtonRole Left, Center, Close;
  TIcon Icon;
};

// The captions are the design texts of the box, translated where they are shown.
constexpr const wchar_t* kYes = DN_(L"dialogs-svg", L"&Yes");
constexpr const wchar_t* kNo = DN_(L"dialogs-svg", L"&No");
constexpr const wchar_t* kClose = DN_(L"dialogs-svg", L"&Close");
constexpr const wchar_t* kCancel = DN_(L"dialogs-svg", L"Cancel");
constexpr const wchar_t* kRetry = DN_(L"dialogs-svg", L"&Retry");

constexpr TButtonRole kCloseRole{kClose, giClose, mrCancel, kAlways};
constexpr TButtonRole kCancelRole{kCancel, giCancel, mrCancel, mbCancel};
constexpr TButtonRole kYesRole{kYes, giOk, mrYes, mbYes};
constexpr TButtonRole kNoRole{kNo, giError, mrNo, mbNo};

// Indexed by TMsgDialogType.
constexpr TTypeRow kTypes[] = {
    /* mdtInformation */ {{}, {}, kCloseRole, iiInfo},
    /* mdtWarning */ {{}, {}, kCloseRole, iiWarning},
    /* mdtError */ {{}, {}, kCloseRole, iiError},
    /* mdtConfirm */ {{}, kYesRole, kNoRole, iiQuery},
    /* mdtConfirmError */ {{}, {kYes, giOk, mrOk, mbYes}, kCancelRole, iiError},
    /* mdtConfirmRetry */ {{}, {kRetry, giRetry, mrRetry, mbRetry}, kCancelRole, iiError},
    /* mdtConfirmCancel */ {{}, kYesRole, kCancelRole, iiQuery},
    /* mdtConfirmYesNo */ {kYesRole, kNoRole, kCancelRole, iiQuery},
    /* mdtCustom */ {{}, {}, {}, iiNone},
};
static_assert(std::size(kTypes) == mdtCustom + 1);

// The window title of a box without title of its own, by its icon.
constexpr const wchar_t* kTypeTitles[] = {
    DN_(L"dialogs-svg", L"Warning"),
    DN_(L"dialogs-svg", L"Error"),
    DN_(L"dialogs-svg", L"Information"),
    DN_(L"dialogs-svg", L"Confirm"),
};

void ApplyRole(TLmButton& Button, const TButtonRole& Role, TMsgDlgBtn DefaultButton) {
  if (!Role.Caption) {
    Button.SetDefault(false);
    Button.Hide();
    return;
  }
  Button.SetCaption(BoxText(Role.Caption));
  Button.SetImageIndex(Role.Glyph);
  Button.SetModalResult(Role.Result);
  Button.SetDefault(Role.DefaultFor == kAlways || Role.DefaultFor == DefaultButton);
  Button.Show();
}

// A self-closing box stays the given seconds, or as long as its text takes
// to read. A negative delay counts as none; the interval stays within what
// a Windows timer takes.
UINT AutoCloseInterval(int Delay, size_t TextLength) {
  const int64_t ms = Delay > 0 ? int64_t{Delay} * 1000 : 2000 + int64_t{120} * static_cast<int64_t>(TextLength);
  return static_cast<UINT>(std::min<int64_t>(ms, USER_TIMER_MAXIMUM));
}

// The caption as drawn: "&" marks a mnemonic, "&&" is one ampersand.
std::wstring WithoutMnemonic(const std::wstring& Caption) {
  std::wstring shown;
  for (size_t i = 0; i < Caption.size(); ++i) {
    if (Caption[i] == L'&' && ++i == Caption.size()) break;
    shown += Caption[i];
  }
  return shown;
}

}  // namespace

// --- TShowMsgDialog -----------------------------------------------------------

TShowMsgDialog::TShowMsgDialog()
    : TForm({.ClientWidth = 543,
             .ClientHeight = 131,
             .BorderStyle = bsToolWindow,
             .BorderIcons = biSystemMenu,
             .Position = poDesigned,
             .KeyPreview = true}),
      imgIcon(this, {.Name = L"imgIcon", .Left = 5, .Top = 10, .Width = 36, .Height = 36}),
      stInfo(
          this,
          {.Name = L"stInfo", .Left = 50, .Top = 15, .Width = 486, .Height = 66, .Anchors = akLeft | akTop | akRight}),
      btClose(this, {.Name = L"btClose",
                     .Left = 427,
                     .Top = 90,
                     .Width = 112,
                     .Height = 36,
                     .Caption = kClose,
                     .Anchors = akRight | akBottom}),
      btCenter(this, {.Name = L"btCenter",
                      .Left = 337,
                      .Top = 90,
                      .Width = 87,
                      .Height = 36,
                      .Caption = kYes,
                      .Anchors = akRight | akBottom}),
      btLeft(this, {.Name = L"btLeft",
                    .Left = 247,
                    .Top = 90,
                    .Width = 87,
                    .Height = 36,
                    .Caption = DN_(L"dialogs-svg", L"No"),
                    .Anchors = akRight | akBottom}) {
  imgIcon.SetImageList(&imlIcons);
  // A screen reader reads the text first; it is shown as it is, so an "&"
  // in a message is an ampersand, not a mnemonic.
  stInfo.SetTabStop(true);
  SetWindowLongPtrW(stInfo.Handle(), GWL_STYLE, GetWindowLongPtrW(stInfo.Handle(), GWL_STYLE) | SS_NOPREFIX);
  for (TLmButton* button : {&btLeft, &btCenter, &btClose}) {
    button->SetImages(&imlGlyphs);
    button->SetLayout(blGlyphLeft);
  }
  btClose.SetCancel(true);
  btClose.SetWordWrap(true);
  btClose.SetModalResult(mrCancel);
  btCenter.SetDefault(true);
  // Tab runs through the buttons from left to right, as they stand.
  for (TLmButton* button : {&btLeft, &btCenter, &btClose}) button->SetTabOrder(ControlCount());

  OnShow = [this](TControl*) { FormShow(); };
  OnKeyDown = [this](TControl*, WORD& Key, TShiftState Shift) { FormKeyDown(Key, Shift); };
  Timer.OnTimer = [this](TTimer*) { TimerTimer(); };
  FormCreate();
}

void TShowMsgDialog::FormCreate() {
  TranslateComponent(*this, FOptions.Domain);
  AddIcons(imlGlyphs, {L"close", L"cancel", L"ok", L"error", L"arrow-rev-green"});
  AddIcons(imlIcons, {L"warning", L"error", L"info-blue", L"query-green"});
  LoadIcons(L"dialogs", {&imlGlyphs.SVGIconItems(), &imlIcons.SVGIconItems()});
  imlGlyphs.DPIChanged(PixelsPerInch());
  imlIcons.DPIChanged(PixelsPerInch());
}

TModalResult TShowMsgDialog::Execute(POINT APos, const std::wstring& AHint, int Delay, TMsgDialogType DlgType,
                                     TMsgDlgBtn DefaultButton, TDefaultMonitor AMonitor) {
  if (AHint.empty()) return mrNone;
  SetDefaultMonitor(AMonitor);
  btLeft.Hide();
  btCenter.Hide();
  btClose.Show();
  btClose.SetCancel(true);
  btClose.SetDefault(false);
  btClose.SetModalResult(mrCancel);
  SetActiveControl(&stInfo);

  const TTypeRow& row = kTypes[std::clamp<int>(DlgType, mdtInformation, mdtCustom)];
  ApplyRole(btLeft, row.Left, DefaultButton);
  ApplyRole(btCenter, row.Center, DefaultButton);
  ApplyRole(btClose, row.Close, DefaultButton);
  if (row.Icon == iiNone) {
    imgIcon.Hide();
  } else {
    imgIcon.SetImageIndex(row.Icon);
    imgIcon.Show();
  }

  const size_t bar = FOptions.TitleBeforeBar ? AHint.find(L'|') : std::wstring::npos;
  std::wstring title = bar == std::wstring::npos ? std::wstring() : AHint.substr(0, bar);
  std::wstring text = bar == std::wstring::npos ? AHint : AHint.substr(bar + 1);
  FRunTimer = DlgType == mdtCustom || Delay > 0;
  if (FRunTimer && FOptions.SelfClosingIsInformation)
    title = BoxText(kTypeTitles[iiInfo]);
  else if (title.empty() && row.Icon != iiNone)
    title = BoxText(kTypeTitles[row.Icon]);
  SetCaption(title);
  if (FRunTimer) Timer.SetInterval(AutoCloseInterval(Delay, text.size()));
  FCaption = std::move(text);
  FDlgType = DlgType;
  PlaceForm(*this, APos, false);

  // However the box ends, its timer must not fire into the next one.
  struct TTimerStop {
    TTimer& Timer;
    ~TTimerStop() { Timer.SetEnabled(false); }
  } stop{Timer};
  return ShowModal();
}

void TShowMsgDialog::FormShow() {
  Timer.SetEnabled(FRunTimer);
  // A translation longer than the design allows for widens its button to
  // the left, and the button left of it moves along. The rightmost button
  // wraps its caption instead.
  TFont formFont;
  formFont.AssignHandle(FontHandle());
  const int margin = ScaleToForm(6, *this);
  int shift = 0;
  for (TLmButton* button : {&btCenter, &btLeft}) {
    const int needed = 2 * margin + imlGlyphs.Width() + button->Spacing() +
                       TextWidthOfFont(WithoutMnemonic(button->Caption()), formFont);
    const int extra = std::max(0, needed - button->Width());
    button->SetBounds(button->Left() - shift - extra, button->Top(), button->Width() + extra, button->Height());
    shift += extra;
  }
  int buttonWidth = btCenter.Width() + btClose.Width();
  if (FDlgType == mdtConfirmYesNo) buttonWidth += btLeft.Width();
  const int minHeight = FDlgType == mdtCustom ? stInfo.Top() : imgIcon.Height();
  TFont font;
  const auto shown = reinterpret_cast<HFONT>(SendMessageW(stInfo.Handle(), WM_GETFONT, 0, 0));
  font.AssignHandle(shown ? shown : FontHandle());
  const POINT extent = TextExtentOfFont(FCaption, font);

  // A centred box was centred at its design size: it grows around that centre.
  const POINT centre{Left() + Width() / 2, Top() + Height() / 2};
  SetClientWidth(2 * stInfo.Top() + stInfo.Left() + std::max<int>(extent.x, buttonWidth));
  stInfo.SetCaption(FCaption);
  stInfo.SetHeight(std::max<int>(extent.y, minHeight));
  SetClientHeight(2 * stInfo.Top() + stInfo.Height() + btClose.Height());
  if (Position() != poDesigned) SetBounds(centre.x - Width() / 2, centre.y - Height() / 2, Width(), Height());
  FitFormToWorkArea(*this);
}

void TShowMsgDialog::FormKeyDown(WORD& Key, TShiftState /*Shift*/) {
  if (FRunTimer || Key == VK_F11) {
    SetModalResult(mrCancel);
    Key = 0;
  }
}

void TShowMsgDialog::TimerTimer() { SetModalResult(mrCancel); }

// --- The routines -------------------------------------------------------------

TModalResult MessageDialogAt(POINT APos, const std::wstring& AHint, int Delay, TMsgDialogType DlgType,
                             TMsgDlgBtn DefaultButton, TDefaultMonitor AMonitor) {
  if (AHint.empty()) return mrNone;
  return WithFreshDialog(ShowMsgDialog, [&](TShowMsgDialog& Dialog) {
    return Dialog.Execute(APos, AHint, Delay, DlgType, DefaultButton, AMonitor);
  });
}

TModalResult MessageDialog(const std::wstring& AHint, TMsgDialogType DlgType) {
  return MessageDialogAt(DefaultPos, AHint, 0, DlgType, mbYes, dmActiveForm);
}

TModalResult ErrorDialog(const std::wstring& AHint, int Delay) {
  return MessageDialogAt(DefaultPos, AHint, Delay, mdtError, mbYes, dmActiveForm);
}

TModalResult ErrorDialogAt(POINT APos, const std::wstring& AHint, TDefaultMonitor AMonitor) {
  return MessageDialogAt(APos, AHint, 0, mdtError, mbCancel, AMonitor);
}

TModalResult InfoDialog(const std::wstring& AHint, int Delay) {
  return MessageDialogAt(DefaultPos, AHint, Delay, mdtInformation, mbYes, dmActiveForm);
}

TModalResult InfoDialogAt(POINT APos, const std::wstring& AHint, TDefaultMonitor AMonitor) {
  return MessageDialogAt(APos, AHint, 0, mdtInformation, mbCancel, AMonitor);
}

bool ConfirmDialog(const std::wstring& AHint) {
  return MessageDialogAt(DefaultPos, AHint, 0, mdtConfirm, mbYes, dmActiveForm) == mrYes;
}

bool ConfirmDialogAt(POINT APos, const std::wstring& AHint, TMsgDlgBtn DefaultButton, TDefaultMonitor AMonitor) {
  return MessageDialogAt(APos, AHint, 0, mdtConfirm, DefaultButton, AMonitor) == mrYes;
}

bool RetryDialog(const std::wstring& AHint, int Delay) {
  return MessageDialogAt(DefaultPos, AHint, Delay, mdtConfirmRetry, mbYes, dmActiveForm) == mrRetry;
}

TModalResult ConfirmYesNoCancelAt(POINT APos, const std::wstring& AHint, TMsgDlgBtn DefaultButton,
                                  TDefaultMonitor AMonitor) {
  return MessageDialogAt(APos, AHint, 0, mdtConfirmYesNo, DefaultButton, AMonitor);
}

namespace {

constexpr int kUnattendedBoxSeconds = 30;
int UnattendedSeconds = 0;

}  // namespace

int UnattendedBoxSeconds() { return UnattendedSeconds > 0 ? UnattendedSeconds : kUnattendedBoxSeconds; }

void SetUnattendedBoxSeconds(int Seconds) { UnattendedSeconds = Seconds; }

void ConnectCvUtilsMessages() {
  VolumeRetryPrompt = [](const std::wstring& Text) { return RetryDialog(Text); };
  VolumeErrorMessage = [](const std::wstring& Text) { ErrorDialogAt(GetCursorPosition(), Text, dmActiveForm); };
  HelpErrorMessage = [](const std::wstring& Text) { ErrorDialog(Text, 0); };
}
