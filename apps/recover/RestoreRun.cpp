#include "apps/recover/RestoreRun.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>

#include "archive/AesLib.h"
#include "archive/CopyThread.h"
#include "archive/DecryptThread.h"
#include "archive/ExtFileTools.h"
#include "archive/FileErrors.h"
#include "archive/GzFiles.h"
#include "archive/GzipThreads.h"
#include "archive/ZipFormat.h"
#include "archive/ZipRead.h"
#include "archive/ZipThreads.h"
#include "files/FileUtils.h"
#include "files/XlFileUtils.h"
#include "foundation/CvUtils.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "foundation/WinExecute.h"
#include "platform/Gettext.h"
#include "platform/TextCodec.h"

namespace {

// A restore destination must be a whole path: a drive with its root
// ("C:\...") or a share ("\\server\share\..."); anything else would be
// taken relative to wherever the process happens to stand.
bool IsAbsoluteFolderPath(const std::wstring& Path) {
  if (Path.size() >= 3 && iswalpha(Path[0]) && Path[1] == L':' && Path[2] == L'\\') return true;
  return Path.size() > 2 && Path[0] == L'\\' && Path[1] == L'\\' && Path[2] != L'\\';
}

// A name a backup file stores for what it holds (gz header, single-file
// zip), cut to its file-name part. Empty when what is left cannot be a
// plain file name here: a device, ":" (a named stream), a control
// character, a trailing dot or blank.
std::wstring StoredFileName(const std::wstring& Stored) {
  const size_t delim = Stored.find_last_of(L"\\/");
  const std::wstring name = delim == std::wstring::npos ? Stored : Stored.substr(delim + 1);
  return ZipEntryNameIsSafe(name) ? name : std::wstring();
}

std::wstring PromptText() { return _(L"To restore encrypted file:\r\n%s\r\nrequires a password!"); }
std::wstring InvalidPasswordText() { return _(L"The password entered for\r\n%s\r\nis invalid! Please try again!"); }

void Wipe(std::string& Text) {
  if (!Text.empty()) SecureZeroMemory(Text.data(), Text.size());
  Text.clear();
}

}  // namespace

std::wstring RestoredName(const std::wstring& FileName, const TRestoreOptions& Options) {
  if ((Options.GzUnpack && (IsGzFile(FileName) || IsGzeFile(FileName))) || (Options.ZipUnpack && IsZipFile(FileName)) ||
      (Options.Decrypt && IsEncFile(FileName))) {
    return RemoveExt(FileName);
  }
  return FileName;
}

TRestoreRun::TRestoreRun(IRestorePort& Port, std::wstring LogName) : FPort(Port), FLogName(std::move(LogName)) {}

TRestoreRun::~TRestoreRun() {
  Wipe(FCryptPwd);
  FZip.reset();
  FDecryption.reset();
}

// ---- The frame ----

bool TRestoreRun::Execute(const TRestoreOptions& Options, const std::function<void()>& Mode) {
  if (FBusy) return false;
  if (!IsAbsoluteFolderPath(Options.Target)) {
    FPort.ShowError(
        SafeFormat(_(L"The destination directory must be a complete path with drive or network share:\r\n\"%s\""),
                   {Options.Target}));
    return false;
  }
  FBusy = true;
  FOptions = Options;
  FOptions.DeltaTime = ClampDeltaTime(Options.DeltaTime);
  FTarget = AddPathDelimiter(Options.Target);
  FErrorList.clear();
  FLog.Clear();
  FLog.AddHeader();
  SetState(TRunState::Running);
  std::wstring failure;
  try {
    Mode();
  } catch (const Exception& E) {
    failure = E.Message();
  } catch (const std::exception& E) {
    failure = FromUtf8(E.what());
  } catch (...) {
    failure = _(L"Unknown error");
  }
  if (!failure.empty()) {
    AddLogLine(L"  *** " + failure);
    FPort.ShowError(failure);
  }
  FBusy = false;
  ClosingSteps(true);
  return true;
}

void TRestoreRun::Stop() {
  if (!FBusy || !FRestoring) return;
  FRestoring = false;
  if (FCopyThread && !FCopyThread->Done()) {
    FCopyThread->CancelThread();
    // A held worker has to run on to see the cancel.
    if (!FCopyHere) FCopyThread->SetPaused(false);
  }
  if (FZip) FZip->Cancel();
  ClosingSteps(false);
}

