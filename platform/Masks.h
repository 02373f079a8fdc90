#pragma once
// File masks as users type them in filters: a mask matches the whole text;
// "*" stands for any run of characters (none as well), "?" for exactly one
// character, "[...]" for one character of a set, with ranges such as "a-f"
// and a leading "!" that turns the set into its complement. Any other
// character stands for itself, the letters a to z without regard to case.
//
// Matching never backtracks more than one star: its steps are at most the
// text's length times the mask's, so a mask full of stars cannot make a
// long name hang a folder scan.
#include <string_view>

#include "platform/Exceptions.h"

// A mask that cannot be read: a "[" without its "]".
class EMaskException : public Exception {
public:
  using Exception::Exception;
};

// True when Mask matches the whole of Text. A malformed mask raises
// EMaskException, whatever the text (the mask is read whole first).
bool MatchesMask(std::wstring_view Text, std::wstring_view Mask);
