/*
 * Restores the selected lines of the zip page's listing into the run's target, and extracts a
 * single entry into a temp folder so it can be opened. TZipRestore walks the list top to bottom.
 * An archive line opens that archive through the run, which holds the one open reader. Folder
 * lines become folders, and file lines are extracted by their directory index. After a failed
 * open, a skip flag passes over lines until the next archive line or full-path folder line.
 * RestoreZipFiles prepares the run's restoring flag, error list and password, runs the walk,
 * closes the archive, then shows the summary, logs it and clears the password. ExtractToTemp opens
 * its own reader instead of the run's.
 */
#include "apps/recover/RestoreZip.h"

#include <windows.h>

#include <exception>
#include <memory>

#include "archive/ExtFileTools.h"
#include "archive/FileErrors.h"
#include "archive/ZipRead.h"
#include "files/XlFileUtils.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "foundation/WinExecute.h"
#include "platform/Gettext.h"
#include "platform/TextCodec.h"

namespace {

// The buffer of the reader that extracts a file for opening it.
constexpr int TempBufferSize = 524288;

// The characters are zeroed before the length drops to zero, because clear() keeps the buffer and
// the old password bytes would otherwise stay in it.
void Wipe(std::string& Text) {
  if (!Text.empty()) SecureZeroMemory(Text.data(), Text.size());
  Text.clear();
}

// Drops a single trailing backslash, so "docs\sub\" becomes "docs\sub"; any other text is returned
// unchanged.
std::wstring WithoutDelimiter(const std::wstring& Path) {
  return !Path.empty() && Path.back() == L'\\' ? Path.substr(0, Path.size() - 1) : Path;
}

// After Execute, RestoreZipFiles reads Restored and Errors to pick and word its summary.
class TZipRestore {
public:
  TZipRestore(TRestoreRun& Run, TFileTransferList& List, bool EmptyDirs, int KeyMode)
      : FRun(Run), FList(List), FEmptyDirs(EmptyDirs), FKeyMode(KeyMode), FTarget(Run.Target()) {}

  void Execute();
  int Restored = 0;
  int Errors = 0;

private:
  void OpenArchive(const std::wstring& Archive);
  void CreateFolder(const TFileTransferInfo& Info);
  // False when the run ends.
  bool RestoreFile(const TFileTransferInfo& Info);
  void Error(const std::wstring& Title, const std::wstring& Text);

