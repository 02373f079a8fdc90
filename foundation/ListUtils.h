#pragma once
// Short lists of recently used texts (mail addresses, texts typed into input
// dialogs) kept in a section of an INI file: the newest entry first, no
// duplicates, at most a given number of entries.
//
// A section holds one key per entry, the prefix followed by the entry's
// index from 0 ("History0", "History1", ...); an empty prefix means
// "History". Reading skips missing and empty keys. With Quote, double quotes
// are stored as "#" and every "#" read back becomes a double quote.
//
// Entries are compared ignoring case, ordinally: "X" and "x" are one entry,
// but texts that only a linguistic comparison takes as equal are kept apart.
#include <string>
#include <string_view>
#include <vector>

class TMemIniFile;

using THistoryTexts = std::vector<std::wstring>;

// The number of entries the routines without a count keep.
inline constexpr int DefaultHistoryCount = 50;

// The index of Text in List, ignoring case, or -1.
int HistoryIndexOf(const THistoryTexts& List, std::wstring_view Text);

// Replaces List by the entries of the section (at most Count keys read);
// a section that does not exist leaves List as it is.
void ReadHistorySection(const TMemIniFile& Ini, std::wstring_view Section, std::wstring_view Prefix,
                        THistoryTexts& List, int Count, bool Quote);
// Writes the first Count entries of List. With Erase the section is emptied
// first; without it, keys of higher indexes stay and are read back later.
void WriteHistorySection(TMemIniFile& Ini, std::wstring_view Section, std::wstring_view Prefix, bool Erase,
                         const THistoryTexts& List, int Count, bool Quote);

// The same on a file: a missing file reads as empty (List unchanged); the
// saving routines write the file back in the encoding it was read in and
// raise the INI file's error when it cannot be written (the old file then
// stays as it was).
void LoadHistoryFile(const std::wstring& FileName, std::wstring_view Section, std::wstring_view Prefix,
                     THistoryTexts& List, int Count, bool Quote);
void LoadHistory(const std::wstring& FileName, std::wstring_view Section, std::wstring_view Prefix, THistoryTexts& List,
                 bool Quote);
void SaveHistoryFile(const std::wstring& FileName, std::wstring_view Section, std::wstring_view Prefix, bool Erase,
                     const THistoryTexts& List, int Count, bool Quote);
void SaveHistory(const std::wstring& FileName, std::wstring_view Section, std::wstring_view Prefix, bool Erase,
                 const THistoryTexts& List, bool Quote);

// Puts Text at the top of List: an entry already there moves up and takes
// the new spelling; otherwise the last entry goes when List holds Maximum
// entries or more. An empty Text changes nothing.
void InsertHistoryItem(THistoryTexts& List, std::wstring_view Text, int Maximum);
void AddToHistory(THistoryTexts& List, std::wstring_view Text);
