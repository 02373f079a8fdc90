/*
 * Turns an SVG file's bytes into a tree of TXmlNode. ReadXml rejects oversized input, brings the
 * encoding to UTF-8 with Utf8Source, and hands the text to a one-shot recursive-descent
 * TXmlParser. The parser walks one view with one position p: Document skips the prologue, Element
 * reads one element and recurses into its children, and Text resolves references in attribute
 * values. Every syntax error goes through Fail, which throws ESvgError with the line reached, so
 * no partial tree is returned. The tree holds copies of names and values, so it outlives the UTF-8
 * text it was read from.
 */
#include "platform/SvgXml.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "platform/Format.h"
#include "platform/Gettext.h"
#include "platform/Svg.h"
#include "platform/TextCodec.h"

namespace svg {

namespace {

// Limits that keep hostile or broken files from exhausting the program.
constexpr size_t kMaxSourceBytes = 4 * 1024 * 1024;
// Element's recursion is bounded by this, and so is the parser's stack depth; the root counts as
// depth 1.
constexpr int kMaxDepth = 64;  // element nesting
// Counted across the whole document, not per parent.
constexpr size_t kMaxXmlNodes = 100000;

// Encodes one code point as one to four UTF-8 bytes; callers pass at most 0x10FFFF. U+00E9, for
// example, takes the two-byte branch: 0xC0 | 3 gives 0xC3 and 0x80 | 0x29 gives 0xA9.
void AppendUtf8(std::string& Out, uint32_t Code) {
  if (Code < 0x80) {
    Out += static_cast<char>(Code);
  } else if (Code < 0x800) {
    Out += static_cast<char>(0xC0 | (Code >> 6));
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  } else if (Code < 0x10000) {
    Out += static_cast<char>(0xE0 | (Code >> 12));
    Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  } else {
    Out += static_cast<char>(0xF0 | (Code >> 18));
    Out += static_cast<char>(0x80 | ((Code >> 12) & 0x3F));
    Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  }
}

// The document as UTF-8: UTF-16 by its byte-order mark converted, a UTF-8
// byte-order mark dropped.
std::string Utf8Source(std::string_view Source) {
  // FF FE marks little-endian UTF-16 and FE FF big-endian; after the two-byte mark, the bytes of
  // each unit are read in that order.
  if (Source.size() >= 2 && ((Source[0] == '\xFF' && Source[1] == '\xFE') || (Source[0] == '\xFE' && Source[1] == '\xFF'))) {
    const bool big = Source[0] == '\xFE';
    std::wstring wide;
    for (size_t i = 2; i + 1 < Source.size(); i += 2) {
      const auto lo = static_cast<unsigned char>(Source[i + (big ? 1 : 0)]);
      const auto hi = static_cast<unsigned char>(Source[i + (big ? 0 : 1)]);
      // Units are copied one by one, surrogates included, and ToUtf8 does the decoding.
      wide += static_cast<wchar_t>(lo | (hi << 8));
    }
    return ToUtf8(wide);
  }
  // Text without a mark is taken as UTF-8 as it stands.
  if (Source.starts_with("\xEF\xBB\xBF")) Source.remove_prefix(3);
  return std::string(Source);
}

class TXmlParser {
public:
  explicit TXmlParser(std::string_view Source) : s(Source) {}

  // Call once per parser, because p and the node count are never reset. Blanks, comments,
  // processing instructions and a document type may stand before and after the root; anything else
  // after it fails.
  std::unique_ptr<TXmlNode> Document() {
    SkipMisc();
    if (!Peek('<')) Fail(_(L"no root element"));
    auto root = Element(1);
    SkipMisc();
    if (p != s.size()) Fail(_(L"content after the root element"));
    return root;
  }

private:
  // Because it never returns, each caller can go on after a check as if the condition held.
  [[noreturn]] void Fail(const std::wstring& What) const {
    // Lines count from 1, as editors show them.
    const auto line = static_cast<int>(std::count(s.begin(), s.begin() + static_cast<ptrdiff_t>(std::min(p, s.size())), '\n')) + 1;
    throw ESvgError(Format(_(L"The SVG picture is not well-formed XML (line %d: %s)."), {line, What}));
  }
  bool Peek(char ch) const { return p < s.size() && s[p] == ch; }
  bool StartsWith(std::string_view t) const { return s.substr(p, t.size()) == t; }
  void SkipSpace() {
    while (p < s.size() && IsSpace(s[p])) ++p;
  }
  // Moves p just past the next End, so markup left open to the end of the text fails instead of
  // looping.
  void SkipPast(std::string_view End) {
    const size_t at = s.find(End, p);
    if (at == std::string_view::npos) Fail(_(L"unterminated markup"));
    p = at + End.size();
  }
  // Comments, processing instructions, a document type and blanks.
  void SkipMisc() {
    for (;;) {
      SkipSpace();
      if (StartsWith("<!--")) {
        SkipPast("-->");
      } else if (StartsWith("<?")) {
        SkipPast("?>");
      } else if (StartsWith("<!DOCTYPE")) {
        // An internal subset in brackets may hold ">" of its own.
        int bracket = 0;
        // 9 is the length of "<!DOCTYPE". A '>' ends the declaration only outside brackets, so in
        // <!DOCTYPE svg [<!ENTITY a "b">]> the '>' after "b" is passed over.
        for (p += 9;; ++p) {
          if (p >= s.size()) Fail(_(L"unterminated document type"));
          if (s[p] == '[') ++bracket;
          if (s[p] == ']') --bracket;
          if (s[p] == '>' && bracket <= 0) break;
        }
        ++p;
      } else {
        return;
      }
    }
  }
  // Bytes from 0x80 up are accepted, so UTF-8 names pass without being decoded.
  static bool NameChar(char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' ||
           ch == ':' || ch == '-' || ch == '.' || static_cast<unsigned char>(ch) >= 0x80;
  }
  std::string_view Name() {
    const size_t start = p;
    while (p < s.size() && NameChar(s[p])) ++p;
    // An empty name, as in "<>" or "< a", fails here.
    if (p == start) Fail(_(L"a name was expected"));
    return s.substr(start, p - start);
  }
  // Only attribute values pass through here. After a reference is handled, i is set to its ';',
  // and the loop's increment moves past it.
  std::string Text(std::string_view Raw) {
    std::string out;
    out.reserve(Raw.size());
    for (size_t i = 0; i < Raw.size(); ++i) {
      if (Raw[i] != '&') {
        out += Raw[i];
        continue;
      }
      const size_t semi = Raw.find(';', i);
      // A ';' more than 12 bytes after the '&' fails, so a stray '&' cannot swallow text up to a
      // distant ';'.
      if (semi == std::string_view::npos || semi - i > 12) Fail(_(L"broken character reference"));
      const std::string_view ref = Raw.substr(i + 1, semi - i - 1);
      if (ref == "amp") out += '&';
      else if (ref == "lt") out += '<';
      else if (ref == "gt") out += '>';
      else if (ref == "quot") out += '"';
      else if (ref == "apos") out += '\'';
      else if (ref.size() > 1 && ref[0] == '#') {
        // "&#x41;" reads the digits "41" in base 16 and appends 'A'; "&#65;" gives the same in
        // base 10.
        const bool hex = ref[1] == 'x' || ref[1] == 'X';
        const std::string_view digits = ref.substr(hex ? 2 : 1);
        uint32_t code = 0;
        const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
        // The digits must be present and fully consumed, so "&#x;" and "&#12a;" fail, as do code 0
        // and anything past U+10FFFF.
        if (digits.empty() || r.ec != std::errc() || r.ptr != digits.data() + digits.size() || code == 0 ||
            code > 0x10FFFF)
          Fail(_(L"broken character reference"));
        AppendUtf8(out, code);
      } else {
        Fail(_(L"unknown entity"));
      }
      i = semi;
    }
    return out;
  }