void TRestoreRun::TogglePause() {
  if (!FRestoring) return;
  FPaused = !FPaused;
  // A worker on the run's own thread is held in its progress report instead.
  if (FCopyThread && !FCopyHere && !FCopyThread->Done()) FCopyThread->SetPaused(FPaused);
  SetState(FPaused ? TRunState::Paused : TRunState::Running);
}

void TRestoreRun::AddRunError(const std::wstring& Title, const std::wstring& Text) {
  AddLogLine(L"  *** " + Text);
  FErrorList.push_back(Title);
  FErrorList.push_back(L"   " + Text);
}

void TRestoreRun::WaitWhilePaused() {
  const TThreadMessagePump pump = FPort.MessagePump();
  while (FPaused && FRestoring) {
    Sleep(100);
    if (pump) {
      pump();
    } else {
      ProcessPendingMessages();
    }
  }
}

void TRestoreRun::SetRestoring(bool On) {
  FPaused = false;
  FRestoring = On;
  if (On) SetState(TRunState::Running);
}

void TRestoreRun::SetState(TRunState State) { FPort.RunStateChanged(State); }

void TRestoreRun::ClosingSteps(bool Final) {
  if (Final) {
    // The mode routine has returned: nothing uses the archive any more.
    CloseZip();
  }
  FLog.AddEnd();
  if (!FLogName.empty()) {
    try {
      FLog.SaveToFile(FLogName);
    } catch (const Exception& E) {
      FPort.ShowError(E.Message());
    }
  }
  FPort.ShowCurrentFile({});
  FPercent = 0;
  FPort.ShowProgress(0);
  FPaused = false;
  FRestoring = false;
  SetState(Final ? TRunState::Idle : TRunState::Stopping);
  // The viewer only once the run is really over, not from inside its wait.
  if (Final && FShowLog) FPort.ShowRestoreLog();
}

// ---- The routines of the modes ----

bool TRestoreRun::CanOverwrite(const std::wstring& DestName, int64_t SourceTime) {
  switch (FOptions.Overwrite) {
    case omAlways: return true;
    case omNever: return !XlFileExists(DestName, true);
    case omOlder: break;
  }
  if (!XlFileExists(DestName, true)) return true;
  const int64_t delta = ClampDeltaTime(FOptions.DeltaTime);
  const int64_t d = SourceTime - FileTimeToUnixTime(GetFileWriteTime(DestName));
  if (d <= delta) return false;
  // A source one hour newer within the tolerance is the same file seen
  // across a daylight-saving change.
  return !FOptions.DstIgnore || std::llabs(d - 3600) > delta;
}

int TRestoreRun::CheckWriteProtected(const std::wstring& DestName, int Operation) {
  // With the box the worker replaces a read-only file: it keeps the bit
  // until the new file is complete and puts it back when the replacement
  // fails. Without the box the file is not the run's to replace.
  if (FOptions.Protected) return 0;
  const int32_t attr = XlFileGetAttr(DestName, true);
  if (attr == -1 || (attr & FILE_ATTRIBUTE_DIRECTORY) != 0 || (attr & FILE_ATTRIBUTE_READONLY) == 0) return 0;
  FErrorDetail = SysErrorText(ERROR_ACCESS_DENIED);
  FErrorFile = DestName;
  return ResultCode(sevError, rsCreateFile, static_cast<TResultOperation>(Operation));
}

TEncryption* TRestoreRun::CreateDecryption() {
  FDecryption.reset();
  const std::wstring length(FCryptPwd.size(), L'x');  // the key mode goes by the length alone
  FDecryption = std::make_unique<TEncryption>(FCryptPwd, KeyModeOfPassword(length), RestoreBufferSize);
  return FDecryption.get();
}

void TRestoreRun::ClearPassword() { Wipe(FCryptPwd); }

void TRestoreRun::SetPassword(const std::string& Password) {
  Wipe(FCryptPwd);
  FCryptPwd = Password;
  FZipPassword = false;
}

