/*
 * Turns the XML tree of an SVG document into the TDocument the rasterizer draws. TScanner reads
 * the numbers of path data, points, transforms and the viewBox. ParseTransform, ParseColor and
 * ParsePathData turn attribute texts into matrices, colours and absolute commands. TCompiler first
 * indexes every id, then walks the elements from the root: it carries the inherited style down,
 * expands <use>, resolves paints and gradients, and builds a node tree. Malformed numbers,
 * lengths, transforms, path data or viewBox raise ESvgError with a translated message, as do
 * nesting deeper than kMaxDepth, more than kMaxRenderNodes nodes and a <use> that refers back to
 * itself.
 */
#include "platform/SvgCompiler.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/Format.h"
#include "platform/Gettext.h"
#include "platform/SvgXml.h"

namespace svg {

namespace {

// Limits that keep hostile or broken files from exhausting the program.
constexpr int kMaxDepth = 64;              // element nesting, and <use> inside <use>
// Each compiled node counts, groups and <use> included, so <use> elements that refer to each other
// in layers cannot multiply a small file into millions of nodes.
constexpr size_t kMaxRenderNodes = 20000;  // after <use> expansion
// The most gradients an href chain may hold, the referring gradient itself included.
constexpr int kMaxHrefChain = 16;

[[noreturn]] void Fail(const std::wstring& Message) { throw ESvgError(Message); }

// Shortens a text for an error message: at most 60 characters, each byte above ASCII shown as '?',
// and '...' when cut.
std::wstring Widen(std::string_view Text) {
  std::wstring out;
  for (char ch : Text.substr(0, 60)) out += static_cast<wchar_t>(static_cast<unsigned char>(ch) < 0x80 ? ch : '?');
  if (Text.size() > 60) out += L"...";
  return out;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Lower-cases ASCII letters only; other bytes, such as the parts of a UTF-8 character, stay as
// they are.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& ch : out)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return out;
}

// --- numbers and lists ---------------------------------------------------------

// Reads the number lists of path data, points and transforms.
class TScanner {
public:
  // Holds a view of the text, not a copy, so the text must outlive the scanner; p is the offset of
  // the next unread character.
  explicit TScanner(std::string_view Text) : s(Text) {}
  // Skips white space as a side effect, so the next read starts at a non-space character.
  bool AtEnd() {
    SkipSpace();
    return p >= s.size();
  }
  void SkipSpace() {
    while (p < s.size() && IsSpace(s[p])) ++p;
  }
  // Skips white space with at most one comma in it, so '1,2', '1 , 2' and '1 2' read alike; a
  // second comma stays unread.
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
  // Only tells whether a number could start here: a lone '-' or '.' passes, and the Number that
  // follows then fails.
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
    // The exponent is taken only when digits follow it; otherwise the 'e' stays unread for
    // whatever comes next.
    if (q < s.size() && (s[q] == 'e' || s[q] == 'E')) {
      size_t r = q + 1;
      if (r < s.size() && (s[r] == '+' || s[r] == '-')) ++r;
      const size_t expStart = r;
      while (r < s.size() && s[r] >= '0' && s[r] <= '9') ++r;
      if (r > expStart) q = r;  // "1em" is the number 1 and a unit
    }
    // std::from_chars rejects a leading '+', so it is stepped over. The span ends at q, so '1.5.5'
    // reads 1.5 and leaves '.5' unread.
    const char* first = s.data() + start + (s[start] == '+' ? 1 : 0);
    const auto res = std::from_chars(first, s.data() + q, Value);
    // An out-of-range value such as '1e999' makes from_chars report an error; that, or a
    // non-finite result, fails and leaves p where it was.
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
  // The unread text; ParseLength reads the unit from it.
  std::string_view Rest() const { return s.substr(p); }
  size_t Position() const { return p; }

private:
  std::string_view s;
  size_t p = 0;
};

// The whole attribute must be one number: anything after it, a unit included, fails. What names
// the attribute in the message.
double ParseNumber(std::string_view Text, std::string_view What) {
  TScanner sc(Text);
  double v = 0;
  if (!sc.Number(v) || !sc.AtEnd())
    Fail(Format(_(L"The SVG picture has an invalid number \"%s\" in \"%s\"."), {Widen(Text), Widen(What)}));
  return v;
}

// A length in user units; Reference is what 100% stands for.
double ParseLength(std::string_view Text, double Reference, std::string_view What) {
  // A number followed by an optional unit. The unit is trimmed and lower-cased, so '10 PX' is 10.
  // E.g. '2mm' gives 2 * 96 / 25.4, about 7.56, and '50%' with Reference 200 gives 100.
  TScanner sc(Text);
  double v = 0;
  if (!sc.Number(v))
    Fail(Format(_(L"The SVG picture has an invalid length \"%s\" in \"%s\"."), {Widen(Text), Widen(What)}));
  const std::string unit = Lower(Trim(sc.Rest()));
  // User units per unit at 96 per inch. em and ex count as a fixed 16 and 8 user units, whatever
  // the font.
  static const std::map<std::string, double, std::less<>> units = {
      {"", 1.0},          {"px", 1.0},        {"pt", 96.0 / 72}, {"pc", 16.0}, {"mm", 96.0 / 25.4},
      {"cm", 96.0 / 2.54}, {"in", 96.0},       {"em", 16.0},      {"ex", 8.0}};
  // '%' is handled apart from the table because it scales by Reference rather than by a constant.
  if (unit == "%") return v / 100 * Reference;
  const auto it = units.find(unit);
  if (it == units.end())
    Fail(Format(_(L"The SVG picture has an invalid length \"%s\" in \"%s\"."), {Widen(Text), Widen(What)}));
  return v * it->second;
}

}  // namespace

// --- transforms, colours, path data ---------------------------------------------

TMatrix TMatrix::operator*(const TMatrix& N) const {
  // The row-by-column product of the two 3x3 matrices, so a point goes through N first and then
  // through this. E.g. Translate(10, 0) * Scale(2, 2) maps (1, 1) to (12, 2).
  return {a * N.a + c * N.b, b * N.a + d * N.b, a * N.c + c * N.d,
          b * N.c + d * N.d, a * N.e + c * N.f + e, b * N.e + d * N.f + f};
}

namespace {

TMatrix Translate(double X, double Y) { return {1, 0, 0, 1, X, Y}; }
TMatrix Scale(double X, double Y) { return {X, 0, 0, Y, 0, 0}; }

}  // namespace

// Each function is multiplied on the right of the ones before it. In 'translate(10) scale(2)' the
// scale therefore acts on a point first, which is the order SVG gives a transform list.
TMatrix ParseTransform(std::string_view Text) {
  TMatrix result;
  TScanner sc(Text);
  auto fail = [&] { Fail(Format(_(L"The SVG picture has an invalid transform \"%s\"."), {Widen(Text)})); };
  while (!sc.AtEnd()) {
    std::string name;
    // The function name is read one letter at a time. PeekChar skips white space, so 'rotate (45)'
    // is accepted.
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
    // Up to six arguments, separated by white space or one comma. A seventh argument fails, and so
    // does a non-number before ')'. A missing ')' also fails, because PeekChar then returns '\0'
    // and Number cannot read.
    while (sc.PeekChar() != ')') {
      if (n == 6 || !sc.Number(v[n])) fail();
      ++n;
      sc.SkipSeparator();
    }
    sc.Advance();
    TMatrix m;
    // Degrees to radians, for rotate and the skews; with no arguments, v[0] is never read.
    const double rad = n > 0 ? v[0] * std::numbers::pi / 180 : 0;
    if (name == "matrix" && n == 6) m = {v[0], v[1], v[2], v[3], v[4], v[5]};
    else if (name == "translate" && (n == 1 || n == 2)) m = Translate(v[0], n == 2 ? v[1] : 0);
    else if (name == "scale" && (n == 1 || n == 2)) m = Scale(v[0], n == 2 ? v[1] : v[0]);
    else if (name == "rotate" && (n == 1 || n == 3)) {
      m = {std::cos(rad), std::sin(rad), -std::sin(rad), std::cos(rad), 0, 0};
      // rotate(a cx cy) turns about (cx, cy): it moves the centre to the origin, rotates, then
      // moves back. E.g. rotate(90 10 0) maps (20, 0) to (10, 10).
      if (n == 3) m = Translate(v[1], v[2]) * m * Translate(-v[1], -v[2]);
    } else if (name == "skewX" && n == 1) m = {1, 0, std::tan(rad), 1, 0, 0};
    else if (name == "skewY" && n == 1) m = {1, std::tan(rad), 0, 1, 0, 0};
    else fail();
    result = result * m;
    sc.SkipSeparator();
  }
  return result;
}

// Accepts '#rgb', '#rrggbb', rgb() and rgba() with numbers or percentages, 'transparent' and the
// names in the table, all trimmed and lower-cased. On false, Argb is left unchanged.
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
      // A short-form digit h fills a whole byte as h * 17. E.g. '#f80' gives 0xFF, 0x88 and 0x00,
      // that is 0xFFFF8800 with the alpha.
      rgb = t.size() == 4 ? (rgb << 8) | static_cast<uint32_t>(h * 17) : (rgb << 4) | static_cast<uint32_t>(h);
    }
    Argb = 0xFF000000u | rgb;
    return true;
  }
  if (t.starts_with("rgb(") || t.starts_with("rgba(")) {
    // 'rgba(' has its 'a' at index 3; the arguments are what lies between '(' and the final ')'.
    const bool alpha = t[3] == 'a';
    if (t.back() != ')') return false;
    TScanner sc(std::string_view(t).substr(alpha ? 5 : 4, t.size() - (alpha ? 6 : 5)));
    double c[4] = {0, 0, 0, 1};
    for (int i = 0; i < (alpha ? 4 : 3); ++i) {
      if (i > 0) sc.SkipSeparator();
      if (!sc.Number(c[i])) return false;
      if (sc.PeekChar() == '%') {
        sc.Advance();
        // A percentage maps a colour channel to 0..255 and the alpha to 0..1. E.g. 'rgb(50%,0,0)'
        // gives a red of 127.5, which is rounded to 128 below.
        c[i] = i == 3 ? c[i] / 100 : c[i] / 100 * 255;
      }
    }
    if (!sc.AtEnd()) return false;
    // Each channel is scaled, clamped to 0..255 and rounded; the alpha is scaled by 255 first, so
    // 0.5 gives 128.
    auto byte = [](double v, double scale) {
      return static_cast<uint32_t>(std::lround(std::clamp(v * scale, 0.0, 255.0)));
    };
    Argb = byte(c[3], 255) << 24 | byte(c[0], 1) << 16 | byte(c[1], 1) << 8 | byte(c[2], 1);
    return true;
  }
  // Names map to RGB without alpha; a match is made opaque below.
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
  // 'transparent' is the only name that gives a zero alpha.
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
  // An arc to its own start draws nothing, and an arc with a zero radius becomes a straight line.
  if (X1 == X2 && Y1 == Y2) return;
  Rx = std::fabs(Rx);
  Ry = std::fabs(Ry);
  if (Rx == 0 || Ry == 0) {
    Out.push_back({TPathCommand::LineTo, {X2}, {Y2}});
    return;
  }
  const double phi = AngleDeg * std::numbers::pi / 180, cs = std::cos(phi), sn = std::sin(phi);
  const double dx2 = (X1 - X2) / 2, dy2 = (Y1 - Y2) / 2;
  // The half chord is rotated into the ellipse's axes, giving (x1p, y1p); the centre and the
  // angles are worked out in that frame.
  const double x1p = cs * dx2 + sn * dy2, y1p = -sn * dx2 + cs * dy2;
  const double lambda = x1p * x1p / (Rx * Rx) + y1p * y1p / (Ry * Ry);
  // Radii too small to span the end points grow evenly until they just do. E.g. Rx = Ry = 1 with
  // the points 4 apart gives a lambda of 4, so both radii become 2.
  if (lambda > 1) {
    Rx *= std::sqrt(lambda);
    Ry *= std::sqrt(lambda);
  }
  const double num = Rx * Rx * Ry * Ry - Rx * Rx * y1p * y1p - Ry * Ry * x1p * x1p;
  const double den = Rx * Rx * y1p * y1p + Ry * Ry * x1p * x1p;
  // This is the centre's offset from the chord's midpoint. After the scaling above, rounding can
  // push num just below 0, hence the max. The sign picks, of the two possible centres, the one
  // that matches the large-arc and sweep flags.
  const double coef = (den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0) * (LargeArc == Sweep ? -1 : 1);
  const double cxp = coef * Rx * y1p / Ry, cyp = -coef * Ry * x1p / Rx;
  const double cx = cs * cxp - sn * cyp + (X1 + X2) / 2, cy = sn * cxp + cs * cyp + (Y1 + Y2) / 2;
  // The signed angle from vector u to vector v, in (-pi, pi].
  auto angle = [](double ux, double uy, double vx, double vy) { return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy); };
  const double theta1 = angle(1, 0, (x1p - cxp) / Rx, (y1p - cyp) / Ry);
  double dtheta = angle((x1p - cxp) / Rx, (y1p - cyp) / Ry, (-x1p - cxp) / Rx, (-y1p - cyp) / Ry);
  // dtheta is forced into the sweep's direction: positive for Sweep, negative otherwise.
  if (!Sweep && dtheta > 0) dtheta -= 2 * std::numbers::pi;
  if (Sweep && dtheta < 0) dtheta += 2 * std::numbers::pi;
  // One cubic per quarter turn or part of one, so a half turn gives 2 segments. The epsilon keeps
  // an exact quarter turn from becoming two pieces through rounding.
  const int n = std::max(1, static_cast<int>(std::ceil(std::fabs(dtheta) / (std::numbers::pi / 2) - 1e-9)));
  // k is the control-point distance for an arc of delta on the unit circle; for a quarter turn it
  // is about 0.552.
  const double delta = dtheta / n, k = 4.0 / 3 * std::tan(delta / 4);
  // Maps a point of the unit circle onto the rotated ellipse around (cx, cy).
  auto map = [&](double ux, double uy, double& x, double& y) {
    x = cx + Rx * cs * ux - Ry * sn * uy;
    y = cy + Rx * sn * ux + Ry * cs * uy;
  };
  for (int i = 0; i < n; ++i) {
    const double a1 = theta1 + i * delta, a2 = a1 + delta;
    TPathCommand c{TPathCommand::CubicTo};
    map(std::cos(a1) - k * std::sin(a1), std::sin(a1) + k * std::cos(a1), c.X[0], c.Y[0]);
    map(std::cos(a2) + k * std::sin(a2), std::sin(a2) - k * std::cos(a2), c.X[1], c.Y[1]);
    // The last segment ends exactly at the given end point rather than a computed one, so rounding
    // leaves no gap before the next command.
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

// Numbers after a command repeat it, so 'L1 1 2 2' gives two line-tos. H and V keep the other
// coordinate of the current point. S and T reflect the last control point, Q and T are raised to
// cubics, and A goes through AppendArc.
std::vector<TPathCommand> ParsePathData(std::string_view Text) {
  std::vector<TPathCommand> out;
  TScanner sc(Text);
  // The position in the message counts from 1.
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
    // The data must begin with a move-to, so 'L 1 1' on its own fails.
    if (out.empty() && cmd != 'M' && cmd != 'm') fail();
    const bool rel = cmd >= 'a';
    const char up = static_cast<char>(rel ? cmd - 'a' + 'A' : cmd);
    // Relative commands add the current point; absolute ones add 0.
    const double ox = rel ? cx : 0, oy = rel ? cy : 0;
    // After Z, a drawing command other than M first reopens a subpath at the closed one's start.
    // So 'M0 0 L5 0 Z L5 5' draws its last line from (0, 0).
    if (closed && up != 'M' && up != 'Z') out.push_back({TPathCommand::MoveTo, {sx}, {sy}});
    closed = false;
    switch (up) {
      case 'M': {
        // A declaration's initialisers run in order, so x takes the first number and y the second.
        const double x = ox + num(), y = oy + num();
        out.push_back({TPathCommand::MoveTo, {x}, {y}});
        // A move-to also sets the subpath start that Z returns to.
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
          // S reflects the previous cubic's second control point about the current point; after
          // any other command, the first control point is the current point itself. E.g. a control
          // point of (3, 4) and a current point of (5, 5) give (7, 6).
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
      // Each cubic control point lies two thirds of the way from an end point to the quadratic
      // control point. E.g. from (0, 0) via (3, 3) to (6, 0), the controls are (2, 2) and (4, 2).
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
        // The quadratic control point is kept, not the cubic's, so that a following T reflects the
        // right point.
        lcx = qx;
        lcy = qy;
        cx = x;
        cy = y;
        break;
      }
      case 'A': {
        // The radii and the angle are never relative; only the end point is.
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
    // last decides whether S or T has a control point to reflect.
    last = up;
    // A comma separates numbers only, never ends the data or precedes a command.
    if (sc.PeekChar() == ',') {
      sc.Advance();
      // E.g. 'L1 1,' and 'M1,1,L2 2' both fail here.
      if (!sc.NumberFollows()) fail();
    }
  }
  return out;
}

// --- styles and elements --------------------------------------------------------

namespace {

// A paint as written: resolved when the shape that uses it is compiled.
struct TPaintSpec {
  // For Url, Id is the referenced element without its '#', and the fallback is used when that
  // element is not a usable gradient.
  enum TKind { None, Color, CurrentColor, Url } Kind = None;
  uint32_t Argb = 0;
  std::string Id = {};
  TKind FallbackKind = None;
  uint32_t FallbackArgb = 0;
};

// The inherited properties of an element.
struct TStyle {
  // The initial values: black fill, no stroke, width 1, miter limit 4, nonzero rule, butt caps and
  // miter joins.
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
  // Splits on ';' and then on the first ':'. A declaration without ':' is skipped, names are
  // lower-cased, and a later declaration replaces an earlier one. E.g. 'fill:red; Stroke : blue'
  // gives fill 'red' and stroke 'blue'.
  while (!rest.empty()) {
    const size_t semi = rest.find(';');
    const std::string_view decl = rest.substr(0, semi);
    // When there is no ';', this last declaration takes the rest.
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
  // Keeps a reference to the node, so a TProps must not outlive it.
  explicit TProps(const TXmlNode& Node) : FNode(Node), FStyle(StyleDeclarations(Node)) {}
  const std::string* Get(std::string_view Name) const {
    const std::string* v = nullptr;
    if (const auto it = FStyle.find(Name); it != FStyle.end()) v = &it->second;
    else v = FNode.Attr(Name);
    // 'inherit' is reported as absent, so the caller keeps the parent's value.
    if (v && Trim(*v) == "inherit") return nullptr;
    return v;
  }

private:
  const TXmlNode& FNode;
  std::map<std::string, std::string, std::less<>> FStyle;
};

// On false, Out is left unchanged, so an unreadable paint keeps the inherited one in ApplyStyle.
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
    // Only references within the document, those starting with '#', are accepted.
    if (!ref.starts_with("#")) return false;
    TPaintSpec spec{TPaintSpec::Url};
    spec.Id = std::string(ref.substr(1));
    // The text after ')' is the fallback: 'url(#g) red' paints red when #g is not a gradient. A
    // fallback that cannot be read counts as none.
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

// Accepts a number or a percentage and clamps the result to 0..1, so '150%' gives 1 and '-0.5'
// gives 0.
double ParseOpacity(std::string_view Text) {
  const std::string_view t = Trim(Text);
  double v = t.ends_with("%") ? ParseNumber(t.substr(0, t.size() - 1), "opacity") / 100 : ParseNumber(t, "opacity");
  return std::clamp(v, 0.0, 1.0);
}

// Each compiler serves one document. The constructor indexes the ids, then Compile runs once and
// sets the viewport size that lengths and gradients measure against.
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
    // A viewBox wins over width and height. It must hold exactly four numbers and a non-negative
    // size, such as '0 0 24 24'.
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
    // A leading 'defer' is dropped. The first word 'none' stretches the picture (-1). A word such
    // as 'xMidYMax' gives AlignX 1 and AlignY 2, where Min is 0, Mid 1 and Max 2. Any other word
    // leaves the alignment as TDocument has it, and 'slice' anywhere sets Slice.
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
    // These must be set before any element is compiled: percentages, stroke widths and user-space
    // gradients all measure against them.
    FViewWidth = doc.Width;
    FViewHeight = doc.Height;
    TStyle style;
    // The root is compiled as a container; when it returns nothing (display none), the document's
    // root is an empty node.
    doc.Root = CompileElement(FRoot, style, 0).value_or(TNode{});
    return doc;
  }

private:
  // All ids are collected before compiling, so a <use> or url() may refer to an element that comes
  // later in the file.
  void CollectIds(const TXmlNode& Node) {
    if (const auto* id = Node.Attr("id")) FIds.emplace(*id, &Node);  // the first of an id wins
    for (const auto& child : Node.Children) CollectIds(*child);
  }
  const TXmlNode* Find(std::string_view Id) const {
    const auto it = FIds.find(std::string(Id));
    return it == FIds.end() ? nullptr : it->second;
  }
  // xlink:href takes precedence over href.
  static const std::string* Href(const TXmlNode& Node) {
    const std::string* h = Node.Attr("xlink:href");
    return h ? h : Node.Attr("href");
  }
  // Axis 0 measures against the viewport's width, 1 against its height, and 2 against sqrt((w² +
  // h²) / 2). E.g. in a 30 by 40 viewBox, r='10%' is 10% of sqrt(1250), about 3.54.
  double Length(const TXmlNode& Node, std::string_view Name, int Axis, double Default = 0) const {
    const std::string* v = Node.Attr(Name);
    if (!v) return Default;
    const double ref = Axis == 0 ? FViewWidth
                       : Axis == 1 ? FViewHeight
                                   : std::sqrt((FViewWidth * FViewWidth + FViewHeight * FViewHeight) / 2);
    return ParseLength(*v, ref, Name);
  }

  // Given properties override the inherited ones. An unreadable colour or paint keeps the
  // inherited value, an unknown cap or join becomes butt or miter, and a malformed number or
  // length raises ESvgError. A stroke width in percent refers to the viewport width.
  void ApplyStyle(const TProps& P, TStyle& S) const {
    if (const auto* v = P.Get("color")) ParseColor(*v, S.Color);
    if (const auto* v = P.Get("fill")) ParsePaint(*v, S.Fill);
    if (const auto* v = P.Get("stroke")) ParsePaint(*v, S.Stroke);
    if (const auto* v = P.Get("fill-opacity")) S.FillOpacity = ParseOpacity(*v);
    if (const auto* v = P.Get("stroke-opacity")) S.StrokeOpacity = ParseOpacity(*v);
    if (const auto* v = P.Get("stroke-width")) S.StrokeWidth = std::max(0.0, ParseLength(*v, FViewWidth, "stroke-width"));
    if (const auto* v = P.Get("stroke-miterlimit")) S.MiterLimit = std::max(1.0, ParseNumber(*v, "stroke-miterlimit"));
    if (const auto* v = P.Get("fill-rule")) S.EvenOdd = Trim(*v) == "evenodd";
    // Only 'visible' counts as visible; a hidden shape keeps its node and path but gets no paint.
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

  // A URL paint becomes the referenced gradient: one without stops paints nothing, and one with a
  // single stop paints a solid colour. Anything else, or a missing id, falls back to the spec's
  // fallback.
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
    // Gradients are cached by node, so every shape that refers to the same gradient shares one
    // TGradient.
    if (const auto it = FGradients.find(&Node); it != FGradients.end()) return it->second;
    // The chain of gradients this one refers to, each attribute and the
    // stops taken from the first in the chain that has them.
    std::vector<const TXmlNode*> chain{&Node};
    // Follows href from gradient to gradient. It stops at a missing or non-gradient target, at a
    // loop, or at kMaxHrefChain entries.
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
    // The first value along the chain wins, starting with the gradient's own. Geometry attributes
    // (SameKindOnly) are taken only from gradients of the same kind.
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
    // In bounding-box units a coordinate is a fraction, so '50%' is 0.5. In user space it is a
    // length against the viewport, and a default is that fraction of the viewport. E.g. a
    // user-space radial gradient without r in a 24 by 24 viewBox gets an r of 12.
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
      // A focus missing throughout the chain falls back to the centre.
      g->Fx = attr("fx", true).second ? coord("fx", 0, 0.5) : g->Cx;
      g->Fy = attr("fy", true).second ? coord("fy", 1, 0.5) : g->Cy;
    } else {
      g->X1 = coord("x1", 0, 0);
      g->Y1 = coord("y1", 1, 0);
      g->X2 = coord("x2", 0, 1);
      g->Y2 = coord("y2", 1, 0);
    }
    // Stops come from the first gradient in the chain that has any <stop> children; stops from
    // several gradients are never merged.
    for (const TXmlNode* n : chain) {
      bool any = false;
      double previous = 0;
      for (const auto& child : n->Children) {
        if (child->Name != "stop") continue;
        any = true;
        const TProps props(*child);
        double offset = 0;
        // Offsets are clamped to 0..1 and never decrease, so offsets of 0.2 then 0.1 become 0.2
        // and 0.2.
        if (const auto* v = child->Attr("offset")) offset = std::clamp(ParseOpacity(*v), 0.0, 1.0);
        offset = std::max(offset, previous);
        previous = offset;
        uint32_t color = 0xFF000000u;
        // A stop colour defaults to opaque black. stop-opacity multiplies its alpha, so 0.5 on an
        // opaque colour gives 128.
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

  // The shape's outline in user units, before any transform. A rect, circle or ellipse of zero or
  // negative size gives no commands.
  std::vector<TPathCommand> ShapePath(const TXmlNode& E) const {
    std::vector<TPathCommand> p;
    const std::string& n = E.Name;
    // Four quarter arcs with sweep set, starting at the rightmost point and going through the
    // bottom (y grows downwards).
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
      // A missing rx takes ry's value and a missing ry takes rx's; then each is clamped to half
      // the width or height. E.g. width 10, height 4 and rx 3 give rx 3 and ry 2.
      const bool hasRx = E.Attr("rx") != nullptr, hasRy = E.Attr("ry") != nullptr;
      double rx = Length(E, "rx", 0), ry = Length(E, "ry", 1);
      if (!hasRx) rx = ry;
      if (!hasRy) ry = rx;
      rx = std::clamp(rx, 0.0, w / 2);
      ry = std::clamp(ry, 0.0, h / 2);
      // Each corner arc is skipped when either radius is 0, which leaves a sharp corner.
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
        // The first point moves; every later point draws a line.
        p.push_back({p.empty() ? TPathCommand::MoveTo : TPathCommand::LineTo, {x}, {y}});
        sc.SkipSeparator();
      }
      if (n == "polygon" && !p.empty()) p.push_back({TPathCommand::Close});
    }
    return p;
  }

  // Returns nullopt for elements that draw nothing: names other than the containers, shapes and
  // use (such as defs, symbol or gradients), and display none. Their whole subtree is skipped with
  // them.
  std::optional<TNode> CompileElement(const TXmlNode& E, const TStyle& Parent, int Depth) {
    if (Depth > kMaxDepth) Fail(_(L"The SVG picture nests its elements or references too deeply."));
    static const std::set<std::string, std::less<>> shapes = {"path", "rect", "circle", "ellipse", "line", "polyline", "polygon"};
    const bool container = E.Name == "svg" || E.Name == "g" || E.Name == "a" || E.Name == "switch";
    const bool shape = shapes.contains(E.Name);
    if (!container && !shape && E.Name != "use") return std::nullopt;
    const TProps props(E);
    if (const auto* v = props.Get("display"); v && Trim(*v) == "none") return std::nullopt;
    // The count comes after the display check, so skipped elements never count toward the limit.
    if (++FNodeCount > kMaxRenderNodes) Fail(_(L"The SVG picture has too many elements."));
    TStyle style = Parent;
    ApplyStyle(props, style);
    TNode node;
    // The root's own transform attribute is not applied.
    if (const auto* v = E.Attr("transform"); v && &E != &FRoot) node.Transform = ParseTransform(*v);
    // Opacity is kept on the node rather than in TStyle, so it is not inherited as a property.
    if (const auto* v = props.Get("opacity")) node.Opacity = ParseOpacity(*v);
    // svg, g, a and switch are all compiled as groups with every child.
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
      // The x and y offset acts inside the element's own transform: a point is moved by (x, y)
      // first, then transformed.
      node.Transform = node.Transform * Translate(Length(E, "x", 0), Length(E, "y", 1));
      // The target stays on the stack while its content is compiled, so a reference back to it
      // from within is caught; Depth also grows through each <use>.
      FUseStack.push_back(target);
      const bool symbol = target->Name == "symbol";
      // A symbol's style is applied to its children, which are compiled in place of the symbol
      // element itself.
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
    // A hidden shape keeps its path but leaves Fill and Stroke at their defaults.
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

}  // namespace

// A new compiler per call, so ids, the gradient cache and the node count never carry over from one
// document to the next.
TDocument Compile(const TXmlNode& Root) { return TCompiler(Root).Compile(); }

}  // namespace svg
