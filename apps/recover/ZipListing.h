#pragma once
// The zip page's listing: one zip archive, or the archives of a folder tree
// with one archive per folder, read into the page's TFileTransferList in the
// order the tree, the file list and the restore run rely on.
//
// Single archive (folder F with its delimiter, archive name N):
//   N           ftRoot     source F
//   ".\"        ftZipName  source F + N, the archive's time and attributes
//   ".\" + P    ftDir      selected, source and destination P (the folder
//                          part of the next file entry, "" at the top),
//                          added whenever that part changes (case ignored)
//   name        ftFile     (from ftZipFile) selected, source and destination
//                          the entry's full name, DirIndex its position
// Directory entries give no lines.
//
// Archives per folder (root R with its delimiter, S the folder below R):
//   R shortened   ftRoot     (S empty, first)
//   ".\"          ftDir      source R (S empty)
//   R\S shortened ftSubRoot  source R\S, destination S (S not empty, before
//                            the first file line of the listing only)
//   ".\" + S "\"  ftDir      source R\S\, destination S
//   archive path  ftZipName  destination S
//   entry name    ftFile     destination S\name; only entries with data and
//                            without a folder part
// A folder without archive, and an archive without such entries, turn
// their lines into ftEmpty. An archive that cannot be read adds an error
// line (ftError) after its archive line; the folder's other archives and
// its subfolders are still listed, and the errors are shown once the
// listing is done.
//
// Every reader opened here gets the listing's password and key mode; an
// archive with encrypted names asks for the password before it is read,
// and a wrong one is asked for again until it is right or the prompt is
// cancelled.
#include <memory>
#include <string>
#include <vector>

#include "apps/recover/CvFileList.h"
#include "apps/recover/RestorePort.h"
#include "archive/FileErrors.h"

class TZipRead;

// The result code of an exception that is not an archive error while an
// archive is listed.
constexpr int ZipListUnknownError = ResultCode(sevError, rsReadFile, opZip);

enum class TZipOpenResult {
  Listed,     // the list holds the listing (a single archive that could
              // not be read: its root and archive lines, after the error box)
  NoArchive,  // no archive of that name: the error box was shown
  NotListed,  // the password prompt before the listing was cancelled
  Cancelled,  // Cancel in the status window: "Canceled by user" was shown
};

class TZipListing {
public:
  TZipListing(IRestorePort& Port, TFileTransferList& List);
  ~TZipListing();
  TZipListing(const TZipListing&) = delete;
  TZipListing& operator=(const TZipListing&) = delete;

  // The buffer of every reader opened (the engine's copy buffer).
  void SetBufferSize(int Size) { FBufferSize = Size; }
  int BufferSize() const { return FBufferSize; }

  // The password of the listed archives (ANSI code page; empty when none is
  // known) and the AES key mode of the first archive (0 without). The
  // restore run and ExtractToTemp take them over.
  std::string& CryptPwd() { return FCryptPwd; }
  const std::string& CryptPwd() const { return FCryptPwd; }
  int KeyMode() const { return FKeyMode; }
  // Set once a listing completes; never cleared.
  bool EmptyDirs() const { return FEmptyDirs; }

  // Lists FileName (DirMode: the archive of the root folder of archives per
  // folder, then SelectNewestEntries) into the list, which is cleared
  // first, inside the port's status window "Scanning zip archive". The
  // caller builds the tree when the result is Listed.
  TZipOpenResult OpenZipArchive(const std::wstring& FileName, bool DirMode);

  // 3 when no file matches Folder + Name; 1 when the directory can be read
  // (the password asked for when the names are encrypted), else the
  // prompt's answer (2 for Cancel). Sets KeyMode.
  int CheckZipPassword(const std::wstring& Folder, const std::wstring& Name);
  // The lines of one archive; Count grows by the file lines. A read error
  // shows its error box with the archive path and adds no further lines.
  // Returns 0 or the error's code.
  int ListZipArchive(const std::wstring& Folder, const std::wstring& Name, int& Count);
  // The lines of Root + SubDir and, below it, of its subfolders (junctions
  // and links are not entered).
  void ListDirectoryArchives(const std::wstring& Root, const std::wstring& ZipName, const std::wstring& SubDir,
                             int& Count);

  // The error lines of the last per-folder listing (archive path and text).
  const std::vector<std::wstring>& Errors() const { return FErrors; }

private:
  // Opens the archive Path and reads its directory, asking again for a
  // wrong password (Name in the prompt); 0 or the code
  // (ZipListUnknownError for an exception that is no archive error), with
  // the system's text in Detail. Zip holds the reader when 0.
  int ReadArchive(const std::wstring& Path, const std::wstring& Name, std::unique_ptr<TZipRead>& Zip,
                  std::wstring& Detail);
  void AddError(const std::wstring& Archive, int Code, const std::wstring& Detail);
  // The password prompt for an archive with encrypted names; true when a
  // password was entered. With Path: asks only when the names of Path are
  // encrypted and no password is known (true otherwise too).
  bool AskNamesPassword(const std::wstring& Name);
  bool AskNamesPassword(const std::wstring& Path, const std::wstring& Name);
  // Serves the window's messages; true once the status window's Cancel was pressed.
  bool Stopped();

  IRestorePort& FPort;
  TFileTransferList& FList;
  int FBufferSize = 4194304;
  std::string FCryptPwd;
  int FKeyMode = 0;
  bool FEmptyDirs = false;
  bool FStopped = false;
  std::vector<std::wstring> FErrors;
};

// Archives per folder: in each folder (the lines between two ftDir lines)
// only the newest of the file lines with equal names (case ignored) stays
// selected; of equal times the first one.
void SelectNewestEntries(TFileTransferList& List);
