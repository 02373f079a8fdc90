#pragma once
// Our SVG pictures: a parser and an anti-aliased rasterizer for the subset
// the suite's icons use. GDI+ would do the drawing, but Wine's draws without
// anti-aliasing, so icons are rendered here.
//
// Supported: path data with every command, rect (rounded), circle, ellipse,
// line, polyline and polygon; <g>, <defs> and <use> with transforms; the
// outer viewBox with preserveAspectRatio; solid colours, linear and radial
// gradients (with href inheritance); strokes with caps, joins and miter
// limit; opacity, fill-opacity and stroke-opacity; fill-rule; presentation
// attributes and style="...". Anything else (text, filters, masks, CSS style
// sheets) is ignored.
//
// Parsing raises ESvgError for input that is not a well-formed SVG document
// (broken XML, malformed numbers, path data or transforms); sizes, nesting
// and <use> expansion are bounded, so no input crashes or hangs the parser.
//
// Three steps, each a module of its own: platform/SvgXml.h reads the XML,
// platform/SvgCompiler.h turns its elements into paths and paints, and
// platform/SvgRasterizer.h draws those.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Exceptions.h"

class ESvgError : public Exception {
public:
  using Exception::Exception;
};

namespace svg {
struct TDocument;
}

// A parsed picture: cheap to copy (the parsed form is shared and never
// changes), rendered at any size.
class TSvgPicture {
public:
  // An empty picture renders nothing.
  TSvgPicture() = default;
  // Parses a whole document (UTF-8, or UTF-16 with its byte-order mark).
  static TSvgPicture Parse(std::string_view Source);

  bool Empty() const { return !FDocument; }
  // The document's own size: the viewBox, else width and height.
  double Width() const;
  double Height() const;

  // Draws the picture fitted into Width x Height pixels over what is in
  // Pixels: premultiplied BGRA, top-down, one uint32_t per pixel (0xAARRGGBB),
  // Width pixels per row.
  void Render(uint32_t* Pixels, int Width, int Height) const;
  // The picture alone on a transparent background.
  std::vector<uint32_t> Render(int Width, int Height) const;

private:
  std::shared_ptr<const svg::TDocument> FDocument;
};

// The parts of the parser that tests look at directly.
namespace svg {

// A 2-D affine matrix [a c e; b d f; 0 0 1], as SVG writes it.
struct TMatrix {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  // This transform applied after Inner.
  TMatrix operator*(const TMatrix& Inner) const;
  bool operator==(const TMatrix&) const = default;
};

// A transform attribute's list; ESvgError when malformed.
TMatrix ParseTransform(std::string_view Text);

// A colour as 0xAARRGGBB (not premultiplied); false for text that names no
// colour. "none", "currentColor" and url() are not colours here.
bool ParseColor(std::string_view Text, uint32_t& Argb);

// Path data as absolute move-to, line-to, cubic and close commands (quadratic
// curves and arcs become cubics); ESvgError when malformed.
struct TPathCommand {
  enum TKind { MoveTo, LineTo, CubicTo, Close } Kind;
  // MoveTo, LineTo: one point; CubicTo: two control points and the end.
  double X[3] = {}, Y[3] = {};
};
std::vector<TPathCommand> ParsePathData(std::string_view Text);

}  // namespace svg
