#pragma once
// The base worker of all long file work: a thread that copies, compresses,
// decompresses, decrypts or compares one file while the window stays
// responsive, with progress, pause, cancel and a result code (0 or a code of
// archive/FileErrors.h).
//
// A caller creates the worker suspended, sets its options, starts it and
// waits (WaitForThreadPumping, or its own loop with CheckSynchronize) until
// Done; then it reads ErrorCode and SysErrorMsg and frees the worker. Paused
// holds the worker before its next block; CancelThread ends it after the
// block under way. A file that fits one buffer is done sooner than it is
// handed to a thread: the caller hands it the source it opened
// (TakeSource) and runs it with RunHere instead.
//
// Progress: at the start of a pass the worker reports minus the pass's
// total, then the bytes done after every block. The handler runs on the
// main thread while the worker waits for it; an attached encryption object
// reports through the same synchronisation. A paced worker
// (SetProgressPaced) never waits for the window: it keeps its progress in
// counters, and the thread that waits for it hands them to the handler at
// a pace of its own (ServeProgress, from the wait's tick).
//
// A destination file is never replaced before the run has succeeded: the
// data go into a temporary file beside it, which takes the destination's
// place only when everything was written and checked. On any failure,
// cancel or exception the destination is as it was and the temporary file
// is gone. Every run ends with Done and a result code, whatever is raised.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "archive/AesLib.h"
#include "archive/CBFunctions.h"
#include "archive/ExtFileUtils.h"
#include "archive/FileErrors.h"
#include "archive/WorkerProgress.h"
#include "archive/ZLibEx.h"
#include "platform/Classes.h"
#include "platform/Threads.h"

// A file opened for writing only; a failed or short write raises
// EWriteFileStreamError with the system error code (112 for a short one).
class TWriteFileStream : public TFileStream {
public:
  // Overwrite false only creates a new file (failing when it exists).
  // WriteMode: creation flags added to FILE_ATTRIBUTE_NORMAL. A failure to
  // open raises EWriteFileStreamError with the system error code.
  TWriteFileStream(const std::wstring& AFileName, bool Overwrite, uint32_t WriteMode, uint16_t ShareMode);
  int32_t Write(const void* Buffer, int32_t Count) override;
};

enum TShellCopyMode : uint8_t { scmCopy = 1, scmQuiet = 2 };
using TShellCopyModes = uint8_t;  // a set of TShellCopyMode

// FILE_FLAG_SEQUENTIAL_SCAN, and with FILE_FLAG_WRITE_THROUGH for NoWriteCache.
constexpr uint32_t WriteModeCached = 0x08000000;
constexpr uint32_t WriteModeWriteThrough = 0x88000000;

class TReadAhead;

class TCopyThread : public TThread {
public:
  TCopyThread(const std::wstring& ASourceName, const std::wstring& ADestName, bool ASuspend, int ABufSize,
              TThreadPriority APriority);
  // Stops a running worker (cancel, resume, wait) before anything it uses
  // goes; detaches the encryption object.
  ~TCopyThread() override;

  bool CheckTime() const { return FCheckTime; }
  void SetCheckTime(bool Value) { FCheckTime = Value; }
  bool CopyAttr() const { return FCopyAttr; }
  void SetCopyAttr(bool Value) { FCopyAttr = Value; }
  bool CopyCreationTime() const { return FCopyCrTm; }
  void SetCopyCreationTime(bool Value) { FCopyCrTm = Value; }
  bool CopyPermissions() const { return FCopyAcl; }
  void SetCopyPermissions(bool Value) { FCopyAcl = Value; }
  bool CopyStorage() const { return FCopyStorage; }
  void SetCopyStorage(bool Value) { FCopyStorage = Value; }
  bool CopyAltStreams() const { return FCopyAltStreams; }
  void SetCopyAltStreams(bool Value) { FCopyAltStreams = Value; }
  bool CopyTimeStamp() const { return FCopyTimeStamp; }
  void SetCopyTimeStamp(bool Value) { FCopyTimeStamp = Value; }
  bool ResetArchiveBit() const { return FResetArchive; }
  void SetResetArchiveBit(bool Value) { FResetArchive = Value; }
  bool Overwrite() const { return FOverwrite; }
  void SetOverwrite(bool Value) { FOverwrite = Value; }
  TShellCopyModes ShellCopy() const { return FShellCopy; }
  void SetShellCopy(TShellCopyModes Value) { FShellCopy = Value; }
  const std::wstring& TempDir() const { return fTmpDir; }
  // An empty text or a folder that does not exist gives the Windows temp folder.
  void SetTempDir(const std::wstring& Value);
  void SetNoWriteCache(bool Value) { FWriteMode = Value ? WriteModeWriteThrough : WriteModeCached; }
  const TFileProgressEvent& OnProgress() const { return FOnProgress; }
  void SetOnProgress(TFileProgressEvent Value) { FOnProgress = std::move(Value); }
  // Paced: the handler is not called from the worker's thread, which then
  // never waits for the window; the thread that waits for the worker calls
  // ServeProgress instead, every so often and once at the end. May be set
  // while the worker runs: it holds from the next report on. A run on the
  // caller (RunHere) calls the handler directly all the same.
  void SetProgressPaced(bool Value) { FProgressPaced.store(Value); }
  // Hands the handler what the worker reported since the last call (see
  // TWorkerProgress::Serve); on the thread that waits for the worker.
  void ServeProgress() { FProgress.Serve(FOnProgress); }

