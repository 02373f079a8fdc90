/*
 * Implements the suite's text helpers: case-insensitive search built on upper-casing whole texts,
 * character filtering and quoting, count phrases, and tokenisers that consume a caller-owned
 * string from the front. The tokenisers share ConsumeField, which drops a field together with the
 * separator after it, so repeated ReadNext calls walk a delimited text one field at a time.
 * ReadNextQuotedStr falls back to ReadNextStr for unquoted fields, and SplitToLines and
 * SplitDelimitedText call it until nothing is left. JoinDelimitedText writes the quoting that
 * ReadNextQuotedStr undoes, and the option matchers compare a lower-cased prefix against a
 * keyword.
 */
#include "foundation/StringUtils.h"

#include <algorithm>

#include <windows.h>

#include <climits>

#include "foundation/ExtSysUtils.h"

namespace {

// Everything at or below the space code point counts, so tabs, line breaks and other control
// characters are skipped alike.
bool IsBlankOrControl(wchar_t c) { return c <= L' '; }

std::wstring TrimLeftControls(std::wstring_view s) {
  size_t i = 0;
  while (i < s.size() && IsBlankOrControl(s[i])) ++i;
  return std::wstring(s.substr(i));
}

// Removes the first Count characters and one more for the separator, if any.
void ConsumeField(std::wstring& s, size_t fieldLength) {
  s.erase(0, std::min(s.size(), fieldLength + 1));
}

}  // namespace

// Characters at 256 and above are dropped without notice because the set has only 256 bits, so
// such a separator can never match later.
TSysCharSet CharSet(std::wstring_view Chars) {
  TSysCharSet set;
  for (wchar_t c : Chars)
    if (c < 256) set.set(c);
  return set;
}

std::wstring UpperCase(std::wstring_view S) {
  std::wstring r(S);
  if (!r.empty()) CharUpperBuffW(r.data(), static_cast<DWORD>(r.size()));
  return r;
}

std::wstring LowerCase(std::wstring_view S) {
  std::wstring r(S);
  if (!r.empty()) CharLowerBuffW(r.data(), static_cast<DWORD>(r.size()));
  return r;
}

int TextPos(std::wstring_view Substr, std::wstring_view S) { return TextPosFrom(Substr, S, 1); }

int TextPosFrom(std::wstring_view Substr, std::wstring_view S, int Offset) {
  // Returns a 1-based position, or 0 when nothing is found. Example: Substr "b", S "abcb", Offset
  // 3 gives start 2; "B" is found in "ABCB" at index 3 and returned as 4.
  if (Substr.empty() || Offset < 1) return 0;
  const size_t start = static_cast<size_t>(Offset) - 1;
  // A start equal to the size is accepted, and a Substr longer than what remains returns 0 before
  // both texts are upper-cased and copied.
  if (start > S.size() || S.size() - start < Substr.size()) return 0;
  const size_t pos = UpperCase(S).find(UpperCase(Substr), start);
  return pos == std::wstring::npos ? 0 : static_cast<int>(pos) + 1;
}

std::wstring ChangeCase(std::wstring_view S, TTextChange Mode) {
  switch (Mode) {
    case tcLower: return LowerCase(S);
    case tcUpper: return UpperCase(S);
    default: return std::wstring(S);
  }
}

bool ContainsAnyChar(std::wstring_view S, std::wstring_view Chars) {
  for (wchar_t c : Chars)
    if (TextPos(std::wstring_view(&c, 1), S) > 0) return true;
  return false;
}

bool IsEmptyStr(std::wstring_view S) { return S.empty(); }

bool SameFileName(std::wstring_view A, std::wstring_view B) {
  if (A.size() != B.size()) return false;
  // Most names compared are the same to the letter: no call for them.
  if (A == B) return true;
  // CompareStringOrdinal takes int lengths, so longer texts are reported as different rather than
  // cut short.
  if (A.size() > INT_MAX) return false;
  return CompareStringOrdinal(A.data(), static_cast<int>(A.size()), B.data(), static_cast<int>(B.size()), TRUE) ==
         CSTR_EQUAL;
}

std::wstring RemoveChars(std::wstring_view S, std::wstring_view Chars) {
  std::wstring r;
  r.reserve(S.size());
  for (wchar_t c : S)
    if (Chars.find(c) == std::wstring_view::npos) r += c;
  return r;
}

std::wstring RemoveSpaces(std::wstring_view S) { return RemoveChars(S, L" "); }

std::wstring RepeatChar(wchar_t Ch, uint8_t Count) { return std::wstring(Count, Ch); }

std::wstring ReplaceChar(std::wstring_view S, wchar_t OldCh, wchar_t NewCh) {
  std::wstring r(S);
  for (auto& c : r)
    if (c == OldCh) c = NewCh;
  return r;
}