int TRestoreRun::RestoreFile(const std::wstring& SourceName, const std::wstring& DestDir, std::wstring& DestName,
                             bool Force, bool Skip, const std::function<std::wstring(const std::wstring&)>& Rename,
                             bool WithProgress) {
  FErrorDetail.clear();
  FErrorFile.clear();
  const std::wstring dir = AddPathDelimiter(DestDir);
  DestName = dir;
  const bool gz = FOptions.GzUnpack && (IsGzFile(SourceName) || IsGzeFile(SourceName));
  // The source is opened once: its size, times and attributes come from
  // the handle, and the open stream (with a gz header read from it) goes
  // to the worker.
  TFileData data;
  DWORD openError = 0;
  std::unique_ptr<TFileStream> source = OpenSourceFile(PrefixLongPath(SourceName), data, openError);
  if (!source) {
    if (openError == ERROR_FILE_NOT_FOUND || openError == ERROR_PATH_NOT_FOUND || !XlFileExists(SourceName, true)) {
      FErrorDetail = SysErrorText(ERROR_FILE_NOT_FOUND);
      return ResultCode(sevError, rsFileNotFound);
    }
    FErrorDetail = SysErrorText(static_cast<int>(openError));
    return ResultCode(sevError, rsOpenFile, gz ? opGunzip : opCopy);
  }
  bool packed = false, zip = false, encrypted = false;
  std::wstring name;
  TGzFileInfo gzInfo;
  if (gz) {
    try {
      packed = ReadGzInfo(*source, gzInfo);
      // Not gz after all: copied as it is, from its start.
      if (!packed) source->SetPosition(0);
    } catch (const Exception& E) {
      FErrorDetail = E.Message();
      return ResultCode(sevError, rsOpenFile, opGunzip);
    }
    if (packed) {
      const std::wstring stored = gzInfo.Filename.empty() ? GzDefaultName(SourceName) : gzInfo.Filename;
      name = StoredFileName(stored);
      if (name.empty()) {
        FErrorDetail = SafeFormat(_(L"Name refused: \"%s\""), {stored});
        return ResultCode(sevError, rsIllegalHeader, opGunzip);
      }
      encrypted = gzInfo.Encrypted;
    }
  }
  TGzFileInfo zipInfo;
  if (!packed && FOptions.ZipUnpack && IsZipFile(SourceName)) {
    int kind = 2;
    try {
      kind = ReadSingleZipInfo(SourceName, zipInfo);
    } catch (const Exception& E) {
      FErrorDetail = E.Message();
      return ResultCode(sevError, rsOpenFile, opUnzip);
    }
    if (kind == 0) {
      packed = zip = true;
      name = StoredFileName(zipInfo.Filename);
      if (name.empty()) {
        FErrorDetail = SafeFormat(_(L"Name refused: \"%s\""), {zipInfo.Filename});
        return ResultCode(sevError, rsIllegalHeader, opUnzip);
      }
      encrypted = zipInfo.Encrypted;
    }
  }
  if (!packed) {
    encrypted = FOptions.Decrypt && IsEncFile(SourceName);
    name = ExtractFileName(SourceName);
    if (encrypted) name = RemoveExt(name);
  }
  if (Rename) name = Rename(name);
  DestName = dir + name;
  const TResultOperation operation = zip ? opUnzip : packed ? opGunzip : encrypted ? opEncrypt : opCopy;
  // Only "Only older" looks at the time.
  const int64_t sourceTime = FOptions.Overwrite == omOlder ? FileTimeToUnixTime(data.TimeStamps.LastWriteTime) : 0;
  if (!Force && !CanOverwrite(DestName, sourceTime)) return rrNotOverwritten;
  if (const int r = CheckWriteProtected(DestName, operation)) return r;

  std::wstring prompt = PromptText();
  for (;;) {
    if (encrypted && FCryptPwd.empty()) {
      std::string password;
      switch (FPort.AskPassword(SafeFormat(prompt, {ShortenPath(SourceName, 50)}), Skip, password)) {
        case TPasswordAnswer::Cancel: return rrCancelled;
        case TPasswordAnswer::Skip: return rrSkipped;
        case TPasswordAnswer::Ok: break;
      }
      if (!password.empty()) {
        FCryptPwd = std::move(password);
        CreateDecryption();
      } else {
        // Without a password the file arrives as it is, still encrypted;
        // the rule decides over that name as well.
        encrypted = false;
        if (!packed) {
          DestName += L".enc";
          if (!CanOverwrite(DestName, sourceTime)) return rrNotOverwritten;
          if (const int r = CheckWriteProtected(DestName, opCopy)) return r;
        }
      }
    }
    TEncryption* decryption = encrypted ? FDecryption.get() : nullptr;
    std::unique_ptr<TCopyThread> worker;
    // The most the worker reads or writes in one go: what it writes (the
    // stored plain size; decrypted data never exceed the stored ones) and
    // what it reads of the source.
    int64_t size = -1;
    if (zip) {
      worker = std::make_unique<TUnZipThread>(SourceName, DestName, decryption, true, RestoreBufferSize, tpNormal);
      size = std::max(zipInfo.USize, zipInfo.CSize);
    } else if (packed) {
      auto gunzip =
          std::make_unique<TGUnZipThread>(SourceName, DestName, decryption, true, RestoreBufferSize, tpNormal);
      // A second attempt (after a wrong password) opens the file again.
      if (source) gunzip->SetHeader(gzInfo);
      size = std::max(gzInfo.USize, data.FileSize);
      worker = std::move(gunzip);
    } else {
      worker = std::make_unique<TDecryptThread>(SourceName, DestName, decryption, true, RestoreBufferSize, tpNormal);
      size = data.FileSize;
    }
    // A file that fits one buffer takes less time than a handoff to a
    // thread, encrypted or not: the password's key derivation and the
    // decryption of one block run on the caller as well, and a pause holds
    // the run in its progress report (RunCopyHere).
    const bool here = source && worker->TakeSource(std::move(source), data, size);
    const int result = RunCopyThread(std::move(worker), WithProgress, here);
    // Only a verifier that did not match is a wrong password; data that
    // fail the authentication code are damaged, and asking again would
    // never end.
    if (decryption && ResultReason(result) == rsDecryptionFailed && decryption->PasswordRejected() && FRestoring) {
      ClearPassword();
      prompt = InvalidPasswordText();
      continue;
    }
    return result;
  }
}

