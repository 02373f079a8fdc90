#pragma once
// A restore run of CorvaneRecover without its window: the frame of a run
// (start, stop, pause, closing steps, the restore log) and the routines the
// mode routines restore each file with: RestoreFile for a file of a backup
// folder (copy, gunzip of gz and gze, a single-file zip, decryption of enc),
// RestoreZipEntry for an entry of a zip archive, the overwrite rule, the
// password loop and the wait for a worker. The window creates one object,
// fills a TRestoreOptions at each start and implements IRestorePort.
//
// Results of the file routines: 0 restored; a positive result code of
// archive/FileErrors.h (its text from ResultText); or one of the negative
// values below.
//
// Promises a caller may rely on:
// - An existing file is never destroyed: the workers write a temporary file
//   and replace the destination only on success. A read-only destination
//   keeps its bit until then, and keeps it when the file is not restored
//   (error, skip, cancel or stop); without "Overwrite write-protected
//   files" it is an error of the file and stays as it is.
// - Nothing is written outside the destination: names stored in gz headers
//   and single-file zips are used by their file-name part only, and one that
//   names a device, holds ":" or a control character or ends in a dot or
//   blank is an error of the file. A zip entry's destination is checked
//   before any folder is made for it.
// - A wrong password (the verifier does not match) asks again; data that
//   fail the authentication code with a matching verifier are an error of
//   the file.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apps/recover/RestoreLog.h"
#include "apps/recover/RestoreOptions.h"
#include "apps/recover/RestorePort.h"
#include "foundation/WinExecute.h"

class TCopyThread;
class TEncryption;
class TZipRead;

// Negative results of the file routines.
constexpr int rrNothingDone = -1;
constexpr int rrCancelled = -2;       // the password prompt was cancelled
constexpr int rrNotOverwritten = -3;  // the overwrite rule kept the destination
constexpr int rrSkipped = -4;         // Skip in the password prompt

// The worker's buffer.
constexpr int RestoreBufferSize = 524288;

// The name a backed-up file gets at the destination with the unpack boxes
// of Options: the last extension gz, gze, zip or enc removed when that kind
// is unpacked. The modes key, filter and show their files by it.
std::wstring RestoredName(const std::wstring& FileName, const TRestoreOptions& Options);

class TRestoreRun {
public:
  // LogName: the restore log, rewritten by every run.
  TRestoreRun(IRestorePort& Port, std::wstring LogName);
  ~TRestoreRun();
  TRestoreRun(const TRestoreRun&) = delete;
  TRestoreRun& operator=(const TRestoreRun&) = delete;

  // ---- The frame (the Restore and Pause buttons) ----

  // Starts a run unless one is under way (false then, nothing changes).
  // A destination that is not an absolute folder path is an error box and
  // no run. Otherwise: the log's header, Mode, then the closing steps (End
  // line, log saved, the port back to Idle, the log viewer when the summary
  // asked for it). Returns when the run is over. An exception that leaves
  // Mode is logged as an error; the closing steps run all the same.
  bool Execute(const TRestoreOptions& Options, const std::function<void()>& Mode);
  // "Stop": cancels the worker and the zip extraction under way and runs
  // the closing steps at once; the mode routine notices Restoring() false,
  // returns, and the closing steps run again (two End lines).
  void Stop();
  // btPauseClick: holds the running worker before its next block, or lets
  // it go on.
  void TogglePause();

  // Files are being restored (false again once Stop was pressed).
  bool Restoring() const { return FRestoring; }
  bool Paused() const { return FPaused; }
  // A run is under way, also while it winds down after Stop.
  bool Busy() const { return FBusy; }
  // "View Restore log" of the last summary.
  bool ShowLog() const { return FShowLog; }
  void SetShowLog(bool Value) { FShowLog = Value; }

  const TRestoreOptions& Options() const { return FOptions; }
  // The destination of the run with a trailing delimiter.
  const std::wstring& Target() const { return FTarget; }
  const std::wstring& LogName() const { return FLogName; }
  TRestoreLog& Log() { return FLog; }
  IRestorePort& Port() { return FPort; }
  // Two lines per error of a run of several files: a title and the text.
  std::vector<std::wstring>& ErrorList() { return FErrorList; }

  // A mode routine's start (true) of the restoring.
  void SetRestoring(bool On);
  // An error of one line of a mode: "  *** " and Text in the log, Title and
  // Text in the error list. The caller counts it.
  void AddRunError(const std::wstring& Title, const std::wstring& Text);
  // Returns when the user goes on or the run ends; messages are pumped
  // meanwhile.
  void WaitWhilePaused();

  // ---- The routines of the modes ----

