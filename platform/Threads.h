#pragma once
// Worker threads as the engine's workers expect them of their class library:
// a thread object that runs Execute once, a terminated flag the worker polls,
// calls synchronised with the main (UI) thread, a manual-reset event for
// pausing, and freeing that waits for the thread.
//
// Synchronised calls: a worker hands a call to the main thread and blocks
// until it has run there. The main thread serves them with CheckSynchronize,
// from its own message loop (SyncEvent() is the handle to put into
// MsgWaitForMultipleObjectsEx), from WaitForThreadPumping while it waits for
// a worker with its window responsive, or from TThread::WaitFor. Nothing here
// waits in fixed steps: a queued call wakes the main thread at once.
//
// The main thread is the one that first touches this module (its
// initialiser runs before main, on the process's first thread), unless
// SetMainThread names another.
//
// OS threads are reused: a thread object runs on an OS thread of a small
// process-wide pool, which waits for the next run when this one has ended.
// Making and ending an OS thread costs milliseconds (about 3 ms under Wine),
// more than a whole small archive entry. The pool never queues a run: when
// no OS thread is idle a new one is made, so any number of thread objects
// run at once, and workers that wait for each other cannot deadlock. At most
// ThreadPoolIdleLimit OS threads stay idle, each for ThreadPoolIdleTimeout.
//
// Work shorter than a handoff can run on the calling thread instead
// (RunOnCaller): the object then never takes an OS thread of the pool nor
// makes its finished event, which costs system calls of their own that a
// small file's whole restore does not.
#include <windows.h>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/Exceptions.h"
#include "platform/Handles.h"

// A thread operation used the wrong way (Start twice, CheckSynchronize off
// the main thread, ...) or a system call of the thread failed.
class EThread : public Exception {
public:
  using Exception::Exception;
};

// Raised in a worker whose Synchronize was still pending (or was being served)
// when its thread object was freed: the call does not run (any more), and the
// worker should unwind, for its object is being destroyed.
class EThreadReleased : public EThread {
public:
  using EThread::EThread;
};

// An event that could not be created.
class ESyncObjectError : public Exception {
public:
  using Exception::Exception;
};

enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

enum TWaitResult { wrSignaled, wrTimeout, wrAbandoned, wrError };

// The thread that serves synchronised calls.
DWORD MainThreadID();
bool IsMainThread();
// Names the main thread (by default the calling one); returns the previous one.
DWORD SetMainThread(DWORD ThreadID = GetCurrentThreadId());

// Runs the synchronised calls that were pending when it was called, in the
// order they were queued; true when it ran at least one. Timeout > 0 first
// waits that long for a call to arrive. Only on the main thread (else EThread).
// A call may itself run the message loop or CheckSynchronize again.
bool CheckSynchronize(DWORD Timeout = 0);

// An auto-reset event that is signalled whenever a call is queued, for the
// main thread's MsgWaitForMultipleObjectsEx: the wait that reports it takes
// the signal, so CheckSynchronize must follow that wait. A call queued after
// CheckSynchronize looked signals it again, so no wake-up is lost. Lives as
// long as the process; never close it.
HANDLE SyncEvent();

// The most OS threads kept waiting for a run, and how long (ms) each waits
// before it ends.
constexpr int ThreadPoolIdleLimit = 8;
constexpr DWORD ThreadPoolIdleTimeout = 15000;

// What WaitForThreadPumping runs when messages arrive: the same type and
// contract as the process wait's pump (foundation/WinExecute.h,
// TWaitMessagePump), so a caller can pass the same function, for instance one
// that refuses a second start while the worker runs.
using TThreadMessagePump = std::function<void()>;

struct TPoolThread;

