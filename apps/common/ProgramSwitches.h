#pragma once
// A program's command line as one table of switches. A parameter beginning
// with "/" or "-" is a switch: its text without the sign is tested against
// the table in its order and the first match wins. A flag matches when the
// text, lower-cased, equals as many leading characters of its name (any
// prefix abbreviates, an empty text matches the first flag); a name:value
// switch splits at the first colon, matches the name the same way and takes
// the value as written. A switch no entry matches is ignored, or passed on
// whole to the caller that asks for it. Any other parameter is positional.
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct TSwitchName {
  std::wstring_view Name;
  bool HasValue = false;  // name:value
};

// The index of the first entry that Text (a switch without its sign)
// matches, -1 for none; Value receives a name:value switch's value.
int MatchSwitch(std::wstring_view Text, std::span<const TSwitchName> Names, std::wstring& Value);

// The index of the first keyword Text abbreviates as a flag switch would,
// -1 for none: for switch values that name one of several choices.
int MatchKeyword(std::wstring_view Text, std::initializer_list<std::wstring_view> Keywords);

// The leading number of a switch value (up to a blank), Default when it is
// none.
int64_t LeadingNumber(const std::wstring& Value, int64_t Default);

// One switch and what it does to the program's start record R.
template <typename R>
struct TSwitch {
  TSwitchName Name;
  void (*Apply)(R& Start, const std::wstring& Value);
};

// Applies Args (the program's arguments without its own name) to Start:
// each switch through its entry of Table, every positional parameter
// through Positional, a switch no entry matches (with its sign) through
// Unknown where one is given, all in the order given.
template <typename R>
void ReadSwitches(const std::vector<std::wstring>& Args, std::span<const TSwitch<R>> Table, R& Start,
                  void (*Positional)(R& Start, const std::wstring& Arg),
                  void (*Unknown)(R& Start, const std::wstring& Arg) = nullptr) {
  std::vector<TSwitchName> names;
  names.reserve(Table.size());
  for (const TSwitch<R>& entry : Table) names.push_back(entry.Name);
  for (const std::wstring& arg : Args) {
    if (arg.empty()) continue;
    if (arg[0] == L'/' || arg[0] == L'-') {
      std::wstring value;
      const int index = MatchSwitch(std::wstring_view(arg).substr(1), names, value);
      if (index >= 0)
        Table[index].Apply(Start, value);
      else if (Unknown)
        Unknown(Start, arg);
    } else if (Positional) {
      Positional(Start, arg);
    }
  }
}
