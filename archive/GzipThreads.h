#pragma once
// The workers that write a gz or gze file (TGZipThread, also the base of the
// zip workers) and restore one (TGUnZipThread). The file layout is in
// archive/GzFiles.h.
//
// Restoring checks the header, and for gze the password, before anything
// is created; the data then go in one pass (decrypt, inflate, write) into
// a temporary file beside the destination, which replaces it only after the
// authentication code, the CRC and the size have been checked.
#include <string>

#include "archive/CopyThread.h"
#include "archive/GzFiles.h"

class TGZipThread : public TCopyThread {
public:
  // AEncryption (not owned, may be null) makes a gze file.
  TGZipThread(const std::wstring& ASourceName, const std::wstring& ADestName, TEncryption* AEncryption, bool ASuspend,
              int ABufSize, TThreadPriority APriority);

  const std::wstring& Filename() const { return FName; }
  void SetFilename(const std::wstring& Value) { FName = Value; }
  TZCompressionLevel CompressionLevel() const { return FCompLevel; }
  void SetCompressionLevel(TZCompressionLevel Value) { FCompLevel = Value; }
  uint32_t Crc() const { return FCrc; }

protected:
  int Run() override { return GzipFile(); }
  int GzipFile();
  // Writes all of Source, compressed and/or encrypted as the options say,
  // into the destination at its position (the zip workers' entry data).
  int CompressStream(TStream& Source, bool Compress);
  // Encrypts the rest of Source into the destination: 0, rsUserBreak or
  // rsEncryptionFailed as an error.
  int EncryptInto(TStream& Source);

  std::wstring FName;
};

class TGUnZipThread : public TCopyThread {
public:
  TGUnZipThread(const std::wstring& ASourceName, const std::wstring& ADestName, TEncryption* AEncryption, bool ASuspend,
                int ABufSize, TThreadPriority APriority);

  uint32_t Crc() const { return FCrc; }
  // The header the caller read (ReadGzInfo) from the source it hands over
  // with TakeSource, which stands at the start of the body: the worker does
  // not read it again (before the run).
  void SetHeader(const TGzFileInfo& Header);

protected:
  int Run() override { return GunzipFile(); }
  int GunzipFile();

private:
  TGzFileInfo FHeader;
  bool FHeaderRead = false;
};
