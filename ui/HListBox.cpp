/*
 * Keeps a history of texts, newest first, together with its mirrors. THistoryList owns the entries
 * and, after each AddString, AddStringObject or RemString, removes and re-adds its numbered items
 * in the menu, second menu and items control it was given, leaving alone the items those already
 * had. A click on a numbered item is traced back to its entry through the number in its caption.
 * THistoryCombo wraps a THistoryList, refills its items after each change, and adds the text to
 * the history when the user leaves the box.
 */
#include "ui/HListBox.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>

#include "platform/Forms.h"
#include "platform/MemIniFile.h"

namespace {

constexpr wchar_t kKeyPrefix[] = L"History";
// An INI file cannot keep a value of one blank.
constexpr wchar_t kBlankEntry[] = L" ";
constexpr wchar_t kStoredBlank[] = L"?";
// The upper bound SetMaxLen accepts.
constexpr int kMaxLenLimit = 100;
// Every numbered item shares this group, so as radio items only one of them is checked at a time.
constexpr int kMenuGroup = 99;
// The style change of a combo box that lost the focus waits for its own
// notification to end: the window is made anew.
constexpr UINT kApplyStyle = WM_APP + 0x311;

// Ordinal comparison ignoring case; texts of unequal length are unequal without calling the
// system.
bool SameText(std::wstring_view A, std::wstring_view B) {
  return A.size() == B.size() && CompareStringOrdinal(A.data(), static_cast<int>(A.size()), B.data(),
                                                      static_cast<int>(B.size()), TRUE) == CSTR_EQUAL;
}

bool BeginsWithText(std::wstring_view Text, std::wstring_view Start) {
  return Text.size() >= Start.size() && SameText(Text.substr(0, Start.size()), Start);
}

// With hot keys off, "A&B" becomes "A&&B", which the menu shows as a literal ampersand.
std::wstring DoubleAmpersands(const std::wstring& Text) {
  std::wstring doubled;
  for (wchar_t c : Text) {
    doubled += c;
    if (c == L'&') doubled += c;
  }
  return doubled;
}

// "1 text" ... "F text", "10 text" ...: the entry number in hexadecimal.
std::wstring MenuCaption(int Number, const std::wstring& Text) {
  wchar_t number[16];
  // One hex digit below 16, else at least two: 10 gives "A text" and 26 gives "1A text".
  swprintf(number, 16, Number < 16 ? L"%1X " : L"%2X ", static_cast<unsigned>(Number));
  return number + Text;
}

// The entry number of a menu caption: the hexadecimal text before the first
// blank, without its first "&"; 0 when there is none.
int MenuNumber(const std::wstring& Caption) {
  // "&1A text" gives the head "&1A", then "1A", so 26. More than 4 digits or a non-hex character
  // gives 0, which ItemClick ignores.
  std::wstring head = Caption.substr(0, Caption.find(L' '));
  if (const size_t amp = head.find(L'&'); amp != std::wstring::npos) head.erase(amp, 1);
  if (head.empty() || head.size() > 4 || head.find_first_not_of(L"0123456789abcdefABCDEF") != std::wstring::npos)
    return 0;
  return static_cast<int>(std::wcstol(head.c_str(), nullptr, 16));
}

// The number of a key "History<n>", or -1 for another key.
int HistoryKeyNumber(const std::wstring& Key) {
  // The length of "History" without its terminating null. At most 6 digits keep stoi in range:
  // "History12" gives 12, while "History" and "HistoryX" give -1.
  const size_t prefix = std::size(kKeyPrefix) - 1;
  if (Key.size() <= prefix || Key.size() > prefix + 6 ||
      !SameText(std::wstring_view(Key).substr(0, prefix), kKeyPrefix))
    return -1;
  const std::wstring digits = Key.substr(prefix);
  if (digits.find_first_not_of(L"0123456789") != std::wstring::npos) return -1;
  return std::stoi(digits);
}

}  // namespace

// --- THistoryList ---------------------------------------------------------------

THistoryList::~THistoryList() {
  try {
    RemoveMirrors();
  } catch (...) {
    // The menus may be gone with the program; nothing is left to tidy.
  }
}

std::vector<std::wstring> THistoryList::Texts() const {
  std::vector<std::wstring> texts;
  for (const TListEntry& entry : FEntries) texts.push_back(entry.Text);
  return texts;
}