class TThread {
public:
  // An OS thread is taken from the pool (or made) when the object first
  // needs it (Start, ThreadID, Handle) and kept for this object until its
  // run has ended, but runs Execute only when started. An object run with
  // RunOnCaller never takes one. CreateSuspended false starts it as soon as the
  // object is complete: C++ has no hook after the most-derived constructor,
  // so that happens in AfterConstruction, which MakeThread calls (and Start
  // and WaitFor too, whichever comes first).
  explicit TThread(bool CreateSuspended);
  // Sets Terminated and waits for a running thread; never deadlocks on a
  // worker blocked in Synchronize. The calls the worker still waits for are
  // released (its Synchronize raises EThreadReleased) rather than run, since
  // the derived object is already gone; on the main thread the calls of
  // other threads are served meanwhile, as in WaitFor. A thread that was
  // never started gives its OS thread back without running Execute. A run
  // whose end WaitFor or WaitForThreadPumping saw is not waited for again
  // (two wineserver calls per worker under Wine). A derived class whose
  // Execute uses its own members must end the run in its own destructor
  // (Terminate, open any gate the worker waits at, WaitFor) before those
  // members go.
  virtual ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  // Starts a thread that has not run yet; EThread when it was started before.
  void Start();
  // Runs Execute on the calling thread in place of Start and returns when
  // it has ended; EThread when the object was started before. Current() is
  // this object meanwhile, an exception is kept as in a pooled run, and
  // Synchronize runs its call at once on the main thread (queues it from
  // any other). The main thread serves no window meanwhile: only for work
  // shorter than a handoff.
  void RunOnCaller();
  // Starts a thread created with CreateSuspended false (see the constructor).
  void AfterConstruction();
  // Sets the terminated flag; Execute is expected to look at it and end.
  void Terminate() { FTerminated.store(true); }
  bool Terminated() const { return FTerminated.load(); }
  // True once Execute has returned (or raised).
  bool Finished() const { return FFinished.load(); }
  bool Started() const { return FStarted.load(); }

  // The priority of the OS thread while it runs this object (before Start
  // too); the pool sets it back to normal when the run has ended.
  void SetPriority(TThreadPriority Value);
  TThreadPriority Priority() const;

  // Waits until the thread has ended and returns ReturnValue. On the main
  // thread it serves synchronised calls (and lets messages sent by other
  // threads through) while it waits, so a worker blocked in Synchronize
  // cannot deadlock it. EThread when the thread was created suspended and
  // never started, or when a thread waits for itself.
  DWORD WaitFor();

  // Signalled once the run has ended: Execute has returned and the OS
  // thread has let go of the object (it may be freed then). Not the OS
  // thread's handle, which belongs to the pool and runs other objects
  // later; wait on this one, alone or with others. Stays valid as long as
  // the object.
  HANDLE Handle() const;
  // The OS thread that runs (or ran) this object's Execute; asked before the
  // start, it takes that thread from the pool (EThread when none can be
  // had; Handle gives null then).
  DWORD ThreadID() const;
  DWORD ReturnValue() const { return FReturnValue.load(); }

  // The text of an exception that escaped Execute, empty when none did;
  // read it after Finished. FatalExceptionPtr holds the exception itself.
  const std::wstring& FatalException() const { return FFatalMessage; }
  std::exception_ptr FatalExceptionPtr() const { return FFatalException; }

  // The thread object whose Execute runs on the calling thread, or null.
  static TThread* Current();

  // Synchronize for code that is not a member of the worker (an attached
  // stream reporting progress, for instance): AThread names the worker it
  // runs for; null means the calling thread's own TThread, when it has one.
  static void Synchronize(TThread* AThread, std::function<void()> Method);

protected:
  // The run. An exception that escapes it ends the thread; it is kept in
  // FatalException, never allowed out of the thread procedure.
  virtual void Execute() = 0;

  // Runs Method on the main thread and blocks until it has returned; an
  // exception it raised is raised again here. On the main thread it simply
  // calls Method. EThreadReleased when the thread object is freed meanwhile.
  void Synchronize(std::function<void()> Method) { Synchronize(this, std::move(Method)); }

  void SetReturnValue(DWORD Value) { FReturnValue.store(Value); }

private:
  friend struct TSyncAccess;
  friend struct TThreadPool;
  friend DWORD WaitForThreadPumping(TThread&, const TThreadMessagePump&, const std::function<void()>&, DWORD);

