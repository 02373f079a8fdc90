#pragma once
// What the mail settings dialogs (a backup task's and CorvaneLaunch's) do
// alike: the password entry and how a kept password shows, the port that
// goes with a TLS mode, and the editing of the recipient list with the
// address history. Each dialog words its own questions, so a caller passes
// the texts translated in its own domain.
#include <windows.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "foundation/ListUtils.h"
#include "mail/mMailer10.h"

class TComboBox;
class TListBox;
class TRangeEdit;

// The histories' lengths.
inline constexpr int kMailComboHistory = 15;
inline constexpr int kMailAddressHistory = 50;

inline constexpr int kMailDefaultPort = 25;
inline constexpr int kMailImplicitPort = 465;

// One black circle per character.
std::wstring PasswordCircles(std::wstring_view Password);

// The new-password dialog without confirmation at Pos, asked again until
// the password can be stored unchanged (CheckMailPassword; the refusal is
// PasswordCheckText's message); true on OK with it in Password.
bool InputMailPassword(POINT Pos, const std::wstring& Title, std::wstring& Password);

// The TLS list closed on Index: a mode other than Mode becomes Mode and sets
// the port (465 for implicit TLS, else 25); the same mode keeps a typed port.
void SecureModeChosen(int Index, TSecTransfer& Mode, TRangeEdit& Port);

// The address question with History at the mouse; true with the trimmed
// answer when it is not empty. History may have grown: refresh the combos
// with SetAddressItems.
bool InputMailAddress(const std::wstring& Title, const std::wstring& Prompt, THistoryTexts& History,
                      std::wstring& Address);
// History as the items of each combo, the text each shows kept.
void SetAddressItems(const THistoryTexts& History, std::initializer_list<TComboBox*> Combos);
// Selects Address when the list holds it already (ignoring case) and says so.
bool SelectRecipient(TListBox& List, std::wstring_view Address);
// Asks Question (a format with the entry for %s) and on Yes deletes the
// selected entry, selecting the one at its place or the last one.
void RemoveRecipient(TListBox& List, const std::wstring& Question);
