#pragma once
// The flat listing of what the zip page shows: archives, folders and files
// in the order the listing found them, one line each, every line a name and
// the record of the entry. The hierarchy is the order of the lines alone: a
// folder line is followed by what belongs to that folder, up to the next
// folder line (IsDirType with empty folders); among those lines the ones of
// IsFileType are the folder's files, any other kind is skipped by a scan.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/DateTimeFormat.h"
#include "platform/Exceptions.h"

// The kind of an entry (the numbers are those of the stored listings).
enum TFileType {
  ftRoot,     // root of a listing; the line is the root's display name
  ftZipName,  // a zip archive; the file lines after it come from it
  ftDir,
  ftFile,
  ftZipFile,  // only as an argument: a file inside an archive, stored as ftFile with FromZip
  ftDirUp,
  ftEmpty,  // an empty folder, or an archive that gave no file lines
  ftTarget,
  ftLink,     // handled like a file everywhere
  ftSubRoot,  // marker line of a listing per folder; nothing acts on it
  ftError,    // the line is the message
  ftNone,     // no entry: outside the list, and the sentinel
};

bool IsFileType(TFileType Type);
// ftDir, and ftEmpty when WithEmpty.
bool IsDirType(TFileType Type, bool WithEmpty);

// Line indexes into a TFileTransferList.
using TIndexArray = std::vector<int>;

// A line index outside the list where the list does not allow one.
class EListError : public Exception {
public:
  using Exception::Exception;
};

class TFileTransferInfo {
public:
  // Every field not named is zero or false. AType ftZipFile is stored as
  // ftFile with FromZip set; FName is the name part of ADest.
  TFileTransferInfo(TFileType AType, const std::wstring& ASource, const std::wstring& ADest, TDateTime ATmSt, int AAttr,
                    int AIndex, int64_t AUSize, int64_t AFSize, bool AComp, bool AZip, bool AEnc, bool ASel);
  TFileTransferInfo(TFileType AType, const std::wstring& ASource, const std::wstring& ADest, TDateTime ATmSt,
                    int64_t AFSize, int AAttr);
  static std::unique_ptr<TFileTransferInfo> CreateAndSelect(TFileType AType, const std::wstring& ASource,
                                                            const std::wstring& ADest, TDateTime ATmSt, int AAttr);
  static std::unique_ptr<TFileTransferInfo> CreateAndSelect(TFileType AType, const std::wstring& ASource,
                                                            const std::wstring& ADest, TDateTime ATmSt, int64_t AFSize,
                                                            int AAttr, bool AComp);

  TFileType FType = ftNone;
  bool IsSelected = false;
  bool Compressed = false;     // stored compressed in its archive
  bool ZipCompressed = false;  // AZip of the constructor
  bool Encrypted = false;      // AES-encrypted in its archive
  bool FromZip = false;        // made as ftZipFile
  std::wstring FName;          // name part of the destination
  std::wstring FSource;        // archive path, entry name or folder path, by kind
  std::wstring FDest;          // destination relative to the restore target
  TDateTime FTimeStamp = 0;    // last change, local time
  int DirIndex = 0;            // index in the archive's directory, or a line index
  int FAttr = 0;
  int64_t USize = 0;  // uncompressed bytes
  int64_t FSize = 0;  // stored bytes
};

class TFileTransferList {
public:
  TFileTransferList();
  TFileTransferList(const TFileTransferList&) = delete;
  TFileTransferList& operator=(const TFileTransferList&) = delete;

  int Count() const { return static_cast<int>(FLines.size()); }
  // The line's text; EListError outside the list.
  const std::wstring& Strings(int Index) const;
  // A line without record (GetFileType gives ftNone for it).
  int Add(const std::wstring& AName);
  // Frees every record and empties the list.
  void Clear();

  // Each appends one line with a new record and returns its index.
  int AddItem(const std::wstring& AName, TFileType AType, const std::wstring& ASource, const std::wstring& ADest,
              TDateTime ATmSt, int AAttr, int AIndex, int64_t AUSize, int64_t AFSize, bool AComp, bool AZip, bool AEnc,
              bool ASel);
  int AddItem(const std::wstring& AName, TFileType AType, const std::wstring& ASource, const std::wstring& ADest,
              TDateTime ATmSt, int AAttr);
  // Without destination (so with an empty FName).
  int AddItem(const std::wstring& AName, TFileType AType, const std::wstring& ASource, TDateTime ATmSt, int64_t AFSize,
              int AAttr);
  int AddError(const std::wstring& AMsg);
  int AddAndSelectItem(const std::wstring& AName, TFileType AType, const std::wstring& ASource,
                       const std::wstring& ADest, TDateTime ATmSt, int AAttr);
  int AddAndSelectItem(const std::wstring& AName, TFileType AType, const std::wstring& ASource,
                       const std::wstring& ADest, TDateTime ATmSt, int64_t AFSize, int AAttr, bool AComp);

  // Keeps the newer of two versions: only a time stamp strictly later than
  // the line's replaces source, time, attributes, index, sizes and flags
  // (never the line's text, kind, selection, name or destination). Nothing
  // at or beyond the end or for a line without record; EListError for a
  // negative index.
  void UpdateItem(int FIndex, const std::wstring& ASource, TDateTime ATmSt, int AAttr, int AIndex, int64_t AUSize,
                  int64_t AFSize, bool AComp, bool AZip, bool AEnc);
  // The line becomes an error line with the text AMsg. Nothing at or
  // beyond the end; EListError for a negative index.
  void SetError(int FIndex, const std::wstring& AMsg);
  // EListError outside the list; nothing for a line without record.
  void UpdateIndex(int FIndex, int AIndex);

  // The first line whose destination (source) is FileName, compared as
  // Windows compares file names; -1 when none. IndexOfSourceFile looks at
  // the first MaxCount lines, all of them when MaxCount is negative.
  int IndexOfDestFile(const std::wstring& FileName) const;
  int IndexOfSourceFile(const std::wstring& FileName, int MaxCount) const;
  // Oldest first; largest stored size first. Lines with equal keys keep
  // their order.
  void SortByDate();
  void SortBySize();
  // Nothing outside the list.
  void RemoveEntry(int Index);

  // Outside the list, or for a line without record: the sentinel (which
  // callers may write to; its values mean nothing), ftNone, false, nothing.
  TFileTransferInfo& GetFileTransferInfo(int Index);
  TFileType GetFileType(int Index) const;
  void SetFileType(int Index, TFileType ft);
  bool GetSelected(int Index) const;
  void SetSelected(int Index, bool sel);

  // The record of no line: ftNone, empty paths, the time the list was made.
  TFileTransferInfo NoItem;

private:
  struct TLine {
    std::wstring Name;
    std::unique_ptr<TFileTransferInfo> Info;
  };
  int Append(const std::wstring& AName, std::unique_ptr<TFileTransferInfo> Info);
  TFileTransferInfo* Record(int Index) const;
  TLine& CheckedLine(int Index);
  std::vector<TLine> FLines;
};
