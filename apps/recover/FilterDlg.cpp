/*
 * Edits a TTextFilter in a modal dialog. Three radio buttons choose off, include or exclude, and a
 * combo holds the expression together with its history. A radio group chooses OR or AND, which is
 * kept in the text itself as a leading "+". Execute loads the filter into the controls, remembers
 * its state and shows the form. On OK, FormCloseQuery writes regular, mode and text into the
 * filter and keeps the form open with an error box when the text is refused; on Cancel, Execute
 * restores the remembered state. LoadFromIni binds the history to an ini section, which the
 * destructor saves back.
 */
#include "apps/recover/FilterDlg.h"

#include <vector>

#include "foundation/ControlUtils.h"
#include "foundation/StringUtils.h"
#include "platform/Format.h"
#include "platform/Gettext.h"
#include "platform/Translate.h"
#include "ui/Icons.h"
#include "ui/ImageLoader.h"
#include "ui/SelectFromListDlg.h"
#include "ui/ShowMessageDlg.h"
#include "ui/WinUtils.h"

namespace {

// Indexes into imlGlyphs.
enum TGlyph { giOk, giCancel, giFilter };
// Items of rgEval.
enum TEval { evOr, evAnd };

// The two %s get one example each, chosen by whether the filter is regular (see FormCloseQuery).
constexpr const wchar_t* kInvalidFilter = DN_(L"dialogs-svg", L"Invalid filter mask!\r\nShould resemble %s or %s");

// The list editor: editable, with move and delete-all buttons, no questions.
constexpr TSelectOptions kListOptions = soEdit | soOrder | soDelAll | soNoConfirm;
static_assert(kListOptions == 54);

// Drops the leading "+" that marks AND evaluation.
std::wstring WithoutPlus(const std::wstring& Text) {
  return !Text.empty() && Text.front() == L'+' ? Text.substr(1) : Text;
}

}  // namespace

TFilterDialog::TFilterDialog()
    : TForm({.Caption = DN_(L"dialogs-svg", L"Text filter dialog"),
             .ClientWidth = 460,
             .ClientHeight = 296,
             .BorderStyle = bsDialog,
             .BorderIcons = biSystemMenu,
             .KeyPreview = true}),
      gbFilter(
          this,
          {.Name = L"gbFilter", .Left = 8, .Top = 6, .Width = 444, .Height = 234, .Anchors = akLeft | akTop | akRight}),
      NoMaskBtn(&gbFilter, {.Name = L"NoMaskBtn",
                            .Left = 16,
                            .Top = 22,
                            .Width = 410,
                            .Height = 19,
                            .Caption = DN_(L"dialogs-svg", L"All")}),
      IncMaskBtn(&gbFilter, {.Name = L"IncMaskBtn",
                             .Left = 16,
                             .Top = 44,
                             .Width = 410,
                             .Height = 19,
                             .Caption = DN_(L"dialogs-svg", L"All matching")}),
      ExcMaskBtn(&gbFilter, {.Name = L"ExcMaskBtn",
                             .Left = 16,
                             .Top = 66,
                             .Width = 410,
                             .Height = 19,
                             .Caption = DN_(L"dialogs-svg", L"All not matching")}),
      lbMask(&gbFilter, {.Name = L"lbMask",
                         .Left = 16,
                         .Top = 94,
                         .Width = 410,
                         .Height = 17,
                         .Caption = DN_(L"dialogs-svg", L"Filter expressions:")}),
      cbFilter(&gbFilter,
               {.Name = L"cbFilter",
                .Left = 16,
                .Top = 112,
                .Width = 412,
                .Height = 23,
                .Anchors = akLeft | akTop | akRight},
               csSimple),
      rgEval(&gbFilter, {.Name = L"rgEval",
                         .Left = 16,
                         .Top = 146,
                         .Width = 246,
                         .Height = 76,
                         .Caption = DN_(L"dialogs-svg", L"Evaluate multiple expressions by")}),
      btnEditMask(&gbFilter, {.Name = L"btnEditMask",
                              .Left = 270,
                              .Top = 170,
                              .Width = 158,
                              .Height = 36,
                              .Caption = DN_(L"dialogs-svg", L"Edit expressions"),
                              .Anchors = akTop | akRight}),
      RegExpCB(this, {.Name = L"RegExpCB",
                      .Left = 14,
                      .Top = 256,
                      .Width = 222,
                      .Height = 19,
                      .Caption = DN_(L"dialogs-svg", L"Use regular expressions")}),
      OKBtn(this, {.Name = L"OKBtn",
                   .Left = 244,
                   .Top = 250,
                   .Width = 100,
                   .Height = 36,
                   .Caption = DN_(L"dialogs-svg", L"OK"),
                   .Anchors = akTop | akRight}),
      CancelBtn(this, {.Name = L"CancelBtn",
                       .Left = 350,
                       .Top = 250,
                       .Width = 100,
                       .Height = 36,
                       .Caption = DN_(L"dialogs-svg", L"Cancel"),
                       .Anchors = akTop | akRight}) {
  NoMaskBtn.SetChecked(true);
  cbFilter.SetHint(DN_(L"dialogs-svg", L"Filter expressions:"));
  cbFilter.SetShowHint(true);
  cbFilter.SetDropDownCount(15);
  rgEval.SetItems({DN_(L"dialogs-svg", L"OR operation"), DN_(L"dialogs-svg", L"AND operation")});
  rgEval.SetItemIndex(evOr);
  SetButtonGlyphs(imlGlyphs, {{&OKBtn, giOk}, {&CancelBtn, giCancel}, {&btnEditMask, giFilter}});
  SetOkCancel(OKBtn, CancelBtn);

  OnShow = [this](TControl*) { FormShow(); };
  OnCloseQuery = [this](TControl*, bool& CanClose) { FormCloseQuery(CanClose); };
  // All three radio buttons share one handler, which reads which of them is checked.
  for (TRadioButton* button : {&NoMaskBtn, &IncMaskBtn, &ExcMaskBtn})
    button->OnClick = [this](TControl*) { NoMaskBtnClick(); };
  RegExpCB.OnClick = [this](TControl*) { RegExpCBClick(); };
  rgEval.OnClick = [this](TControl*) { rgEvalClick(); };
  btnEditMask.OnClick = [this](TControl*) { btnEditMaskClick(); };
  cbFilter.OnSelect = [this](TControl*) { cbFilterCloseUp(); };
  FormCreate();
}