int TRestoreRun::RestoreZipEntry(int Index, const std::wstring& Name, const std::wstring& DestName, bool Force,
                                 bool Skip) {
  FErrorDetail.clear();
  FErrorFile.clear();
  if (!FZip || Index < 0 || static_cast<size_t>(Index) >= FZip->Directory().size()) {
    return ResultCode(sevError, rsFileNotFound);
  }
  const TZipListItem& item = FZip->Directory()[static_cast<size_t>(Index)];
  const TPkHeader& header = *item.Header;
  // The entry's name is checked before a folder is made for it.
  if (!ZipEntryNameIsSafe(item.Name)) {
    FErrorDetail = SafeFormat(_(L"Name refused: \"%s\""), {item.Name});
    return ResultCode(sevError, rsInvalidZipFormat, opZip);
  }
  const std::wstring folder = ExtractFilePath(DestName);
  if (!folder.empty() && !XlForceDirectories(folder)) {
    FErrorDetail = LastSysErrorText();
    return ResultCode(sevError, rsCreateDirectory, opZip);
  }
  if (!Force && !CanOverwrite(DestName, DosTimeToUnixTime(static_cast<int32_t>(header.TimeStamp)))) {
    return rrNotOverwritten;
  }
  if (const int r = CheckWriteProtected(DestName, opZip)) return r;

  const bool encrypted = (header.GpFlag & ZipFlagEncrypted) != 0;
  std::wstring prompt = PromptText();
  for (;;) {
    if (encrypted && (FCryptPwd.empty() || !FZipPassword)) {
      if (FCryptPwd.empty()) {
        std::string password;
        switch (FPort.AskPassword(SafeFormat(prompt, {ShortenPath(Name, 50)}), Skip, password)) {
          case TPasswordAnswer::Cancel: return rrCancelled;
          case TPasswordAnswer::Skip: return rrSkipped;
          case TPasswordAnswer::Ok: break;
        }
        FCryptPwd = std::move(password);
      }
      FZip->InitEncryption(FCryptPwd, header.EncMode);
      FZipPassword = true;
    }
    int result = 0;
    try {
      FZip->ExtractToFile(Index, DestName, FOptions.ResetArchiveBit);
    } catch (const EZipError& E) {
      result = E.ZipError != 0 ? E.ZipError : ResultCode(sevError, rsExtractFile, opZip);
      FErrorDetail = !E.SysErrorMsg.empty() ? E.SysErrorMsg : E.Message();
    }
    if (encrypted && ResultReason(result) == rsDecryptionFailed && FZip->PasswordRejected() && FRestoring) {
      ClearPassword();
      FZipPassword = false;
      prompt = InvalidPasswordText();
      continue;
    }
    // Restored; only the time could not be given, as the archive has none.
    if (result == 0 && !ZipDosTimeIsDate(header.TimeStamp))
      AddLogLine(L"   => " + _(L"The archive holds no valid date for this file: it keeps the time of the restore"));
    return result;
  }
}

std::wstring TRestoreRun::ResultText(int Code, const std::wstring& FileName) const {
  if (FErrorFile.empty()) return FileErrorText(Code, FileName, FErrorDetail);
  // The error is about the destination: named as the caller names files,
  // by name alone or with its folder.
  const bool bare = FileName.find(L'\\') == std::wstring::npos;
  return FileErrorText(Code, bare ? ExtractFileName(FErrorFile) : FErrorFile, FErrorDetail);
}

