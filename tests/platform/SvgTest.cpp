// The SVG parser's number, path, transform and colour syntax, the errors of
// broken documents, and the rendering rules a wrong pixel would reveal
// (fill rules, opacity of groups, coverage, fitting the viewBox).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/Svg.h"

namespace {

using svg::TPathCommand;

// A command as the test tables write it: kind letter and its last point.
struct TCmd {
  char Kind;  // M, L, C, Z
  double X = 0, Y = 0;
};

std::vector<TCmd> Simplify(const std::vector<TPathCommand>& Path) {
  std::vector<TCmd> out;
  for (const auto& c : Path) {
    switch (c.Kind) {
      case TPathCommand::MoveTo: out.push_back({'M', c.X[0], c.Y[0]}); break;
      case TPathCommand::LineTo: out.push_back({'L', c.X[0], c.Y[0]}); break;
      case TPathCommand::CubicTo: out.push_back({'C', c.X[2], c.Y[2]}); break;
      case TPathCommand::Close: out.push_back({'Z'}); break;
    }
  }
  return out;
}

std::string Describe(const std::vector<TCmd>& Cmds) {
  std::string s;
  for (const auto& c : Cmds) {
    s += c.Kind;
    if (c.Kind != 'Z') {
      s += '(';
      s += std::to_string(c.X);
      s += ',';
      s += std::to_string(c.Y);
      s += ')';
    }
    s += ' ';
  }
  return s;
}

TEST(SvgPathData, CommandsAndNumberSyntax) {
  const struct {
    const char* Data;
    std::vector<TCmd> Expected;
  } cases[] = {
      {"M10 20L30 40", {{'M', 10, 20}, {'L', 30, 40}}},
      // Pairs after a move-to are line-tos, relative after a relative one.
      {"M1 2 3 4 5 6", {{'M', 1, 2}, {'L', 3, 4}, {'L', 5, 6}}},
      {"m1 1 2 2 1 0", {{'M', 1, 1}, {'L', 3, 3}, {'L', 4, 3}}},
      {"M0 0h10v5H0z", {{'M', 0, 0}, {'L', 10, 0}, {'L', 10, 5}, {'L', 0, 5}, {'Z'}}},
      {"M0 0 l1 1 2 2 h1 1 v-1-1", {{'M', 0, 0}, {'L', 1, 1}, {'L', 3, 3}, {'L', 4, 3}, {'L', 5, 3}, {'L', 5, 2}, {'L', 5, 1}}},
      // Signs and a second decimal point start new numbers.
      {"M.5.5-1-1", {{'M', .5, .5}, {'L', -1, -1}}},
      {"M1e1 2E-1l1e+1 0", {{'M', 10, .2}, {'L', 20, .2}}},
      {"M 1,2 L 3 , 4", {{'M', 1, 2}, {'L', 3, 4}}},
      {"  \n\tM1 2\r\n", {{'M', 1, 2}}},
      // Drawing after a close starts at the closed subpath's start.
      {"M10 10 l5 0 z l0 5", {{'M', 10, 10}, {'L', 15, 10}, {'Z'}, {'M', 10, 10}, {'L', 10, 15}}},
      {"M10 10 l5 0 z m1 1 l1 0", {{'M', 10, 10}, {'L', 15, 10}, {'Z'}, {'M', 11, 11}, {'L', 12, 11}}},
      // Quadratics, smooth curves and arcs end where they should.
      {"M0 0Q10 0 10 10T20 20", {{'M', 0, 0}, {'C', 10, 10}, {'C', 20, 20}}},
      {"M0 0c0 10 10 10 10 0s10-10 10 0", {{'M', 0, 0}, {'C', 10, 0}, {'C', 20, 0}}},
      {"M0 0a1 1 0 00 1 1", {{'M', 0, 0}, {'C', 1, 1}}},
      {"M0 0a1,1,0,0,0,1,1", {{'M', 0, 0}, {'C', 1, 1}}},
      {"M0 0A5 5 0 1 1 10 0", {{'M', 0, 0}, {'C', 5, -5}, {'C', 10, 0}}},
      // A radius of zero is a straight line; an arc to its own start is nothing.
      {"M0 0A0 5 0 0 1 10 0", {{'M', 0, 0}, {'L', 10, 0}}},
      {"M3 3A5 5 0 0 1 3 3", {{'M', 3, 3}}},
      // A radius too small for the ends is scaled up: a half circle.
      {"M0 0A1 1 0 0 1 10 0", {{'M', 0, 0}, {'C', 5, -5}, {'C', 10, 0}}},
      {"", {}},
  };
  for (const auto& c : cases) {
    const auto got = Simplify(svg::ParsePathData(c.Data));
    bool same = got.size() == c.Expected.size();
    for (size_t i = 0; same && i < got.size(); ++i)
      same = got[i].Kind == c.Expected[i].Kind && std::fabs(got[i].X - c.Expected[i].X) < 1e-6 &&
             std::fabs(got[i].Y - c.Expected[i].Y) < 1e-6;
    EXPECT_TRUE(same) << c.Data << "\n got:      " << Describe(got) << "\n expected: " << Describe(c.Expected);
  }
}

TEST(SvgPathData, SmoothCurvesReflectTheLastControlPoint) {
  // T reflects the quadratic control (10,0) about (10,10) to (10,20).
  auto p = svg::ParsePathData("M0 0Q10 0 10 10T20 20");
  ASSERT_EQ(p.size(), 3u);
  EXPECT_NEAR(p[2].X[0], 10, 1e-9);
  EXPECT_NEAR(p[2].Y[0], 10 + 2.0 / 3 * 10, 1e-9);
  // S reflects (10,10) about (10,0) to (10,-10); after a line it starts at the current point.
  p = svg::ParsePathData("M0 0C0 10 10 10 10 0S20 -10 20 0");
  ASSERT_EQ(p.size(), 3u);
  EXPECT_NEAR(p[2].X[0], 10, 1e-9);
  EXPECT_NEAR(p[2].Y[0], -10, 1e-9);
  p = svg::ParsePathData("M0 0L5 5S20 -10 20 0");
  ASSERT_EQ(p.size(), 3u);
  EXPECT_NEAR(p[2].X[0], 5, 1e-9);
  EXPECT_NEAR(p[2].Y[0], 5, 1e-9);
}

TEST(SvgPathData, MalformedDataIsAnError) {
  const char* cases[] = {
      "L1 2",                  // no move-to first
      "M1",                    // a coordinate missing
      "M1 2 L3",               //
      "M1 2 X3 4",             // no such command
      "M1 2 z 3 4",            // numbers after a close
      "M1 2 a1 1 0 2 0 3 3",   // a flag of 2
      "M1 2 a1 1 0 0",         // an arc cut short
      "M1,,2",                 // two separators
      "M1 2 L3 4 ,",           // a trailing separator
      "M1e 2",                 // an exponent without digits reads "e" as a command
      "M1 2 L 3 nan",          //
  };
  for (const char* data : cases) EXPECT_THROW(svg::ParsePathData(data), ESvgError) << data;
}

TEST(SvgTransform, ListsAndErrors) {
  const struct {
    const char* Text;
    svg::TMatrix Expected;
  } cases[] = {
      {"", {}},
      {"translate(10)", {1, 0, 0, 1, 10, 0}},
      {"translate(1,2) scale(2)", {2, 0, 0, 2, 1, 2}},
      {"scale(2 3)", {2, 0, 0, 3, 0, 0}},
      {"scale(2)translate(1 1)", {2, 0, 0, 2, 2, 2}},
      {"rotate(90)", {0, 1, -1, 0, 0, 0}},
      // About (10, 10): the point (10, 0) goes to (20, 10).
      {"rotate(90 10 10)", {0, 1, -1, 0, 20, 0}},
      {"skewX(45)", {1, 0, 1, 1, 0, 0}},
      {"skewY(45)", {1, 1, 0, 1, 0, 0}},
      {"matrix(1 2 3 4 5 6)", {1, 2, 3, 4, 5, 6}},
      {" matrix( 1,0 , 0,1,5e0,-6 ) , translate(1) ", {1, 0, 0, 1, 6, -6}},
  };
  for (const auto& c : cases) {
    const svg::TMatrix m = svg::ParseTransform(c.Text);
    const double got[] = {m.a, m.b, m.c, m.d, m.e, m.f};
    const double want[] = {c.Expected.a, c.Expected.b, c.Expected.c, c.Expected.d, c.Expected.e, c.Expected.f};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << c.Text << " value " << i;
  }
  const char* broken[] = {"rotate(1 2)", "translate(", "foo(1)", "scale()", "matrix(1 2 3)", "translate(1) x",
                          "translate 1"};
  for (const char* text : broken) EXPECT_THROW(svg::ParseTransform(text), ESvgError) << text;
}

TEST(SvgColor, Notations) {
  const struct {
    const char* Text;
    bool Valid;
    uint32_t Argb;
  } cases[] = {
      {"#f00", true, 0xFFFF0000},       {"#00ff7F", true, 0xFF00FF7F},    {"#ABC", true, 0xFFAABBCC},
      {"rgb(255, 128, 0)", true, 0xFFFF8000}, {"rgb(100%,0%,50%)", true, 0xFFFF0080},
      {"rgb(300,-5,0)", true, 0xFFFF0000}, {"rgba(0,0,255,0.5)", true, 0x800000FF},
      {"RED", true, 0xFFFF0000},        {"  white  ", true, 0xFFFFFFFF},  {"navy", true, 0xFF000080},
      {"grey", true, 0xFF808080},       {"transparent", true, 0},
      {"#12", false, 0},                {"#ggg", false, 0},               {"#1234", false, 0},
      {"rgb(1,2)", false, 0},           {"rgb(1,2,3", false, 0},          {"bluish", false, 0},
      {"", false, 0},                   {"none", false, 0},               {"url(#a)", false, 0},
  };
  for (const auto& c : cases) {
    uint32_t argb = 0x12345678;
    EXPECT_EQ(svg::ParseColor(c.Text, argb), c.Valid) << c.Text;
    if (c.Valid) {
      EXPECT_EQ(argb, c.Argb) << c.Text;
    }
  }
}

std::string Svg(const std::string& Body, const std::string& Root = "viewBox=\"0 0 10 10\"") {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" " + Root + ">" + Body + "</svg>";
}

TEST(SvgDocument, BrokenDocumentsAreErrors) {
  std::string deep = "<svg viewBox=\"0 0 1 1\">";
  for (int i = 0; i < 200; ++i) deep += "<g>";
  for (int i = 0; i < 200; ++i) deep += "</g>";
  deep += "</svg>";
  std::string wide = "<svg viewBox=\"0 0 1 1\">";
  for (int i = 0; i < 120000; ++i) wide += "<g/>";
  wide += "</svg>";
  const std::string cases[] = {
      "",
      "not xml at all",
      "<svg viewBox=\"0 0 10 10\"",
      "<svg viewBox=\"0 0 10 10\"><g></svg>",
      "<svg viewBox=0 0 10 10/>",
      "<svg viewBox=\"0 0 10 10\" viewBox=\"0 0 1 1\"/>",
      "<svg viewBox=\"0 0 10 10\"/><svg/>",
      "<svg viewBox=\"0 0 10 10\"><!-- open comment</svg>",
      "<svg viewBox=\"0 0 10 10\"><rect id=\"&bogus;\"/></svg>",
      "<svg viewBox=\"0 0 10 10\"><rect id=\"&#0;\"/></svg>",
      "<html viewBox=\"0 0 10 10\"/>",
      "<svg/>",                                  // no size at all
      "<svg viewBox=\"0 0 a 10\"/>",
      "<svg viewBox=\"0 0 -1 10\"/>",
      "<svg width=\"10qq\" height=\"10\"/>",
      Svg("<path d=\"M0 0 L\"/>"),
      Svg("<rect width=\"five\" height=\"1\"/>"),
      Svg("<polygon points=\"1 2 x\"/>"),
      Svg("<g transform=\"rotate(\"/>"),
      Svg("<rect width=\"1\" height=\"1\" opacity=\"half\"/>"),
      // A <use> of itself, and of an ancestor.
      Svg("<use id=\"u\" href=\"#u\"/>"),
      Svg("<g id=\"g\"><use href=\"#g\"/></g>"),
      deep,
      wide,
      std::string(5 * 1024 * 1024, ' '),
  };
  for (const auto& text : cases) {
    EXPECT_THROW(TSvgPicture::Parse(text), ESvgError) << text.substr(0, 80);
  }
}

TEST(SvgDocument, ToleratedInput) {
  // What real files carry and we ignore: prolog, doctype with an internal
  // subset, CDATA, text, unknown elements and attributes, unknown paint.
  const std::string cases[] = {
      "\xEF\xBB\xBF<?xml version=\"1.0\"?><!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
      "\"x.dtd\" [ <!ENTITY e \"x\"> ]><!-- c --><svg viewBox=\"0 0 1 1\"/>",
      Svg("<title>t &amp; &lt;</title><style><![CDATA[ rect { fill: red } ]]></style><text>hi</text>"
          "<foo:bar xmlns:foo=\"urn:x\"/><rect width=\"1\" height=\"1\" fill=\"bluish\" inkscape:label=\"x\"/>"),
      Svg("<rect width=\"1\" height=\"1\" fill=\"url(#missing)\"/><use href=\"#missing\"/>"),
      Svg("<polyline points=\"1 1 2 2 3\"/>"),
      "<svg width=\"100%\" height=\"100%\" viewBox=\"0 0 4 4\"/>",
  };
  for (const auto& text : cases) EXPECT_NO_THROW(TSvgPicture::Parse(text)) << text.substr(0, 80);
}

// The picture rendered at W x H; pixels as 0xAARRGGBB, premultiplied.
std::vector<uint32_t> RenderSvg(const std::string& Text, int W = 10, int H = 10) {
  return TSvgPicture::Parse(Text).Render(W, H);
}
uint32_t Alpha(uint32_t P) { return P >> 24; }

TEST(SvgRender, CoverageFillRulesAndOpacity) {
  const std::string nested = "M1 1H9V9H1Z M3 3H7V7H3Z";  // both squares turn the same way
  const struct {
    const char* Name;
    std::string Text;
    int X, Y;
    uint32_t Expected;  // premultiplied ARGB, within a tolerance of 2 per channel
  } cases[] = {
      {"solid fill", Svg("<rect width=\"10\" height=\"10\" fill=\"#ff0000\"/>"), 5, 5, 0xFFFF0000},
      {"outside", Svg("<rect x=\"5\" width=\"5\" height=\"10\" fill=\"#ff0000\"/>"), 2, 5, 0},
      {"half a pixel", Svg("<rect x=\"0\" width=\"0.5\" height=\"10\" fill=\"#0000ff\"/>"), 0, 5, 0x80000080},
      {"nonzero keeps the hole", Svg("<path d=\"" + nested + "\"/>"), 5, 5, 0xFF000000},
      {"evenodd cuts the hole", Svg("<path fill-rule=\"evenodd\" d=\"" + nested + "\"/>"), 5, 5, 0},
      {"evenodd keeps the ring", Svg("<path fill-rule=\"evenodd\" d=\"" + nested + "\"/>"), 2, 5, 0xFF000000},
      {"fill-opacity", Svg("<rect width=\"10\" height=\"10\" fill=\"#00ff00\" fill-opacity=\"0.5\"/>"), 5, 5, 0x80008000},
      // A group's opacity applies to the group as a whole: where its shapes
      // overlap, the upper one covers the lower, it does not add up.
      {"group opacity", Svg("<g opacity=\"0.5\"><rect width=\"10\" height=\"10\" fill=\"red\"/>"
                            "<rect width=\"10\" height=\"10\" fill=\"blue\"/></g>"), 5, 5, 0x80000080},
      {"style wins over attribute", Svg("<rect width=\"10\" height=\"10\" fill=\"red\" style=\"fill:#0000ff\"/>"), 5, 5, 0xFF0000FF},
      {"inherited fill", Svg("<g fill=\"blue\"><rect width=\"10\" height=\"10\"/></g>"), 5, 5, 0xFF0000FF},
      {"display none", Svg("<rect width=\"10\" height=\"10\" display=\"none\"/>"), 5, 5, 0},
      {"stroke only", Svg("<rect x=\"2\" y=\"2\" width=\"6\" height=\"6\" fill=\"none\" stroke=\"red\" stroke-width=\"2\"/>"), 2, 5, 0xFFFF0000},
      {"stroke leaves the inside", Svg("<rect x=\"2\" y=\"2\" width=\"6\" height=\"6\" fill=\"none\" stroke=\"red\" stroke-width=\"2\"/>"), 5, 5, 0},
      // Square caps reach half the width beyond the end; butt caps do not.
      {"square cap", Svg("<line x1=\"3\" y1=\"5\" x2=\"7\" y2=\"5\" stroke=\"red\" stroke-width=\"2\" stroke-linecap=\"square\"/>"), 7, 5, 0xFFFF0000},
      {"butt cap", Svg("<line x1=\"3\" y1=\"5\" x2=\"7\" y2=\"5\" stroke=\"red\" stroke-width=\"2\"/>"), 7, 5, 0},
      // Stops inherited through href; the single-stop gradient is a plain colour.
      {"href stops", Svg("<linearGradient id=\"a\"><stop offset=\"0\" stop-color=\"red\"/><stop offset=\"1\" stop-color=\"blue\"/></linearGradient>"
                         "<linearGradient id=\"b\" href=\"#a\" x1=\"1\" x2=\"0\"/><rect width=\"10\" height=\"10\" fill=\"url(#b)\"/>"), 9, 5, 0xFFF3000C},
      {"one stop", Svg("<linearGradient id=\"a\"><stop stop-color=\"lime\"/></linearGradient><rect width=\"10\" height=\"10\" fill=\"url(#a)\"/>"), 1, 1, 0xFF00FF00},
      // The viewBox keeps its aspect, centred: a 10 x 10 box in 20 x 10 pixels leaves 5 pixels each side.
      {"meet, left margin", Svg("<rect width=\"10\" height=\"10\"/>"), -1, 0, 0},
      {"use with offset", Svg("<defs><rect id=\"r\" width=\"2\" height=\"2\" fill=\"red\"/></defs><use href=\"#r\" x=\"6\" y=\"6\"/>"), 7, 7, 0xFFFF0000},
  };
  for (const auto& c : cases) {
    std::vector<uint32_t> px;
    int x = c.X, y = c.Y;
    if (x < 0) {
      px = RenderSvg(c.Text, 20, 10);
      EXPECT_EQ(px[static_cast<size_t>(4 + 5 * 20)], 0u) << c.Name;
      EXPECT_EQ(Alpha(px[static_cast<size_t>(5 + 5 * 20)]), 255u) << c.Name;
      EXPECT_EQ(Alpha(px[static_cast<size_t>(14 + 5 * 20)]), 255u) << c.Name;
      EXPECT_EQ(px[static_cast<size_t>(15 + 5 * 20)], 0u) << c.Name;
      continue;
    }
    px = RenderSvg(c.Text);
    const uint32_t got = px[static_cast<size_t>(y * 10 + x)];
    for (int shift = 0; shift < 32; shift += 8) {
      const int g = static_cast<int>((got >> shift) & 0xFF), e = static_cast<int>((c.Expected >> shift) & 0xFF);
      EXPECT_NEAR(g, e, 2) << c.Name << ": got " << std::hex << got << " expected " << c.Expected;
    }
  }
}

TEST(SvgRender, ExtremeGeometryStaysInBounds) {
  // Far-away and huge coordinates, tiny scales and degenerate shapes render
  // (or not) without touching memory outside the bitmap.
  const std::string cases[] = {
      Svg("<path d=\"M-1e300 -1e300 L1e300 1e300 L-1e300 1e300Z\" stroke=\"red\" stroke-width=\"1e200\"/>"),
      Svg("<circle cx=\"5\" cy=\"5\" r=\"1e9\" fill=\"red\" stroke=\"blue\"/>"),
      Svg("<path d=\"M0 5 L1e300 5.000000000001 L0 6Z M0 0 L1e-300 1e300 L2 2Z\"/>"),
      Svg("<g transform=\"scale(1e-300)\"><rect width=\"10\" height=\"10\"/></g>"),
      Svg("<g transform=\"matrix(0 0 0 0 0 0)\"><rect width=\"10\" height=\"10\"/></g>"),
      Svg("<path d=\"M5 5 Z\" stroke=\"red\" stroke-linecap=\"round\"/><path d=\"M5 5\" stroke=\"red\"/>"),
      Svg("<rect width=\"-1\" height=\"5\"/><circle r=\"-2\"/><ellipse rx=\"0\" ry=\"2\"/>"),
      Svg("<polyline points=\"0 0 10 0 0 0.0001 10 0.0002\" stroke=\"red\" stroke-width=\"3\" stroke-miterlimit=\"1000\" fill=\"none\"/>"),
      Svg("<rect width=\"1\" height=\"1\"/>", "viewBox=\"0 0 0 0\""),
  };
  for (const auto& text : cases) {
    std::vector<uint32_t> px(10 * 10 + 2, 0xDEADBEEF);
    // Pixels outside the picture are guard values that must survive.
    TSvgPicture::Parse(text).Render(px.data() + 1, 10, 1);
    EXPECT_EQ(px[0], 0xDEADBEEFu) << text;
    EXPECT_EQ(px[11], 0xDEADBEEFu) << text;
  }
}

}  // namespace