  bool Paused() const { return FPaused; }
  void SetPaused(bool Value);
  bool Done() const { return FDone.load(); }
  int ErrorCode() const { return FError; }
  int ErrorType() const { return FErrFlag; }
  const std::wstring& SysErrorMsg() const { return FSysErrMsg; }
  int Ratio() const { return FRatio; }

  virtual void CancelThread() { FUserBreak.store(true); }

  // Runs the work on the calling thread in place of Start
  // (TThread::RunOnCaller) and returns ErrorCode. Progress reaches the
  // handler directly; pausing is the handler's business meanwhile (a
  // paused worker here would hold the thread that has to let it go on),
  // so the worker must not be paused when it starts and SetPaused must not
  // be called while it runs.
  int RunHere();
  // The data to come are at most DataSize bytes: the buffer shrinks to hold
  // them in one block (before the run; never beyond the size given when
  // the worker was made). A size that turns out wrong costs speed only.
  void FitBuffer(int64_t DataSize);
  uint32_t BufferSize() const { return FBufSize; }
  // The source, opened by the caller with OpenSourceFile, and what that
  // read from its handle: the worker neither opens it again nor looks it
  // up by name. DataSize: what the worker will write at most, -1 when not
  // known. True when that fits one buffer, which is then fitted to it:
  // the file is done sooner with RunHere than handed to a thread. Before
  // the run.
  bool TakeSource(std::unique_ptr<TFileStream> Source, const TFileData& Data, int64_t DataSize);

protected:
  // The run: runs Run, and ends with Finish whatever it raised.
  void Execute() final;
  // The worker's job; its result code goes to Finish. The base copies.
  virtual int Run();
  virtual void Finish(int ErrorCode);
  // Keeps the progress for ServeProgress and, with a handler and not
  // paced, reports through the main thread and waits until the handler
  // returned.
  virtual void DoProgress(TFileAction Action, int64_t Count, bool SpeedLimit);

  // Gives the encryption object this worker's pause, its progress
  // (through the worker's synchronisation) and nothing else.
  void AttachEncryption(TEncryption* AEncryption);
  // The cancel query handed to the encryption object.
  TStatusEvent CancelQuery();
  // Waits while paused. The flag is looked at first: a wait on the event
  // costs a system call for every block even when nothing is paused.
  void WaitForResume() const {
    if (FPaused.load()) FEvent->WaitFor(INFINITE);
  }

  // Toolbox of the derived workers: each returns 0 or a result code without
  // the operation class, which Finish adds.
  bool SetSysError(int Code);
  int OpenStreams();
  // sSource on SourceNameXL, shared for reading and writing, and
  // SourceFileData from its handle; nothing when the caller handed both.
  // rsFileNotFound when there is no such file, else rsOpenFile.
  int OpenSource();
  int CreateDestination();  // sDest: the temporary file that becomes DestName
  int CopyData(TStream& Source, TStream* Dest, int64_t Length, bool SpeedLimit);
  // Writes Length bytes of the reader's blocks to Dest as they come: the
  // reader works ahead on its thread while this one takes each block (for
  // an encrypted source: decrypts it) and writes it. The CRC-32 goes to
  // FCrc when TakeCrc, the bytes written to UTotal, and each written block
  // is reported as Action. Pause and cancel act between blocks. A reader
  // that ends early ends the loop (the caller asks it why).
  int WriteBlocks(TReadAhead& Reader, int64_t Length, TStream& Dest, bool TakeCrc, TFileAction Action, bool SpeedLimit);
  // One block from Source: 0, or Code when the read raised or gave fewer
  // than AtLeast bytes (the count read goes to Got).
  int ReadBlock(TStream& Source, uint8_t* Data, int32_t Count, int32_t AtLeast, int Code, int32_t& Got);
  // One block to Dest: 0, or as an error rsLowDiskSpace (full disk, short
  // write) or rsWriteFile.
  int WriteBlock(TStream& Dest, const uint8_t* Data, int32_t Count);
  int CompressData(TStream& Source, TStream& Dest, bool SpeedLimit);
  int DecompressData(TStream& Source, TStream* Dest, int64_t Length, bool SpeedLimit);
  int DecompressGzBody(TStream& Source, TStream& Dest, bool SpeedLimit);
  int CompareStreams(TStream& Source, TStream& Dest, bool SpeedLimit);
  int FinishFile(bool ACopyStorage, bool ACopyAltStreams, bool ACopyAcl, const TFileTimestamps& Times, uint16_t Attr);
  int FinishFromSource(bool ACopyStorage, bool ACopyAltStreams, bool ACopyAcl);
  int CopyDocSummary();
  int CopyFile();
  int ShellCopyFile();
  int ExtractZipEntry(TStream& Source, TStream& Dest);
  // Closes both streams; a temporary destination that was not committed is
  // deleted. Never raises.
  void ReleaseStreams();
  // Closes both streams and keeps a temporary destination. Never raises.
  void CloseStreams();

