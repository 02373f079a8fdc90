#pragma once
// The rasterizer of our SVG pictures: draws a compiled document
// (platform/SvgCompiler.h) anti-aliased into 32-bit pixels. Curves are
// flattened, strokes outlined with their caps and joins, and the shapes
// filled by coverage of several sample lines per pixel row; groups with an
// opacity are composited as layers of their own.
#include <cstdint>

namespace svg {

struct TDocument;

// Draws Doc fitted into Width x Height pixels (its viewBox placed by
// preserveAspectRatio) over what is in Pixels: premultiplied BGRA, top-down,
// one uint32_t per pixel (0xAARRGGBB), Width pixels per row. An empty
// document or size draws nothing.
void Rasterize(const TDocument& Doc, uint32_t* Pixels, int Width, int Height);

}  // namespace svg
