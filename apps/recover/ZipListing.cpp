/*
 * Lists the entries of zip archives into a TFileTransferList for the restore program, either one
 * archive or the same-named archive in every folder of a tree. OpenZipArchive resets the shared
 * state, checks the archive's names password through CheckZipPassword, then runs ListZipArchive or
 * the recursive ListDirectoryArchives inside the port's status window, and reports a cancel or the
 * collected read errors. Every archive is opened through ReadArchive, which asks again for a
 * password while decryption fails. The password, key mode and stop flag are kept across all
 * archives of one listing; Stopped polls the port for Cancel, and the destructor overwrites the
 * password.
 */
#include "apps/recover/ZipListing.h"

#include <windows.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <unordered_map>

#include "apps/recover/ReparsePoints.h"
#include "apps/recover/ZipPaths.h"
#include "archive/FileErrors.h"
#include "archive/ZipRead.h"
#include "files/FileUtils.h"
#include "files/XlFileUtils.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "foundation/WinExecute.h"
#include "platform/Gettext.h"
#include "platform/TextCodec.h"

namespace {

// Hidden, system and folder entries are found too; each caller filters them afterwards.
constexpr DWORD AnyEntry = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY;
// The entries between two looks at the status window's Cancel button.
constexpr int ServeEvery = 256;

// The bytes are zeroed before the clear, since clear keeps the buffer; SecureZeroMemory is not
// optimized away like a plain memset can be.
void Wipe(std::string& Text) {
  if (!Text.empty()) SecureZeroMemory(Text.data(), Text.size());
  Text.clear();
}

std::wstring FoundText(int Count) {
  return _(L"Found: ") + CountText(_(L"No files"), _(L"1 file"), _(L"%u files"), Count, true);
}

// The text of a code without its operation.
std::wstring CodeText(int Code) { return FileErrorText(ResultCode(ResultSeverity(Code), ResultReason(Code))); }

// The names of the entries of Folder that Keep accepts, sorted as NTFS
// lists them, so that a listing comes out the same on every file system.
template <typename TKeep>
std::vector<TSearchRec> FolderEntries(const std::wstring& Pattern, TKeep&& Keep) {
  // Each entry is taken from the search record that Keep accepted, in the order the search
  // delivers them.
  std::vector<TSearchRec> entries;
  TXlSearchRec sr;
  // The loop ends at the first nonzero result, which includes the end of the listing.
  for (DWORD error = XlFindFirst(Pattern, AnyEntry, sr); error == 0; error = FindNext(sr)) {
    if (Keep(sr)) entries.push_back(sr);
  }
  FindClose(sr);
  // The copies still carry the search handle that was just closed; they are marked invalid so no
  // copy refers to it.
  for (TSearchRec& entry : entries) entry.FindHandle = INVALID_HANDLE_VALUE;
  // Names compare by their upper-case form, so "b.zip" and "A.zip" come out as "A.zip", "b.zip".
  std::sort(entries.begin(), entries.end(),
            [](const TSearchRec& a, const TSearchRec& b) { return UpperCase(a.Name) < UpperCase(b.Name); });
  return entries;
}

// Whether the names of the archive are encrypted; what cannot be opened
// here is reported by the listing.
bool HasEncryptedNames(const std::wstring& Path, int& KeyMode) {
  // Any exception counts as not encrypted, so the listing goes on to open the archive and reports
  // the failure itself.
  try {
    return ZipHasEncryptedNames(Path, KeyMode);
  } catch (const Exception&) {
    return false;
  }
}

}  // namespace

// The port and the list are held by reference and must outlive the listing.
TZipListing::TZipListing(IRestorePort& Port, TFileTransferList& List) : FPort(Port), FList(List) {}

TZipListing::~TZipListing() { Wipe(FCryptPwd); }

// The flag is sticky: once Cancel was seen, every later call returns true until OpenZipArchive
// resets it.
bool TZipListing::Stopped() {
  if (!FStopped && FPort.ScanCancelled()) FStopped = true;
  return FStopped;
}

