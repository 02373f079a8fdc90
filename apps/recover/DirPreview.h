#pragma once
// What the "whole directory" mode takes from a backup folder, without
// restoring anything: the names of security copies, the selection of one
// folder's files (shared with the restore), and the preview list of a
// folder or zip source.
//
// Security copies are earlier versions of a file kept under its name with a
// suffix ("a.txt.bak-3" or "a.bak-3.txt" for a.txt with the pattern
// "bak-#"); the text of the pattern before its first "%" or "#" is the part
// every such name carries.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "apps/recover/FileCopyInfo.h"
#include "apps/recover/PreviewList.h"
#include "apps/recover/RestoreOptions.h"
#include "apps/recover/RestorePort.h"
#include "apps/recover/TextFilter.h"

// The fixed part of a suffix pattern: the text before the first "%", else
// before the first "#", else all of it.
std::wstring SuffixFixedPart(const std::wstring& Suffix);
// FileName without the security-copy suffix: "." + the fixed part (letter
// case ignored) up to the next "." or the end is removed. A name without it
// comes back unchanged.
std::wstring RemoveBakSuffix(const std::wstring& FileName, const std::wstring& Suffix);
// The mask of security copies: "*." + the text before the first "#" + "*"
// when the pattern holds "#", else the pattern itself.
std::wstring BakCopyMask(const std::wstring& Suffix);
// Name matches the mask of security copies; a pattern that is no mask
// ("[" without "]") names no copies.
bool IsBakCopyName(const std::wstring& Name, const std::wstring& Mask);

// Candidates newest first; equal times keep the order they were found in.
bool IsNewerEntry(const TFileCopyItem& A, const TFileCopyItem& B);
void SortByTime(TFileCopyList& List);

// The files of one backup folder a whole-directory restore takes, by the
// file filter and the security-copy rule of Options, in the order they are
// offered. Candidates carry the name they get at the destination, the file's
// name, local last-write time, size and how it is unpacked.
class TFolderSelection {
public:
  TFolderSelection(const TRestoreOptions& Options, TTextFilter& Filter);

  // Offers a file of the folder; true when its restored name passes the
  // filter (the file counts as found), whether it is taken or not.
  bool Consider(const std::wstring& FileName, TDateTime Time, int64_t Size);
  const TFileCopyList& Items() const { return FItems; }

private:
  const TRestoreOptions& FOptions;
  TTextFilter& FFilter;
  std::wstring FMask;
  TDateTime FLimit;
  TFileCopyList FItems;
  // Mode include: the candidates by their upper-case names.
  std::unordered_map<std::wstring, size_t> FIndex;
};

// The preview of a whole-directory source: the lines of the dialog built
// while the port's status window shows.
class TDirPreview {
public:
  TDirPreview(IRestorePort& Port, const TRestoreOptions& Options, TTextFilter& Filter);

  // The lines of the backup folder Root + SubDir and, with the subfolders
  // box, of the folders below it. Junctions and links are not entered.
  void PreviewFolder(const std::wstring& Root, const std::wstring& SubDir);
  // The lines of a zip source: every folder entry, and the file entries
  // whose stored path begins with SubPath, each under the line of its own
  // folder whatever the order of the entries (a folder without an entry of
  // its own gets a line; the files of the top folder come first, without
  // one). Raises EZipError when the archive cannot be read.
  void PreviewZip(const std::wstring& ZipName, const std::wstring& SubPath);

  TPreviewList List;
  int Count = 0;
  int64_t Size = 0;
  // The status window's Cancel was pressed.
  bool Cancelled = false;

private:
  bool CheckCancel();

  IRestorePort& FPort;
  const TRestoreOptions& FOptions;
  TTextFilter& FFilter;
};

// The Preview button of "whole directory": checks the source of Options,
// scans it under the status window and shows the preview dialog. A source
// that is missing or cannot be read is an error box and no dialog; a
// cancelled scan shows nothing.
void PreviewDirectory(IRestorePort& Port, const TRestoreOptions& Options, TTextFilter& Filter);
