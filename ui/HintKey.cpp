/*
 * Picks the text a control reads out and shows it in a message box; ConnectHintKey routes the
 * application's hint key through ShowHintOrLabel, which asks HintOrLabel under the radio-group
 * rule.
 */
#include "ui/HintKey.h"

#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "ui/ShowMessageDlg.h"

std::wstring HintOrLabel(const TControl& Control, THintRule Rule) {
  // Under hrRadioGroup a parent radio group's caption wins over any hint; other parents fall
  // through to the usual order.
  if (Rule == hrRadioGroup)
    if (const auto* group = dynamic_cast<const TRadioGroup*>(Control.Parent())) return group->Caption();
  if (const auto* edit = dynamic_cast<const TEdit*>(&Control); edit && !edit->TextHint().empty())
    return edit->TextHint();
  if (!Control.Hint().empty()) return Control.Hint();
  if (const auto* labelled = dynamic_cast<const TLabeledEdit*>(&Control)) return labelled->EditLabel.Caption();
  return {};
}

void ShowHintOrLabel(const TControl* Control, THintRule Rule) {
  if (!Control) return;
  if (const std::wstring text = HintOrLabel(*Control, Rule); !text.empty()) MessageDialog(text, mdtCustom);
}

void ConnectHintKey() {
  Application.OnHintKey = [](TControl* Focused) { ShowHintOrLabel(Focused, hrRadioGroup); };
}
