#pragma once
// Reading what the recorders of a program's test build
// (tests/support/SystemDoubles.h) and the fake engine wrote: a line a call,
// each ended by CR LF, a text in a field with its backslash, tab, CR and LF
// escaped.
#include <string>
#include <string_view>
#include <vector>

namespace test {

// The lines of a text, without their CR LF ends; a last line without an end
// counts too, an empty text has none.
std::vector<std::wstring> Lines(const std::wstring& Text);

// The lines of a UTF-8 file (a record, a log); none when it cannot be read.
std::vector<std::wstring> FileLines(const std::wstring& File);

// A text as a recorder writes it into a field: a backslash, tab, CR or LF
// as \\, \t, \r or \n. The recorders write with it too, so it stands in
// the header.
inline std::wstring Recorded(std::wstring_view Text) {
  std::wstring out;
  for (wchar_t c : Text) {
    switch (c) {
      case L'\\': out += L"\\\\"; break;
      case L'\t': out += L"\\t"; break;
      case L'\r': out += L"\\r"; break;
      case L'\n': out += L"\\n"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace test
