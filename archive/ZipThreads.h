#pragma once
// The workers that move the data of zip entries off the UI thread:
// TUnZipThread restores the one entry of a zip file that packs a single
// file; TZipReadThread extracts one entry from an open archive stream and
// TZipCompareThread compares one with a file. The archive reader runs them.
// TZipWriteThread compresses and encrypts one file or stream into an
// archive and TZipVerifyThread checks one written entry; the archive
// writer runs them.
//
// A destination file given by name is written to a temporary file beside it
// and takes its place only when the entry was extracted and checked.
// Extracted output never exceeds the entry's stored size.
#include <cstdint>
#include <memory>
#include <string>

#include "archive/CopyThread.h"
#include "archive/GzipThreads.h"
#include "archive/ZipFormat.h"

class TUnZipThread : public TCopyThread {
public:
  // AEncryption is not owned; it is given the worker's pause event.
  TUnZipThread(const std::wstring& ASourceName, const std::wstring& ADestName, TEncryption* AEncryption, bool ASuspend,
               int ABufSize, TThreadPriority APriority);
  uint32_t Crc() const { return FCrc; }

protected:
  int Run() override;
};

class TZipReadThread : public TUnZipThread {
public:
  // Into the file AFileName (created by the worker). ZStream stands at the
  // entry data and is not owned.
  TZipReadThread(TStream& ZStream, const std::wstring& AFileName, TEncryption* AEncryption,
                 const TZipFileInfo& AZipInfo, bool ASuspend, bool ASpeedLimit, int ABufSize, TThreadPriority APriority,
                 TFileProgressEvent AOnProgress);
  // Into ADest (not owned).
  TZipReadThread(TStream& ZStream, TStream& ADest, TEncryption* AEncryption, const TZipFileInfo& AZipInfo,
                 bool ASuspend, bool ASpeedLimit, int ABufSize, TThreadPriority APriority,
                 TFileProgressEvent AOnProgress);
  // Without encryption; ZStream stands at the local header, which is read first.
  TZipReadThread(TStream& ZStream, TStream& ADest, bool ASuspend, bool ASpeedLimit, int ABufSize,
                 TThreadPriority APriority, TFileProgressEvent AOnProgress);

  // For an AES entry: the compression method inside the encryption, and
  // whether its CRC is checked (AE-1).
  void SetAesEntry(uint16_t InnerMethod, bool CheckCrc) {
    FAesMethod = InnerMethod;
    FAesCrc = CheckCrc;
  }
  // The last-write time and attributes the file gets, set through the
  // handle that wrote it before it takes the destination's place (the
  // attributes looked at again after), instead of opening it again by
  // name afterwards. Times are taken as they are. Before the run.
  void SetFileStamp(const TFileTimestamps& Times, uint16_t Attr) {
    FStampTimes = Times;
    FStampAttr = Attr;
    FStamp = true;
  }

protected:
  int Run() override;
  // The entry data from FZipSource (at the first data byte) into Dest.
  // OwnDest: Dest is the worker's own (a temporary file or scratch stream,
  // thrown away on failure), so it may see data before they are
  // authenticated.
  int ExtractData(TStream& Dest, bool OwnDest);
  // A large AES entry decrypted and inflated in one pass into such a Dest.
  int ExtractDecrypting(TStream& Dest);
  int ReadHeaderIfAsked();

  TZipFileInfo FZipInfo;
  bool RdLocalHeader = false;
  bool FSpeedLimit = true;
  TStream* FZipSource;          // not owned
  TStream* FDestRef = nullptr;  // not owned
  uint16_t FAesMethod = ZipMethodDeflate;
  bool FAesCrc = false;
  TFileTimestamps FStampTimes;
  uint16_t FStampAttr = 0;
  bool FStamp = false;
};

class TZipCompareThread : public TZipReadThread {
public:
  // ARefName is the file to compare with; the worker opens and closes it.
  TZipCompareThread(TStream& ZStream, const std::wstring& ARefName, TEncryption* AEncryption,
                    const TZipFileInfo& AZipInfo, bool ASuspend, bool ASpeedLimit, int ABufSize,
                    TThreadPriority APriority, TFileProgressEvent AOnProgress);
  // ARef is the reference stream; the worker frees it at the end of its run.
  TZipCompareThread(TStream& ZStream, std::unique_ptr<TStream> ARef, TEncryption* AEncryption,
                    const TZipFileInfo& AZipInfo, bool ASuspend, bool ASpeedLimit, int ABufSize,
                    TThreadPriority APriority, TFileProgressEvent AOnProgress);

protected:
  int Run() override;

private:
  std::unique_ptr<TStream> FRef;
};

// The base of the writer's workers: the archive stream they write to or
// read from is not theirs.
class TZipThread : public TGZipThread {
public:
  TZipThread(const std::wstring& ASourceName, TEncryption* AEncryption, TStream* ZStream, bool ASpeedLimit,
             int ABufSize, TThreadPriority APriority, TFileProgressEvent AOnProgress);
  int64_t UncompressedSize() const { return UTotal; }
  int64_t CompressedSize() const { return CTotal; }

protected:
  bool FSpeedLimit;
  TStream* FZip;  // not owned; may be null
};

class TZipWriteThread : public TZipThread {
public:
  // Compresses (ACompress) and encrypts (AEncryption, not owned) the file
  // AFileName into ZStream at its position. Without ZStream the worker only
  // reads the file for its CRC and size.
  TZipWriteThread(const std::wstring& AFileName, TEncryption* AEncryption, TStream* ZStream, bool ACompress,
                  bool ASuspend, bool ASpeedLimit, int ABufSize, TThreadPriority APriority,
                  TFileProgressEvent AOnProgress);
  // The same from ASource, which the worker frees at the end of its run.
  TZipWriteThread(std::unique_ptr<TStream> ASource, TEncryption* AEncryption, TStream* ZStream, bool ACompress,
                  bool ASuspend, bool ASpeedLimit, int ABufSize, TThreadPriority APriority,
                  TFileProgressEvent AOnProgress);

protected:
  int Run() override;
};

class TZipVerifyThread : public TZipThread {
public:
  // ZStream stands at the entry data (ALength bytes). With AEncryption the
  // authentication code is checked, else the CRC and the size.
  TZipVerifyThread(TEncryption* AEncryption, uint32_t ACrc, TStream& ZStream, int64_t ALength, int64_t USize,
                   bool ACompress, bool ASuspend, bool ASpeedLimit, int ABufSize, TThreadPriority APriority,
                   TFileProgressEvent AOnProgress);

protected:
  int Run() override;

private:
  int64_t FLength;
  int64_t FSize;
  uint32_t FExpectedCrc;
};
