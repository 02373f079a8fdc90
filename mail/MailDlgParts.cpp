/*
 * Shared steps of the mail settings dialogs. InputMailPassword loops on the new-password dialog
 * until CheckMailPassword accepts the text. SecureModeChosen resets the port only when the TLS
 * mode really changes. The address helpers trim the answer from the history input and refresh the
 * combos while keeping each combo's text. The list helpers select or delete a recipient and keep a
 * valid selection.
 */
#include "mail/MailDlgParts.h"

#include <algorithm>

#include "foundation/Crypt.h"
#include "mail/MailData.h"
#include "platform/Format.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"
#include "ui/InpText.h"
#include "ui/NewPwdDlg.h"
#include "ui/NumberEd.h"
#include "ui/ShowMessageDlg.h"
#include "ui/WinUtils.h"

std::wstring PasswordCircles(std::wstring_view Password) { return std::wstring(Password.size(), L'\x25CF'); }

bool InputMailPassword(POINT Pos, const std::wstring& Title, std::wstring& Password) {
  // Kept across rounds, so each new Execute gets the text that was just refused.
  std::wstring password;
  for (;;) {
    const bool ok = WithFreshDialog(
        NewPwdDialog, [&](TNewPwdDialog& Dialog) { return Dialog.Execute(Pos, Title, password, false, false, 0); });
    if (!ok) return false;
    // A password the stored form cannot keep as typed is refused here, not
    // changed behind the user's back when the settings are written.
    std::string ansi;
    const TPasswordCheck check = CheckMailPassword(password, ansi);
    // SecureZeroMemory wipes the converted copy even though only the check result is used.
    SecureZeroMemory(ansi.data(), ansi.size());
    if (check == pcOk) break;
    ErrorDialog(PasswordCheckText(check, kMaxMailPasswordLength));
  }
  // Password is written only on success, so a cancel leaves the caller's value as it was.
  Password = std::move(password);
  return true;
}

void SecureModeChosen(int Index, TSecTransfer& Mode, TRangeEdit& Port) {
  // An out-of-range Index such as -1, or the current mode, changes nothing. For example,
  // stExplicit with Index 3 becomes stImplicit and the port becomes 465.
  if (Index < stNone || Index > stImplicit || Index == Mode) return;
  Mode = static_cast<TSecTransfer>(Index);
  Port.SetValue(Mode == stImplicit ? kMailImplicitPort : kMailDefaultPort);
}

bool InputMailAddress(const std::wstring& Title, const std::wstring& Prompt, THistoryTexts& History,
                      std::wstring& Address) {
  if (!InputTextHistory(GetCursorPosition(), Title, Prompt, false, L"", &History, false, Address)) return false;
  // An answer of only blanks becomes empty here and returns false, with Address left empty.
  Address = std::wstring(Trim(Address));
  return !Address.empty();
}

void SetAddressItems(const THistoryTexts& History, std::initializer_list<TComboBox*> Combos) {
  for (TComboBox* combo : Combos) {
    // Read before SetItems and put back after it, so the address being typed survives the refresh.
    const std::wstring text = combo->Text();
    combo->SetItems(History);
    combo->SetText(text);
  }
}

bool SelectRecipient(TListBox& List, std::wstring_view Address) {
  // Negative means the address is absent; the selection is then left alone.
  const int existing = HistoryIndexOf(List.Items(), Address);
  if (existing < 0) return false;
  List.SetItemIndex(existing);
  return true;
}

void RemoveRecipient(TListBox& List, const std::wstring& Question) {
  const int index = List.ItemIndex();
  if (index < 0) return;
  if (!ConfirmDialog(Format(Question, {List.Item(index)}))) return;
  List.DeleteItem(index);
  const int count = List.ItemCount();
  // With 3 entries, deleting index 2 selects min(2, 1) = 1, the new last entry. Deleting index 0
  // selects 0, the entry that moved up. An emptied list keeps no selection.
  if (count > 0) List.SetItemIndex(std::min(index, count - 1));
}
