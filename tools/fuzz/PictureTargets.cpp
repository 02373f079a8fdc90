// The targets of the icon sets: zip archives of SVG pictures.
#include <vector>

#include "platform/MemZip.h"
#include "platform/Svg.h"
#include "tools/fuzz/Targets.h"

namespace fuzz {

// Parsed and drawn at the sizes the programs use: 24 px, and 48 px at 200 %.
void Svg(const uint8_t* Data, size_t Size, const std::wstring&) {
  const TSvgPicture picture = TSvgPicture::Parse(std::string_view(reinterpret_cast<const char*>(Data), Size));
  picture.Render(24, 24);
  picture.Render(48, 48);
}

// The icon-set archive opened (which unpacks and checks every entry), and
// every entry read by its name.
void MemZip(const uint8_t* Data, size_t Size, const std::wstring&) {
  const TMemZip zip(std::vector<uint8_t>(Data, Data + Size));
  for (int i = 0; i < zip.Count(); ++i) {
    TMemoryStream stream;
    zip.Read(zip.Name(i), stream);
  }
}

}  // namespace fuzz