int THistoryList::IndexOf(std::wstring_view Value) const {
  for (size_t i = 0; i < FEntries.size(); ++i)
    if (SameText(FEntries[i].Text, Value)) return static_cast<int>(i);
  return -1;
}

void THistoryList::InsertTop(const std::wstring& Value, std::shared_ptr<void> Object) {
  if (Value.empty()) return;
  // The duplicate goes first so it does not count toward MaxLen, and the new spelling replaces it:
  // [a, b, c] with "B" becomes [B, a, c].
  if (const int index = IndexOf(Value); index >= 0) FEntries.erase(FEntries.begin() + index);
  FEntries.insert(FEntries.begin(), TListEntry{Value, std::move(Object)});
  // Only the last, oldest entry is cut: with MaxLen 3, [a, b, c] plus d becomes [d, a, b].
  if (Count() > FMaxLen) FEntries.resize(static_cast<size_t>(FMaxLen));
  RebuildMirrors();
}

void THistoryList::AddString(const std::wstring& Value) { InsertTop(Value, nullptr); }

void THistoryList::AddStringObject(const std::wstring& Value, std::shared_ptr<void> Object) {
  InsertTop(Value, std::move(Object));
}

void THistoryList::RemString(const std::wstring& Value) {
  if (const int index = IndexOf(Value); index >= 0) FEntries.erase(FEntries.begin() + index);
  // The mirrors are rebuilt even when Value was not found.
  RebuildMirrors();
}

void THistoryList::ClearAll() {
  // Nothing is added back, so the menu and the control keep only their own items.
  RemoveMirrors();
  FEntries.clear();
}

bool THistoryList::SelectMenuItem(const std::wstring& Value) {
  const int index = IndexOf(Value);
  if (index < 0) return false;
  if (FMenu) {
    // Numbered items start after the menu's own items and the separator.
    const int item = FMenuCount + FSeparators + index;
    if (item < FMenu->Count()) FMenu->Items(item)->SetChecked(true);
  }
  // True for any entry, with or without a menu.
  return true;
}

void THistoryList::AssignList(const std::vector<std::wstring>& List) {
  FEntries.clear();
  // Duplicates in List are kept as they are.
  for (size_t i = 0; i < List.size() && i < static_cast<size_t>(FMaxLen); ++i) FEntries.push_back({List[i], nullptr});
}

void THistoryList::LoadFromIni(const TMemIniFile& IniFile, std::wstring_view IniSection) {
  FEntries.clear();
  for (int i = 0; i < FMaxLen; ++i) {
    std::wstring value = IniFile.ReadString(IniSection, kKeyPrefix + std::to_wstring(i), L"");
    if (value == kStoredBlank) value = kBlankEntry;
    // Missing and empty keys leave no gap: History0 and History2 alone give two entries, at 0 and
    // 1.
    if (!value.empty()) FEntries.push_back({std::move(value), nullptr});
  }
}

void THistoryList::LoadFromIni(const std::wstring& IniName, std::wstring_view IniSection) {
  const TMemIniFile ini(IniName);
  LoadFromIni(ini, IniSection);
}

void THistoryList::SaveToIni(TMemIniFile& IniFile, std::wstring_view IniSection, bool Erase) {
  if (Erase) IniFile.EraseSection(IniSection);
  for (const std::wstring& key : IniFile.ReadSection(IniSection))
    if (HistoryKeyNumber(key) >= Count()) IniFile.DeleteKey(IniSection, key);
  for (int i = 0; i < Count(); ++i) {
    TListEntry& entry = FEntries[static_cast<size_t>(i)];
    if (entry.Text == kBlankEntry) entry.Text = kStoredBlank;
    IniFile.WriteString(IniSection, kKeyPrefix + std::to_wstring(i), entry.Text);
  }
}

void THistoryList::SaveToIni(const std::wstring& IniName, std::wstring_view IniSection, bool Erase) {
  TMemIniFile ini(IniName);
  SaveToIni(ini, IniSection, Erase);
  // Nothing reaches the disk before UpdateFile.
  ini.UpdateFile();
}

void THistoryList::SetMaxLen(int Value) {
  // Out-of-range values are dropped without an error.
  if (Value < 1 || Value > kMaxLenLimit) return;
  FMaxLen = Value;
  if (Count() > FMaxLen) FEntries.resize(static_cast<size_t>(FMaxLen));
}