void TRestoreRun::ShowRestoreCount(int Count, int Total) {
  if (Total > 0) {
    FPort.ShowCount(SafeFormat(_(L"%u of %u files restored"), {Count, Total}));
  } else {
    FPort.ShowCount(CountText(_(L"No files restored"), _(L"1 file restored"), _(L"%u files restored"), Count, true));
  }
}

TZipRead& TRestoreRun::OpenZip(const std::wstring& Archive, const std::string& Password, int KeyMode, int BufSize) {
  CloseZip();
  FZip = std::make_unique<TZipRead>(Archive, Password, KeyMode, BufSize);
  FZip->SetOnProgress([this](TFileAction, int64_t Count, bool) { OnCopyProgress(Count); });
  FZip->SetProgressPaced(true);
  return *FZip;
}

void TRestoreRun::LogZipExtraBytes() {
  if (!FZip) return;
  if (const int64_t n = FZip->LeadingBytes(); n > 0)
    AddLogLine(L"   => " + SafeFormat(_(L"The archive has %d extra bytes at its beginning"), {n}));
  if (const int64_t n = FZip->TrailingBytes(); n > 0)
    AddLogLine(L"   => " + SafeFormat(_(L"The archive has %d extra bytes at its end"), {n}));
}

void TRestoreRun::CloseZip() {
  FZip.reset();
  FZipPassword = false;
}

// ---- The wait for a worker ----

int TRestoreRun::RunCopyThread(std::unique_ptr<TCopyThread> Thread, bool WithProgress, bool Here) {
  Thread->SetCopyCreationTime(FOptions.CreationTime);
  Thread->SetOverwrite(true);
  Thread->SetResetArchiveBit(FOptions.ResetArchiveBit);
  if (Here) return RunCopyHere(*Thread, WithProgress);
  // The wait shows the worker's progress at its own pace: the worker never
  // waits for the window between its blocks.
  if (WithProgress) Thread->SetOnProgress([this](TFileAction, int64_t Count, bool) { OnCopyProgress(Count); });
  Thread->SetProgressPaced(true);
  // A pause pressed between two files holds the next one as well.
  Thread->SetPaused(FPaused);
  FCopyThread = Thread.get();
  struct TForget {
    TCopyThread*& Thread;
    ~TForget() { Thread = nullptr; }
  } forget{FCopyThread};
  Thread->Start();
  try {
    WaitForThreadPumping(*Thread, FPort.MessagePump(), [&Thread] { Thread->ServeProgress(); });
  } catch (...) {
    // The wait left early: the worker must not outlive what it reports to.
    Thread->CancelThread();
    Thread->SetPaused(false);
    Thread->WaitFor();
    throw;
  }
  FErrorDetail = Thread->SysErrorMsg();
  return Thread->ErrorCode();
}

int TRestoreRun::RunCopyHere(TCopyThread& Thread, bool WithProgress) {
  // The window is served between blocks (and between files, here before
  // the file): Stop cancels this worker, a pause holds it in its progress
  // report; the worker itself is never paused, nothing could wake it.
  Thread.SetOnProgress([this, WithProgress](TFileAction, int64_t Count, bool) {
    if (WithProgress) OnCopyProgress(Count);
    KeepResponsive();
  });
  FCopyThread = &Thread;
  FCopyHere = true;
  struct TForget {
    TRestoreRun& Run;
    ~TForget() {
      Run.FCopyThread = nullptr;
      Run.FCopyHere = false;
    }
  } forget{*this};
  KeepResponsive();
  if (!FRestoring) Thread.CancelThread();
  Thread.RunHere();
  FErrorDetail = Thread.SysErrorMsg();
  return Thread.ErrorCode();
}

void TRestoreRun::KeepResponsive() {
  // Often enough for a click to feel answered, seldom enough that looking
  // at the queue costs nothing beside thousands of small files.
  if (FPumpPacer.Due()) {
    const TThreadMessagePump pump = FPort.MessagePump();
    if (pump) {
      pump();
    } else {
      ProcessPendingMessages();
    }
  }
  WaitWhilePaused();
}

void TRestoreRun::OnCopyProgress(int64_t Count) {
  int percent = 0;
  if (Count < 0) {
    FSize = -Count;
  } else if (FSize > 0) {
    percent = static_cast<int>(std::lround(static_cast<double>(Count) * 100.0 / static_cast<double>(FSize)));
    percent = percent < 0 ? 0 : percent > 100 ? 100 : percent;
  }
  if (percent == FPercent) return;
  FPercent = percent;
  FPort.ShowProgress(percent);
}