TZipOpenResult TZipListing::OpenZipArchive(const std::wstring& FileName, bool DirMode) {
  const std::wstring folder = ExtractFilePath(FileName);
  const std::wstring name = ExtractFileName(FileName);
  // Each listing starts without a password, lines, errors or stop, so nothing of a previous
  // archive is reused.
  Wipe(FCryptPwd);
  FList.Clear();
  FErrors.clear();
  FStopped = false;
  int count = 0;
  // 3 means no file matched, 1 that the names can be read, anything else that the password prompt
  // was cancelled.
  const int r = CheckZipPassword(folder, name);
  if (r == 3) {
    FPort.ShowError(SafeFormat(_(L"No matching zip archive found in\r\n%s"), {folder}));
    return TZipOpenResult::NoArchive;
  }
  if (r != 1) return TZipOpenResult::NotListed;

  FPort.ShowScanStatus(_(L"Scanning zip archive"));
  // The destructor closes the status window on every way out of the block below, thrown exceptions
  // included.
  struct TCloseStatus {
    IRestorePort& Port;
    ~TCloseStatus() { Port.CloseScanStatus(); }
  };
  TZipOpenResult result = TZipOpenResult::Listed;
  {
    TCloseStatus close{FPort};
    if (DirMode) {
      // The recursion starts at the root folder with an empty SubDir.
      ListDirectoryArchives(folder, name, {}, count);
      SelectNewestEntries(FList);
    } else {
      ListZipArchive(folder, name, count);
    }
    // Checked while the status window is still open, before the error box.
    if (Stopped()) result = TZipOpenResult::Cancelled;
  }
  if (result == TZipOpenResult::Cancelled) {
    FPort.ShowError(_(L"Canceled by user"));
    return result;
  }
  // Set on every listing that was not cancelled, even one with read errors.
  FEmptyDirs = true;
  if (!FErrors.empty()) {
    // AddError puts two lines per archive into FErrors, so half the size is the number of
    // archives.
    const int n = static_cast<int>(FErrors.size() / 2);
    FPort.ShowErrorSummary(
        CountText({}, _(L"1 zip archive could not be read"), _(L"%u zip archives could not be read"), n, true),
        FErrors);
  }
  return result;
}

int TZipListing::CheckZipPassword(const std::wstring& Folder, const std::wstring& Name) {
  FKeyMode = 0;
  std::wstring found;
  {
    TXlSearchRec sr;
    // The name actually found replaces Name, so the file that is checked is the first match of the
    // pattern.
    if (XlFindFirst(Folder + Name, AnyEntry, sr) != 0) return 3;
    found = Folder + sr.Name;
    FindClose(sr);
  }
  int keyMode = 0;
  const bool encrypted = HasEncryptedNames(found, keyMode);
  // A negative key mode is stored as 0.
  FKeyMode = keyMode > 0 ? keyMode : 0;
  // A known password is used as it is, without a prompt.
  if (!encrypted || !FCryptPwd.empty()) return 1;
  return AskNamesPassword(Name) ? 1 : 2;
}

bool TZipListing::AskNamesPassword(const std::wstring& Path, const std::wstring& Name) {
  int keyMode = 0;
  // The order avoids work: a known password needs no opening of Path, and names that are not
  // encrypted need no prompt.
  return !FCryptPwd.empty() || !HasEncryptedNames(Path, keyMode) || AskNamesPassword(Name);
}

bool TZipListing::AskNamesPassword(const std::wstring& Name) {
  const std::wstring text =
      _(L"The zip archive \"%s\" \r\nhas encrypted filenames and\r\nrequires a password to read the directory!");
  std::string password;
  // On Cancel, FCryptPwd stays as it was.
  if (FPort.AskPassword(SafeFormat(text, {Name}), false, password) != TPasswordAnswer::Ok) return false;
  FCryptPwd = std::move(password);
  return true;
}