  // Takes the finished event and the OS thread when they are first needed;
  // raises EThread when either cannot be had.
  void Reserve() const;

  // Both made by Reserve, guarded by the pool's lock until the run starts.
  mutable THandle FFinishedEvent;
  // The pool's OS thread reserved for this object; null before Reserve and
  // once the run has ended. Guarded by the pool's lock.
  mutable TPoolThread* FRunner = nullptr;
  TThreadPriority FPriority = tpNormal;  // guarded by the pool's lock
  mutable DWORD FThreadID = 0;
  bool FOnCaller = false;              // run by RunOnCaller
  bool* FFreedWhileRunning = nullptr;  // RunOnCaller's flag: freed by its own Execute
  bool FCreateSuspended;
  std::atomic<bool> FStarted{false};
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FFinished{false};
  // Set once a wait (WaitFor, WaitForThreadPumping) saw the finished event
  // signalled: the OS thread has let go of the object then, and the
  // destructor need not wait for it again.
  std::atomic<bool> FEndSeen{false};
  // Set (under the call queue's lock) by the destructor: no call of this
  // thread runs any more and a waiting Synchronize raises EThreadReleased.
  bool FReleasing = false;
  std::atomic<DWORD> FReturnValue{0};
  std::wstring FFatalMessage;
  std::exception_ptr FFatalException;
};

// Builds a thread object completely and then starts it when it was created
// with CreateSuspended false: MakeThread<TMyWorker>(false, ...).
template <class T, class... Args>
std::unique_ptr<T> MakeThread(Args&&... args) {
  auto thread = std::make_unique<T>(std::forward<Args>(args)...);
  thread->AfterConstruction();
  return thread;
}

// Waits on the main thread until Thread has ended while the window stays
// responsive: it sleeps on the thread's Handle, SyncEvent() and the message
// queue together, serves synchronised calls as soon as they are queued and
// runs Pump when messages arrive. Returns the thread's ReturnValue.
//
// An empty Pump dispatches every pending message; a WM_QUIT it meets is
// posted again when the wait ends, so the program's own loop still sees it.
// A Pump of the caller may leave messages queued (refuse them); they wake
// the wait again only when new input arrives, and the pump is run again
// every 50 ms while they stay, so a message that arrived just after the
// pump's last look is never stranded and a pump that posts WM_QUIT again
// (foundation's ProcessPendingMessages) does not spin. Calls and the end of
// the thread wake the wait at once in every case. An exception of Pump
// leaves the wait (the thread runs on).
//
// Tick, when given, runs at the start, every TickInterval ms while the
// thread runs (whatever else wakes the wait or keeps it busy) and once more
// when it has ended: a caller reads there what the worker left for it
// (its progress, say) at a pace of its own, instead of the worker waiting
// for the main thread. An exception of Tick leaves the wait as one of Pump
// does.
//
// A thread created suspended and never started raises EThread, as WaitFor
// does; so does a call off the main thread.
DWORD WaitForThreadPumping(TThread& Thread, const TThreadMessagePump& Pump = {}, const std::function<void()>& Tick = {},
                           DWORD TickInterval = 50);

// A manual-reset event: it stays signalled until reset, releasing every
// waiter meanwhile. Move-only; the handle is closed with the object.
class TEvent {
public:
  explicit TEvent(bool InitialState = false);
  TEvent(TEvent&&) noexcept = default;
  TEvent& operator=(TEvent&&) noexcept = default;

  // False when the system call failed (or the event was moved away).
  bool SetEvent();
  bool ResetEvent();
  // wrError leaves the reason in GetLastError.
  TWaitResult WaitFor(DWORD Timeout = INFINITE) const;
  // Null once moved away (never INVALID_HANDLE_VALUE, which a wait would
  // take for the current process).
  HANDLE Handle() const { return FHandle.Valid() ? FHandle.Get() : nullptr; }

private:
  THandle FHandle;
};
