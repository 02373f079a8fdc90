/*
 * Implements the file-name filter. SetFilter checks and stores a mask list or a regular
 * expression, MatchesFilter applies it under the mode, and NextMask splits a list at the separator
 * for both. Each new text is tried once against "xyz", so a malformed mask or pattern raises at
 * once. The filter then falls back to its match-everything text.
 */
#include "apps/recover/TextFilter.h"

#include "platform/Gettext.h"
#include "platform/Masks.h"

namespace {

constexpr const wchar_t* kIllegalMask = DN_(L"dialogs-svg", L"Illegal mask!");
constexpr const wchar_t* kIllegalRegEx = DN_(L"dialogs-svg", L"Illegal regular expression!");

// A dot after the last path delimiter.
bool HasExtension(std::wstring_view Name) {
  // Looks for the last backslash or dot: "dir.x\file" ends at the backslash and has no extension,
  // while "a.txt" has one.
  const size_t last = Name.find_last_of(L"\\.");
  return last != std::wstring_view::npos && Name[last] == L'.';
}

}  // namespace

TTextFilter::TTextFilter(bool AIsFileFilter, bool AIgnoreCase) : FIsFileFilter(AIsFileFilter) {
  Reset();
  SetIgnoreCase(AIgnoreCase);
}

void TTextFilter::Reset() {
  FRegExp = false;
  FMode = fmOff;
  FMask = L"*";
}

void TTextFilter::Assign(const TTextFilter& AFilter) {
  FRegExp = AFilter.FRegExp;
  FMode = AFilter.FMode;
  FMask = AFilter.FMask;
  FSep = AFilter.FSep;
}

std::wstring TTextFilter::Filter() const { return FRegExp ? Pattern() : FMask; }

void TTextFilter::SetFilter(const std::wstring& Value) {
  if (FRegExp) {
    if (Value.empty()) {
      SetPattern(L".");
      return;
    }
    SetPattern(Value);
    try {
      // The trial match makes the pattern fail now rather than on the first file name.
      MatchRegEx(L"xyz");
    } catch (const ERegularExpressionError&) {
      SetPattern(L".");
      throw EFilterError(dgettext(L"dialogs-svg", kIllegalRegEx));
    }
    return;
  }
  if (Value.empty()) {
    FMask = L"*";
    return;
  }
  std::wstring list = Value;
  if (FIsFileFilter) {
    // A mask without extension means any extension.
    std::wstring rest = Value, widened;
    do {
      std::wstring mask = NextMask(rest);
      if (!HasExtension(mask)) mask += L".*";
      widened += mask;
      if (!rest.empty()) widened += FSep;
    } while (!rest.empty());
    list = widened;
  }
  FMask = list;
  std::wstring rest = list;
  try {
    // The whole list is tried mask by mask, so one malformed mask rejects the list.
    do MatchesMask(L"xyz", NextMask(rest));
    while (!rest.empty());
  } catch (const EMaskException&) {
    FMask = L"*";
    throw EFilterError(dgettext(L"dialogs-svg", kIllegalMask));
  }
}

bool TTextFilter::MatchesFilter(const std::wstring& AText) {
  if (FMode == fmOff) return true;
  bool result = true;
  if (FRegExp) {
    result = MatchRegEx(AText);
  } else if (!FMask.empty()) {
    std::wstring list = FMask;
    // With "+" the loop stops at the first mask that fails; without it, at the first that matches,
    // because it runs only while result equals all.
    const bool all = list.front() == L'+';
    if (all) list.erase(0, 1);
    do {
      std::wstring mask = NextMask(list);
      if (mask.empty()) continue;
      const bool negated = mask.front() == L'!';
      if (negated) mask.erase(0, 1);
      // A mask ending in "." tests a name without extension with a dot added: "readme" is matched
      // as "readme.".
      const bool noExtension = FIsFileFilter && !mask.empty() && mask.back() == L'.' && !HasExtension(AText);
      bool match = false;
      try {
        match = MatchesMask(noExtension ? AText + L"." : AText, mask) != negated;
      } catch (const EMaskException&) {
        match = false;
      }
      result = all ? result && match : match;
    } while (result == all && !list.empty());
  }
  return FMode == fmExclude ? !result : result;
}

std::wstring TTextFilter::NextMask(std::wstring& List) const {
  const size_t sep = List.find(FSep);
  std::wstring mask = List.substr(0, sep);
  // Without a separator, erase(0, npos) empties the list. "a|b" returns "a" and leaves "b".
  List.erase(0, sep == std::wstring::npos ? sep : sep + 1);
  return mask;
}

bool TTextFilter::MatchRegEx(std::wstring_view AText) { return Match(AText); }
