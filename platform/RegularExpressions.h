#pragma once
// Regular expressions in PCRE's dialect, over the library's UTF-16 build:
// the pattern is compiled once, on first use after it changed, and searched
// anywhere in a text (not anchored). A pattern the library refuses raises
// ERegularExpressionError with the library's reason.
//
// A search is bounded: a pattern that backtracks without end over a long
// text (such as "(a+)+b") stops at the match limit, and that counts as no
// match. A text with broken UTF-16 (a lone surrogate in a file name) is
// searched too; the broken unit matches nothing.
//
// One object serves one thread at a time.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Exceptions.h"

class ERegularExpressionError : public Exception {
public:
  using Exception::Exception;
};

class TRegEx {
public:
  TRegEx();
  ~TRegEx();
  TRegEx(const TRegEx&) = delete;
  TRegEx& operator=(const TRegEx&) = delete;

  const std::wstring& Pattern() const { return FPattern; }
  void SetPattern(std::wstring_view Value);
  // Letters match without regard to case (Unicode case folding).
  bool IgnoreCase() const { return FIgnoreCase; }
  void SetIgnoreCase(bool Value);
  // The most steps of the library's matcher one search may take.
  uint32_t MatchLimit() const { return FMatchLimit; }
  void SetMatchLimit(uint32_t Value);

  // Compiles the pattern now; a refused one raises ERegularExpressionError.
  void Compile();
  // Searches the pattern anywhere in Subject (compiling it first when
  // needed). False when it is not found, and when the search reaches the
  // match limit.
  bool Match(std::wstring_view Subject);

  // The match limit of a new object: a search that hits it on a
  // pathological pattern ends in a fraction of a second.
  static constexpr uint32_t DefaultMatchLimit = 1000000;

private:
  struct TCompiled;
  std::unique_ptr<TCompiled> FCompiled;
  std::wstring FPattern;
  bool FIgnoreCase = false;
  uint32_t FMatchLimit = DefaultMatchLimit;
};
