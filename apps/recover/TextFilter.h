#pragma once
// The file-name filter of the restore modes: a list of file masks or one
// regular expression, and a mode that lets through what matches, what does
// not, or everything. One object is both the filter and, in regular-
// expression mode, the compiled pattern (the base class holds it).
//
// Mask lists: masks separated by Separator; a list that starts with "+"
// needs every mask to match (AND), any other one mask (OR); a mask that
// starts with "!" is negated. A file filter widens a mask without extension
// by ".*" when set, and a mask ending in "." matches a name without
// extension ("readme" is tried as "readme.").
#include <string>
#include <string_view>

#include "platform/Exceptions.h"
#include "platform/RegularExpressions.h"

enum TFilterMode {
  fmOff,      // everything passes
  fmInclude,  // what matches passes
  fmExclude,  // what does not match passes
};

class EFilterError : public Exception {
public:
  using Exception::Exception;
};

class TTextFilter : public TRegEx {
public:
  // AIgnoreCase: regular expressions without regard to case (masks always
  // ignore the case of a to z). The program's filter has both.
  TTextFilter(bool AIsFileFilter, bool AIgnoreCase);

  // Masks, mode off, the list "*"; the pattern stays.
  void Reset();
  // Kind, mode, mask list and separator of another filter (not its
  // pattern, options or file-filter flag).
  void Assign(const TTextFilter& AFilter);

  // The pattern in regular-expression mode, else the mask list.
  std::wstring Filter() const;
  // A list or pattern that cannot be used raises EFilterError ("Illegal
  // mask!", "Illegal regular expression!") and leaves the filter taking
  // everything of its kind ("*" or "."). An empty text means everything.
  void SetFilter(const std::wstring& Value);
  TFilterMode Mode() const { return FMode; }
  void SetMode(TFilterMode Value) { FMode = Value; }
  // Switching does not convert or check the current text.
  bool Regular() const { return FRegExp; }
  void SetRegular(bool Value) { FRegExp = Value; }
  // The text that takes everything: "." or "*".
  std::wstring MatchAll() const { return FRegExp ? L"." : L"*"; }
  wchar_t Separator() const { return FSep; }
  void SetSeparator(wchar_t Value) { FSep = Value; }
  bool IsFileFilter() const { return FIsFileFilter; }

  // Whether a file name (without folder) passes. Never raises for masks: a
  // malformed mask simply does not match.
  bool MatchesFilter(const std::wstring& AText);

  // Cuts the text up to the first separator off List (all of it when there
  // is none) and returns it; an empty list gives an empty text.
  std::wstring NextMask(std::wstring& List) const;
  // Searches the pattern anywhere in AText.
  bool MatchRegEx(std::wstring_view AText);

private:
  bool FRegExp = false;
  bool FIsFileFilter;
  TFilterMode FMode = fmOff;
  std::wstring FMask = L"*";
  wchar_t FSep = L'|';
};
