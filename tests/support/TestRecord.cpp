/*
 * Splits a text at CR LF into its lines, and reads a UTF-8 file into such lines through
 * ReadUtf8File.
 */
#include "tests/support/TestRecord.h"

#include "tests/support/TestSupport.h"

namespace test {

std::vector<std::wstring> Lines(const std::wstring& Text) {
  std::vector<std::wstring> lines;
  size_t start = 0;
  // A lone LF stays inside its line: "a\nb\r\nc" gives "a\nb" and "c".
  for (size_t end; (end = Text.find(L"\r\n", start)) != std::wstring::npos; start = end + 2)
    lines.push_back(Text.substr(start, end - start));
  if (start < Text.size()) lines.push_back(Text.substr(start));
  return lines;
}

std::vector<std::wstring> FileLines(const std::wstring& File) { return Lines(ReadUtf8File(File)); }

}  // namespace test
