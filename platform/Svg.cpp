#include "platform/Svg.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <numbers>
#include <optional>
#include <set>

#include "platform/Format.h"
#include "platform/Gettext.h"
#include "platform/TextCodec.h"

namespace svg {

namespace {

// Limits that keep hostile or broken files from exhausting the program.
constexpr size_t kMaxSourceBytes = 4 * 1024 * 1024;
constexpr int kMaxDepth = 64;           // element nesting, and <use> inside <use>
constexpr size_t kMaxXmlNodes = 100000;
constexpr size_t kMaxRenderNodes = 20000;  // after <use> expansion
constexpr int kMaxHrefChain = 16;
constexpr size_t kMaxPointsPerRender = 1 << 20;
constexpr int kSubScanlines = 16;
constexpr double kTolerance = 0.1;  // device pixels a flattened curve may stray
constexpr double kFarAway = 1e7;    // device pixels

[[noreturn]] void Fail(const std::wstring& Message) { throw ESvgError(Message); }

std::wstring Widen(std::string_view Text) {
  std::wstring out;
  for (char ch : Text.substr(0, 60)) out += static_cast<wchar_t>(static_cast<unsigned char>(ch) < 0x80 ? ch : '?');
  if (Text.size() > 60) out += L"...";
  return out;
}

bool IsSpace(char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& ch : out)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return out;
}

// --- XML ---------------------------------------------------------------------

struct TXmlNode {
  std::string Name;  // local name, without a namespace prefix
  std::vector<std::pair<std::string, std::string>> Attributes;
  std::vector<std::unique_ptr<TXmlNode>> Children;

  const std::string* Attr(std::string_view AName) const {
    for (const auto& [name, value] : Attributes)
      if (name == AName) return &value;
    return nullptr;
  }
};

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

class TXmlParser {
public:
  explicit TXmlParser(std::string_view Source) : s(Source) {}

