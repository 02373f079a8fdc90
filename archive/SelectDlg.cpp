/*
 * Shows a modal question with a message, an optional check box and a grid of buttons built anew on
 * each call. Execute stores the call's arguments in fields, sets the title and icon, places the
 * form and runs ShowModal. FormShow, hooked to OnShow, then sizes the message, lays out the
 * buttons three to a row and picks the focused one. A button click stores the button's index in
 * Selection. Execute returns that index, adding kSelectOptionTicked when the check box is ticked.
 */
#include "archive/SelectDlg.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "foundation/BuConsts.h"
#include "platform/Gettext.h"
#include "platform/Translate.h"
#include "ui/Icons.h"
#include "ui/ImageLoader.h"
#include "ui/WinUtils.h"

TSelectDialog* SelectDialog = nullptr;

namespace {

// The window title of a question without a title of its own, by its type.
constexpr const wchar_t* kTypeTitles[] = {
    DN_(L"dialogs-svg", L"Warning"),
    DN_(L"dialogs-svg", L"Error"),
    DN_(L"dialogs-svg", L"Information"),
    DN_(L"dialogs-svg", L"Confirm"),
};
// Execute indexes this table by DlgType, so it needs exactly one title for each type below
// mtCustom.
static_assert(std::size(kTypeTitles) == mtCustom);

constexpr const wchar_t* kCancel = DN_(L"dialogs-svg", L"Cancel");

}  // namespace

TSelectDialog::TSelectDialog()
    : TForm({.ClientWidth = 385,
             .ClientHeight = 120,
             .BorderStyle = bsDialog,
             .BorderIcons = biSystemMenu,
             .Position = poDesigned,
             .FormStyle = fsStayOnTop}),
      imgIcon(this, {.Name = L"imgIcon", .Left = 0, .Top = 0, .Width = 48, .Height = 48}),
      stCaption(this, {.Name = L"stCaption", .Left = 50, .Top = 10, .Width = 320, .Height = 30}),
      cbOption(this, {.Name = L"cbOption", .Left = 50, .Top = 50, .Width = 320, .Height = 17}) {
  imgIcon.SetImageList(&imlIcons);
  // The message is shown as it is: an "&" in it is an ampersand.
  SetWindowLongPtrW(stCaption.Handle(), GWL_STYLE, GetWindowLongPtrW(stCaption.Handle(), GWL_STYLE) | SS_NOPREFIX);
  OnShow = [this](TControl*) { FormShow(); };
  // Runs after the controls are built, because it translates them. It fills the icon list in the
  // order warning, error, info, query, the same order as kTypeTitles, so the image index can be
  // DlgType itself.
  FormCreate();
}

void TSelectDialog::FormCreate() {
  TranslateComponent(*this, L"dialogs-svg");
  AddIcons(imlIcons, {L"warning", L"error", L"info-blue", L"query-green"});
  LoadIcons(L"dialogs", {&imlIcons.SVGIconItems()});
  imlIcons.DPIChanged(PixelsPerInch());
  // The screen-reader state is read once per dialog object; FormShow uses it for the message's tab
  // stop and for focus.
  ActiveScreenReader = ScreenReaderActive;
}