std::wstring TrimLeadingChar(std::wstring_view S, wchar_t Ch) {
  size_t i = S.find_first_not_of(Ch);
  return i == std::wstring_view::npos ? std::wstring() : std::wstring(S.substr(i));
}

std::wstring TrimTrailingChar(std::wstring_view S, wchar_t Ch) {
  size_t i = S.find_last_not_of(Ch);
  return i == std::wstring_view::npos ? std::wstring() : std::wstring(S.substr(0, i + 1));
}

std::wstring DeleteChars(std::wstring_view S, int Index, int Count) {
  std::wstring r(S);
  // An Index outside 1..size or a Count of zero or less returns S unchanged; a Count running past
  // the end erases up to the end.
  if (Index < 1 || static_cast<size_t>(Index) > r.size() || Count <= 0) return r;
  r.erase(static_cast<size_t>(Index) - 1, static_cast<size_t>(Count));
  return r;
}

std::wstring QuoteIfNeeded(std::wstring_view S, std::wstring_view Chars) {
  if (S.empty()) return {};
  // With Chars empty this test is skipped and S is always quoted. Example: a"b with empty Chars
  // becomes "a""b".
  if (!Chars.empty() && S.find_first_of(Chars) == std::wstring_view::npos) return std::wstring(S);
  std::wstring r = L"\"";
  for (wchar_t c : S) {
    if (c == L'"') r += L'"';
    r += c;
  }
  r += L'"';
  return r;
}

namespace {

std::wstring ReplaceAll(std::wstring s, std::wstring_view from, std::wstring_view to) {
  for (size_t pos = s.find(from); pos != std::wstring::npos; pos = s.find(from, pos + to.size()))
    s.replace(pos, from.size(), to);
  return s;
}

// The count phrase for more than one, or for none without a text of its own.
std::wstring ManyText(std::wstring_view ManyFmt, int32_t Count, const std::wstring_view* Arg, bool Group) {
  // From 10000 on, each "%u" in ManyFmt is swapped for a number format without decimals and the
  // count is passed as a double, which is where the thousands separators come from; below that the
  // integer format is used as written.
  if (Group && Count >= 10000) {
    const std::wstring fmt = ReplaceAll(std::wstring(ManyFmt), L"%u", L"%.0n");
    if (Arg) return SafeFormat(fmt, {double(Count), *Arg});
    return SafeFormat(fmt, {double(Count)});
  }
  if (Arg) return SafeFormat(ManyFmt, {Count, *Arg});
  return SafeFormat(ManyFmt, {Count});
}

}  // namespace

std::wstring FormatCount(std::wstring_view ZeroText, std::wstring_view OneFmt, std::wstring_view ManyFmt,
                         int32_t Count, std::wstring_view Arg, bool Group) {
  // A count of one always uses OneFmt with Arg; zero uses ManyFmt when ZeroText is empty, and so
  // do negative counts.
  if (Count == 1) return SafeFormat(OneFmt, {Arg});
  if (Count == 0 && !ZeroText.empty()) return std::wstring(ZeroText);
  return ManyText(ManyFmt, Count, &Arg, Group);
}

std::wstring FormatCount(std::wstring_view ZeroText, std::wstring_view OneText, std::wstring_view ManyFmt,
                         int32_t Count, bool Group) {
  if (Count == 1) return std::wstring(OneText);
  if (Count == 0 && !ZeroText.empty()) return std::wstring(ZeroText);
  return ManyText(ManyFmt, Count, nullptr, Group);
}

int64_t ReadNextInt(std::wstring& S, wchar_t Sep, int64_t Default) {
  bool error = false;
  // This overload discards the error flag, so a field that does not parse simply yields Default.
  return ReadNextInt(S, CharSet(std::wstring_view(&Sep, 1)), Default, error);
}

int64_t ReadNextInt(std::wstring& S, wchar_t Sep, int64_t Default, bool& Error) {
  return ReadNextInt(S, CharSet(std::wstring_view(&Sep, 1)), Default, Error);
}

// An empty S returns Default and leaves Error alone. A field that does not parse returns Default
// and sets Error, which is never cleared here, so one flag can collect failures over many reads.
// Example: "12,x" with "," gives 12 and leaves "x".
int64_t ReadNextInt(std::wstring& S, const TSysCharSet& Seps, int64_t Default, bool& Error) {
  S = TrimLeftControls(S);
  if (S.empty()) return Default;
  size_t end = 0;
  while (end < S.size() && !(S[end] < 256 && Seps.test(S[end]))) ++end;
  int64_t value = Default;
  if (!TryStrToInt64(std::wstring_view(S).substr(0, end), value)) {
    value = Default;
    Error = true;
  }
  ConsumeField(S, end);
  return value;
}

std::wstring ReadNextStr(std::wstring& S, wchar_t Sep) {
  std::wstring field = PeekNextStr(S, Sep);
  ConsumeField(S, field.size());
  return field;
}