void THistoryList::SetMenu(TMenuItem& Value) {
  RemoveMirrors();
  FMenu = &Value;
  // Items the menu already has are its own; only items beyond this count are ever removed.
  FMenuCount = Value.Count();
  AddMirrors();
}

void THistoryList::SetStrList(TItemsControl& Value) {
  RemoveMirrors();
  FStrList = &Value;
  // The control's first FStrCount items are its own and are never removed.
  FStrCount = Value.ItemCount();
  AddMirrors();
}

void THistoryList::SetShowHotKeys(bool Value) {
  // An unchanged value rebuilds nothing.
  if (Value == FShowHotKeys) return;
  FShowHotKeys = Value;
  RebuildMirrors();
}

void THistoryList::SetRadioMenu(bool Value) {
  if (Value == FRadioMenu) return;
  FRadioMenu = Value;
  RebuildMirrors();
}

void THistoryList::RemoveMirrors() {
  if (FMenu) {
    // Cleared first, so it ends as the text of the checked numbered item, or empty when none is
    // checked.
    FCheckedText.clear();
    while (FMenu->Count() > FMenuCount) {
      const int last = FMenu->Count() - 1;
      // The item's place in FMenuTexts, used only once the item is known to lie past the
      // separator. With 2 own items and a separator, item 5 is entry 2.
      const size_t shown = static_cast<size_t>(last - FMenuCount - FSeparators);
      if (FMenu->Items(last)->Checked && last >= FMenuCount + FSeparators && shown < FMenuTexts.size())
        FCheckedText = FMenuTexts[shown];
      FMenu->Delete(last);
    }
    FSeparators = 0;
    FMenuTexts.clear();
    // The second menu holds only copies, so it is emptied entirely.
    if (FMenu2) FMenu2->Clear();
  }
  if (FStrList)
    while (FStrList->ItemCount() > FStrCount) FStrList->DeleteItem(FStrList->ItemCount() - 1);
}

void THistoryList::AddMirrors() {
  if (FMenu) {
    const auto handlers = [this](TMenuItem& Item) {
      if (OnAutoDrawItem) Item.OnDrawItem = OnAutoDrawItem;
      if (OnAutoMeasureItem) Item.OnMeasureItem = OnAutoMeasureItem;
    };
    // A separator is added only when there are both own items and entries to divide.
    if (FMenuCount > 0 && Count() > 0) {
      handlers(FMenu->Add(L"-"));
      FSeparators = 1;
    }
    for (int i = 0; i < Count(); ++i) {
      const std::wstring& text = Strings(i);
      TMenuItem& item = FMenu->Add(MenuCaption(i + 1, FShowHotKeys ? text : DoubleAmpersands(text)));
      // The entry remembered by RemoveMirrors is checked again wherever it has moved.
      item.Checked = FRadioMenu && SameText(text, FCheckedText);
      item.RadioItem = FRadioMenu;
      item.GroupIndex = kMenuGroup;
      item.OnClick = [this](TMenuItem* Sender) { ItemClick(Sender); };
      handlers(item);
      FMenuTexts.push_back(text);
    }
    if (FMenu2) {
      FMenu2->Clear();
      // Copies every item added after the menu's own ones, separator included.
      for (int i = FMenuCount; i < FMenu->Count(); ++i) FMenu2->Add(L"").Assign(*FMenu->Items(i));
    }
  }
  if (FStrList)
    for (const TListEntry& entry : FEntries) FStrList->AddItem(entry.Text);
}

void THistoryList::ItemClick(TMenuItem* Item) {
  Item->SetChecked(true);
  // The number comes from the caption, not from the item's position.
  const int number = MenuNumber(Item->Caption());
  // A caption without a number, or a number past the entries, raises no event.
  if (number <= 0 || number > Count()) return;
  // A handler may change the list and with it the menu: the item is not looked at again.
  TMenuItem* const sender = FMenu;
  if (OnAutoItemClick) {
    // Copied so the handler gets a text that does not change if it alters the list.
    const std::wstring text = Strings(number - 1);
    OnAutoItemClick(sender, text);
  } else if (OnAutoItemClickIndex) {
    OnAutoItemClickIndex(sender, number - 1);
  }
}

// --- THistoryCombo ---------------------------------------------------------------

// Without a history there is nothing to drop down.
THistoryCombo::THistoryCombo(TWinControl* AParent, const TCreateArgs& Args) : TComboBox(AParent, Args, csSimple) {}