  std::unique_ptr<TXmlNode> Document() {
    SkipMisc();
    if (!Peek('<')) Fail(_(L"no root element"));
    auto root = Element(1);
    SkipMisc();
    if (p != s.size()) Fail(_(L"content after the root element"));
    return root;
  }

private:
  [[noreturn]] void Fail(const std::wstring& What) const {
    // Lines count from 1, as editors show them.
    const auto line = static_cast<int>(std::count(s.begin(), s.begin() + static_cast<ptrdiff_t>(std::min(p, s.size())), '\n')) + 1;
    svg::Fail(Format(_(L"The SVG picture is not well-formed XML (line %d: %s)."), {line, What}));
  }
  bool Peek(char ch) const { return p < s.size() && s[p] == ch; }
  bool StartsWith(std::string_view t) const { return s.substr(p, t.size()) == t; }
  void SkipSpace() {
    while (p < s.size() && IsSpace(s[p])) ++p;
  }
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
  static bool NameChar(char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' ||
           ch == ':' || ch == '-' || ch == '.' || static_cast<unsigned char>(ch) >= 0x80;
  }
  std::string_view Name() {
    const size_t start = p;
    while (p < s.size() && NameChar(s[p])) ++p;
    if (p == start) Fail(_(L"a name was expected"));
    return s.substr(start, p - start);
  }
  std::string Text(std::string_view Raw) {
    std::string out;
    out.reserve(Raw.size());
    for (size_t i = 0; i < Raw.size(); ++i) {
      if (Raw[i] != '&') {
        out += Raw[i];
        continue;
      }
      const size_t semi = Raw.find(';', i);
      if (semi == std::string_view::npos || semi - i > 12) Fail(_(L"broken character reference"));
      const std::string_view ref = Raw.substr(i + 1, semi - i - 1);
      if (ref == "amp") out += '&';
      else if (ref == "lt") out += '<';
      else if (ref == "gt") out += '>';
      else if (ref == "quot") out += '"';
      else if (ref == "apos") out += '\'';
      else if (ref.size() > 1 && ref[0] == '#') {
        const bool hex = ref[1] == 'x' || ref[1] == 'X';
        const std::string_view digits = ref.substr(hex ? 2 : 1);
        uint32_t code = 0;
        const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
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

  std::unique_ptr<TXmlNode> Element(int Depth) {
    if (Depth > kMaxDepth) Fail(_(L"elements nested too deeply"));
    if (++nodes > kMaxXmlNodes) Fail(_(L"too many elements"));
    ++p;  // '<'
    auto node = std::make_unique<TXmlNode>();
    const std::string_view qname = Name();
    const size_t colon = qname.rfind(':');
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
      if (p == before) Fail(_(L"a blank was expected between attributes"));
      std::string attr(Name());
      SkipSpace();
      if (!Peek('=')) Fail(L"\"=\" was expected");
      ++p;
      SkipSpace();
      if (!Peek('"') && !Peek('\'')) Fail(_(L"a quoted value was expected"));
      const char quote = s[p++];
      const size_t end = s.find(quote, p);
      if (end == std::string_view::npos) Fail(_(L"unterminated attribute value"));
      const std::string_view raw = s.substr(p, end - p);
      if (raw.find('<') != std::string_view::npos) Fail(L"\"<\" in an attribute value");
      if (node->Attr(attr)) Fail(_(L"an attribute given twice"));
      node->Attributes.emplace_back(std::move(attr), Text(raw));
      p = end + 1;
    }
    // Content: character data is of no use to us, only elements are kept.
    for (;;) {
      const size_t lt = s.find('<', p);
      if (lt == std::string_view::npos) Fail(_(L"the element is not closed"));
      p = lt;
      if (StartsWith("</")) {
        p += 2;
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

  std::string_view s;
  size_t p = 0;
  size_t nodes = 0;
};

// --- numbers and lists ---------------------------------------------------------

// Reads the number lists of path data, points and transforms.
class TScanner {
public:
  explicit TScanner(std::string_view Text) : s(Text) {}
  bool AtEnd() {
    SkipSpace();
    return p >= s.size();
  }
  void SkipSpace() {
    while (p < s.size() && IsSpace(s[p])) ++p;
  }
  void SkipSeparator() {
    SkipSpace();
    if (p < s.size() && s[p] == ',') {
      ++p;
      SkipSpace();
    }
  }
  char PeekChar() {
    SkipSpace();
    return p < s.size() ? s[p] : '\0';
  }
  void Advance() { ++p; }
  bool NumberFollows() {
    const char ch = PeekChar();
    return (ch >= '0' && ch <= '9') || ch == '.' || ch == '-' || ch == '+';
  }
  // A number as SVG writes it: "-1.5e-3", ".5", "1." and "1.5.5" (two numbers).
  bool Number(double& Value) {
    SkipSpace();
    const size_t start = p;
    size_t q = p;
    if (q < s.size() && (s[q] == '+' || s[q] == '-')) ++q;
    size_t digits = 0;
    while (q < s.size() && s[q] >= '0' && s[q] <= '9') ++q, ++digits;
    if (q < s.size() && s[q] == '.') {
      ++q;
      while (q < s.size() && s[q] >= '0' && s[q] <= '9') ++q, ++digits;
    }
    if (digits == 0) return false;
    if (q < s.size() && (s[q] == 'e' || s[q] == 'E')) {
      size_t r = q + 1;
      if (r < s.size() && (s[r] == '+' || s[r] == '-')) ++r;
      const size_t expStart = r;
      while (r < s.size() && s[r] >= '0' && s[r] <= '9') ++r;
      if (r > expStart) q = r;  // "1em" is the number 1 and a unit
    }
    const char* first = s.data() + start + (s[start] == '+' ? 1 : 0);
    const auto res = std::from_chars(first, s.data() + q, Value);
    if (res.ec != std::errc() || !std::isfinite(Value)) return false;
    p = q;
    return true;
  }
  // An arc flag is one character, so "a1 1 0 00 1 1" reads as flags 0 and 0.
  bool Flag(bool& Value) {
    SkipSpace();
    if (p >= s.size() || (s[p] != '0' && s[p] != '1')) return false;
    Value = s[p++] == '1';
    return true;
  }
  std::string_view Rest() const { return s.substr(p); }
  size_t Position() const { return p; }

private:
  std::string_view s;
  size_t p = 0;
};

double ParseNumber(std::string_view Text, std::string_view What) {
  TScanner sc(Text);
  double v = 0;
  if (!sc.Number(v) || !sc.AtEnd())
    Fail(Format(_(L"The SVG picture has an invalid number \"%s\" in \"%s\"."), {Widen(Text), Widen(What)}));
  return v;
}

// A length in user units; Reference is what 100% stands for.
double ParseLength(std::string_view Text, double Reference, std::string_view What) {
  TScanner sc(Text);
  double v = 0;
  if (!sc.Number(v))
    Fail(Format(_(L"The SVG picture has an invalid length \"%s\" in \"%s\"."), {Widen(Text), Widen(What)}));
  const std::string unit = Lower(Trim(sc.Rest()));
  static const std::map<std::string, double, std::less<>> units = {
      {"", 1.0},          {"px", 1.0},        {"pt", 96.0 / 72}, {"pc", 16.0}, {"mm", 96.0 / 25.4},
      {"cm", 96.0 / 2.54}, {"in", 96.0},       {"em", 16.0},      {"ex", 8.0}};
  if (unit == "%") return v / 100 * Reference;
  const auto it = units.find(unit);
  if (it == units.end())
    Fail(Format(_(L"The SVG picture has an invalid length \"%s\" in \"%s\"."), {Widen(Text), Widen(What)}));
  return v * it->second;
}

}  // namespace

// --- transforms, colours, path data ---------------------------------------------

TMatrix TMatrix::operator*(const TMatrix& N) const {
  return {a * N.a + c * N.b, b * N.a + d * N.b, a * N.c + c * N.d,
          b * N.c + d * N.d, a * N.e + c * N.f + e, b * N.e + d * N.f + f};
}

namespace {

TMatrix Translate(double X, double Y) { return {1, 0, 0, 1, X, Y}; }
TMatrix Scale(double X, double Y) { return {X, 0, 0, Y, 0, 0}; }

bool Invert(const TMatrix& M, TMatrix& Out) {
  const double det = M.a * M.d - M.b * M.c;
  if (std::fabs(det) < 1e-12) return false;
  Out = {M.d / det, -M.b / det, -M.c / det, M.a / det, (M.c * M.f - M.d * M.e) / det, (M.b * M.e - M.a * M.f) / det};
  return true;
}

}  // namespace

TMatrix ParseTransform(std::string_view Text) {
  TMatrix result;
  TScanner sc(Text);
  auto fail = [&] { Fail(Format(_(L"The SVG picture has an invalid transform \"%s\"."), {Widen(Text)})); };
  while (!sc.AtEnd()) {
    std::string name;
    while (!sc.AtEnd()) {
      const char ch = sc.PeekChar();
      if (!((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'))) break;
      name += ch;
      sc.Advance();
    }
    if (sc.PeekChar() != '(') fail();
    sc.Advance();
    double v[6];
    int n = 0;
    while (sc.PeekChar() != ')') {
      if (n == 6 || !sc.Number(v[n])) fail();
      ++n;
      sc.SkipSeparator();
    }
    sc.Advance();
    TMatrix m;
    const double rad = n > 0 ? v[0] * std::numbers::pi / 180 : 0;
    if (name == "matrix" && n == 6) m = {v[0], v[1], v[2], v[3], v[4], v[5]};
    else if (name == "translate" && (n == 1 || n == 2)) m = Translate(v[0], n == 2 ? v[1] : 0);
    else if (name == "scale" && (n == 1 || n == 2)) m = Scale(v[0], n == 2 ? v[1] : v[0]);
    else if (name == "rotate" && (n == 1 || n == 3)) {
      m = {std::cos(rad), std::sin(rad), -std::sin(rad), std::cos(rad), 0, 0};
      if (n == 3) m = Translate(v[1], v[2]) * m * Translate(-v[1], -v[2]);
    } else if (name == "skewX" && n == 1) m = {1, 0, std::tan(rad), 1, 0, 0};
    else if (name == "skewY" && n == 1) m = {1, std::tan(rad), 0, 1, 0, 0};
    else fail();
    result = result * m;
    sc.SkipSeparator();
  }
  return result;
}

bool ParseColor(std::string_view Text, uint32_t& Argb) {
  const std::string t = Lower(Trim(Text));
  auto hex = [](char ch) -> int {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    return -1;
  };
  if (!t.empty() && t[0] == '#') {
    if (t.size() != 4 && t.size() != 7) return false;
    uint32_t rgb = 0;
    for (size_t i = 1; i < t.size(); ++i) {
      const int h = hex(t[i]);
      if (h < 0) return false;
      rgb = t.size() == 4 ? (rgb << 8) | static_cast<uint32_t>(h * 17) : (rgb << 4) | static_cast<uint32_t>(h);
    }
    Argb = 0xFF000000u | rgb;
    return true;
  }
  if (t.starts_with("rgb(") || t.starts_with("rgba(")) {
    const bool alpha = t[3] == 'a';
    if (t.back() != ')') return false;
    TScanner sc(std::string_view(t).substr(alpha ? 5 : 4, t.size() - (alpha ? 6 : 5)));
    double c[4] = {0, 0, 0, 1};
    for (int i = 0; i < (alpha ? 4 : 3); ++i) {
      if (i > 0) sc.SkipSeparator();
      if (!sc.Number(c[i])) return false;
      if (sc.PeekChar() == '%') {
        sc.Advance();
        c[i] = i == 3 ? c[i] / 100 : c[i] / 100 * 255;
      }
    }
    if (!sc.AtEnd()) return false;
    auto byte = [](double v, double scale) {
      return static_cast<uint32_t>(std::lround(std::clamp(v * scale, 0.0, 255.0)));
    };
    Argb = byte(c[3], 255) << 24 | byte(c[0], 1) << 16 | byte(c[1], 1) << 8 | byte(c[2], 1);
    return true;
  }
  static const std::map<std::string, uint32_t, std::less<>> names = {
      {"black", 0x000000},       {"white", 0xFFFFFF},       {"red", 0xFF0000},        {"green", 0x008000},
      {"blue", 0x0000FF},        {"yellow", 0xFFFF00},      {"orange", 0xFFA500},     {"gray", 0x808080},
      {"grey", 0x808080},        {"silver", 0xC0C0C0},      {"maroon", 0x800000},     {"purple", 0x800080},
      {"fuchsia", 0xFF00FF},     {"magenta", 0xFF00FF},     {"lime", 0x00FF00},       {"olive", 0x808000},
      {"navy", 0x000080},        {"teal", 0x008080},        {"aqua", 0x00FFFF},       {"cyan", 0x00FFFF},
      {"darkgray", 0xA9A9A9},    {"darkgrey", 0xA9A9A9},    {"lightgray", 0xD3D3D3},  {"lightgrey", 0xD3D3D3},
      {"dimgray", 0x696969},     {"dimgrey", 0x696969},     {"gainsboro", 0xDCDCDC},  {"whitesmoke", 0xF5F5F5},
      {"darkred", 0x8B0000},     {"darkgreen", 0x006400},   {"darkblue", 0x00008B},   {"darkorange", 0xFF8C00},
      {"gold", 0xFFD700},        {"goldenrod", 0xDAA520},   {"crimson", 0xDC143C},    {"firebrick", 0xB22222},
      {"forestgreen", 0x228B22}, {"limegreen", 0x32CD32},   {"seagreen", 0x2E8B57},   {"steelblue", 0x4682B4},
      {"royalblue", 0x4169E1},   {"dodgerblue", 0x1E90FF},  {"deepskyblue", 0x00BFFF}, {"skyblue", 0x87CEEB},
      {"lightblue", 0xADD8E6},   {"cornflowerblue", 0x6495ED}, {"tomato", 0xFF6347},  {"orangered", 0xFF4500},
      {"yellowgreen", 0x9ACD32}, {"khaki", 0xF0E68C},       {"beige", 0xF5F5DC},      {"brown", 0xA52A2A},
      {"chocolate", 0xD2691E},   {"tan", 0xD2B48C},         {"pink", 0xFFC0CB},       {"hotpink", 0xFF69B4},
      {"violet", 0xEE82EE},      {"indigo", 0x4B0082},      {"lightyellow", 0xFFFFE0}, {"lightgreen", 0x90EE90}};
  if (t == "transparent") {
    Argb = 0;
    return true;
  }
  const auto it = names.find(t);
  if (it == names.end()) return false;
  Argb = 0xFF000000u | it->second;
  return true;
}

namespace {

// Appends an elliptical arc as cubic curves (the endpoint parametrisation of
// the W3C's SVG implementation notes).
void AppendArc(std::vector<TPathCommand>& Out, double X1, double Y1, double Rx, double Ry, double AngleDeg,
               bool LargeArc, bool Sweep, double X2, double Y2) {
  if (X1 == X2 && Y1 == Y2) return;
  Rx = std::fabs(Rx);
  Ry = std::fabs(Ry);
  if (Rx == 0 || Ry == 0) {
    Out.push_back({TPathCommand::LineTo, {X2}, {Y2}});
    return;
  }
  const double phi = AngleDeg * std::numbers::pi / 180, cs = std::cos(phi), sn = std::sin(phi);
  const double dx2 = (X1 - X2) / 2, dy2 = (Y1 - Y2) / 2;
  const double x1p = cs * dx2 + sn * dy2, y1p = -sn * dx2 + cs * dy2;
  const double lambda = x1p * x1p / (Rx * Rx) + y1p * y1p / (Ry * Ry);
  if (lambda > 1) {
    Rx *= std::sqrt(lambda);
    Ry *= std::sqrt(lambda);
  }
  const double num = Rx * Rx * Ry * Ry - Rx * Rx * y1p * y1p - Ry * Ry * x1p * x1p;
  const double den = Rx * Rx * y1p * y1p + Ry * Ry * x1p * x1p;
  const double coef = (den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0) * (LargeArc == Sweep ? -1 : 1);
  const double cxp = coef * Rx * y1p / Ry, cyp = -coef * Ry * x1p / Rx;
  const double cx = cs * cxp - sn * cyp + (X1 + X2) / 2, cy = sn * cxp + cs * cyp + (Y1 + Y2) / 2;
  auto angle = [](double ux, double uy, double vx, double vy) { return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy); };
  const double theta1 = angle(1, 0, (x1p - cxp) / Rx, (y1p - cyp) / Ry);
  double dtheta = angle((x1p - cxp) / Rx, (y1p - cyp) / Ry, (-x1p - cxp) / Rx, (-y1p - cyp) / Ry);
  if (!Sweep && dtheta > 0) dtheta -= 2 * std::numbers::pi;
  if (Sweep && dtheta < 0) dtheta += 2 * std::numbers::pi;
  const int n = std::max(1, static_cast<int>(std::ceil(std::fabs(dtheta) / (std::numbers::pi / 2) - 1e-9)));
  const double delta = dtheta / n, k = 4.0 / 3 * std::tan(delta / 4);
  auto map = [&](double ux, double uy, double& x, double& y) {
    x = cx + Rx * cs * ux - Ry * sn * uy;
    y = cy + Rx * sn * ux + Ry * cs * uy;
  };
  for (int i = 0; i < n; ++i) {
    const double a1 = theta1 + i * delta, a2 = a1 + delta;
    TPathCommand c{TPathCommand::CubicTo};
    map(std::cos(a1) - k * std::sin(a1), std::sin(a1) + k * std::cos(a1), c.X[0], c.Y[0]);
    map(std::cos(a2) + k * std::sin(a2), std::sin(a2) - k * std::cos(a2), c.X[1], c.Y[1]);
    if (i == n - 1) {
      c.X[2] = X2;
      c.Y[2] = Y2;
    } else {
      map(std::cos(a2), std::sin(a2), c.X[2], c.Y[2]);
    }
    Out.push_back(c);
  }
}

}  // namespace

std::vector<TPathCommand> ParsePathData(std::string_view Text) {
  std::vector<TPathCommand> out;
  TScanner sc(Text);
  auto fail = [&] {
    Fail(Format(_(L"The SVG picture has invalid path data at character %d: \"%s\"."),
                {static_cast<int>(sc.Position()) + 1, Widen(Text)}));
  };
  auto num = [&] {
    double v = 0;
    sc.SkipSeparator();
    if (!sc.Number(v)) fail();
    return v;
  };
  auto flag = [&] {
    bool v = false;
    sc.SkipSeparator();
    if (!sc.Flag(v)) fail();
    return v;
  };
  double cx = 0, cy = 0, sx = 0, sy = 0;  // current point, subpath start
  double lcx = 0, lcy = 0;                // last control point, for S and T
  char last = 0;                          // previous command, upper case
  bool closed = false;                    // drawing after Z starts a subpath at its start
  char cmd = 0;
  while (!sc.AtEnd()) {
    const char ch = sc.PeekChar();
    if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z')) {
      cmd = ch;
      sc.Advance();
    } else if (cmd == 0 || cmd == 'Z' || cmd == 'z' || !sc.NumberFollows()) {
      fail();
    } else if (cmd == 'M') {
      cmd = 'L';  // further pairs after a move-to are line-tos
    } else if (cmd == 'm') {
      cmd = 'l';
    }
    if (out.empty() && cmd != 'M' && cmd != 'm') fail();
    const bool rel = cmd >= 'a';
    const char up = static_cast<char>(rel ? cmd - 'a' + 'A' : cmd);
    const double ox = rel ? cx : 0, oy = rel ? cy : 0;
    if (closed && up != 'M' && up != 'Z') out.push_back({TPathCommand::MoveTo, {sx}, {sy}});
    closed = false;
    switch (up) {
      case 'M': {
        const double x = ox + num(), y = oy + num();
        out.push_back({TPathCommand::MoveTo, {x}, {y}});
        cx = sx = x;
        cy = sy = y;
        break;
      }
      case 'L': case 'H': case 'V': {
        double x = cx, y = cy;
        if (up == 'L') {
          x = ox + num();
          y = oy + num();
        } else if (up == 'H') {
          x = ox + num();
        } else {
          y = oy + num();
        }
        out.push_back({TPathCommand::LineTo, {x}, {y}});
        cx = x;
        cy = y;
        break;
      }
      case 'C': case 'S': {
        TPathCommand c{TPathCommand::CubicTo};
        if (up == 'C') {
          c.X[0] = ox + num();
          c.Y[0] = oy + num();
        } else {
          c.X[0] = last == 'C' || last == 'S' ? 2 * cx - lcx : cx;
          c.Y[0] = last == 'C' || last == 'S' ? 2 * cy - lcy : cy;
        }
        c.X[1] = ox + num();
        c.Y[1] = oy + num();
        c.X[2] = ox + num();
        c.Y[2] = oy + num();
        out.push_back(c);
        lcx = c.X[1];
        lcy = c.Y[1];
        cx = c.X[2];
        cy = c.Y[2];
        break;
      }
      case 'Q': case 'T': {
        double qx = 0, qy = 0;
        if (up == 'Q') {
          qx = ox + num();
          qy = oy + num();
        } else {
          qx = last == 'Q' || last == 'T' ? 2 * cx - lcx : cx;
          qy = last == 'Q' || last == 'T' ? 2 * cy - lcy : cy;
        }
        const double x = ox + num(), y = oy + num();
        out.push_back({TPathCommand::CubicTo,
                       {cx + 2.0 / 3 * (qx - cx), x + 2.0 / 3 * (qx - x), x},
                       {cy + 2.0 / 3 * (qy - cy), y + 2.0 / 3 * (qy - y), y}});
        lcx = qx;
        lcy = qy;
        cx = x;
        cy = y;
        break;
      }
      case 'A': {
        const double rx = num(), ry = num(), angle = num();
        const bool large = flag(), sweep = flag();
        const double x = ox + num(), y = oy + num();
        AppendArc(out, cx, cy, rx, ry, angle, large, sweep, x, y);
        cx = x;
        cy = y;
        break;
      }
      case 'Z':
        out.push_back({TPathCommand::Close});
        cx = sx;
        cy = sy;
        closed = true;
        break;
      default:
        fail();
    }
    last = up;
    // A comma separates numbers only, never ends the data or precedes a command.
    if (sc.PeekChar() == ',') {
      sc.Advance();
      if (!sc.NumberFollows()) fail();
    }
  }
  return out;
}

// --- the compiled document ----------------------------------------------------

struct TGradient {
  bool Radial = false;
  bool UserSpace = false;
  int Spread = 0;  // pad, reflect, repeat
  TMatrix Transform;
  double X1 = 0, Y1 = 0, X2 = 1, Y2 = 0;
  double Cx = 0.5, Cy = 0.5, R = 0.5, Fx = 0.5, Fy = 0.5;
  std::vector<std::pair<double, uint32_t>> Stops;  // offset, ARGB
};

struct TPaint {
  enum TKind { None, Color, Gradient } Kind = None;
  uint32_t Argb = 0;
  std::shared_ptr<const TGradient> Grad = {};
};

enum TLineCap { lcButt, lcRound, lcSquare };
enum TLineJoin { ljMiter, ljRound, ljBevel };

struct TNode {
  TMatrix Transform;
  double Opacity = 1;
  bool IsGroup = true;
  std::vector<TNode> Children;
  std::vector<TPathCommand> Path;
  TPaint Fill, Stroke;
  double FillOpacity = 1, StrokeOpacity = 1, StrokeWidth = 1, MiterLimit = 4;
  bool EvenOdd = false;
  TLineCap Cap = lcButt;
  TLineJoin Join = ljMiter;
};

struct TDocument {
  double Width = 0, Height = 0;  // the viewBox, or width and height
  double MinX = 0, MinY = 0;
  int AlignX = 1, AlignY = 1;  // 0 min, 1 mid, 2 max; -1 stretch ("none")
  bool Slice = false;
  TNode Root;
};

namespace {

// A paint as written: resolved when the shape that uses it is compiled.
struct TPaintSpec {
  enum TKind { None, Color, CurrentColor, Url } Kind = None;
  uint32_t Argb = 0;
  std::string Id = {};
  TKind FallbackKind = None;
  uint32_t FallbackArgb = 0;
};

// The inherited properties of an element.
struct TStyle {
  TPaintSpec Fill{TPaintSpec::Color, 0xFF000000u};
  TPaintSpec Stroke;
  uint32_t Color = 0xFF000000u;
  double FillOpacity = 1, StrokeOpacity = 1, StrokeWidth = 1, MiterLimit = 4;
  bool EvenOdd = false, Visible = true;
  TLineCap Cap = lcButt;
  TLineJoin Join = ljMiter;
};

// The declarations of a style attribute, by property name.
std::map<std::string, std::string, std::less<>> StyleDeclarations(const TXmlNode& Node) {
  std::map<std::string, std::string, std::less<>> out;
  const std::string* style = Node.Attr("style");
  if (!style) return out;
  std::string_view rest = *style;
  while (!rest.empty()) {
    const size_t semi = rest.find(';');
    const std::string_view decl = rest.substr(0, semi);
    rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
    const size_t colon = decl.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view value = Trim(decl.substr(colon + 1));
    if (value.ends_with("!important")) value = Trim(value.substr(0, value.size() - 10));
    out[Lower(Trim(decl.substr(0, colon)))] = std::string(value);
  }
  return out;
}

// A property of the element: the style attribute wins over the presentation
// attribute; "inherit" counts as not given.
class TProps {
public:
  explicit TProps(const TXmlNode& Node) : FNode(Node), FStyle(StyleDeclarations(Node)) {}
  const std::string* Get(std::string_view Name) const {
    const std::string* v = nullptr;
    if (const auto it = FStyle.find(Name); it != FStyle.end()) v = &it->second;
    else v = FNode.Attr(Name);
    if (v && Trim(*v) == "inherit") return nullptr;
    return v;
  }

private:
  const TXmlNode& FNode;
  std::map<std::string, std::string, std::less<>> FStyle;
};

bool ParsePaint(std::string_view Text, TPaintSpec& Out) {
  const std::string_view t = Trim(Text);
  if (t == "none") {
    Out = {};
    return true;
  }
  if (t == "currentColor") {
    Out = {TPaintSpec::CurrentColor};
    return true;
  }
  if (t.starts_with("url(")) {
    const size_t close = t.find(')');
    if (close == std::string_view::npos) return false;
    std::string_view ref = Trim(t.substr(4, close - 4));
    if (ref.size() >= 2 && (ref.front() == '"' || ref.front() == '\'')) ref = ref.substr(1, ref.size() - 2);
    if (!ref.starts_with("#")) return false;
    TPaintSpec spec{TPaintSpec::Url};
    spec.Id = std::string(ref.substr(1));
    const std::string_view fallback = Trim(t.substr(close + 1));
    if (fallback == "none" || fallback.empty()) spec.FallbackKind = TPaintSpec::None;
    else if (fallback == "currentColor") spec.FallbackKind = TPaintSpec::CurrentColor;
    else if (ParseColor(fallback, spec.FallbackArgb)) spec.FallbackKind = TPaintSpec::Color;
    Out = spec;
    return true;
  }
  uint32_t argb = 0;
  if (!ParseColor(t, argb)) return false;
  Out = {TPaintSpec::Color, argb};
  return true;
}

double ParseOpacity(std::string_view Text) {
  const std::string_view t = Trim(Text);
  double v = t.ends_with("%") ? ParseNumber(t.substr(0, t.size() - 1), "opacity") / 100 : ParseNumber(t, "opacity");
  return std::clamp(v, 0.0, 1.0);
}

class TCompiler {
public:
  explicit TCompiler(const TXmlNode& Root) : FRoot(Root) { CollectIds(Root); }

  TDocument Compile() {
    if (FRoot.Name != "svg") Fail(_(L"The file is not an SVG picture."));
    TDocument doc;
    double w = 0, h = 0;
    bool hasW = false, hasH = false;
    // Percentages of the outer element mean "the whole viewport", that is, the viewBox.
    if (const auto* v = FRoot.Attr("width"); v && !Trim(*v).ends_with("%")) w = ParseLength(*v, 0, "width"), hasW = true;
    if (const auto* v = FRoot.Attr("height"); v && !Trim(*v).ends_with("%")) h = ParseLength(*v, 0, "height"), hasH = true;
    if (const auto* vb = FRoot.Attr("viewBox")) {
      TScanner sc(*vb);
      double v[4];
      for (double& x : v) {
        sc.SkipSeparator();
        if (!sc.Number(x)) Fail(Format(_(L"The SVG picture has an invalid viewBox \"%s\"."), {Widen(*vb)}));
      }
      if (!sc.AtEnd() || v[2] < 0 || v[3] < 0)
        Fail(Format(_(L"The SVG picture has an invalid viewBox \"%s\"."), {Widen(*vb)}));
      doc.MinX = v[0];
      doc.MinY = v[1];
      doc.Width = v[2];
      doc.Height = v[3];
    } else if (hasW && hasH) {
      doc.Width = w;
      doc.Height = h;
    } else {
      Fail(_(L"The SVG picture has neither a viewBox nor a width and height."));
    }
    if (const auto* par = FRoot.Attr("preserveAspectRatio")) {
      std::string words(Trim(*par));
      if (words.starts_with("defer")) words = std::string(Trim(std::string_view(words).substr(5)));
      const std::string align = words.substr(0, words.find(' '));
      if (align == "none") {
        doc.AlignX = doc.AlignY = -1;
      } else if (align.size() == 8 && align[0] == 'x' && align[4] == 'Y') {
        auto pos = [](std::string_view s) { return s == "Min" ? 0 : s == "Max" ? 2 : 1; };
        doc.AlignX = pos(std::string_view(align).substr(1, 3));
        doc.AlignY = pos(std::string_view(align).substr(5, 3));
      }
      doc.Slice = words.find("slice") != std::string::npos;
    }
    FViewWidth = doc.Width;
    FViewHeight = doc.Height;
    TStyle style;
    doc.Root = CompileElement(FRoot, style, 0).value_or(TNode{});
    return doc;
  }

private:
  void CollectIds(const TXmlNode& Node) {
    if (const auto* id = Node.Attr("id")) FIds.emplace(*id, &Node);  // the first of an id wins
    for (const auto& child : Node.Children) CollectIds(*child);
  }
  const TXmlNode* Find(std::string_view Id) const {
    const auto it = FIds.find(std::string(Id));
    return it == FIds.end() ? nullptr : it->second;
  }
  static const std::string* Href(const TXmlNode& Node) {
    const std::string* h = Node.Attr("xlink:href");
    return h ? h : Node.Attr("href");
  }
  double Length(const TXmlNode& Node, std::string_view Name, int Axis, double Default = 0) const {
    const std::string* v = Node.Attr(Name);
    if (!v) return Default;
    const double ref = Axis == 0 ? FViewWidth
                       : Axis == 1 ? FViewHeight
                                   : std::sqrt((FViewWidth * FViewWidth + FViewHeight * FViewHeight) / 2);
    return ParseLength(*v, ref, Name);
  }

  void ApplyStyle(const TProps& P, TStyle& S) const {
    if (const auto* v = P.Get("color")) ParseColor(*v, S.Color);
    if (const auto* v = P.Get("fill")) ParsePaint(*v, S.Fill);
    if (const auto* v = P.Get("stroke")) ParsePaint(*v, S.Stroke);
    if (const auto* v = P.Get("fill-opacity")) S.FillOpacity = ParseOpacity(*v);
    if (const auto* v = P.Get("stroke-opacity")) S.StrokeOpacity = ParseOpacity(*v);
    if (const auto* v = P.Get("stroke-width")) S.StrokeWidth = std::max(0.0, ParseLength(*v, FViewWidth, "stroke-width"));
    if (const auto* v = P.Get("stroke-miterlimit")) S.MiterLimit = std::max(1.0, ParseNumber(*v, "stroke-miterlimit"));
    if (const auto* v = P.Get("fill-rule")) S.EvenOdd = Trim(*v) == "evenodd";
    if (const auto* v = P.Get("visibility")) S.Visible = Trim(*v) == "visible";
    if (const auto* v = P.Get("stroke-linecap")) {
      const auto t = Trim(*v);
      S.Cap = t == "round" ? lcRound : t == "square" ? lcSquare : lcButt;
    }
    if (const auto* v = P.Get("stroke-linejoin")) {
      const auto t = Trim(*v);
      S.Join = t == "round" ? ljRound : t == "bevel" ? ljBevel : ljMiter;
    }
  }

  TPaint ResolvePaint(const TPaintSpec& Spec, const TStyle& S) {
    switch (Spec.Kind) {
      case TPaintSpec::None: return {};
      case TPaintSpec::Color: return {TPaint::Color, Spec.Argb};
      case TPaintSpec::CurrentColor: return {TPaint::Color, S.Color};
      case TPaintSpec::Url: break;
    }
    const TXmlNode* target = Find(Spec.Id);
    if (target && (target->Name == "linearGradient" || target->Name == "radialGradient")) {
      auto grad = Gradient(*target);
      if (grad->Stops.empty()) return {};
      if (grad->Stops.size() == 1) return {TPaint::Color, grad->Stops[0].second};
      return {TPaint::Gradient, 0, grad};
    }
    if (Spec.FallbackKind == TPaintSpec::Color) return {TPaint::Color, Spec.FallbackArgb};
    if (Spec.FallbackKind == TPaintSpec::CurrentColor) return {TPaint::Color, S.Color};
    return {};
  }

  std::shared_ptr<const TGradient> Gradient(const TXmlNode& Node) {
    if (const auto it = FGradients.find(&Node); it != FGradients.end()) return it->second;
    // The chain of gradients this one refers to, each attribute and the
    // stops taken from the first in the chain that has them.
    std::vector<const TXmlNode*> chain{&Node};
    for (const TXmlNode* n = &Node; chain.size() < kMaxHrefChain;) {
      const std::string* h = Href(*n);
      if (!h || !h->starts_with("#")) break;
      n = Find(std::string_view(*h).substr(1));
      if (!n || (n->Name != "linearGradient" && n->Name != "radialGradient")) break;
      if (std::find(chain.begin(), chain.end(), n) != chain.end()) break;
      chain.push_back(n);
    }
    auto g = std::make_shared<TGradient>();
    g->Radial = Node.Name == "radialGradient";
    auto attr = [&](std::string_view Name, bool SameKindOnly) -> std::pair<const TXmlNode*, const std::string*> {
      for (const TXmlNode* n : chain) {
        if (SameKindOnly && n->Name != Node.Name) continue;
        if (const auto* v = n->Attr(Name)) return {n, v};
      }
      return {nullptr, nullptr};
    };
    if (const auto* v = attr("gradientUnits", false).second) g->UserSpace = Trim(*v) == "userSpaceOnUse";
    if (const auto* v = attr("gradientTransform", false).second) g->Transform = ParseTransform(*v);
    if (const auto* v = attr("spreadMethod", false).second) g->Spread = Trim(*v) == "reflect" ? 1 : Trim(*v) == "repeat" ? 2 : 0;
    auto coord = [&](std::string_view Name, int Axis, double Default) {
      const std::string* v = attr(Name, true).second;
      if (!v) return g->UserSpace ? Default * (Axis == 0 ? FViewWidth : Axis == 1 ? FViewHeight : std::sqrt((FViewWidth * FViewWidth + FViewHeight * FViewHeight) / 2)) : Default;
      if (!g->UserSpace) {
        const std::string_view t = Trim(*v);
        return t.ends_with("%") ? ParseNumber(t.substr(0, t.size() - 1), Name) / 100 : ParseNumber(t, Name);
      }
      const double ref = Axis == 0 ? FViewWidth : Axis == 1 ? FViewHeight
                                                             : std::sqrt((FViewWidth * FViewWidth + FViewHeight * FViewHeight) / 2);
      return ParseLength(*v, ref, Name);
    };
    if (g->Radial) {
      g->Cx = coord("cx", 0, 0.5);
      g->Cy = coord("cy", 1, 0.5);
      g->R = coord("r", 2, 0.5);
      g->Fx = attr("fx", true).second ? coord("fx", 0, 0.5) : g->Cx;
      g->Fy = attr("fy", true).second ? coord("fy", 1, 0.5) : g->Cy;
    } else {
      g->X1 = coord("x1", 0, 0);
      g->Y1 = coord("y1", 1, 0);
      g->X2 = coord("x2", 0, 1);
      g->Y2 = coord("y2", 1, 0);
    }
    for (const TXmlNode* n : chain) {
      bool any = false;
      double previous = 0;
      for (const auto& child : n->Children) {
        if (child->Name != "stop") continue;
        any = true;
        const TProps props(*child);
        double offset = 0;
        if (const auto* v = child->Attr("offset")) offset = std::clamp(ParseOpacity(*v), 0.0, 1.0);
        offset = std::max(offset, previous);
        previous = offset;
        uint32_t color = 0xFF000000u;
        if (const auto* v = props.Get("stop-color")) ParseColor(*v, color);
        double opacity = 1;
        if (const auto* v = props.Get("stop-opacity")) opacity = ParseOpacity(*v);
        const auto alpha = static_cast<uint32_t>(std::lround((color >> 24) * opacity));
        g->Stops.emplace_back(offset, (alpha << 24) | (color & 0xFFFFFF));
      }
      if (any) break;
    }
    FGradients[&Node] = g;
    return g;
  }

  std::vector<TPathCommand> ShapePath(const TXmlNode& E) const {
    std::vector<TPathCommand> p;
    const std::string& n = E.Name;
    auto ellipse = [&](double cx, double cy, double rx, double ry) {
      if (rx <= 0 || ry <= 0) return;
      p.push_back({TPathCommand::MoveTo, {cx + rx}, {cy}});
      AppendArc(p, cx + rx, cy, rx, ry, 0, false, true, cx, cy + ry);
      AppendArc(p, cx, cy + ry, rx, ry, 0, false, true, cx - rx, cy);
      AppendArc(p, cx - rx, cy, rx, ry, 0, false, true, cx, cy - ry);
      AppendArc(p, cx, cy - ry, rx, ry, 0, false, true, cx + rx, cy);
      p.push_back({TPathCommand::Close});
    };
    if (n == "path") {
      if (const auto* d = E.Attr("d")) p = ParsePathData(*d);
    } else if (n == "rect") {
      const double x = Length(E, "x", 0), y = Length(E, "y", 1), w = Length(E, "width", 0), h = Length(E, "height", 1);
      if (w <= 0 || h <= 0) return p;
      const bool hasRx = E.Attr("rx") != nullptr, hasRy = E.Attr("ry") != nullptr;
      double rx = Length(E, "rx", 0), ry = Length(E, "ry", 1);
      if (!hasRx) rx = ry;
      if (!hasRy) ry = rx;
      rx = std::clamp(rx, 0.0, w / 2);
      ry = std::clamp(ry, 0.0, h / 2);
      p.push_back({TPathCommand::MoveTo, {x + rx}, {y}});
      p.push_back({TPathCommand::LineTo, {x + w - rx}, {y}});
      if (rx > 0 && ry > 0) AppendArc(p, x + w - rx, y, rx, ry, 0, false, true, x + w, y + ry);
      p.push_back({TPathCommand::LineTo, {x + w}, {y + h - ry}});
      if (rx > 0 && ry > 0) AppendArc(p, x + w, y + h - ry, rx, ry, 0, false, true, x + w - rx, y + h);
      p.push_back({TPathCommand::LineTo, {x + rx}, {y + h}});
      if (rx > 0 && ry > 0) AppendArc(p, x + rx, y + h, rx, ry, 0, false, true, x, y + h - ry);
      p.push_back({TPathCommand::LineTo, {x}, {y + ry}});
      if (rx > 0 && ry > 0) AppendArc(p, x, y + ry, rx, ry, 0, false, true, x + rx, y);
      p.push_back({TPathCommand::Close});
    } else if (n == "circle") {
      const double r = Length(E, "r", 2);
      ellipse(Length(E, "cx", 0), Length(E, "cy", 1), r, r);
    } else if (n == "ellipse") {
      ellipse(Length(E, "cx", 0), Length(E, "cy", 1), Length(E, "rx", 0), Length(E, "ry", 1));
    } else if (n == "line") {
      p.push_back({TPathCommand::MoveTo, {Length(E, "x1", 0)}, {Length(E, "y1", 1)}});
      p.push_back({TPathCommand::LineTo, {Length(E, "x2", 0)}, {Length(E, "y2", 1)}});
    } else if (n == "polyline" || n == "polygon") {
      const std::string* pts = E.Attr("points");
      if (!pts) return p;
      TScanner sc(*pts);
      double x = 0, y = 0;
      while (!sc.AtEnd()) {
        sc.SkipSeparator();
        if (!sc.Number(x)) Fail(Format(_(L"The SVG picture has invalid points \"%s\"."), {Widen(*pts)}));
        sc.SkipSeparator();
        // An odd number of coordinates: the last one is dropped.
        if (!sc.Number(y)) {
          if (sc.AtEnd()) break;
          Fail(Format(_(L"The SVG picture has invalid points \"%s\"."), {Widen(*pts)}));
        }
        p.push_back({p.empty() ? TPathCommand::MoveTo : TPathCommand::LineTo, {x}, {y}});
        sc.SkipSeparator();
      }
      if (n == "polygon" && !p.empty()) p.push_back({TPathCommand::Close});
    }
    return p;
  }

  std::optional<TNode> CompileElement(const TXmlNode& E, const TStyle& Parent, int Depth) {
    if (Depth > kMaxDepth) Fail(_(L"The SVG picture nests its elements or references too deeply."));
    static const std::set<std::string, std::less<>> shapes = {"path", "rect", "circle", "ellipse", "line", "polyline", "polygon"};
    const bool container = E.Name == "svg" || E.Name == "g" || E.Name == "a" || E.Name == "switch";
    const bool shape = shapes.contains(E.Name);
    if (!container && !shape && E.Name != "use") return std::nullopt;
    const TProps props(E);
    if (const auto* v = props.Get("display"); v && Trim(*v) == "none") return std::nullopt;
    if (++FNodeCount > kMaxRenderNodes) Fail(_(L"The SVG picture has too many elements."));
    TStyle style = Parent;
    ApplyStyle(props, style);
    TNode node;
    if (const auto* v = E.Attr("transform"); v && &E != &FRoot) node.Transform = ParseTransform(*v);
    if (const auto* v = props.Get("opacity")) node.Opacity = ParseOpacity(*v);
    if (container) {
      for (const auto& child : E.Children)
        if (auto c = CompileElement(*child, style, Depth + 1)) node.Children.push_back(std::move(*c));
      return node;
    }
    if (E.Name == "use") {
      const std::string* h = Href(E);
      const TXmlNode* target = h && h->starts_with("#") ? Find(std::string_view(*h).substr(1)) : nullptr;
      if (!target) return std::nullopt;
      // A reference to itself or to an ancestor would expand for ever.
      if (std::find(FUseStack.begin(), FUseStack.end(), target) != FUseStack.end())
        Fail(_(L"The SVG picture refers to itself."));
      node.Transform = node.Transform * Translate(Length(E, "x", 0), Length(E, "y", 1));
      FUseStack.push_back(target);
      const bool symbol = target->Name == "symbol";
      if (symbol) {
        TStyle inner = style;
        ApplyStyle(TProps(*target), inner);
        for (const auto& child : target->Children)
          if (auto c = CompileElement(*child, inner, Depth + 1)) node.Children.push_back(std::move(*c));
      } else if (auto c = CompileElement(*target, style, Depth + 1)) {
        node.Children.push_back(std::move(*c));
      }
      FUseStack.pop_back();
      return node;
    }
    node.IsGroup = false;
    node.Path = ShapePath(E);
    if (style.Visible) {
      node.Fill = ResolvePaint(style.Fill, style);
      node.Stroke = ResolvePaint(style.Stroke, style);
    }
    node.FillOpacity = style.FillOpacity;
    node.StrokeOpacity = style.StrokeOpacity;
    node.StrokeWidth = style.StrokeWidth;
    node.MiterLimit = style.MiterLimit;
    node.EvenOdd = style.EvenOdd;
    node.Cap = style.Cap;
    node.Join = style.Join;
    return node;
  }

  const TXmlNode& FRoot;
  std::map<std::string, const TXmlNode*> FIds;
  std::map<const TXmlNode*, std::shared_ptr<const TGradient>> FGradients;
  std::vector<const TXmlNode*> FUseStack;
  size_t FNodeCount = 0;
  double FViewWidth = 0, FViewHeight = 0;
};

// --- rendering ------------------------------------------------------------------

struct TPoint {
  double X, Y;
};
TPoint Apply(const TMatrix& M, TPoint P) { return {M.a * P.X + M.c * P.Y + M.e, M.b * P.X + M.d * P.Y + M.f}; }

using TPolygon = std::vector<TPoint>;

// A flattened subpath in user units.
struct TPolyline {
  std::vector<TPoint> Points;
  std::vector<bool> Corner;  // false for points inside a flattened curve
  bool Closed = false;
  bool Drawn = false;  // has a drawing command, even one of zero length
};

// Premultiplied RGBA in floats, for exact compositing of layers.
// Layers come from a small pool of this thread: under Wine, freeing and
// allocating a layer for every group and every icon costs more than
// rendering it.
class TLayer {
public:
  TLayer(int AW, int AH) : W(AW), H(AH) {
    auto& pool = Pool();
    if (!pool.empty()) {
      Px = std::move(pool.back());
      pool.pop_back();
    }
    Px.assign(static_cast<size_t>(AW) * static_cast<size_t>(AH) * 4, 0.0f);
  }
  ~TLayer() {
    auto& pool = Pool();
    if (pool.size() < 8 && Px.capacity() <= kKeep) pool.push_back(std::move(Px));
  }
  TLayer(const TLayer&) = delete;
  TLayer& operator=(const TLayer&) = delete;
  int W = 0, H = 0;
  std::vector<float> Px;

private:
  static constexpr size_t kKeep = 128 * 128 * 4;
  static std::vector<std::vector<float>>& Pool() {
    thread_local std::vector<std::vector<float>> pool;
    return pool;
  }
};

class TRenderer {
public:
  explicit TRenderer(int W, int H) : FW(W), FH(H), FCell(static_cast<size_t>(W) + 2), FDelta(static_cast<size_t>(W) + 2) {}

  void Node(const TNode& N, const TMatrix& Parent, TLayer& Target) {
    const TMatrix ctm = Parent * N.Transform;
    if (N.Opacity <= 0) return;
    const bool needsLayer =
        N.Opacity < 1 && (N.IsGroup || (N.Fill.Kind != TPaint::None && N.Stroke.Kind != TPaint::None));
    if (needsLayer) {
      TLayer layer(FW, FH);
      Content(N, ctm, layer, 1);
      for (size_t i = 0; i < layer.Px.size(); i += 4) {
        const float a = layer.Px[i + 3] * static_cast<float>(N.Opacity);
        if (a <= 0) continue;
        for (int c = 0; c < 4; ++c)
          Target.Px[i + c] = layer.Px[i + c] * static_cast<float>(N.Opacity) + Target.Px[i + c] * (1 - a);
      }
    } else {
      Content(N, ctm, Target, N.Opacity);
    }
  }

private:
  void Content(const TNode& N, const TMatrix& Ctm, TLayer& Target, double Opacity) {
    if (N.IsGroup) {
      for (const TNode& child : N.Children) Node(child, Ctm, Target);
      return;
    }
    if (N.Path.empty()) return;
    const double scale = std::max(std::hypot(Ctm.a, Ctm.b), std::hypot(Ctm.c, Ctm.d));
    if (!(scale > 1e-9) || !std::isfinite(scale)) return;
    const std::vector<TPolyline> lines = Flatten(N.Path, kTolerance / scale);
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const auto& l : lines)
      for (const auto& p : l.Points) {
        x0 = std::min(x0, p.X), y0 = std::min(y0, p.Y);
        x1 = std::max(x1, p.X), y1 = std::max(y1, p.Y);
      }
    FBox = {x0, y0, x1 - x0, y1 - y0};
    if (N.Fill.Kind != TPaint::None) {
      std::vector<TPolygon> polys;
      for (const auto& l : lines)
        if (l.Points.size() > 2) polys.push_back(Transform(l.Points, Ctm));
      Fill(polys, N.EvenOdd, N.Fill, N.FillOpacity * Opacity, Ctm, Target);
    }
    if (N.Stroke.Kind != TPaint::None && N.StrokeWidth > 0) {
      std::vector<TPolygon> polys = Stroke(lines, N, scale);
      for (auto& poly : polys) poly = Transform(poly, Ctm);
      Fill(polys, false, N.Stroke, N.StrokeOpacity * Opacity, Ctm, Target);
    }
  }

  TPolygon Transform(const std::vector<TPoint>& Points, const TMatrix& M) const {
    TPolygon out;
    out.reserve(Points.size());
    for (const auto& p : Points) out.push_back(Apply(M, p));
    return out;
  }

  bool Budget(size_t Count) {
    FPoints += Count;
    return FPoints <= kMaxPointsPerRender;
  }

  std::vector<TPolyline> Flatten(const std::vector<TPathCommand>& Path, double Tol) {
    std::vector<TPolyline> out;
    TPoint cur{0, 0};
    auto add = [&](TPoint p, bool corner) {
      auto& l = out.back();
      if (!l.Points.empty() && std::fabs(l.Points.back().X - p.X) < 1e-9 && std::fabs(l.Points.back().Y - p.Y) < 1e-9) {
        if (corner) l.Corner.back() = true;
        return;
      }
      if (!Budget(1)) return;
      l.Points.push_back(p);
      l.Corner.push_back(corner);
    };
    for (const auto& c : Path) {
      switch (c.Kind) {
        case TPathCommand::MoveTo:
          cur = {c.X[0], c.Y[0]};
          out.emplace_back();
          add(cur, true);
          break;
        case TPathCommand::LineTo:
          if (out.empty()) break;
          cur = {c.X[0], c.Y[0]};
          out.back().Drawn = true;
          add(cur, true);
          break;
        case TPathCommand::CubicTo: {
          if (out.empty()) break;
          out.back().Drawn = true;
          const TPoint p0 = cur, p1{c.X[0], c.Y[0]}, p2{c.X[1], c.Y[1]}, p3{c.X[2], c.Y[2]};
          const double dd = std::max(std::hypot(p0.X - 2 * p1.X + p2.X, p0.Y - 2 * p1.Y + p2.Y),
                                     std::hypot(p1.X - 2 * p2.X + p3.X, p1.Y - 2 * p2.Y + p3.Y));
          const double est = std::sqrt(0.75 * dd / Tol);
          const int n = std::clamp(std::isfinite(est) ? static_cast<int>(std::ceil(est)) : 64, 1, 64);
          for (int i = 1; i <= n; ++i) {
            const double t = static_cast<double>(i) / n, u = 1 - t;
            const double b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
            add({b0 * p0.X + b1 * p1.X + b2 * p2.X + b3 * p3.X, b0 * p0.Y + b1 * p1.Y + b2 * p2.Y + b3 * p3.Y}, i == n);
          }
          cur = p3;
          break;
        }
        case TPathCommand::Close:
          if (out.empty() || out.back().Points.empty()) break;
          out.back().Closed = true;
          out.back().Drawn = true;
          cur = out.back().Points.front();
          // A move-to after the close starts the next subpath; without one the
          // parser has inserted it.
          break;
      }
    }
    for (auto& l : out) {
      // A closed subpath that returned to its start ends there: drop the duplicate.
      if (l.Closed && l.Points.size() > 1 && std::fabs(l.Points.back().X - l.Points.front().X) < 1e-9 &&
          std::fabs(l.Points.back().Y - l.Points.front().Y) < 1e-9) {
        l.Points.pop_back();
        l.Corner.pop_back();
      }
    }
    return out;
  }

  // --- strokes: the union of segment quads, joins and caps, all turning the
  // same way so that the nonzero rule unites them.
  static void AddPiece(std::vector<TPolygon>& Out, TPolygon Piece) {
    double area = 0;
    for (size_t i = 0; i < Piece.size(); ++i) {
      const TPoint& a = Piece[i];
      const TPoint& b = Piece[(i + 1) % Piece.size()];
      area += a.X * b.Y - b.X * a.Y;
    }
    if (std::fabs(area) < 1e-12) return;
    if (area < 0) std::reverse(Piece.begin(), Piece.end());
    Out.push_back(std::move(Piece));
  }
  TPolygon Circle(TPoint C, double R, double Scale) const {
    const double rd = R * Scale;
    int n = 8;
    if (rd > kTolerance) n = static_cast<int>(std::ceil(std::numbers::pi / std::acos(1 - kTolerance / rd)));
    n = std::clamp(n, 8, 96);
    TPolygon p;
    for (int i = 0; i < n; ++i) {
      const double a = 2 * std::numbers::pi * i / n;
      p.push_back({C.X + R * std::cos(a), C.Y + R * std::sin(a)});
    }
    return p;
  }

  std::vector<TPolygon> Stroke(const std::vector<TPolyline>& Lines, const TNode& N, double Scale) {
    std::vector<TPolygon> out;
    const double hw = N.StrokeWidth / 2;
    for (const auto& l : Lines) {
      if (!Budget(l.Points.size() * 8)) break;
      const auto& pts = l.Points;
      const size_t n = pts.size();
      if (n == 0) continue;  // cut short by the point budget
      if (n == 1) {
        // A zero-length subpath shows its caps.
        if (!l.Drawn) continue;
        if (N.Cap == lcRound) AddPiece(out, Circle(pts[0], hw, Scale));
        if (N.Cap == lcSquare)
          AddPiece(out, {{pts[0].X - hw, pts[0].Y - hw}, {pts[0].X + hw, pts[0].Y - hw},
                         {pts[0].X + hw, pts[0].Y + hw}, {pts[0].X - hw, pts[0].Y + hw}});
        continue;
      }
      const size_t segs = l.Closed ? n : n - 1;
      auto dir = [&](size_t i) {
        const TPoint a = pts[i % n], b = pts[(i + 1) % n];
        const double len = std::hypot(b.X - a.X, b.Y - a.Y);
        return TPoint{(b.X - a.X) / len, (b.Y - a.Y) / len};
      };
      for (size_t i = 0; i < segs; ++i) {
        const TPoint a = pts[i], b = pts[(i + 1) % n], d = dir(i);
        const TPoint nn{-d.Y * hw, d.X * hw};
        AddPiece(out, {{a.X + nn.X, a.Y + nn.Y}, {b.X + nn.X, b.Y + nn.Y}, {b.X - nn.X, b.Y - nn.Y}, {a.X - nn.X, a.Y - nn.Y}});
      }
      // Joins at the inner points, and at the start of a closed subpath.
      for (size_t v = l.Closed ? 0 : 1; v < (l.Closed ? n : n - 1); ++v) {
        const TPoint p = pts[v], d0 = dir((v + n - 1) % n), d1 = dir(v);
        const double cross = d0.X * d1.Y - d0.Y * d1.X, dot = d0.X * d1.X + d0.Y * d1.Y;
        if (std::fabs(cross) < 1e-9 && dot > 0) continue;
        // The outer side of the turn.
        const double side = cross > 0 ? -1 : 1;
        const TPoint n0{-d0.Y * hw * side, d0.X * hw * side}, n1{-d1.Y * hw * side, d1.X * hw * side};
        const double turn = std::atan2(std::fabs(cross), dot);
        TLineJoin join = l.Corner[v] ? N.Join : (turn > 0.26 ? ljRound : ljBevel);
        if (join == ljMiter) {
          const double k = hw * hw + n0.X * n1.X + n0.Y * n1.Y;
          const TPoint m{n0.X + n1.X, n0.Y + n1.Y};
          const double ratio = k > 1e-12 ? std::hypot(m.X, m.Y) * hw / k : 1e300;  // miter length / stroke width
          if (ratio <= N.MiterLimit) {
            const double f = hw * hw / k;
            AddPiece(out, {p, {p.X + n0.X, p.Y + n0.Y}, {p.X + m.X * f, p.Y + m.Y * f}, {p.X + n1.X, p.Y + n1.Y}});
            continue;
          }
          join = ljBevel;
        }
        if (join == ljRound) AddPiece(out, Circle(p, hw, Scale));
        else AddPiece(out, {p, {p.X + n0.X, p.Y + n0.Y}, {p.X + n1.X, p.Y + n1.Y}});
      }
      if (l.Closed || N.Cap == lcButt) continue;
      for (int end = 0; end < 2; ++end) {
        const TPoint p = end == 0 ? pts[0] : pts[n - 1];
        TPoint d = end == 0 ? dir(0) : dir(n - 2);
        if (end == 0) d = {-d.X, -d.Y};  // outwards
        if (N.Cap == lcRound) {
          AddPiece(out, Circle(p, hw, Scale));
        } else {
          const TPoint nn{-d.Y * hw, d.X * hw}, e{d.X * hw, d.Y * hw};
          AddPiece(out, {{p.X + nn.X, p.Y + nn.Y}, {p.X + nn.X + e.X, p.Y + nn.Y + e.Y},
                         {p.X - nn.X + e.X, p.Y - nn.Y + e.Y}, {p.X - nn.X, p.Y - nn.Y}});
        }
      }
    }
    return out;
  }

  // --- coverage: kSubScanlines sample lines per pixel row, each crossing
  // found exactly and its span added with exact horizontal coverage.
  struct TEdge {
    double X0, Y0, X1, Y1, Slope;
    int Dir;
  };

  void Fill(const std::vector<TPolygon>& Polys, bool EvenOdd, const TPaint& Paint, double Opacity,
            const TMatrix& Ctm, TLayer& Target) {
    if (Opacity <= 0) return;
    std::vector<TEdge> edges;
    double minY = 1e300, maxY = -1e300;
    for (const auto& poly : Polys) {
      for (size_t i = 0; i < poly.size(); ++i) {
        TPoint a = poly[i], b = poly[(i + 1) % poly.size()];
        if (!std::isfinite(a.X) || !std::isfinite(a.Y) || !std::isfinite(b.X) || !std::isfinite(b.Y)) return;
        // Far-away points are pulled in so that slopes and crossings stay
        // finite; what lies that far off is outside the picture anyway.
        for (TPoint* q : {&a, &b}) {
          q->X = std::clamp(q->X, -kFarAway, kFarAway);
          q->Y = std::clamp(q->Y, -kFarAway, kFarAway);
        }
        // An edge thinner than this meets no sample line worth counting.
        if (std::fabs(a.Y - b.Y) < 1e-9) continue;
        int d = 1;
        if (a.Y > b.Y) std::swap(a, b), d = -1;
        edges.push_back({a.X, a.Y, b.X, b.Y, (b.X - a.X) / (b.Y - a.Y), d});
        minY = std::min(minY, a.Y);
        maxY = std::max(maxY, b.Y);
      }
    }
    if (edges.empty()) return;
    std::sort(edges.begin(), edges.end(), [](const TEdge& l, const TEdge& r) { return l.Y0 < r.Y0; });
    TPainter painter(Paint, Opacity, Ctm, FBox);
    if (!painter.Valid()) return;
    const int yStart = std::max(0, static_cast<int>(std::floor(minY)));
    const int yEnd = std::min(FH, static_cast<int>(std::ceil(maxY)));
    std::vector<const TEdge*> active;
    std::vector<std::pair<double, int>> crossings;
    size_t next = 0;
    const float w = 1.0f / kSubScanlines;
    for (int y = yStart; y < yEnd; ++y) {
      std::fill(FCell.begin(), FCell.end(), 0.0f);
      std::fill(FDelta.begin(), FDelta.end(), 0.0f);
      int spanMin = FW, spanMax = -1;
      for (int s = 0; s < kSubScanlines; ++s) {
        const double ys = y + (s + 0.5) / kSubScanlines;
        while (next < edges.size() && edges[next].Y0 <= ys) active.push_back(&edges[next++]);
        std::erase_if(active, [ys](const TEdge* e) { return e->Y1 <= ys; });
        crossings.clear();
        for (const TEdge* e : active)
          if (e->Y0 <= ys) crossings.emplace_back(e->X0 + (ys - e->Y0) * e->Slope, e->Dir);
        std::sort(crossings.begin(), crossings.end());
        int winding = 0;
        for (size_t i = 0; i + 1 < crossings.size(); ++i) {
          winding += crossings[i].second;
          const bool inside = EvenOdd ? (winding & 1) != 0 : winding != 0;
          if (!inside) continue;
          const double a = std::clamp(crossings[i].first, 0.0, static_cast<double>(FW));
          const double b = std::clamp(crossings[i + 1].first, 0.0, static_cast<double>(FW));
          if (b <= a) continue;
          const int ia = static_cast<int>(a), ib = static_cast<int>(b);
          spanMin = std::min(spanMin, ia);
          spanMax = std::max(spanMax, std::min(ib, FW - 1));
          if (ia == ib) {
            FCell[static_cast<size_t>(ia)] += static_cast<float>(b - a) * w;
          } else {
            FCell[static_cast<size_t>(ia)] += static_cast<float>(ia + 1 - a) * w;
            FDelta[static_cast<size_t>(ia) + 1] += w;
            FDelta[static_cast<size_t>(ib)] -= w;
            FCell[static_cast<size_t>(ib)] += static_cast<float>(b - ib) * w;
          }
        }
      }
      float run = 0;
      for (int x = 0; x < spanMin; ++x) run += FDelta[static_cast<size_t>(x)];
      for (int x = spanMin; x <= spanMax; ++x) {
        run += FDelta[static_cast<size_t>(x)];
        const float cov = std::min(1.0f, FCell[static_cast<size_t>(x)] + run);
        if (cov <= 1e-6f) continue;
        float c[4];
        painter.Color(x + 0.5, y + 0.5, c);
        float* d = &Target.Px[(static_cast<size_t>(y) * static_cast<size_t>(FW) + static_cast<size_t>(x)) * 4];
        const float inv = 1 - c[3] * cov;
        for (int k = 0; k < 4; ++k) d[k] = c[k] * cov + d[k] * inv;
      }
    }
  }

  // The colour of a paint at a device point, premultiplied, with its opacity.
  class TPainter {
  public:
    TPainter(const TPaint& Paint, double Opacity, const TMatrix& Ctm, const std::array<double, 4>& Box)
        : FGrad(Paint.Grad.get()) {
      if (!FGrad) {
        Premultiply(Paint.Argb, Opacity, FSolid);
        return;
      }
      TMatrix m = Ctm;
      if (!FGrad->UserSpace) {
        if (Box[2] <= 0 || Box[3] <= 0) return;  // no box to map the gradient to
        m = m * TMatrix{Box[2], 0, 0, Box[3], Box[0], Box[1]};
      }
      m = m * FGrad->Transform;
      if (!Invert(m, FInverse)) return;
      for (int i = 0; i < 256; ++i) {
        const double t = i / 255.0;
        const auto& stops = FGrad->Stops;
        size_t k = 0;
        while (k + 1 < stops.size() && stops[k + 1].first < t) ++k;
        uint32_t c = stops[k].second;
        float rgba[4];
        if (t <= stops.front().first) {
          c = stops.front().second;
        } else if (k + 1 >= stops.size()) {
          c = stops.back().second;
        } else {
          const double span = stops[k + 1].first - stops[k].first;
          const double f = span > 0 ? (t - stops[k].first) / span : 1;
          const uint32_t c0 = stops[k].second, c1 = stops[k + 1].second;
          uint32_t mixed = 0;
          for (int shift = 0; shift < 32; shift += 8) {
            const double v0 = (c0 >> shift) & 0xFF, v1 = (c1 >> shift) & 0xFF;
            mixed |= static_cast<uint32_t>(std::lround(v0 + (v1 - v0) * f)) << shift;
          }
          c = mixed;
        }
        Premultiply(c, Opacity, rgba);
        std::copy(rgba, rgba + 4, FTable[i]);
      }
      FReady = true;
    }
    bool Valid() const { return !FGrad || FReady; }
    void Color(double X, double Y, float* Out) const {
      if (!FGrad) {
        std::copy(FSolid, FSolid + 4, Out);
        return;
      }
      const TPoint p = Apply(FInverse, {X, Y});
      const TGradient& g = *FGrad;
      double t = 0;
      if (!g.Radial) {
        const double dx = g.X2 - g.X1, dy = g.Y2 - g.Y1, len2 = dx * dx + dy * dy;
        t = len2 > 0 ? ((p.X - g.X1) * dx + (p.Y - g.Y1) * dy) / len2 : 1;
      } else if (g.R <= 0) {
        t = 1;
      } else {
        // The focus moves inside the circle when it lies outside.
        double fx = g.Fx, fy = g.Fy;
        const double fd = std::hypot(fx - g.Cx, fy - g.Cy);
        if (fd > g.R * 0.999) {
          fx = g.Cx + (fx - g.Cx) * g.R * 0.999 / fd;
          fy = g.Cy + (fy - g.Cy) * g.R * 0.999 / fd;
        }
        const double dx = p.X - fx, dy = p.Y - fy;
        const double a = dx * dx + dy * dy;
        if (a <= 0) {
          t = 0;
        } else {
          const double ex = fx - g.Cx, ey = fy - g.Cy;
          const double b = 2 * (dx * ex + dy * ey), c = ex * ex + ey * ey - g.R * g.R;
          const double s = (-b + std::sqrt(std::max(0.0, b * b - 4 * a * c))) / (2 * a);
          t = s > 0 ? 1 / s : 1;
        }
      }
      if (g.Spread == 1) {
        t = std::fmod(std::fabs(t), 2.0);
        if (t > 1) t = 2 - t;
      } else if (g.Spread == 2) {
        t -= std::floor(t);
      }
      t = std::clamp(std::isfinite(t) ? t : 1.0, 0.0, 1.0);
      const float* c = FTable[static_cast<int>(t * 255 + 0.5)];
      std::copy(c, c + 4, Out);
    }

  private:
    static void Premultiply(uint32_t Argb, double Opacity, float* Out) {
      const float a = static_cast<float>((Argb >> 24) / 255.0 * Opacity);
      Out[0] = ((Argb >> 16) & 0xFF) / 255.0f * a;
      Out[1] = ((Argb >> 8) & 0xFF) / 255.0f * a;
      Out[2] = (Argb & 0xFF) / 255.0f * a;
      Out[3] = a;
    }
    const TGradient* FGrad;
    float FSolid[4] = {};
    float FTable[256][4] = {};
    TMatrix FInverse;
    bool FReady = false;
  };

  int FW, FH;
  std::vector<float> FCell, FDelta;
  std::array<double, 4> FBox{};  // the current shape's bounding box in user units
  size_t FPoints = 0;
};

std::string Utf8Source(std::string_view Source) {
  if (Source.size() >= 2 && ((Source[0] == '\xFF' && Source[1] == '\xFE') || (Source[0] == '\xFE' && Source[1] == '\xFF'))) {
    const bool big = Source[0] == '\xFE';
    std::wstring wide;
    for (size_t i = 2; i + 1 < Source.size(); i += 2) {
      const auto lo = static_cast<unsigned char>(Source[i + (big ? 1 : 0)]);
      const auto hi = static_cast<unsigned char>(Source[i + (big ? 0 : 1)]);
      wide += static_cast<wchar_t>(lo | (hi << 8));
    }
    return ToUtf8(wide);
  }
  if (Source.starts_with("\xEF\xBB\xBF")) Source.remove_prefix(3);
  return std::string(Source);
}

}  // namespace
}  // namespace svg

TSvgPicture TSvgPicture::Parse(std::string_view Source) {
  if (Source.size() > svg::kMaxSourceBytes) throw ESvgError(_(L"The SVG picture is too large."));
  const std::string text = svg::Utf8Source(Source);
  const auto root = svg::TXmlParser(text).Document();
  auto doc = std::make_shared<svg::TDocument>(svg::TCompiler(*root).Compile());
  TSvgPicture picture;
  picture.FDocument = std::move(doc);
  return picture;
}

double TSvgPicture::Width() const { return FDocument ? FDocument->Width : 0; }
double TSvgPicture::Height() const { return FDocument ? FDocument->Height : 0; }

void TSvgPicture::Render(uint32_t* Pixels, int Width, int Height) const {
  if (!FDocument || Width <= 0 || Height <= 0 || FDocument->Width <= 0 || FDocument->Height <= 0) return;
  const svg::TDocument& doc = *FDocument;
  // The viewBox fitted into the pixels by preserveAspectRatio.
  double sx = Width / doc.Width, sy = Height / doc.Height, tx = 0, ty = 0;
  if (doc.AlignX >= 0) {
    sx = sy = doc.Slice ? std::max(sx, sy) : std::min(sx, sy);
    tx = (Width - doc.Width * sx) * doc.AlignX / 2;
    ty = (Height - doc.Height * sy) * doc.AlignY / 2;
  }
  const svg::TMatrix view{sx, 0, 0, sy, tx - doc.MinX * sx, ty - doc.MinY * sy};
  svg::TLayer layer(Width, Height);
  const size_t count = static_cast<size_t>(Width) * static_cast<size_t>(Height);
  for (size_t i = 0; i < count; ++i)
    for (int c = 0; c < 4; ++c)
      layer.Px[i * 4 + static_cast<size_t>(c)] = ((Pixels[i] >> (c == 3 ? 24 : 16 - 8 * c)) & 0xFF) / 255.0f;
  svg::TRenderer(Width, Height).Node(doc.Root, view, layer);
  for (size_t i = 0; i < count; ++i) {
    uint32_t px = 0;
    for (int c = 0; c < 4; ++c) {
      const float v = std::clamp(layer.Px[i * 4 + static_cast<size_t>(c)], 0.0f, 1.0f);
      px |= static_cast<uint32_t>(v * 255 + 0.5f) << (c == 3 ? 24 : 16 - 8 * c);
    }
    Pixels[i] = px;
  }
}

std::vector<uint32_t> TSvgPicture::Render(int Width, int Height) const {
  std::vector<uint32_t> pixels(static_cast<size_t>(std::max(0, Width)) * static_cast<size_t>(std::max(0, Height)), 0);
  Render(pixels.data(), Width, Height);
  return pixels;
}
