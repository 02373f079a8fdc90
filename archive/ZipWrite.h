#pragma once
// The archive writer: adds files (under names relative to a base folder),
// folders and streams, compresses with deflate, encrypts entries and on
// request their names with AES, splits the archive into segments of a
// maximum size, writes the central directory and the end records, verifies
// what it wrote, and renames or deletes the archive with its segments.
//
// The archive is written under a temporary name beside the target and takes
// the target's place only when its end records are written, so an existing
// file of that name stays as it was until then; an archive that is never
// finished leaves nothing behind (its finished segments included).
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/CBFunctions.h"
#include "archive/ZipArchive.h"
#include "archive/ZipThreads.h"

class TZipWrite : public TZip {
public:
  // With AMaxSize of 1 or more the archive is split into segments of at
  // most that size. Raises EZipError (rsCreateFile as an error) when it
  // cannot be created.
  TZipWrite(const std::wstring& ZipName, const std::wstring& BasicDirectory, int64_t AMaxSize,
            const std::string& Password, int AKeyMode, int ABufSize);
  TZipWrite(const std::wstring& ZipName, const std::wstring& BasicDirectory, const std::string& Password,
            int AKeyMode, int ABufSize);
  ~TZipWrite() override;

  // The core: SourceName's data under the stored name FileName, with the
  // size and last-write time of FileData. ARatio: compressed size in
  // thousandths of the uncompressed one, -1 when not compressed or it did
  // not shrink. All add operations raise EZipError; a failed entry is cut
  // off the archive again.
  void AddFile(const std::wstring& SourceName, const std::wstring& FileName, WIN32_FIND_DATAW& FileData,
               int& ARatio, bool ACompress);
  void AddFile(const std::wstring& SourceName, const std::wstring& FileName, int& ARatio, bool ACompress);
  void AddFile(const std::wstring& SourceName, const std::wstring& FileName, bool ACompress);
  void AddFile(const std::wstring& SourceName, int& ARatio, bool ACompress);
  void AddFile(const std::wstring& SourceName, bool ACompress);
  void AddFile(const std::wstring& SourceName, WIN32_FIND_DATAW& FileData, bool ACompress);
  // The data of SourceName under the name of FilePath relative to the base folder.
  void AddFileFrom(const std::wstring& SourceName, const std::wstring& FilePath, WIN32_FIND_DATAW& FileData,
                   int& ARatio, bool ACompress);
  // The files of Directory that match the masks of Filter (separated by
  // ";", up to the first empty one), stored under SubDir; the message of
  // each failed file goes to ErrList (may be null) and the next one follows.
  void AddFiles(const std::wstring& Directory, const std::wstring& Filter, const std::wstring& SubDir, int& Count,
                std::vector<std::wstring>* ErrList);
  void AddDir(const std::wstring& DirName);
  // Takes a folder entry that was added last off the archive; its list
  // name, or empty when the last entry is none.
  std::wstring RemLastDir();
  // The worker frees ASource. Streams must be smaller than 4 GiB.
  void AddStream(std::unique_ptr<TStream> ASource, const std::wstring& AName, bool ACompress);
  // Once, after the last entry.
  void WriteDirectory();
  void Verify();
  void DeleteZipFile();
  void RenameZipFile(const std::wstring& NewName);
  // 0 or a reason (rsLowDiskSpace, rsNewZipSegment); 0 when not split.
  int NewSegment();
  bool CheckSegment(int64_t ASpace);
  void Cancel();
  void Suspend();
  void Resume();

  int64_t MaxSize() const { return fMaxSize; }
  const std::vector<TZipWriteItem>& Directory() const { return FileList; }
  bool EncryptNames() const { return FEncNames; }
  void SetEncryptNames(bool Value) { FEncNames = Value && Encrypt(); }
  bool ResetArchiveBit() const { return FResetArchive; }
  void SetResetArchiveBit(bool Value) { FResetArchive = Value; }
  const std::wstring& TempDir() const { return fZipTmpDir; }
  void SetTempDir(const std::wstring& Value);
  const TFileProgressEvent& OnVerifyProgress() const { return FOnVerifyProgress; }
  void SetOnVerifyProgress(TFileProgressEvent Value) { FOnVerifyProgress = std::move(Value); }
  const TConfirmEvent& OnFullDisk() const { return FOnFullDisk; }
  void SetOnFullDisk(TConfirmEvent Value) { FOnFullDisk = std::move(Value); }

private:
  std::vector<TZipWriteItem> FileList;
  struct TEntryName {
    std::string Stored;
    TByteBuffer Block;
    uint16_t Flag = 0;
  };
  TEntryName MakeName(const std::wstring& FileName);
  int AddFileData(const std::wstring& SourceName, const std::wstring& FileName, const WIN32_FIND_DATAW& FileData,
                  int& ARatio, bool ACompress, std::wstring& ErrMsg);
  // Runs a worker to its end: its code, or rsUserBreak of the class opZip
  // after Cancel.
  int RunWorker(TZipThread& Worker, std::wstring& ErrMsg);
  // Copies Length bytes from Source into the archive, starting new segments
  // as the maximum size demands.
  int CopyIntoSegments(TStream& Source, int64_t Length, std::wstring& ErrMsg);
  // Back to Offset of segment Segment: later segments are deleted.
  void CutBack(int Segment, int64_t Offset);
  int VerifyEntry(const TPkHeader& Header, std::wstring& ErrMsg, int& FullCode);
  void RequireOpen(const std::wstring& Message, int Code) const;
  std::wstring NewTempName() const;
  int OpenTemp();

  TFileProgressEvent FOnVerifyProgress;
  TConfirmEvent FOnFullDisk;
  TZipThread* ZipThread = nullptr;
  bool FResetArchive = false;
  bool FCanceled = false;
  int64_t fMaxSize = 0;
  std::wstring FTempName;        // the file being written (long-path form)
  bool FCommitted = false;       // the archive has its name
  bool FDirectoryWritten = false;
};