  TRestoreRun& FRun;
  TFileTransferList& FList;
  bool FEmptyDirs;
  int FKeyMode;
  std::wstring FTarget;
  // The lines walked belong to an archive that could not be read: they are
  // passed over up to the next archive or folder of the tree of archives.
  bool FSkipping = false;
};

void TZipRestore::Error(const std::wstring& Title, const std::wstring& Text) {
  FRun.AddRunError(Title, Text);
  ++Errors;
}

// The previous archive is closed first, so a failed open never leaves the last archive's reader
// behind. The code of an EZipError is kept when it is nonzero, otherwise it is a generic read
// error, and the system message is preferred as the detail.
void TZipRestore::OpenArchive(const std::wstring& Archive) {
  FRun.CloseZip();
  FSkipping = false;
  FRun.AddLogLine(_(L"Restore files from zip archive") + L": " + Archive);
  int code = 0;
  std::wstring detail;
  try {
    FRun.OpenZip(Archive, FRun.Password(), FKeyMode).ReadDirectory(nullptr);
    FRun.LogZipExtraBytes();
  } catch (const EZipError& E) {
    code = E.ZipError != 0 ? E.ZipError : ResultCode(sevError, rsReadFile, opZip);
    detail = !E.SysErrorMsg.empty() ? E.SysErrorMsg : E.Message();
  } catch (const Exception& E) {
    code = ResultCode(sevError, rsReadFile, opZip);
    detail = E.Message();
  } catch (const std::exception& E) {
    code = ResultCode(sevError, rsReadFile, opZip);
    detail = FromUtf8(E.what());
  }
  // A zero code means the archive opened and its directory was read.
  if (code == 0) return;
  FRun.CloseZip();
  FSkipping = true;
  Error(_(L"Error reading zip archive: ") + Archive, FileErrorText(code, Archive, detail));
}

// The destination is checked before anything is made: "docs\" gives the name "docs", and only an
// accepted name replaces dest. An empty name leaves dest at the target itself. An existing folder
// is left as it is.
void TZipRestore::CreateFolder(const TFileTransferInfo& Info) {
  const std::wstring folder(Info.FDest);
  const std::wstring name = WithoutDelimiter(folder);
  std::wstring dest = FTarget;
  // Checked before anything is made: the folder must lie under the target.
  if (!name.empty() && !ZipFolderDestination(FTarget, name, dest)) {
    Error(_(L"Error restoring directory: ") + folder,
          FileErrorText(ResultCode(sevError, rsInvalidZipFormat, opZip), name,
                        SafeFormat(_(L"Name refused: \"%s\""), {name})));
    return;
  }
  if (XlDirectoryExists(dest, true)) return;
  if (!XlForceDirectories(dest)) {
    Error(_(L"Error restoring directory: ") + folder,
          FileErrorText(ResultCode(sevError, rsCreateDirectory, opZip), dest, LastSysErrorText()));
  }
}

// Most failures are recorded as run errors and the walk goes on; a cancelled entry or a stopped
// run ends it.
bool TZipRestore::RestoreFile(const TFileTransferInfo& Info) {
  const std::wstring source(Info.FSource);
  FRun.ShowCurrentFile(source);
  FRun.AddLogLine(L"  ->  " + _(L"Restore: ") + source + _(L" to ") + FTarget);
  const std::wstring title = _(L"Error restoring file: ") + std::wstring(Info.FName);
  // With no archive open, the file line is an error of the run.
  if (!FRun.Zip()) {
    const int code = ResultCode(sevError, rsFileNotFound, opZip);
    Error(title, FileErrorText(code, source));
    return true;
  }
  std::wstring dest;
  if (!ZipEntryDestination(FTarget, Info.FDest, dest)) {
    // Checked before anything is made: the file would leave the target.
    Error(title, FileErrorText(ResultCode(sevError, rsInvalidZipFormat, opZip), source,
                               SafeFormat(_(L"Name refused: \"%s\""), {Info.FDest})));
    return true;
  }
  const int result = FRun.RestoreZipEntry(Info.DirIndex, source, dest, false, true);
  // Restoring() is checked as well as the result, because the run can be stopped while the entry
  // is being extracted.
  if (result == rrCancelled || !FRun.Restoring()) return false;
  // A file kept as it was is only logged: it counts neither as restored nor as an error.
  if (result == rrNotOverwritten) {
    FRun.AddLogLine(L"   => " + _(L"An existing file was not overwritten"));
  } else if (result == 0) {
    ++Restored;
    FRun.ShowRestoreCount(Restored, 0);
  } else if (result > 0) {
    Error(title, FRun.ResultText(result, source));
  }
  return true;
}

// Each line waits out a pause first, and Restoring() is checked again afterwards, because Stop may
// have been pressed during the pause.
void TZipRestore::Execute() {
  for (int i = 0; i < FList.Count() && FRun.Restoring(); ++i) {
    FRun.WaitWhilePaused();
    if (!FRun.Restoring()) break;
    const TFileType type = FList.GetFileType(i);
    const TFileTransferInfo& info = FList.GetFileTransferInfo(i);
    if (type == ftZipName) {
      OpenArchive(std::wstring(info.FSource));
      continue;
    }
    // A folder of the tree of archives (a full path) is no part of the
    // archive before it.
    if (FSkipping && (type == ftDir || type == ftEmpty || type == ftSubRoot) && IsFullPath(info.FSource)) {
      FSkipping = false;
    }
    if (FSkipping || !info.IsSelected) continue;
    // Empty-folder lines are created only when EmptyDirs is set; lines of any other type are
    // passed over.
    if (type == ftDir || (type == ftEmpty && FEmptyDirs)) {
      CreateFolder(info);
    } else if (type == ftFile) {
      if (!RestoreFile(info)) break;
    }
  }
}

}  // namespace

