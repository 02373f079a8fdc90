#pragma once
// The suite's small text routines and the matchers every program reads its
// command line with. Positions are 1-based; case changes are the system's
// linguistic ones (CharUpperBuffW / CharLowerBuffW).
//
// Switch syntax: an argument that starts with "/" or "-" is a switch. Its text
// is tested against the program's keywords in the program's fixed order and
// the first match wins. A flag matches when the lower-cased text equals as
// many leading characters of the keyword (so any prefix abbreviates, and "/"
// alone matches the first keyword tested); a valued switch is split at its
// first colon, its name matched the same way and its value taken as written.
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/SysUtils.h"

enum TTextChange { tcNone, tcLower, tcUpper };

// A set of 8-bit characters; a character above 255 is never in it.
using TSysCharSet = std::bitset<256>;
TSysCharSet CharSet(std::wstring_view Chars);

// Search and case
int TextPos(std::wstring_view Substr, std::wstring_view S);
int TextPosFrom(std::wstring_view Substr, std::wstring_view S, int Offset);
std::wstring ChangeCase(std::wstring_view S, TTextChange Mode);
std::wstring UpperCase(std::wstring_view S);
std::wstring LowerCase(std::wstring_view S);
bool ContainsAnyChar(std::wstring_view S, std::wstring_view Chars);
bool IsEmptyStr(std::wstring_view S);
// File names and other system names: equal ignoring case, compared ordinally.
bool SameFileName(std::wstring_view A, std::wstring_view B);

// Building and trimming
std::wstring RemoveChars(std::wstring_view S, std::wstring_view Chars);
std::wstring RemoveSpaces(std::wstring_view S);
std::wstring RepeatChar(wchar_t Ch, uint8_t Count);
std::wstring ReplaceChar(std::wstring_view S, wchar_t OldCh, wchar_t NewCh);
std::wstring TrimLeadingChar(std::wstring_view S, wchar_t Ch);
std::wstring TrimTrailingChar(std::wstring_view S, wchar_t Ch);
std::wstring DeleteChars(std::wstring_view S, int Index, int Count);
// S in double quotes (inner quotes doubled) when it holds one of Chars, or
// always when Chars is empty; an empty S stays empty.
std::wstring QuoteIfNeeded(std::wstring_view S, std::wstring_view Chars);
// "no file", "one file: %s" or "%u files" by Count; with Group, counts from
// 10000 on show thousands separators.
std::wstring FormatCount(std::wstring_view ZeroText, std::wstring_view OneFmt, std::wstring_view ManyFmt,
                         int32_t Count, std::wstring_view Arg, bool Group);
std::wstring FormatCount(std::wstring_view ZeroText, std::wstring_view OneText, std::wstring_view ManyFmt,
                         int32_t Count, bool Group);
// The programs' name for the count without an argument: "No files", "1 file"
// or "%u files".
inline std::wstring CountText(std::wstring_view ZeroText, std::wstring_view OneText, std::wstring_view ManyFmt,
                              int32_t Count, bool Group) {
  return FormatCount(ZeroText, OneText, ManyFmt, Count, Group);
}

// Tokenisers: S is consumed from the front.
int64_t ReadNextInt(std::wstring& S, wchar_t Sep, int64_t Default);
int64_t ReadNextInt(std::wstring& S, wchar_t Sep, int64_t Default, bool& Error);
int64_t ReadNextInt(std::wstring& S, const TSysCharSet& Seps, int64_t Default, bool& Error);
std::wstring ReadNextStr(std::wstring& S, wchar_t Sep);
std::wstring PeekNextStr(std::wstring_view S, wchar_t Sep);
std::wstring ReadNextQuotedStr(std::wstring& S, wchar_t Sep, wchar_t Quote);
// The next text from one Encl to the next, both included, at or after Start;
// Start then points behind it. Empty, Start unchanged, when there is none.
std::wstring NextEnclosedText(std::wstring_view S, wchar_t Encl, int& Start);
std::wstring SplitToLines(std::wstring S, wchar_t Sep, wchar_t Quote, int& Count);
// A list kept as one text: items separated by Sep, an item that is empty or
// holds a blank, Sep or Quote enclosed in Quote (a Quote inside doubled).
// Splitting reads such a text back (ReadNextQuotedStr per item).
std::wstring JoinDelimitedText(const std::vector<std::wstring>& Items, wchar_t Sep, wchar_t Quote);
std::vector<std::wstring> SplitDelimitedText(std::wstring_view S, wchar_t Sep, wchar_t Quote);

// Switch matchers
bool MatchOption(std::wstring_view S, std::wstring_view Keyword);
bool MatchOptionValue(std::wstring& S, std::wstring_view Keyword);
