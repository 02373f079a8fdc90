#pragma once
// The flat listing of what the zip page shows: archives, folders and files
// in the order the listing found them, one line each, every line a name and
// the record of the entry. The hierarchy is the order of the lines alone: a
// folder line is followed by what belongs to that folder, up to the next
// folder line (IsDirType with empty folders); among those lines the ones of
// IsFileType are the folder's files, any other kind is skipped by a scan.
//
// An archive may give a hundred thousand lines: they lie side by side in one
// block, and their texts are views, either of the list's own copies (kept a
// block at a time) or of texts that an owner the list holds keeps (the zip
// reader's names), so that no line costs a heap block of its own.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/TextArena.h"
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

// The record of a line. Its texts are views of texts the list keeps: they
// are set through the list.
class TFileTransferInfo {
public:
  // Every field not named is zero or false. AType ftZipFile is stored as
  // ftFile with FromZip set; FName is the name part of ADest.
  TFileTransferInfo(TFileType AType, std::wstring_view ASource, std::wstring_view ADest, TDateTime ATmSt, int AAttr,
                    int AIndex, int64_t AUSize, int64_t AFSize, bool AComp, bool AZip, bool AEnc, bool ASel);
  TFileTransferInfo(TFileType AType, std::wstring_view ASource, std::wstring_view ADest, TDateTime ATmSt,
                    int64_t AFSize, int AAttr);

  TFileType FType = ftNone;
  bool IsSelected = false;
  bool Compressed = false;     // stored compressed in its archive
  bool ZipCompressed = false;  // AZip of the constructor
  bool Encrypted = false;      // AES-encrypted in its archive
  bool FromZip = false;        // made as ftZipFile
  std::wstring_view FName;     // name part of the destination
  std::wstring_view FSource;   // archive path, entry name or folder path, by kind
  std::wstring_view FDest;     // destination relative to the restore target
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
  std::wstring_view Strings(int Index) const;
  // A line without record (GetFileType gives ftNone for it).
  int Add(std::wstring_view AName);
  // Frees every record and text and empties the list.
  void Clear();
  // Room for Lines lines in all, made at once.
  void Reserve(int Lines);

  // Each appends one line with a new record, with copies of the texts, and
  // returns its index.
  int AddItem(std::wstring_view AName, TFileType AType, std::wstring_view ASource, std::wstring_view ADest,
              TDateTime ATmSt, int AAttr, int AIndex, int64_t AUSize, int64_t AFSize, bool AComp, bool AZip, bool AEnc,
              bool ASel);
  int AddItem(std::wstring_view AName, TFileType AType, std::wstring_view ASource, std::wstring_view ADest,
              TDateTime ATmSt, int AAttr);
  // Without destination (so with an empty FName).
  int AddItem(std::wstring_view AName, TFileType AType, std::wstring_view ASource, TDateTime ATmSt, int64_t AFSize,
              int AAttr);
  int AddError(std::wstring_view AMsg);
  int AddAndSelectItem(std::wstring_view AName, TFileType AType, std::wstring_view ASource, std::wstring_view ADest,
                       TDateTime ATmSt, int AAttr);
  int AddAndSelectItem(std::wstring_view AName, TFileType AType, std::wstring_view ASource, std::wstring_view ADest,
                       TDateTime ATmSt, int64_t AFSize, int AAttr, bool AComp);

  // The lines of a large listing, without copies: AddItem's first form for
  // texts that stay, being the list's own (KeepText) or kept by an owner
  // the list holds (HoldTexts) until it is cleared.
  int AddKeptItem(std::wstring_view AName, TFileType AType, std::wstring_view ASource, std::wstring_view ADest,
                  TDateTime ATmSt, int AAttr, int AIndex, int64_t AUSize, int64_t AFSize, bool AComp, bool AZip,
                  bool AEnc, bool ASel);
  std::wstring_view KeepText(std::wstring_view Text);
  void HoldTexts(std::shared_ptr<const void> Owner);

  // Keeps the newer of two versions: only a time stamp strictly later than
  // the line's replaces source, time, attributes, index, sizes and flags
  // (never the line's text, kind, selection, name or destination). Nothing
  // at or beyond the end or for a line without record; EListError for a
  // negative index.
  void UpdateItem(int FIndex, std::wstring_view ASource, TDateTime ATmSt, int AAttr, int AIndex, int64_t AUSize,
                  int64_t AFSize, bool AComp, bool AZip, bool AEnc);
  // The line becomes an error line with the text AMsg. Nothing at or
  // beyond the end; EListError for a negative index.
  void SetError(int FIndex, std::wstring_view AMsg);
  // EListError outside the list; nothing for a line without record.
  void UpdateIndex(int FIndex, int AIndex);

  // The first line whose destination (source) is FileName, compared as
  // Windows compares file names; -1 when none. IndexOfSourceFile looks at
  // the first MaxCount lines, all of them when MaxCount is negative.
  int IndexOfDestFile(std::wstring_view FileName) const;
  int IndexOfSourceFile(std::wstring_view FileName, int MaxCount) const;
  // Oldest first; largest stored size first. Lines with equal keys keep
  // their order.
  void SortByDate();
  void SortBySize();
  // Nothing outside the list.
  void RemoveEntry(int Index);

  // Outside the list, or for a line without record: the sentinel (which
  // callers may write to; its values mean nothing), ftNone, false, nothing.
  TFileTransferInfo& GetFileTransferInfo(int Index);
  // Inline: a tree or a row scan asks for every line.
  TFileType GetFileType(int Index) const {
    const TFileTransferInfo* info = Record(Index);
    return info ? info->FType : ftNone;
  }
  void SetFileType(int Index, TFileType ft);
  bool GetSelected(int Index) const;
  void SetSelected(int Index, bool sel);

  // The record of no line: ftNone, empty paths, the time the list was made.
  TFileTransferInfo NoItem;

private:
  struct TLine {
    std::wstring_view Name;
    TFileTransferInfo Info;
    bool HasRecord;  // false: a line of Add, Info unused
  };
  int Append(std::wstring_view AName, const TFileTransferInfo& Info, bool HasRecord = true);
  const TFileTransferInfo* Record(int Index) const {
    if (Index < 0 || Index >= Count()) return nullptr;
    const TLine& line = FLines[static_cast<size_t>(Index)];
    return line.HasRecord ? &line.Info : nullptr;
  }
  TFileTransferInfo* Record(int Index);
  TLine& CheckedLine(int Index);
  std::vector<TLine> FLines;
  TTextArena FTexts;
  std::vector<std::shared_ptr<const void>> FHeld;
};
