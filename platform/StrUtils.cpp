/*
 * Finds a text in a buffer in two phases. When case does not matter, the buffer and the search
 * text are upper-cased once. Then std::wstring_view::find walks forward from the selection's end,
 * or rfind walks back from the last start whose match would end at SelStart. When only whole words
 * count, each candidate is checked against the unfolded buffer, and the search goes on past one
 * that is rejected.
 */
#include "platform/StrUtils.h"

#include <windows.h>

#include <string>

namespace {

// Upper case character by character, so offsets stay those of the buffer.
std::wstring Folded(std::wstring_view Text) {
  std::wstring folded(Text);
  if (!folded.empty()) CharUpperBuffW(folded.data(), static_cast<DWORD>(folded.size()));
  return folded;
}

bool IsWordChar(wchar_t C) { return IsCharAlphaNumericW(C) != 0; }

bool IsWholeWord(std::wstring_view Buf, size_t Pos, size_t Length) {
  if (Pos > 0 && IsWordChar(Buf[Pos - 1])) return false;
  return Pos + Length >= Buf.size() || !IsWordChar(Buf[Pos + Length]);
}

}  // namespace

size_t SearchBuf(std::wstring_view Buf, size_t SelStart, size_t SelLength, std::wstring_view SearchString,
                 TStringSearchOptions Options) {
  constexpr size_t npos = std::wstring_view::npos;
  const size_t length = SearchString.size();
  // SelStart is tested against the size before the subtraction, so it cannot wrap; e.g. a
  // 10-character buffer with SelStart 8 accepts SelLength up to 2.
  if (length == 0 || length > Buf.size() || SelStart > Buf.size() || SelLength > Buf.size() - SelStart) return npos;
  // Whole texts folded once: a search through a long log must not fold per position.
  std::wstring foldedBuf, foldedText;
  std::wstring_view buf = Buf, text = SearchString;
  if (!(Options & soMatchCase)) {
    foldedBuf = Folded(Buf);
    foldedText = Folded(SearchString);
    buf = foldedBuf;
    text = foldedText;
  }
  if (Options & soDown) {
    for (size_t pos = buf.find(text, SelStart + SelLength); pos != npos; pos = buf.find(text, pos + 1))
      if (!(Options & soWholeWord) || IsWholeWord(Buf, pos, length)) return pos;
    return npos;
  }
  // A match must end at or before SelStart. With SelStart 5 and a 3-character text, the last start
  // tried is 2.
  if (SelStart < length) return npos;
  for (size_t pos = buf.rfind(text, SelStart - length); pos != npos; pos = pos ? buf.rfind(text, pos - 1) : npos)
    if (!(Options & soWholeWord) || IsWholeWord(Buf, pos, length)) return pos;
  return npos;
}