  // A scratch stream for intermediate data: in memory up to MemoryLimit
  // bytes, else a uniquely named file in TempDir that is deleted when the
  // stream is freed. Null with a result code in Error when it cannot be made.
  std::unique_ptr<TStream> MakeScratchStream(int64_t Size, int64_t MemoryLimit, int& Error);

  TFileProgressEvent FOnProgress;
  bool FCheckTime = true;
  TShellCopyModes FShellCopy = 0;
  bool FCompress = false;
  uint32_t FSysError = 0;
  bool FEnableSpLimit = false;
  std::atomic<bool> FPaused{false};  // set before the event is reset, cleared before it is set
  // Made by the first pause (before the flag is set) or for an encryption
  // object: a run that is never paused makes no event.
  std::unique_ptr<TEvent> FEvent;
  int FError = 0;
  TResultOperation FErrFlag = opCopy;
  std::wstring FSysErrMsg;
  std::wstring SourceName, DestName;
  std::wstring SourceNameXL, DestNameXL;
  std::wstring fTmpDir;
  TFileData SourceFileData;
  std::unique_ptr<uint8_t[]> FBuffer;       // FBufSize bytes, made when the run starts
  std::unique_ptr<uint8_t[]> FMoreBuffers;  // DecompressData's buffers beyond the first
  std::unique_ptr<TStream> sSource, sDest;
  uint32_t FWriteMode = WriteModeCached;
  uint32_t FBufSize;
  std::atomic<bool> FUserBreak{false};
  bool FCopyTimeStamp = true;
  bool FCopyAttr = true;
  bool FResetArchive = false;
  bool FCopyCrTm = false;
  bool FCopyStorage = false;
  bool FCopyAltStreams = false;
  bool FCopyAcl = false;
  bool FOverwrite = false;
  TZCompressionLevel FCompLevel = zcDefault;
  uint32_t FCrc = 0;
  int64_t UTotal = 0;
  int64_t CTotal = 0;
  // The most output DecompressData may produce (the stored size); -1 for
  // no limit. More is a corrupt file, never written.
  int64_t FOutLimit = -1;
  int FRatio = -1;
  bool FHere = false;                // run by RunHere, on the caller's thread
  TEncryption* FCrypting = nullptr;  // not owned
  TFileAction FAction = acNone;
  int64_t FCount = 0;
  TWorkerProgress FProgress;
  std::atomic<bool> FProgressPaced{false};

private:
  // Replaces DestName by the finished temporary file; 0 or a result code.
  int CommitDestination();
  void DiscardDestination();

  std::wstring FTempDestXL;  // the temporary destination while it exists
  std::atomic<bool> FDone{false};
};

// A source file opened for reading (shared for reading and writing) with
// its size, times and attributes from the handle; null with the system
// error in Error when it cannot be opened or queried.
std::unique_ptr<TFileStream> OpenSourceFile(const std::wstring& PathXL, TFileData& Data, DWORD& Error);

// Copies a given number of bytes from one open stream to another (streams
// not owned); no cancel.
class TCopyStreamThread : public TThread {
public:
  TCopyStreamThread(TStream& ASource, TStream& ADest, int64_t ALength, bool ASuspend, bool ASpeedLimit, int ABufSize,
                    TThreadPriority APriority);
  ~TCopyStreamThread() override;

  bool Done() const { return FDone.load(); }
  int ErrorCode() const { return FError; }
  const std::wstring& SysErrorMsg() const { return FSysErrMsg; }
  const TFileProgressEvent& OnProgress() const { return FOnSProgress; }
  void SetOnProgress(TFileProgressEvent Value) { FOnSProgress = std::move(Value); }
  bool Paused() const { return FPaused; }
  void SetPaused(bool Value);

protected:
  void Execute() override;

private:
  TFileProgressEvent FOnSProgress;
  int FError = 0;
  std::wstring FSysErrMsg;
  int64_t FLength;
  int64_t FTotal = 0;
  bool FSpeedLimit;
  std::atomic<bool> FPaused{false};
  TEvent FEvent{true};
  uint32_t FBufSize;
  std::unique_ptr<uint8_t[]> FBuffer;
  TStream& sSource;
  TStream& sDest;
  std::atomic<bool> FDone{false};
};