  // Called with p on the element's '<'.
  std::unique_ptr<TXmlNode> Element(int Depth) {
    if (Depth > kMaxDepth) Fail(_(L"elements nested too deeply"));
    if (++nodes > kMaxXmlNodes) Fail(_(L"too many elements"));
    ++p;  // '<'
    auto node = std::make_unique<TXmlNode>();
    const std::string_view qname = Name();
    const size_t colon = qname.rfind(':');
    // Only the element name loses its prefix: "svg:rect" becomes "rect", while attribute names
    // such as "xlink:href" keep theirs. The full qname is kept for matching the closing tag.
    node->Name = std::string(colon == std::string_view::npos ? qname : qname.substr(colon + 1));
    for (;;) {
      const size_t before = p;
      SkipSpace();
      if (StartsWith("/>")) {
        p += 2;
        return node;
      }
      if (Peek('>')) {
        ++p;
        break;
      }
      // Nothing was skipped since the last attribute value, so <a x="1"y="2"> fails here.
      if (p == before) Fail(_(L"a blank was expected between attributes"));
      std::string attr(Name());
      SkipSpace();
      if (!Peek('=')) Fail(L"\"=\" was expected");
      ++p;
      SkipSpace();
      if (!Peek('"') && !Peek('\'')) Fail(_(L"a quoted value was expected"));
      const char quote = s[p++];
      // The value ends at the next quote of the same kind, so the other kind of quote may appear
      // inside it.
      const size_t end = s.find(quote, p);
      if (end == std::string_view::npos) Fail(_(L"unterminated attribute value"));
      const std::string_view raw = s.substr(p, end - p);
      if (raw.find('<') != std::string_view::npos) Fail(L"\"<\" in an attribute value");
      // Duplicates are judged by the name as written, prefix included.
      if (node->Attr(attr)) Fail(_(L"an attribute given twice"));
      node->Attributes.emplace_back(std::move(attr), Text(raw));
      p = end + 1;
    }
    // Content: character data is of no use to us, only elements are kept.
    for (;;) {
      // Text between child markup is skipped by jumping to the next '<'.
      const size_t lt = s.find('<', p);
      if (lt == std::string_view::npos) Fail(_(L"the element is not closed"));
      p = lt;
      if (StartsWith("</")) {
        p += 2;
        // The closing name must equal the opening one, prefix included; blanks may come before
        // '>'.
        if (Name() != qname) Fail(_(L"the closing tag does not match"));
        SkipSpace();
        if (!Peek('>')) Fail(L"\">\" was expected");
        ++p;
        return node;
      }
      if (StartsWith("<!--")) SkipPast("-->");
      else if (StartsWith("<![CDATA[")) SkipPast("]]>");
      else if (StartsWith("<?")) SkipPast("?>");
      else if (StartsWith("<!")) Fail(_(L"unexpected markup"));
      else node->Children.push_back(Element(Depth + 1));
    }
  }

  // A view of the UTF-8 string owned by ReadXml, which lives until Document returns.
  std::string_view s;
  // Byte offset of the next unread character.
  size_t p = 0;
  // Elements read so far, checked against kMaxXmlNodes.
  size_t nodes = 0;
};

}  // namespace

std::unique_ptr<TXmlNode> ReadXml(std::string_view Source) {
  // The limit applies to the raw bytes, before any UTF-16 conversion.
  if (Source.size() > kMaxSourceBytes) throw ESvgError(_(L"The SVG picture is too large."));
  const std::string text = Utf8Source(Source);
  return TXmlParser(text).Document();
}

}  // namespace svg
