/*
 * Ties the three stages together. Parse reads the XML, compiles it and keeps the resulting
 * document behind a shared pointer, so every copy of a picture renders that same document. A
 * default-constructed picture has no document: it reports 0 by 0 and leaves the pixels untouched.
 */
#include "platform/Svg.h"

#include <algorithm>

#include "platform/SvgCompiler.h"
#include "platform/SvgRasterizer.h"
#include "platform/SvgXml.h"

TSvgPicture TSvgPicture::Parse(std::string_view Source) {
  const auto root = svg::ReadXml(Source);
  TSvgPicture picture;
  picture.FDocument = std::make_shared<svg::TDocument>(svg::Compile(*root));
  return picture;
}

double TSvgPicture::Width() const { return FDocument ? FDocument->Width : 0; }
double TSvgPicture::Height() const { return FDocument ? FDocument->Height : 0; }

void TSvgPicture::Render(uint32_t* Pixels, int Width, int Height) const {
  if (FDocument) svg::Rasterize(*FDocument, Pixels, Width, Height);
}

std::vector<uint32_t> TSvgPicture::Render(int Width, int Height) const {
  std::vector<uint32_t> pixels(static_cast<size_t>(std::max(0, Width)) * static_cast<size_t>(std::max(0, Height)), 0);
  Render(pixels.data(), Width, Height);
  return pixels;
}
