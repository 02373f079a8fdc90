/*
 * Finds which table entry or keyword a switch text matches, returning its index.
 */
#include "apps/common/ProgramSwitches.h"

#include "foundation/StringUtils.h"

int MatchKeyword(std::wstring_view Text, std::initializer_list<std::wstring_view> Keywords) {
  int index = 0;
  for (std::wstring_view keyword : Keywords) {
    if (MatchOption(Text, keyword)) return index;
    ++index;
  }
  return -1;
}

int MatchSwitch(std::wstring_view Text, std::span<const TSwitchName> Names, std::wstring& Value) {
  for (size_t i = 0; i < Names.size(); ++i) {
    if (!Names[i].HasValue) {
      if (MatchOption(Text, Names[i].Name)) return static_cast<int>(i);
      continue;
    }
    // Works on a copy, which the match leaves holding the value; Value changes only on a match.
    std::wstring valued(Text);
    if (MatchOptionValue(valued, Names[i].Name)) {
      Value = std::move(valued);
      return static_cast<int>(i);
    }
  }
  return -1;
}

int64_t LeadingNumber(const std::wstring& Value, int64_t Default) {
  std::wstring rest = Value;
  // ReadNextInt consumes the string it reads, so it gets a copy and Value stays as it was.
  return ReadNextInt(rest, L' ', Default);
}