// Saving the history can throw, and an exception must not leave a destructor, so it is handled
// here.
TFilterDialog::~TFilterDialog() {
  try {
    FormDestroy();
  } catch (...) {
    HandleCurrentException();
  }
}

void TFilterDialog::FormCreate() {
  TranslateComponent(*this, L"dialogs-svg");
  AddIcons(imlGlyphs, {L"ok", L"cancel", L"filter-blue"});
  LoadIcons(L"dialogs", {&imlGlyphs.SVGIconItems()});
  imlGlyphs.DPIChanged(PixelsPerInch());
  // The combo stays simple until FormShow knows whether there is any history.
  cbFilter.SetStyle(csSimple);
  // With no ini bound, the destructor saves nothing.
  FIniName.clear();
  FSection.clear();
}

void TFilterDialog::FormDestroy() {
  if (!FIniName.empty() && !FSection.empty()) SaveComboHistory(FIniName, FSection, true, cbFilter, -1, false);
}

// Both names must be nonempty for the load here and for the save in the destructor; empty names
// leave the history unsaved.
void TFilterDialog::LoadFromIni(const std::wstring& IniName, const std::wstring& IniSection) {
  FIniName = IniName;
  FSection = IniSection;
  if (!FIniName.empty() && !FSection.empty()) LoadComboHistory(FIniName, FSection, cbFilter, -1, false);
}

bool TFilterDialog::Execute(POINT APos, const std::wstring& Titel, const std::wstring& Desc, bool ShowRegular,
                            bool ShowListBtn, TTextFilter& AFilter) {
  PlaceForm(*this, APos, false);
  SetCaption(Titel);
  gbFilter.SetCaption(Desc);
  RegExpCB.SetVisible(ShowRegular);
  btnEditMask.SetVisible(ShowListBtn);
  const std::wstring text = AFilter.Filter();
  // The evaluation choice follows the "+" of the current text.
  rgEval.SetItemIndex(!text.empty() && text.front() == L'+' ? evAnd : evOr);
  // FFilter is set only for the duration of ShowModal, so FormCloseQuery writes only during a run
  // of Execute.
  FFilter = &AFilter;
  AddComboHistory(cbFilter, text);
  RegExpCB.SetChecked(AFilter.Regular());
  switch (AFilter.Mode()) {
    case fmInclude: IncMaskBtn.SetChecked(true); break;
    case fmExclude: ExcMaskBtn.SetChecked(true); break;
    default: NoMaskBtn.SetChecked(true); break;
  }

  // OK writes kind and mode before it tries the text; a text refused there
  // must not stay in the filter when the user then gives up with Cancel.
  TTextFilter before(AFilter.IsFileFilter(), AFilter.IgnoreCase());
  before.Assign(AFilter);
  const std::wstring pattern = AFilter.Pattern();
  const bool ok = ShowModal() == mrOk;
  if (!ok) {
    AFilter.Assign(before);
    AFilter.SetPattern(pattern);
  }
  // Cleared again, so a close outside Execute touches no filter.
  FFilter = nullptr;
  return ok;
}

void TFilterDialog::FormShow() {
  // The combo offers a drop-down only when there are history items.
  cbFilter.SetStyle(cbFilter.ItemCount() > 0 ? csDropDown : csSimple);
  cbFilter.SetEnabled(!NoMaskBtn.Checked());
  // Brings the dependent controls in line with the checked radio button. It sets no focus here,
  // because the form is not visible yet.
  NoMaskBtnClick();
  // Not visible yet: the text of a filter that is on gets the focus once it is.
  SetActiveControl(NoMaskBtn.Checked() ? nullptr : &cbFilter);
  FitFormToWorkArea(*this);
}

