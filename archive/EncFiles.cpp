/*
 * Reads the optional enc signature and long header into a TEncHeader and key mode, leaving the
 * stream at the AES data; a start without the signature counts as headerless data at offset 0.
 */
#include "archive/EncFiles.h"

#include <cstring>

namespace {

constexpr int ShortHeaderSize = 4;
constexpr int LongHeaderSize = 10;

}  // namespace

bool ReadEncSignature(TStream& S, uint8_t& KeyMode, TEncHeader& Header) {
  KeyMode = 0;
  Header = TEncHeader{};
  try {
    S.Seek(0, soBeginning);
    const int64_t size = S.Size();
    if (size < ShortHeaderSize) return true;
    uint8_t b[LongHeaderSize];
    S.ReadBuffer(b, ShortHeaderSize);
    // Bits 0, 3 and 4 of the flag byte carry the long-header mark and the key mode.
    if (b[0] != 'L' || b[1] != 'M' || b[2] != 'E' || (b[3] & 0xE6) != 0x42) {
      // Rewound so that the four bytes already read belong to the AES stream.
      S.Seek(0, soBeginning);
      return true;
    }
    if (b[3] & 0x01) {
      if (size < LongHeaderSize) return false;
      S.ReadBuffer(b + ShortHeaderSize, LongHeaderSize - ShortHeaderSize);
      Header.Time = static_cast<uint32_t>(b[4] | (b[5] << 8) | (b[6] << 16)) | (uint32_t{b[7]} << 24);
      Header.Attr = static_cast<uint16_t>(b[8] | (b[9] << 8));
    }
    std::memcpy(Header.Signature, b, sizeof Header.Signature);
    // E.g. flag byte 0x53 gives key mode (0x53 >> 3) & 3 = 2 and, from bit 0, a long header.
    KeyMode = (b[3] >> 3) & 3;
    return true;
  } catch (...) {
    KeyMode = 0;
    Header = TEncHeader{};
    return false;
  }
}
