#pragma once
// Searching a text buffer the way a find dialog asks: from the selection on,
// downwards or upwards, with or without regard to case, for whole words only
// or anywhere.
#include <cstddef>
#include <string_view>

enum TStringSearchOption : unsigned { soDown = 1, soMatchCase = 2, soWholeWord = 4 };
using TStringSearchOptions = unsigned;

// The offset of the match in Buf, or std::wstring_view::npos. Downwards the
// match begins at or after the end of the selection (SelStart + SelLength);
// upwards it is the last one that ends at or before SelStart, so searching
// again from a match finds the next or the previous one. A whole word has
// neither a letter nor a digit right before or after it. An empty search
// text, or a selection outside the buffer, finds nothing.
size_t SearchBuf(std::wstring_view Buf, size_t SelStart, size_t SelLength, std::wstring_view SearchString,
                 TStringSearchOptions Options = soDown);