// The error list is cleared so the summary lists only this run's errors. The password is set
// before the walk and cleared at the end.
void RestoreZipFiles(TRestoreRun& Run, TFileTransferList& List, bool EmptyDirs, const std::string& CryptPwd,
                     int KeyMode) {
  IRestorePort& port = Run.Port();
  Run.SetRestoring(true);
  Run.ErrorList().clear();
  Run.SetPassword(CryptPwd);
  TZipRestore restore(Run, List, EmptyDirs, KeyMode);
  restore.Execute();
  Run.CloseZip();

  // Finishing is reported only when the run was not stopped.
  if (Run.Restoring()) port.RunStateChanged(TRunState::Finishing);
  const std::wstring copied =
      CountText(_(L"No files copied"), _(L"1 file copied"), _(L"%u files copied"), restore.Restored, true);
  // With no errors, the summary box's answer decides whether the log is shown; otherwise the error
  // box lists the errors. The log line reads, for example, "3 files copied (1 error)".
  if (restore.Errors == 0) {
    Run.SetShowLog(port.ShowSummary(copied, Run.ShowLog()));
  } else {
    port.ShowErrorSummary(
        SafeFormat(_(L"%u files copied"), {restore.Restored}) + L" - " + SafeFormat(_(L"%u errors"), {restore.Errors}),
        Run.ErrorList());
  }
  Run.AddLogLine(copied + L" (" + CountText(_(L"No errors"), _(L"1 error"), _(L"%u errors"), restore.Errors, true) +
                 L")");
  Run.ClearPassword();
}

bool ExtractToTemp(IRestorePort& Port, TFileTransferList& List, int Line, const std::wstring& TempDir,
                   std::string& CryptPwd, int KeyMode, std::wstring& Path) {
  Path.clear();
  if (Line < 0 || Line >= List.Count() || !IsFileType(List.GetFileType(Line))) return false;
  int archive = Line - 1;
  while (archive >= 0 && List.GetFileType(archive) != ftZipName) --archive;
  if (archive < 0) return false;
  const TFileTransferInfo& info = List.GetFileTransferInfo(Line);
  const std::wstring source(info.FSource);
  // Only a plain file name is written into the temp folder: no device, no
  // stream, nothing that leaves it.
  const std::wstring name = ExtractFileName(source);
  // An empty TempDir is refused the same way as a name that does not pass.
  if (TempDir.empty() || !ZipEntryNameIsSafe(name)) {
    Port.ShowError(FileErrorText(ResultCode(sevError, rsInvalidZipFormat, opZip), source,
                                 SafeFormat(_(L"Name refused: \"%s\""), {info.FSource})));
    return false;
  }
  // The prompt comes only for an encrypted file while no password is known. For a plain file the
  // stored password is wiped, so the next encrypted file asks again.
  if (info.Encrypted && CryptPwd.empty()) {
    std::string password;
    if (Port.AskPassword(
            SafeFormat(_(L"To view encrypted file:\r\n%s\r\nrequires a password!"), {ShortenPath(info.FSource, 50)}),
            false, password) != TPasswordAnswer::Ok) {
      return false;
    }
    CryptPwd = std::move(password);
  } else if (!info.Encrypted) {
    Wipe(CryptPwd);
  }
  // Path is set before the extraction, so it names the intended file even when extraction fails.
  Path = JoinPath(TempDir, name);
  int code = 0;
  std::unique_ptr<TZipRead> zip;
  try {
    zip = std::make_unique<TZipRead>(std::wstring(List.GetFileTransferInfo(archive).FSource), CryptPwd, KeyMode,
                                     TempBufferSize);
    zip->SetServeMessages(false);
    zip->ReadDirectory(nullptr);
    // A directory index outside the archive's directory gives a not-found code, and nothing is
    // extracted.
    if (info.DirIndex < 0 || static_cast<size_t>(info.DirIndex) >= zip->Directory().size()) {
      code = ResultCode(sevError, rsFileNotFound, opZip);
    } else {
      zip->ExtractToFile(info.DirIndex, Path, false);
    }
  } catch (const EZipError& E) {
    code = E.ZipError != 0 ? E.ZipError : ResultCode(sevError, rsReadFile, opZip);
  } catch (const Exception&) {
    code = ResultCode(sevError, rsReadFile, opZip);
  }
  // Only a verifier that did not match is a wrong password; damaged data
  // are an extraction that failed (the file then does not exist).
  if (ResultReason(code) == rsDecryptionFailed && zip && zip->PasswordRejected()) {
    Port.ShowError(SafeFormat(_(L"The password entered for file:\r\n%s\r\nis invalid!"), {info.FSource}));
    Wipe(CryptPwd);
    return false;
  }
  // Any other failure still returns true; the caller can tell from whether Path exists.
  return true;
}
