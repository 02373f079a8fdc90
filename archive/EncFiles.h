#pragma once
// enc files: a file encrypted but not compressed, as the AES stream of
// archive/AesLib.h, optionally behind a small header (little-endian):
//
//   0   "LME"
//   3   flag byte: 0x42 + (key mode shl 3) + 1 for the long header;
//       key mode 1..3, or 0 for none
//   4   long header only: last-write time in Unix seconds (0: none),
//       then attributes (2 bytes, 0xFFFF: none)
//   4 or 10: the AES stream, to the end of the file
//
// A file that does not start with that signature has no header: its AES
// stream starts at offset 0.
#include <cstdint>

#include "platform/Classes.h"

// The header as read, laid out as the long header.
struct TEncHeader {
  uint8_t Signature[4] = {};  // all zero when the file has none
  uint32_t Time = 0;          // 0 when none is stored
  uint16_t Attr = 0xFFFF;     // 0xFFFF when none is stored
};

// Reads the header from the start of S and leaves S at the first byte of the
// AES stream. KeyMode is the stored key mode, 0 when none is stored (keep
// the caller's). False when the stream raised or a long header is cut short.
bool ReadEncSignature(TStream& S, uint8_t& KeyMode, TEncHeader& Header);