int TSelectDialog::Execute(POINT APos, const std::wstring& ATitle, const std::wstring& ACaption, TMsgDlgType DlgType,
                           TFontStyles ACaptionFormat, const TButtonArray& AButtons, const std::wstring& AOption,
                           int ButtonWidth, int PreSelection, const std::wstring& DefaultButton) {
  // A type outside mtWarning up to mtCustom-1 gets no icon and, without ATitle, an empty window
  // title.
  const bool custom = DlgType < mtWarning || DlgType >= mtCustom;
  SetCaption(!ATitle.empty() ? ATitle : custom ? std::wstring() : dgettext(L"dialogs-svg", kTypeTitles[DlgType]));
  FCaption = ACaption;
  FOption = AOption;
  FDefault = DefaultButton;
  FButtons = AButtons;
  FBw = ButtonWidth;
  FPreSel = PreSelection;
  FCaptionFormat = ACaptionFormat;
  if (custom) {
    imgIcon.Hide();
  } else {
    imgIcon.SetImageIndex(DlgType);
    imgIcon.Show();
  }
  // The form is placed before ShowModal, so FormShow starts from this position when it resizes and
  // fits the form to the work area.
  PlaceForm(*this, APos, false);
  // However the dialog ends, its buttons belong to this run only.
  struct TButtonsGone {
    std::vector<std::unique_ptr<TButton>>& List;
    ~TButtonsGone() { List.clear(); }
  } gone{FButtonList};
  ShowModal();
  // Selection is -1 after the cancel button (when there are choices) or after a close without a
  // click. Only a non-negative result gets kSelectOptionTicked added: choice 2 with the box ticked
  // returns 2 + kSelectOptionTicked.
  int result = Selection;
  if (result >= 0 && cbOption.Visible() && cbOption.Checked()) result += kSelectOptionTicked;
  return result;
}

void TSelectDialog::FormShow() {
  const auto S = [this](int Value) { return ScaleToForm(Value, *this); };
  // ButtonWidth 0 means 105. The field is overwritten with the scaled width on each show; Execute
  // sets it anew before the next one.
  FBw = S(FBw ? FBw : 105);
  // The default width fits three buttons plus 70 for the icon column and margins.
  int W = S(70) + 3 * FBw;
  const int L = S(50), M = S(10);

  TFont font;
  font.AssignHandle(FontHandle());
  const int fontHeight = std::abs(font.Height());
  int T = MaxLineWidthOfFont(FCaption, font);
  // The message is measured in the form's font; a bold one takes a quarter more.
  if (FCaptionFormat & fsBold) T = T * 5 / 4;
  const int N = LineCount(FCaption);
  stCaption.SetCaption(FCaption);
  if (FCaptionFormat) {
    TFont captionFont(font);
    captionFont.SetStyle(FCaptionFormat);
    stCaption.SetFont(captionFont);
  } else {
    stCaption.SetParentFont();
  }
  // The message gets at least the width beside the icon column, and a longer line widens the form
  // instead. At scale 1 W is 385, which leaves 325, so a 400-wide line makes W 50 + 400 + 10 =
  // 460.
  if (T < W - L - M) {
    T = W - L - M;
  } else {
    W = L + T + M;
  }
  // The height allows 1.2 font heights per line plus one margin; the buttons below are 2.4 font
  // heights tall.
  stCaption.SetBounds(L, stCaption.Top(), T, N * (fontHeight * 12 / 10) + M);
  int Y = stCaption.Top() + stCaption.Height() + 2 * M;
  const int H = fontHeight * 24 / 10;
  stCaption.SetTabStop(ActiveScreenReader);
  SetClientWidth(W);

  // The box is cleared on each show, so a tick never carries over from an earlier question.
  cbOption.SetChecked(false);
  if (FOption.empty()) {
    cbOption.Hide();
  } else {
    cbOption.SetBounds(L, Y - M / 2, W - L - M, cbOption.Height());
    cbOption.SetCaption(FOption);
    // PreSelection carries the tick in its kSelectOptionTicked bit, the same bit Execute adds to
    // the result.
    cbOption.SetChecked(FPreSel > 0 && (FPreSel & kSelectOptionTicked) != 0);
    cbOption.Show();
    Y += cbOption.Height();
  }

  const int G = S(5);
  const int n = static_cast<int>(FButtons.size());
  // Columns are counted back from the right edge, so a form widened for a long message moves the
  // buttons right.
  const int X0 = ClientWidth() - 3 * FBw - 4 * G;
  const auto column = [&](int K) { return X0 + K * (FBw + 5); };
  FButtonList.clear();
  // Named btChoice0, btChoice1... by their index in the result, the last btCancel.
  const auto makeButton = [&](const std::wstring& Caption, int Left, int Top, int Tag) {
    auto button = std::make_unique<TButton>(
        this, TCreateArgs{.Name = Tag < 0 || n == 0 ? std::wstring(L"btCancel") : L"btChoice" + std::to_wstring(Tag),
                          .Caption = Caption});
    button->SetBounds(Left, Top, FBw, H);
    // Every button closes the dialog with mrOk; which one was pressed is known only from
    // Selection, set in ButtonClick.
    button->SetModalResult(mrOk);
    button->OnClick = [this, Tag](TControl*) { ButtonClick(Tag); };
    FButtonList.push_back(std::move(button));
  };
  // For example, 5 choices give one full row of 0, 1, 2, then 3 and 4 in columns 0 and 1 beside
  // the cancel button in column 2.
  const int fullRows = n / 3;
  for (int row = 0; row < fullRows; ++row) {
    for (int k = 0; k < 3; ++k) makeButton(FButtons[static_cast<size_t>(row * 3 + k)], column(k), Y, row * 3 + k);
    Y += H * 30 / 26;
  }
  // The last row ends in the third column with the cancel button.
  const int rest = n % 3;
  for (int k = 0; k < rest; ++k)
    makeButton(FButtons[static_cast<size_t>(fullRows * 3 + k)], column(2 - rest + k), Y, fullRows * 3 + k);
  // Cancel's tag is -1, or 0 when there are no choices, so a lone button returns 0.
  makeButton(FDefault.empty() ? dgettext(L"dialogs-svg", kCancel) : FDefault, column(2), Y, n > 0 ? -1 : 0);
  TButton& cancel = *FButtonList.back();
  cancel.SetCancel(true);
  SetClientHeight(Y + H * 30 / 26 + G);

  Selection = -1;
  // Only the low byte of a positive PreSelection names a button. Index n is the cancel button,
  // last in FButtonList, and an index above n falls back to cancel.
  if (FPreSel > 0) FPreSel &= 0xFF;
  if (FPreSel > n) FPreSel = -1;
  if (!ActiveScreenReader) {
    TButton& focus = FPreSel < 0 ? cancel : *FButtonList[static_cast<size_t>(FPreSel)];
    SetActiveControl(&focus);
  } else {
    // With a screen reader no control is made active; the message was given a tab stop above
    // instead.
    SetActiveControl(nullptr);
  }
  FitFormToWorkArea(*this);
}