int TZipListing::ReadArchive(const std::wstring& Path, const std::wstring& Name, std::unique_ptr<TZipRead>& Zip,
                             std::wstring& Detail) {
  Detail.clear();
  int code = 0;
  try {
    // Errors of the constructor land in the outer handlers, where an archive error without its own
    // code counts as an open error.
    Zip = std::make_unique<TZipRead>(Path, FCryptPwd, FKeyMode, FBufferSize);
    // The name being read, as often as the reader says (as the eye follows
    // it): a label set for every few hundred entries cost more than reading
    // them.
    Zip->SetOnReadDirStatus([this](int, const std::wstring& Text) { FPort.ScanInfo(Text); });
    for (;;) {
      code = 0;
      try {
        Zip->ReadDirectory(nullptr);
      } catch (const EZipError& E) {
        // An archive error without its own code counts as a read error.
        code = E.ZipError != 0 ? E.ZipError : ResultCode(sevError, rsReadFile, opZip);
        Detail = !E.SysErrorMsg.empty() ? E.SysErrorMsg : E.Message();
      }
      // Only a decryption failure is retried; success and every other error leave the loop.
      if (ResultReason(code) != rsDecryptionFailed) break;
      // The names did not decrypt: the password is wrong.
      Wipe(FCryptPwd);
      std::string password;
      if (FPort.AskPassword(SafeFormat(_(L"The password entered for\r\n%s\r\nis invalid! Please try again!"), {Name}),
                            false, password) != TPasswordAnswer::Ok) {
        break;
      }
      FCryptPwd = std::move(password);
      // The same reader is read again with the new password.
      Zip->InitEncryption(FCryptPwd, FKeyMode);
    }
  } catch (const EZipError& E) {
    code = E.ZipError != 0 ? E.ZipError : ResultCode(sevError, rsOpenFile, opZip);
    Detail = !E.SysErrorMsg.empty() ? E.SysErrorMsg : E.Message();
  } catch (const Exception& E) {
    code = ZipListUnknownError;
    Detail = E.Message();
  } catch (const std::exception& E) {
    code = ZipListUnknownError;
    Detail = FromUtf8(E.what());
  }
  // On any error the reader is released, so Zip holds a reader only when 0 is returned.
  if (code != 0) Zip.reset();
  return code;
}

int TZipListing::ListZipArchive(const std::wstring& Folder, const std::wstring& Name, int& Count) {
  // Returns 0 without adding lines once Cancel was pressed.
  if (Stopped()) return 0;
  FPort.ScanStatus(_(L"File") + L": " + Name);
  const std::wstring path = Folder + Name;
  // The root and archive lines come before the read, so they stay in the list when the read fails.
  FList.AddItem(Name, ftRoot, Folder, std::wstring(), 0, 0);
  FList.AddItem(L".\\", ftZipName, path, std::wstring(), XlFileAge(path, true), XlFileGetAttr(path, true));
  std::unique_ptr<TZipRead> zip;
  std::wstring detail;
  const int code = ReadArchive(path, Name, zip, detail);
  if (code != 0) {
    FPort.ShowError(CodeText(code) + L": \r\n" + path);
    return code;
  }
  const std::vector<TZipListItem>& entries = zip->Directory();
  // The lines show the reader's names where they are.
  FList.HoldTexts(zip->NameTexts());
  // One line per entry plus a quarter for folder lines plus one; 1000 entries reserve 1251 more
  // lines.
  FList.Reserve(FList.Count() + static_cast<int>(entries.size() + entries.size() / 4) + 1);
  std::wstring folder;  // as the entries have it, and as the page shows it
  bool first = true;
  for (size_t i = 0; i < entries.size(); ++i) {
    // Cancel is polled at entries 0, 256, 512 and so on.
    if (i % ServeEvery == 0 && Stopped()) break;
    const TPkHeader& header = *entries[i].Header;
    if (header.IsDir) continue;
    const std::wstring_view name = entries[i].Name;
    // The folder part as ExtractFilePath takes it, without a copy per entry.
    const std::wstring_view part = name.substr(0, FileNameStart(name));
    // Mostly the same folder as the entry before, letter for letter.
    if (first || (part != folder && !SameFileName(part, folder))) {
      // The cheap exact comparison comes first; only differing text is compared as file names.
      folder = part;
      // The shown folder loses its "." parts, e.g. ".\a\" becomes "a\".
      const std::wstring shown = WithoutDotParts(folder);
      FList.AddAndSelectItem(L".\\" + shown, ftDir, shown, shown, 0, 0);
      first = false;
    }
    // The entry's index in the directory goes with the line, and Count only grows by file lines.
    FList.AddKeptItem(name.substr(part.size()), ftZipFile, name, name,
                      DosTimeToDateTime(static_cast<int32_t>(header.TimeStamp)), header.Attr, static_cast<int>(i),
                      header.USize, header.CSize, header.CompMethod != 0, false,
                      (header.GpFlag & ZipFlagEncrypted) != 0, true);
    ++Count;
  }
  FPort.ScanInfo(FoundText(Count));
  return 0;
}