// Without Sep the whole text is the field.
std::wstring PeekNextStr(std::wstring_view S, wchar_t Sep) { return std::wstring(S.substr(0, S.find(Sep))); }

std::wstring ReadNextQuotedStr(std::wstring& S, wchar_t Sep, wchar_t Quote) {
  S = TrimLeftControls(S);
  if (S.empty()) return {};
  // An unquoted field is read as by ReadNextStr, with its leading blanks already gone.
  if (S[0] != Quote) return ReadNextStr(S, Sep);

  // Looks for the first Sep after the quotes are balanced; a doubled quote toggles inside twice
  // and so stays inside. Example: "a""b",c stops at the comma before c.
  size_t end = 1;
  bool inside = true;
  for (; end < S.size(); ++end) {
    if (S[end] == Quote)
      inside = !inside;
    else if (S[end] == Sep && !inside)
      break;
  }
  std::wstring field = S.substr(0, end);
  ConsumeField(S, end);
  // A field of two characters or fewer, such as "", yields an empty text; it has already been
  // consumed from S.
  if (field.size() <= 2) return {};

  while (!field.empty() && IsBlankOrControl(field.back())) field.pop_back();
  // Unquote: doubled quotes become one, text after the closing quote is
  // dropped, and a field without its closing quote stays as it is.
  std::wstring text;
  for (size_t i = 1; i < field.size(); ++i) {
    if (field[i] != Quote) {
      text += field[i];
    } else if (i + 1 < field.size() && field[i + 1] == Quote) {
      text += Quote;
      ++i;
    } else {
      return text;
    }
  }
  return field;
}

std::wstring NextEnclosedText(std::wstring_view S, wchar_t Encl, int& Start) {
  if (Start < 1) return {};
  // Start is 1-based on entry and on exit. Example: S "a|bc|d", Start 1 finds Encl at indexes 1
  // and 4, returns "|bc|", and sets Start to 6, the position of "d".
  const size_t first = S.find(Encl, static_cast<size_t>(Start) - 1);
  if (first == std::wstring_view::npos) return {};
  const size_t second = S.find(Encl, first + 1);
  if (second == std::wstring_view::npos) return {};
  Start = static_cast<int>(second) + 2;
  return std::wstring(S.substr(first, second - first + 1));
}

std::wstring SplitToLines(std::wstring S, wchar_t Sep, wchar_t Quote, int& Count) {
  std::wstring result = ReadNextQuotedStr(S, Sep, Quote);
  // Lines are joined by CR LF. Count starts at 1 only when the first item is not empty, and then
  // rises by one for each further item.
  Count = result.empty() ? 0 : 1;
  while (!S.empty()) {
    result += L"\r\n";
    result += ReadNextQuotedStr(S, Sep, Quote);
    ++Count;
  }
  return result;
}

std::wstring JoinDelimitedText(const std::vector<std::wstring>& Items, wchar_t Sep, wchar_t Quote) {
  std::wstring text;
  for (size_t i = 0; i < Items.size(); ++i) {
    if (i) text += Sep;
    const std::wstring& item = Items[i];
    // An empty item is quoted too, so it is written as "" and keeps its place between two
    // separators. Example: {"a b", "c"} with "," and a double quote gives "a b",c.
    const bool quote = item.empty() || std::any_of(item.begin(), item.end(), [&](wchar_t c) {
                         return c <= L' ' || c == Sep || c == Quote;
                       });
    if (!quote) {
      text += item;
      continue;
    }
    text += Quote;
    for (wchar_t c : item) {
      if (c == Quote) text += Quote;
      text += c;
    }
    text += Quote;
  }
  return text;
}

std::vector<std::wstring> SplitDelimitedText(std::wstring_view S, wchar_t Sep, wchar_t Quote) {
  std::vector<std::wstring> items;
  std::wstring rest(S);
  while (!rest.empty()) items.push_back(ReadNextQuotedStr(rest, Sep, Quote));
  return items;
}

bool MatchOption(std::wstring_view S, std::wstring_view Keyword) {
  // Only S is lower-cased, so Keyword must already be lower case. Any prefix matches, the empty
  // one included. Example: "Ver" against "verbose" compares "ver" with "ver" and matches.
  return S.size() <= Keyword.size() && LowerCase(S) == Keyword.substr(0, S.size());
}

bool MatchOptionValue(std::wstring& S, std::wstring_view Keyword) {
  const size_t colon = S.find(L':');
  // The split is at the first colon, so the value may hold colons: "log:C:\x" against "logfile"
  // leaves S as "C:\x".
  if (colon == std::wstring::npos || !MatchOption(std::wstring_view(S).substr(0, colon), Keyword)) return false;
  S.erase(0, colon + 1);
  return true;
}
