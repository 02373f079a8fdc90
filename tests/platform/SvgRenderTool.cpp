// Renders SVG files through our renderer into PNG files, for the comparison
// with rsvg-convert (tests/fixtures/svg_reference.py):
//
//   svg_render OUTDIR SIZES FILE...
//
// SIZES is a comma-separated list such as "24,32,48"; each FILE x.svg gives
// OUTDIR\x-<size>.png, RGBA with straight alpha. Exit code 0 when every file
// was written, 1 after the first failure (its message on stderr), 2 for a
// wrong command line.
#include <windows.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/Classes.h"
#include "platform/Svg.h"

namespace {

void PutU32(std::vector<uint8_t>& Out, uint32_t V) {
  for (int s = 24; s >= 0; s -= 8) Out.push_back(static_cast<uint8_t>(V >> s));
}

void Chunk(std::vector<uint8_t>& Out, const char* Type, const std::vector<uint8_t>& Data) {
  PutU32(Out, static_cast<uint32_t>(Data.size()));
  const size_t start = Out.size();
  Out.insert(Out.end(), Type, Type + 4);
  Out.insert(Out.end(), Data.begin(), Data.end());
  PutU32(Out, static_cast<uint32_t>(crc32(0, Out.data() + start, static_cast<uInt>(Out.size() - start))));
}

// A PNG of premultiplied BGRA pixels, written as RGBA with straight alpha.
std::vector<uint8_t> EncodePng(const std::vector<uint32_t>& Pixels, int Width, int Height) {
  std::vector<uint8_t> raw;
  for (int y = 0; y < Height; ++y) {
    raw.push_back(0);  // filter: none
    for (int x = 0; x < Width; ++x) {
      const uint32_t p = Pixels[static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x)];
      const uint32_t a = p >> 24;
      auto straight = [a](uint32_t v) { return static_cast<uint8_t>(a ? std::min<uint32_t>(255, (v * 255 + a / 2) / a) : 0); };
      raw.push_back(straight((p >> 16) & 0xFF));
      raw.push_back(straight((p >> 8) & 0xFF));
      raw.push_back(straight(p & 0xFF));
      raw.push_back(static_cast<uint8_t>(a));
    }
  }
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) return {};
  packed.resize(packedSize);
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  PutU32(header, static_cast<uint32_t>(Width));
  PutU32(header, static_cast<uint32_t>(Height));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter choice, no interlace
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", packed);
  Chunk(png, "IEND", {});
  return png;
}

std::string ReadAll(const std::wstring& FileName) {
  TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
  std::string data(static_cast<size_t>(f.Size()), '\0');
  if (!data.empty()) f.ReadBuffer(data.data(), static_cast<int64_t>(data.size()));
  return data;
}

void WriteAll(const std::wstring& FileName, const std::vector<uint8_t>& Data) {
  TFileStream f(FileName, fmCreate);
  f.WriteBuffer(Data.data(), static_cast<int64_t>(Data.size()));
  if (!f.Close()) throw EWriteError(L"closing " + FileName);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) {
    fwprintf(stderr, L"usage: svg_render OUTDIR SIZES FILE...\n");
    return 2;
  }
  const std::wstring outDir = argv[1];
  std::vector<int> sizes;
  for (const wchar_t* p = argv[2]; *p;) {
    wchar_t* end = nullptr;
    const long n = wcstol(p, &end, 10);
    if (end == p || n < 1 || n > 1024) {
      fwprintf(stderr, L"bad size list: %ls\n", argv[2]);
      return 2;
    }
    sizes.push_back(static_cast<int>(n));
    p = *end == L',' ? end + 1 : end;
  }
  for (int i = 3; i < argc; ++i) {
    const std::wstring file = argv[i];
    try {
      const TSvgPicture picture = TSvgPicture::Parse(ReadAll(file));
      std::wstring stem = file.substr(file.find_last_of(L"\\/") + 1);
      stem = stem.substr(0, stem.rfind(L'.'));
      for (int size : sizes) {
        const std::vector<uint8_t> png = EncodePng(picture.Render(size, size), size, size);
        if (png.empty()) throw Exception(L"PNG compression failed");
        WriteAll(outDir + L"\\" + stem + L"-" + std::to_wstring(size) + L".png", png);
      }
    } catch (const Exception& e) {
      fwprintf(stderr, L"%ls: %ls\n", file.c_str(), e.Message().c_str());
      return 1;
    }
  }
  return 0;
}