  // The overwrite rule for a source with the last-write time SourceTime
  // (Unix seconds). It changes nothing: a read-only destination is dealt
  // with when the file is restored (see above).
  bool CanOverwrite(const std::wstring& DestName, int64_t SourceTime);
  // A new decryption object from the run's password.
  TEncryption* CreateDecryption();
  // Restores a file of a backup folder into DestDir; DestName gets the
  // destination. Force skips the overwrite rule (the caller applied it).
  // Skip offers Skip in the password prompt (rrSkipped). Rename, when set,
  // turns the name the file would get into the one it is restored as (a
  // security copy's name into its file's). WithProgress: the worker moves
  // the progress bar through the file; a mode that sets the bar per file
  // itself passes false.
  int RestoreFile(const std::wstring& SourceName, const std::wstring& DestDir, std::wstring& DestName, bool Force,
                  bool Skip = false, const std::function<std::wstring(const std::wstring&)>& Rename = {},
                  bool WithProgress = true);
  // Restores entry Index of the archive open in Zip() to DestName; Name is
  // shown in the password prompt. An entry whose stored time is no date is
  // restored with the time it was written at, and the log says so.
  int RestoreZipEntry(int Index, const std::wstring& Name, const std::wstring& DestName, bool Force, bool Skip = false);
  // The text of a positive result of the file routines: the message of the
  // code with FileName and the detail the last routine left. A refusal of
  // the destination names the destination instead (by name alone when
  // FileName has no folder).
  std::wstring ResultText(int Code, const std::wstring& FileName) const;

  void AddLogLine(const std::wstring& Text) { FLog.AddLine(Text); }
  void ShowCurrentFile(const std::wstring& FileName) { FPort.ShowCurrentFile(FileName); }
  // "3 of 10 files restored" with a Total, else "No files restored",
  // "1 file restored" or "%u files restored".
  void ShowRestoreCount(int Count, int Total);

  // The zip archive of the running mode: opened with Password and KeyMode
  // (which read encrypted names; none by default) and a buffer of BufSize
  // bytes (raises EZipError), closed and cleared by CloseZip, by the
  // closing steps or when another is opened.
  TZipRead& OpenZip(const std::wstring& Archive, const std::string& Password = {}, int KeyMode = 0,
                    int BufSize = RestoreBufferSize);
  TZipRead* Zip() const { return FZip.get(); }
  // After Zip()'s directory was read: a log line for bytes found after its
  // end record and one for bytes before its first record (a program with
  // the archive appended), so that the user learns why the file is larger
  // than the archive in it.
  void LogZipExtraBytes();
  void CloseZip();

  // The run's password is forgotten (a mode routine's end).
  void ClearPassword();
  // A mode that starts with a password known before the run hands it over.
  void SetPassword(const std::string& Password);
  const std::string& Password() const { return FCryptPwd; }

  // Runs a worker created suspended: options from the run, started, waited
  // for while window messages are served and its progress shown every
  // 50 ms (the worker paced, never waiting for the window); its result
  // code. The worker is freed before the return. Here: a file that fits
  // one buffer, run on this thread without a handoff (TCopyThread::RunHere),
  // the window served from its progress reports.
  int RunCopyThread(std::unique_ptr<TCopyThread> Thread, bool WithProgress, bool Here = false);
  // The workers' progress: a negative count announces the total, a positive
  // one the amount done.
  void OnCopyProgress(int64_t Count);

private:
  void ClosingSteps(bool Final);
  void SetState(TRunState State);
  int RunCopyHere(TCopyThread& Thread, bool WithProgress);
  // Serves the window's messages now and then, and holds while paused.
  void KeepResponsive();
  // An error when the destination is write-protected and may not be overwritten.
  int CheckWriteProtected(const std::wstring& DestName, int Operation);

  IRestorePort& FPort;
  std::wstring FLogName;
  TRestoreLog FLog;
  TRestoreOptions FOptions;
  std::wstring FTarget;
  std::vector<std::wstring> FErrorList;
  bool FRestoring = false;
  bool FPaused = false;
  bool FBusy = false;
  bool FShowLog = false;

  std::string FCryptPwd;
  std::unique_ptr<TEncryption> FDecryption;
  TCopyThread* FCopyThread = nullptr;  // the worker RunCopyThread waits for
  bool FCopyHere = false;              // that worker runs on this thread
  TServePacer FPumpPacer;              // when KeepResponsive serves the window
  std::unique_ptr<TZipRead> FZip;
  bool FZipPassword = false;  // the archive decrypts with the run's password
  int64_t FSize = 0;
  int FPercent = -1;
  std::wstring FErrorDetail;
  std::wstring FErrorFile;  // the destination the last result is about, when it is
};
