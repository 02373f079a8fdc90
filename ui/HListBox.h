#pragma once
// Lists of recently used texts. THistoryList keeps the newest text first,
// at most MaxLen of them, in a section of an INI file, and can mirror its
// entries as numbered items at the end of a menu (and of a second menu) and
// at the end of another control's items. THistoryCombo is a combo box whose
// list is such a history: read when its form has been built, grown with
// every text the user leaves in it, written when it goes.
//
// The section holds History0, History1, ... with the entries as they are;
// only an entry of a single blank is stored as "?", since an INI file
// cannot keep a blank value.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Menus.h"
#include "platform/StdCtrls.h"
#include "ui/EditFileListDlg.h"

class TMemIniFile;

// A numbered menu item was clicked: the entry's text, or its index.
using TListMenuEvent = std::function<void(TMenuItem* Sender, const std::wstring& MenuText)>;
using TListMenuEventIndex = std::function<void(TMenuItem* Sender, int Index)>;

class THistoryList {
public:
  THistoryList() = default;
  // Takes its items out of the menus and the other control first.
  ~THistoryList();
  THistoryList(const THistoryList&) = delete;
  THistoryList& operator=(const THistoryList&) = delete;

  int Count() const { return static_cast<int>(FEntries.size()); }
  const std::wstring& Strings(int Index) const { return FEntries.at(static_cast<size_t>(Index)).Text; }
  // The entries with what the caller keeps with them; a caller that edits
  // them directly rebuilds no mirror.
  TEntryList& Entries() { return FEntries; }
  const TEntryList& Entries() const { return FEntries; }
  std::vector<std::wstring> Texts() const;
  // The index of the entry equal to Value, ignoring case, or -1.
  int IndexOf(std::wstring_view Value) const;

  // Puts Value at the top: an equal entry (ignoring case) goes first, the
  // last entry goes when the list grows past MaxLen. An empty Value changes
  // nothing. The mirrors are rebuilt.
  void AddString(const std::wstring& Value);
  void AddStringObject(const std::wstring& Value, std::shared_ptr<void> Object);
  // Removes the entry equal to Value; the mirrors are rebuilt.
  void RemString(const std::wstring& Value);
  // Removes the mirrored items, then every entry.
  void ClearAll();
  // Checks the menu item of Value; false when Value is no entry.
  bool SelectMenuItem(const std::wstring& Value);
  // The first MaxLen texts of List in their order (the mirrors stay as they are).
  void AssignList(const std::vector<std::wstring>& List);

  // Reads History0 to History(MaxLen-1) of the section, skipping missing
  // and empty keys; the file form reads nothing from a missing file. The
  // mirrors stay as they are.
  void LoadFromIni(const TMemIniFile& IniFile, std::wstring_view IniSection);
  void LoadFromIni(const std::wstring& IniName, std::wstring_view IniSection);
  // Writes the entries (Erase: the section is emptied first). Keys of
  // higher numbers that a longer list left are removed, so a removed entry
  // never comes back; other keys of the section stay. The file form writes
  // the file and raises the INI file's error when it cannot.
  void SaveToIni(TMemIniFile& IniFile, std::wstring_view IniSection, bool Erase);
  void SaveToIni(const std::wstring& IniName, std::wstring_view IniSection, bool Erase);

  int MaxLen() const { return FMaxLen; }
  // 1 to 100; other values are ignored. Entries beyond the new length go.
  void SetMaxLen(int Value);
  // The menu item whose sub-items get the numbered entries after those it has.
  TMenuItem* Menu() const { return FMenu; }
  void SetMenu(TMenuItem& Value);
  // A second menu item that gets a copy of every item added to Menu.
  TMenuItem* Menu2() const { return FMenu2; }
  void SetMenu2(TMenuItem* Value) { FMenu2 = Value; }
  // The control whose items get the entries after those it has.
  TItemsControl* StrList() const { return FStrList; }
  void SetStrList(TItemsControl& Value);
  // False doubles every "&" of an entry in its menu caption.
  bool ShowHotKeys() const { return FShowHotKeys; }
  void SetShowHotKeys(bool Value);
  // The numbered items are radio items, and the checked entry stays checked.
  bool RadioMenu() const { return FRadioMenu; }
  void SetRadioMenu(bool Value);

  TListMenuEvent OnAutoItemClick;
  // Raised instead when OnAutoItemClick is not set.
  TListMenuEventIndex OnAutoItemClickIndex;
  TMenuDrawItemEvent OnAutoDrawItem;
  TMenuMeasureItemEvent OnAutoMeasureItem;

private:
  void InsertTop(const std::wstring& Value, std::shared_ptr<void> Object);
  void RemoveMirrors();
  void AddMirrors();
  void RebuildMirrors() {
    RemoveMirrors();
    AddMirrors();
  }
  void ItemClick(TMenuItem* Item);

  TEntryList FEntries;
  int FMaxLen = 15;
  TMenuItem* FMenu = nullptr;
  TMenuItem* FMenu2 = nullptr;
  int FMenuCount = 0;
  int FSeparators = 0;
  // The entry each added menu item shows, in menu order.
  std::vector<std::wstring> FMenuTexts;
  TItemsControl* FStrList = nullptr;
  int FStrCount = 0;
  std::wstring FCheckedText;
  bool FShowHotKeys = true;
  bool FRadioMenu = false;
};

class THistoryCombo : public TComboBox {
public:
  THistoryCombo(TWinControl* AParent, const TCreateArgs& Args);
  // Writes the history to IniFileName and IniSection when both are known; a
  // failure is shown as the application's error, never thrown.
  ~THistoryCombo() override;

  // The text left in the control is added to the history.
  bool AutoUpdate = true;
  std::wstring IniFileName;
  std::wstring IniSection;
  // The section is emptied before the history is written.
  bool EraseSection = false;
  // The text at the last exit differed from the text the box was entered with (ignoring case); while it is set,
  // a new entry keeps comparing with that first text.
  bool Modified = false;
  THistoryList HistoryList;

  int MaxItems() const { return HistoryList.MaxLen(); }
  void SetMaxItems(int Value) { HistoryList.SetMaxLen(Value); }
  // Shown without a drop-down list.
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);

  // Reads the history named by IniFileName and IniSection, when both are set.
  void Loaded() override;
  // Remembers both names (the history is written to them at the end) and
  // reads the history when the file exists and the section is named.
  void LoadFromIni(const std::wstring& IniName, const std::wstring& Section);
  void LoadFromIni(const TMemIniFile& IniFile, std::wstring_view Section);
  void SaveToIni(TMemIniFile& IniFile, std::wstring_view Section, bool Erase);
  void AssignList(const std::vector<std::wstring>& List);
  // The history's AddString, AddStringObject and RemString, then the items anew.
  int AddItem(const std::wstring& Value);
  void AddItemObject(const std::wstring& Value, std::shared_ptr<void> Object);
  void DeleteItem(const std::wstring& Value);
  using TComboBox::DeleteItem;
  // The first entry that begins with Text, ignoring case; -1 for none.
  int FindItem(std::wstring_view Text) const;
  // The items become the history; an empty or read-only box has no drop-down list.
  void UpdateList();

protected:
  LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) override;
  bool CommandNotify(WORD Code) override;

private:
  void FillItems();
  void ApplyHistoryStyle();
  std::wstring FSavedText;
  bool FEntered = false;
  bool FReadOnly = false;
};
