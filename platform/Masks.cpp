#include "platform/Masks.h"

#include <string>
#include <vector>

#include "platform/Format.h"
#include "platform/Gettext.h"

namespace {

// A surrogate pair is one character to the user, so masks and texts are
// compared by code point; a lone surrogate stands for itself.
std::u32string CodePoints(std::wstring_view Text) {
  std::u32string points;
  points.reserve(Text.size());
  for (size_t i = 0; i < Text.size(); ++i) {
    const char32_t c = Text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < Text.size() && Text[i + 1] >= 0xDC00 && Text[i + 1] <= 0xDFFF) {
      points += 0x10000 + ((c - 0xD800) << 10) + (Text[i + 1] - 0xDC00);
      ++i;
    } else {
      points += c;
    }
  }
  return points;
}

char32_t OtherCase(char32_t C) {
  if (C >= U'a' && C <= U'z') return C - U'a' + U'A';
  if (C >= U'A' && C <= U'Z') return C - U'A' + U'a';
  return C;
}

struct TRange {
  char32_t Low, High;
};

// One step of a mask: a star, or a test of exactly one character.
struct TToken {
  enum TKind { tkStar, tkAny, tkChar, tkSet };
  explicit TToken(TKind AKind, char32_t AChar = 0) : Kind(AKind), Char(AChar) {}
  TKind Kind;
  char32_t Char;
  std::vector<TRange> Set;
  bool Negated = false;

  bool InSet(char32_t C) const {
    for (const TRange& r : Set)
      if (C >= r.Low && C <= r.High) return true;
    return false;
  }
  bool Matches(char32_t C) const {
    switch (Kind) {
      case tkAny: return true;
      case tkChar: return C == Char || OtherCase(C) == Char;
      case tkSet: return (InSet(C) || InSet(OtherCase(C))) != Negated;
      case tkStar: break;
    }
    return false;
  }
};

std::vector<TToken> ParseMask(std::wstring_view Mask) {
  const std::u32string mask = CodePoints(Mask);
  std::vector<TToken> tokens;
  for (size_t i = 0; i < mask.size(); ++i) {
    const char32_t c = mask[i];
    if (c == U'*') {
      // A run of stars is one star.
      if (tokens.empty() || tokens.back().Kind != TToken::tkStar) tokens.emplace_back(TToken::tkStar);
    } else if (c == U'?') {
      tokens.emplace_back(TToken::tkAny);
    } else if (c != U'[') {
      tokens.emplace_back(TToken::tkChar, c);
    } else {
      TToken set(TToken::tkSet);
      size_t j = i + 1;
      if (j < mask.size() && mask[j] == U'!') {
        set.Negated = true;
        ++j;
      }
      // The first "]" closes the set; "-" between two characters makes a
      // range, anywhere else it stands for itself. A reversed range holds
      // no character.
      while (j < mask.size() && mask[j] != U']') {
        if (j + 2 < mask.size() && mask[j + 1] == U'-' && mask[j + 2] != U']') {
          if (mask[j] <= mask[j + 2]) set.Set.push_back({mask[j], mask[j + 2]});
          j += 3;
        } else {
          set.Set.push_back({mask[j], mask[j]});
          ++j;
        }
      }
      if (j >= mask.size()) throw EMaskException(Format(_(L"The mask \"%s\" has a \"[\" without its \"]\"."), {Mask}));
      tokens.push_back(std::move(set));
      i = j;
    }
  }
  return tokens;
}

}  // namespace

bool MatchesMask(std::wstring_view Text, std::wstring_view Mask) {
  const std::vector<TToken> tokens = ParseMask(Mask);
  const std::u32string text = CodePoints(Text);
  // Greedy matching that remembers only the last star: when a character
  // does not fit, that star takes one character more and matching goes on
  // behind it. Every token but a star takes exactly one character, so an
  // earlier star never needs to take more (anything it could take, the last
  // star takes as well), and no position is tried twice for the same star.
  constexpr size_t kNone = static_cast<size_t>(-1);
  size_t t = 0, p = 0, star = kNone, starText = 0;
  while (t < text.size()) {
    if (p < tokens.size() && tokens[p].Kind == TToken::tkStar) {
      star = ++p;
      starText = t;
    } else if (p < tokens.size() && tokens[p].Matches(text[t])) {
      ++p;
      ++t;
    } else if (star != kNone) {
      p = star;
      t = ++starText;
    } else {
      return false;
    }
  }
  while (p < tokens.size() && tokens[p].Kind == TToken::tkStar) ++p;
  return p == tokens.size();
}