// One line goes into the list, two into FErrors: the archive path, then the indented text.
void TZipListing::AddError(const std::wstring& Archive, int Code, const std::wstring& Detail) {
  const std::wstring text = FileErrorText(Code, Archive, Detail);
  FList.AddError(text);
  FErrors.push_back(_(L"Error reading zip archive: ") + Archive);
  FErrors.push_back(L"   " + text);
}

void TZipListing::ListDirectoryArchives(const std::wstring& Root, const std::wstring& ZipName,
                                        const std::wstring& SubDir, int& Count) {
  if (Stopped()) return;
  const std::wstring root = AddPathDelimiter(Root);
  const std::wstring folder = AddPathDelimiter(root + SubDir);
  // Stays -1 at the root, so the ftEmpty check after the archives never changes the root's lines.
  int last = -1;
  if (SubDir.empty()) {
    FList.AddItem(ShortenPath(root, 50), ftRoot, root, std::wstring(), 0, 0);
    FList.AddAndSelectItem(L".\\", ftDir, root, std::wstring(), XlFileAge(root, true), XlFileGetAttr(root, true));
  } else {
    // The ftSubRoot line is only added while no file line has been found in the listing.
    if (Count == 0) FList.AddItem(ShortenPath(root + SubDir, 50), ftSubRoot, root + SubDir, SubDir, 0, 0);
    last = FList.AddAndSelectItem(L".\\" + SubDir + L"\\", ftDir, folder, SubDir, XlFileAge(folder, true),
                                  XlFileGetAttr(folder, true));
  }
  // The line of this folder, needed below to mark it empty.
  const int folderLine = FList.Count() - 1;
  FPort.ScanStatus(_(L"Directory") + L": " + ShortenPath(folder, 75));
  if (Stopped()) return;

  const std::vector<TSearchRec> archives =
      FolderEntries(folder + ChangeExt(ZipName, L".zip"), [](const TSearchRec& sr) {
        return (sr.Attr & FILE_ATTRIBUTE_DIRECTORY) == 0 && IsNotDotDir(sr.Name) &&
               !SameFileName(sr.Name, L"$TimeStamp.cvu");
      });
  for (const TSearchRec& sr : archives) {
    if (Stopped()) return;
    const std::wstring path = folder + sr.Name;
    // last follows the newest archive line.
    last = FList.AddItem(path, ftZipName, path, SubDir, sr.TimeStamp(), static_cast<int>(sr.Attr));
    std::unique_ptr<TZipRead> zip;
    std::wstring detail;
    // Only the root's archive was looked at before the listing: one below
    // with encrypted names would list placeholders without the password.
    int code = AskNamesPassword(path, sr.Name) ? 0 : ResultCode(sevError, rsDecryptionFailed, opZip);
    // A cancelled prompt gives a decryption failure, which is reported like any other read error.
    if (code == 0) code = ReadArchive(path, sr.Name, zip, detail);
    if (code != 0) {
      // Reported after the listing; the folder's other archives and its
      // subfolders are still listed.
      AddError(path, code, detail);
      continue;
    }
    const std::vector<TZipListItem>& entries = zip->Directory();
    FList.HoldTexts(zip->NameTexts());
    int n = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
      // A cancel returns at once, without the ftEmpty marks and without the subfolders.
      if (i % ServeEvery == 0 && Stopped()) return;
      const TPkHeader& header = *entries[i].Header;
      const std::wstring_view name = entries[i].Name;
      // bsdtar's "./name" lies in this folder as well.
      const bool dotted = HasDotParts(name);
      // The plain name is only built when dot parts are present.
      const std::wstring plain = dotted ? WithoutDotParts(name) : std::wstring();
      const std::wstring_view listed = dotted ? std::wstring_view(plain) : name;
      // Lines come only from entries with compressed data that lie directly in the folder, e.g.
      // "./a.txt" gives "a.txt" while "sub\a.txt" and folder entries are skipped.
      if (header.CSize <= 0 || header.IsDir || listed.empty() || listed.find(L'\\') != std::wstring_view::npos)
        continue;
      // KeepText stores the plain name in the list, so the view stays valid after plain is gone.
      const std::wstring_view shown = dotted ? FList.KeepText(plain) : name;
      FList.AddKeptItem(shown, ftZipFile, name, FList.KeepText(JoinPath(SubDir, shown)),
                        DosTimeToDateTime(static_cast<int32_t>(header.TimeStamp)), header.Attr, static_cast<int>(i),
                        header.USize, header.CSize, header.CompMethod != 0, false,
                        (header.GpFlag & ZipFlagEncrypted) != 0, true);
      ++n;
      ++Count;
    }
    if (n == 0) {
      // An archive that gave no file lines is marked empty.
      FList.SetFileType(last, ftEmpty);
      // The folder line too, while nothing of this folder has given files.
      if (last == folderLine + 1 && FList.GetFileType(folderLine) == ftDir) FList.SetFileType(folderLine, ftEmpty);
    }
  }
  // When the last line is still the folder line (no archive) or the last archive's line, nothing
  // follows it and it becomes ftEmpty; an error line after it keeps it as it is.
  if (last >= 0 && last == FList.Count() - 1) FList.SetFileType(last, ftEmpty);
  FPort.ScanInfo(FoundText(Count));

  // Junctions and links are not entered, so a link back up the tree cannot make the recursion
  // endless.
  const std::vector<TSearchRec> subfolders = FolderEntries(folder + L"*.*", [&folder](const TSearchRec& sr) {
    return (sr.Attr & FILE_ATTRIBUTE_DIRECTORY) != 0 && IsNotDotDir(sr.Name) &&
           !IsJunctionOrLink(folder + sr.Name, sr.Attr);
  });
  for (const TSearchRec& sr : subfolders) {
    if (Stopped()) return;
    // Root stays the same; SubDir grows by one folder per level, e.g. "a" then "a\b".
    ListDirectoryArchives(Root, ZipName, SubDir.empty() ? sr.Name : SubDir + L"\\" + sr.Name, Count);
  }
}

void SelectNewestEntries(TFileTransferList& List) {
  int start = -1;
  const int count = List.Count();
  for (int i = 0; i < count; ++i) {
    // Lines before the first ftDir line belong to no folder and are skipped.
    if (List.GetFileType(i) != ftDir) continue;
    start = i + 1;
    int end = start;
    while (end < count && List.GetFileType(end) != ftDir) ++end;
    // Per name the best line so far.
    std::unordered_map<std::wstring, int> best;
    for (int k = start; k < end; ++k) {
      if (!IsFileType(List.GetFileType(k))) continue;
      // Every file line of the folder is deselected first; only the best line per name is selected
      // again.
      List.SetSelected(k, false);
      const auto [it, added] = best.emplace(UpperCase(List.Strings(k)), k);
      // Only a strictly newer time replaces the best line, so of equal times the first one stays.
      if (!added && List.GetFileTransferInfo(k).FTimeStamp > List.GetFileTransferInfo(it->second).FTimeStamp) {
        it->second = k;
      }
    }
    for (const auto& [name, line] : best) List.SetSelected(line, true);
    // The outer ++i then lands on the next ftDir line, or past the end.
    i = end - 1;
  }
}