void TFilterDialog::NoMaskBtnClick() {
  // Off: regular is unchecked and disabled and the text is forced to "*". The edit button follows
  // RegExpCB, so it is enabled whenever regular is off. lbMask follows whether a filter is on.
  const bool filtered = !NoMaskBtn.Checked();
  RegExpCB.SetEnabled(filtered);
  if (!filtered) RegExpCB.SetChecked(false);
  btnEditMask.SetEnabled(!RegExpCB.Checked());
  cbFilter.SetEnabled(filtered);
  if (!filtered) cbFilter.SetText(L"*");
  lbMask.SetEnabled(RegExpCB.Enabled());
  if (Visible() && filtered) cbFilter.SetFocus();
}

void TFilterDialog::RegExpCBClick() {
  const bool regular = RegExpCB.Checked();
  btnEditMask.SetEnabled(!regular);
  // The OR/AND choice shows only while the list editor is usable, that is, for plain masks.
  rgEval.SetVisible(btnEditMask.Enabled());
  const std::wstring text = cbFilter.Text();
  // Swaps the default "*" and "." when the syntax changes; any other text is left alone.
  if (regular && SameFileName(text, L"*")) cbFilter.SetText(L".");
  if (!regular && text == L".") cbFilter.SetText(L"*");
}

void TFilterDialog::rgEvalClick() {
  const std::wstring text = cbFilter.Text();
  // AND turns "*.txt|*.doc" into "+*.txt|*.doc", and OR takes the "+" off again; no second "+" is
  // added, so repeated clicks do not stack.
  if (rgEval.ItemIndex() == evAnd) {
    if (text.empty() || text.front() != L'+') cbFilter.SetText(L"+" + text);
  } else if (!text.empty() && text.front() == L'+') {
    cbFilter.SetText(text.substr(1));
  }
}

// Runs when an item is chosen from the drop-down list.
void TFilterDialog::cbFilterCloseUp() {
  const int index = cbFilter.ItemIndex();
  // A negative index means no item is chosen.
  if (index < 0) return;
  const std::wstring item = cbFilter.Item(index);
  rgEval.SetItemIndex(!item.empty() && item.front() == L'+' ? evAnd : evOr);
  // The choice is the text, whatever the evaluation did to the one before.
  cbFilter.SetText(item);
}

void TFilterDialog::btnEditMaskClick() {
  const std::wstring text = cbFilter.Text();
  const std::wstring masks = WithoutPlus(text);
  std::vector<std::wstring> list;
  // Splits at every "|": "a|b|" gives "a", "b" and an empty last item, and an empty text gives one
  // empty item.
  for (size_t start = 0;;) {
    const size_t bar = masks.find(L'|', start);
    list.push_back(masks.substr(start, bar == std::wstring::npos ? bar : bar - start));
    if (bar == std::wstring::npos) break;
    start = bar + 1;
  }
  std::wstring chosen;
  // On cancel the text stays as it was. Otherwise the items are joined with "|", and the "+" comes
  // from rgEval rather than from the old text.
  if (!SelectFromList(TopRightPos(*this), lbMask.Caption(), Caption() + L":", L"", kListOptions, 1, tcLower, text, list,
                      chosen))
    return;
  std::wstring joined;
  for (size_t i = 0; i < list.size(); ++i) joined += (i ? L"|" : L"") + list[i];
  cbFilter.SetText(rgEval.ItemIndex() == evAnd ? L"+" + joined : joined);
}

void TFilterDialog::FormCloseQuery(bool& CanClose) {
  // Runs on every close attempt, but only an OK close during Execute writes the filter.
  if (ModalResult() != mrOk || !FFilter) return;
  std::wstring text = cbFilter.Text();
  if (!text.empty()) {
    FFilter->SetRegular(RegExpCB.Visible() && RegExpCB.Checked());
  } else {
    FFilter->SetRegular(false);
    text = FFilter->MatchAll();
    cbFilter.SetText(text);
  }
  // The mode is written even for Off; the text is then neither checked nor stored.
  FFilter->SetMode(IncMaskBtn.Checked() ? fmInclude : ExcMaskBtn.Checked() ? fmExclude : fmOff);
  if (NoMaskBtn.Checked()) return;
  // SetFilter raises EFilterError for a text it refuses. The form then stays open with an example
  // of each syntax, and Execute undoes the regular flag and mode already written if the user
  // cancels. An accepted text enters the history as the filter returns it.
  try {
    FFilter->SetFilter(text);
    AddComboHistory(cbFilter, FFilter->Filter());
  } catch (const EFilterError&) {
    CanClose = false;
    const bool regular = FFilter->Regular();
    ErrorDialog(
        Format(dgettext(L"dialogs-svg", kInvalidFilter), {regular ? L"\\D" : L"*", regular ? L"A+[bc]." : L"[ab]*"}));
  }
}