THistoryCombo::~THistoryCombo() {
  // Without both names there is nowhere to write the history.
  if (IniFileName.empty() || IniSection.empty()) return;
  try {
    HistoryList.SaveToIni(IniFileName, IniSection, EraseSection);
  } catch (...) {
    Application.HandleException();
  }
}

void THistoryCombo::SetReadOnly(bool Value) {
  FReadOnly = Value;
  ApplyHistoryStyle();
}

void THistoryCombo::Loaded() {
  TComboBox::Loaded();
  if (IniFileName.empty() || IniSection.empty()) return;
  HistoryList.LoadFromIni(IniFileName, IniSection);
  UpdateList();
}

void THistoryCombo::LoadFromIni(const std::wstring& IniName, const std::wstring& Section) {
  IniFileName = IniName;
  IniSection = Section;
  // The names are kept even when nothing is read, so the destructor still writes to them.
  if (Section.empty() || GetFileAttributesW(IniName.c_str()) == INVALID_FILE_ATTRIBUTES) return;
  HistoryList.LoadFromIni(IniName, Section);
  UpdateList();
}

void THistoryCombo::LoadFromIni(const TMemIniFile& IniFile, std::wstring_view Section) {
  HistoryList.LoadFromIni(IniFile, Section);
  UpdateList();
}

void THistoryCombo::SaveToIni(TMemIniFile& IniFile, std::wstring_view Section, bool Erase) {
  HistoryList.SaveToIni(IniFile, Section, Erase);
}

void THistoryCombo::AssignList(const std::vector<std::wstring>& List) {
  HistoryList.AssignList(List);
  UpdateList();
}

int THistoryCombo::AddItem(const std::wstring& Value) {
  HistoryList.AddString(Value);
  UpdateList();
  // 0 after a successful add; -1 for an empty Value, which adds nothing.
  return HistoryList.IndexOf(Value);
}

void THistoryCombo::AddItemObject(const std::wstring& Value, std::shared_ptr<void> Object) {
  HistoryList.AddStringObject(Value, std::move(Object));
  UpdateList();
}

void THistoryCombo::DeleteItem(const std::wstring& Value) {
  HistoryList.RemString(Value);
  UpdateList();
}

int THistoryCombo::FindItem(std::wstring_view Text) const {
  for (int i = 0; i < HistoryList.Count(); ++i)
    if (BeginsWithText(HistoryList.Strings(i), Text)) return i;
  return -1;
}

void THistoryCombo::FillItems() {
  // Emptying the list empties the edit field too: the text stays as it was.
  const std::wstring text = Text();
  SetItems(HistoryList.Texts());
  SetWindowTextW(FHandle, text.c_str());
}

// csSimple shows no drop-down list; it is used for an empty history or a read-only box.
void THistoryCombo::ApplyHistoryStyle() { SetStyle(ItemCount() == 0 || FReadOnly ? csSimple : csDropDown); }

void THistoryCombo::UpdateList() {
  FillItems();
  ApplyHistoryStyle();
}

LRESULT THistoryCombo::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
  switch (Msg) {
    // Posted when the box is left, so the style changes only after the focus notification has
    // returned.
    case kApplyStyle: ApplyHistoryStyle(); return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // The box passes the focus on to its edit field: entering and leaving
      // are its notifications below, not these.
      return TControl::WndProc(Msg, WParam, LParam);
    default: return TComboBox::WndProc(Msg, WParam, LParam);
  }
}

bool THistoryCombo::CommandNotify(WORD Code) {
  switch (Code) {
    case CBN_SETFOCUS:
      // The text is taken only on the first entry and while Modified is clear, so after a changed
      // exit the comparison still starts from the first text.
      if (!FEntered && !Modified) FSavedText = Text();
      FEntered = true;
      return true;
    case CBN_KILLFOCUS: {
      // Wine's box reports leaving when the focus moves from its edit field
      // to the box itself: the user has not left it.
      if (Focused()) return true;
      FEntered = false;
      // OnExit runs before the text is read, so any text it sets is the one compared and added.
      if (OnExit) OnExit(this);
      const std::wstring text = Text();
      Modified = !SameText(FSavedText, text);
      if (AutoUpdate) {
        // An empty text adds nothing.
        HistoryList.AddString(text);
        FillItems();
        PostMessageW(FHandle, kApplyStyle, 0, 0);
      }
      return true;
    }
    default: return TComboBox::CommandNotify(Code);
  }
}
