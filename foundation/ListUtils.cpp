/*
 * Keeps most-recent-first lists of texts and stores them in an ini section under the keys Prefix0,
 * Prefix1 and so on, or History0 and onward when Prefix is empty. Entries are compared ignoring
 * case: reading drops duplicates, and inserting moves an existing entry to the front. With Quote
 * set, double quotes are written as # and turned back on reading. The file variants open a
 * TMemIniFile, and only the save writes it back with UpdateFile.
 */
#include "foundation/ListUtils.h"

#include <windows.h>

#include <algorithm>

#include "foundation/StringUtils.h"
#include "platform/MemIniFile.h"

namespace {

// History entries are compared as file names are: ordinal, ignoring case.
bool SameHistoryText(std::wstring_view a, std::wstring_view b) { return SameFileName(a, b); }

std::wstring KeyName(std::wstring_view prefix, int index) {
  // The prefix "Dir" with index 2 gives Dir2.
  return (prefix.empty() ? std::wstring(L"History") : std::wstring(prefix)) + std::to_wstring(index);
}

std::wstring Replaced(std::wstring text, wchar_t from, wchar_t to) {
  for (auto& c : text)
    if (c == from) c = to;
  return text;
}

}  // namespace

int HistoryIndexOf(const THistoryTexts& List, std::wstring_view Text) {
  for (size_t i = 0; i < List.size(); ++i)
    if (SameHistoryText(List[i], Text)) return static_cast<int>(i);
  return -1;
}

void ReadHistorySection(const TMemIniFile& Ini, std::wstring_view Section, std::wstring_view Prefix,
                        THistoryTexts& List, int Count, bool Quote) {
  // A missing section leaves List as it was, so existing entries survive; an existing section
  // replaces the list entirely.
  if (!Ini.SectionExists(Section)) return;
  List.clear();
  // Keys 0 to Count-1 are all read, even past empty ones, so a gap skips one entry, not the rest.
  for (int i = 0; i < Count; ++i) {
    std::wstring value = Ini.ReadString(Section, KeyName(Prefix, i), L"");
    if (value.empty()) continue;
    if (Quote) value = Replaced(std::move(value), L'#', L'"');
    if (HistoryIndexOf(List, value) < 0) List.push_back(std::move(value));
  }
}

void WriteHistorySection(TMemIniFile& Ini, std::wstring_view Section, std::wstring_view Prefix, bool Erase,
                         const THistoryTexts& List, int Count, bool Quote) {
  if (Erase) Ini.EraseSection(Section);
  // A Count of 0 or less writes nothing. Without Erase, keys beyond those written keep their
  // values: 3 entries written over 5 stored ones leave History3 and History4 in place.
  const size_t n = Count > 0 ? std::min(static_cast<size_t>(Count), List.size()) : 0;
  for (size_t i = 0; i < n; ++i)
    Ini.WriteString(Section, KeyName(Prefix, static_cast<int>(i)), Quote ? Replaced(List[i], L'"', L'#') : List[i]);
}

void LoadHistoryFile(const std::wstring& FileName, std::wstring_view Section, std::wstring_view Prefix,
                     THistoryTexts& List, int Count, bool Quote) {
  const TMemIniFile ini(FileName);
  ReadHistorySection(ini, Section, Prefix, List, Count, Quote);
}

void LoadHistory(const std::wstring& FileName, std::wstring_view Section, std::wstring_view Prefix,
                 THistoryTexts& List, bool Quote) {
  LoadHistoryFile(FileName, Section, Prefix, List, DefaultHistoryCount, Quote);
}

void SaveHistoryFile(const std::wstring& FileName, std::wstring_view Section, std::wstring_view Prefix, bool Erase,
                     const THistoryTexts& List, int Count, bool Quote) {
  TMemIniFile ini(FileName);
  WriteHistorySection(ini, Section, Prefix, Erase, List, Count, Quote);
  ini.UpdateFile();
}

void SaveHistory(const std::wstring& FileName, std::wstring_view Section, std::wstring_view Prefix, bool Erase,
                 const THistoryTexts& List, bool Quote) {
  SaveHistoryFile(FileName, Section, Prefix, Erase, List, DefaultHistoryCount, Quote);
}

// An existing entry is removed and reinserted at the front, so the size stays the same; a new
// entry drops the last one when the list is full. With Maximum 3 and [a,b,c], inserting d gives
// [d,a,b], and inserting B gives [B,a,c], keeping the new spelling.
void InsertHistoryItem(THistoryTexts& List, std::wstring_view Text, int Maximum) {
  if (Text.empty()) return;
  const int index = HistoryIndexOf(List, Text);
  if (index >= 0) {
    List.erase(List.begin() + index);
  } else if (!List.empty() && List.size() >= static_cast<size_t>(std::max(Maximum, 0))) {
    List.pop_back();
  }
  List.insert(List.begin(), std::wstring(Text));
}

void AddToHistory(THistoryTexts& List, std::wstring_view Text) { InsertHistoryItem(List, Text, DefaultHistoryCount); }