void TSelectDialog::ButtonClick(int Tag) { Selection = Tag; }

// --- The routines -------------------------------------------------------------

int ChooseButtonAt(POINT APos, const std::wstring& ATitle, const std::wstring& ACaption, TMsgDlgType DlgType,
                   TFontStyles ACaptionFormat, const TButtonArray& AButtons, const std::wstring& AOption,
                   int ButtonWidth, int PreSelection, const std::wstring& DefaultButton) {
  // The dialog kept in SelectDialog is run through WithFreshDialog, and Execute's result is
  // returned as it is.
  return WithFreshDialog(SelectDialog, [&](TSelectDialog& Dialog) {
    return Dialog.Execute(APos, ATitle, ACaption, DlgType, ACaptionFormat, AButtons, AOption, ButtonWidth, PreSelection,
                          DefaultButton);
  });
}

int ChooseButton(const std::wstring& ATitle, const std::wstring& ACaption, TMsgDlgType DlgType,
                 TFontStyles ACaptionFormat, const TButtonArray& AButtons, const std::wstring& AOption, int ButtonWidth,
                 int PreSelection, const std::wstring& DefaultButton) {
  return ChooseButtonAt(DefaultPos, ATitle, ACaption, DlgType, ACaptionFormat, AButtons, AOption, ButtonWidth,
                        PreSelection, DefaultButton);
}
