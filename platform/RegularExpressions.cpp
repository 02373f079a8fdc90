/*
 * Searches texts with PCRE2 regular expressions over UTF-16 wchar_t text. The pattern, the case
 * setting and the match limit are kept in the object. The compiled form (code, match data sized
 * for the pattern, match context) lives in one TCompiled. A change of pattern or case drops it,
 * and Compile rebuilds it on the next Match. The match limit sits on the match context, so it
 * changes without compiling again.
 */
#include "platform/RegularExpressions.h"

#include <pcre2.h>

#include <new>
#include <string>

#include "platform/Format.h"
#include "platform/Gettext.h"

namespace {

// The library's 16-bit build is handed wchar_t data directly, which needs both to be two bytes
// wide.
static_assert(sizeof(wchar_t) == sizeof(PCRE2_UCHAR), "the library's 16-bit build reads wchar_t texts");

// Never a null pointer, not even for an empty text: the library refuses one.
PCRE2_SPTR Units(std::wstring_view Text) { return reinterpret_cast<PCRE2_SPTR>(Text.empty() ? L"" : Text.data()); }

std::wstring LibraryMessage(int Code) {
  PCRE2_UCHAR buffer[256];
  // The buffer size is given in code units; a negative result for an unknown code falls back to
  // the code's number.
  const int length = pcre2_get_error_message(Code, buffer, sizeof buffer / sizeof buffer[0]);
  if (length < 0) return std::to_wstring(Code);
  return std::wstring(reinterpret_cast<const wchar_t*>(buffer), static_cast<size_t>(length));
}

struct TCodeFree {
  void operator()(pcre2_code* Code) const { pcre2_code_free(Code); }
};
struct TMatchDataFree {
  void operator()(pcre2_match_data* Data) const { pcre2_match_data_free(Data); }
};
struct TContextFree {
  void operator()(pcre2_match_context* Context) const { pcre2_match_context_free(Context); }
};

}  // namespace

// Code, match data and context are made together in Compile and freed together, each by its own
// deleter.
struct TRegEx::TCompiled {
  std::unique_ptr<pcre2_code, TCodeFree> Code;
  std::unique_ptr<pcre2_match_data, TMatchDataFree> Data;
  std::unique_ptr<pcre2_match_context, TContextFree> Context;
};

TRegEx::TRegEx() = default;
TRegEx::~TRegEx() = default;

void TRegEx::SetPattern(std::wstring_view Value) {
  // An unchanged pattern keeps a compiled form that is already there.
  if (Value == FPattern && FCompiled) return;
  FPattern = Value;
  FCompiled.reset();
}

void TRegEx::SetIgnoreCase(bool Value) {
  if (Value == FIgnoreCase) return;
  FIgnoreCase = Value;
  FCompiled.reset();
}

void TRegEx::SetMatchLimit(uint32_t Value) {
  FMatchLimit = Value;
  // Without a compiled form the value waits in FMatchLimit, which Compile puts on the new context.
  if (FCompiled) pcre2_set_match_limit(FCompiled->Context.get(), FMatchLimit);
}

void TRegEx::Compile() {
  if (FCompiled) return;
  // \C could split a character in two: refused. Broken UTF-16 in a subject
  // is not an error, it just matches nothing.
  uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_NEVER_BACKSLASH_C;
  if (FIgnoreCase) options |= PCRE2_CASELESS;
  int error = 0;
  PCRE2_SIZE offset = 0;
  auto compiled = std::make_unique<TCompiled>();
  // The length is passed, so the pattern needs no terminator and may hold NUL characters.
  compiled->Code.reset(pcre2_compile(Units(FPattern), FPattern.size(), options, &error, &offset, nullptr));
  // offset counts code units from 0 and the message counts from 1: an error at offset 3 reads
  // "position 4".
  if (!compiled->Code)
    throw ERegularExpressionError(
        Format(_(L"The regular expression \"%s\" is invalid at position %u: %s"),
               {FPattern, static_cast<unsigned long long>(offset) + 1, LibraryMessage(error)}));
  compiled->Data.reset(pcre2_match_data_create_from_pattern(compiled->Code.get(), nullptr));
  compiled->Context.reset(pcre2_match_context_create(nullptr));
  // A failed allocation throws before FCompiled is set, so the partly built parts are freed and
  // the next call tries again.
  if (!compiled->Data || !compiled->Context) throw std::bad_alloc();
  pcre2_set_match_limit(compiled->Context.get(), FMatchLimit);
  FCompiled = std::move(compiled);
}

bool TRegEx::Match(std::wstring_view Subject) {
  Compile();
  // Start offset 0 and no options: the search is not anchored and may find the pattern anywhere in
  // Subject.
  const int rc = pcre2_match(FCompiled->Code.get(), Units(Subject), Subject.size(), 0, 0, FCompiled->Data.get(),
                             FCompiled->Context.get());
  // Any result from 0 up is a match; 0 only means the match data holds fewer pairs than the
  // pattern has groups.
  if (rc >= 0) return true;
  switch (rc) {
    case PCRE2_ERROR_NOMATCH:
    case PCRE2_ERROR_MATCHLIMIT:
    case PCRE2_ERROR_DEPTHLIMIT:
    case PCRE2_ERROR_HEAPLIMIT: return false;
    default:
      throw ERegularExpressionError(
          Format(_(L"The regular expression \"%s\" could not be searched: %s"), {FPattern, LibraryMessage(rc)}));
  }
}
