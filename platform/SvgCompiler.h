#pragma once
// The compiler of our SVG pictures: the element tree of the XML reader
// (platform/SvgXml.h) becomes a document of shapes - path commands in user
// units with their transforms, resolved paints and stroke properties - which
// is all the rasterizer (platform/SvgRasterizer.h) needs. Styles are
// cascaded, <use> references expanded and gradients resolved here; an
// element we do not draw is left out. Malformed numbers, lengths, transforms,
// points and path data raise ESvgError, and the expansion is bounded.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/Svg.h"

namespace svg {

struct TXmlNode;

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

// The document of an <svg> root element.
TDocument Compile(const TXmlNode& Root);

}  // namespace svg
