#pragma once
// One candidate file of a folder scan: the backed-up file and how it is
// restored. The list of candidates pairs each with the name it gets at the
// destination (relative to the scanned folder).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/DateTimeFormat.h"

class TFileCopyInfo {
public:
  TFileCopyInfo(std::wstring ASource, TDateTime ATmSt, bool AComp, bool AZip, bool AEnc)
      : Source(std::move(ASource)), Compressed(AComp), ZipCompressed(AZip), Encrypted(AEnc), FTimeStamp(ATmSt) {}
  TFileCopyInfo(std::wstring ASource, TDateTime ATmSt, int64_t ASize)
      : Source(std::move(ASource)), FTimeStamp(ATmSt), FSize(ASize) {}

  std::wstring Source;         // its name in the folder, or its full path
  bool Compressed = false;     // restored by unpacking (gz, gze or zip)
  bool ZipCompressed = false;  // the packing is zip
  bool Encrypted = false;      // needs decryption (gze or enc)
  TDateTime FTimeStamp = 0;    // last-write time, local
  int64_t FSize = 0;
};

struct TFileCopyItem {
  std::wstring Name;  // at the destination
  TFileCopyInfo Info;
};
using TFileCopyList = std::vector<TFileCopyItem>;
