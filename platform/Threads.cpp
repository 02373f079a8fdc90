#include "platform/Threads.h"

#include <process.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/SlimLock.h"
#include "platform/SysUtils.h"
#include "platform/TextCodec.h"

namespace {

// The main thread: whoever touches the module first; the initialiser below
// makes that the process's first thread, before main runs.
std::atomic<DWORD>& MainId() {
  static std::atomic<DWORD> id{GetCurrentThreadId()};
  return id;
}
[[maybe_unused]] const DWORD InitialMainThread = MainId().load();

thread_local TThread* CurrentThreadObject = nullptr;
thread_local TPoolThread* CurrentPoolThread = nullptr;

// One synchronised call. Shared by the worker that waits for it, the queue
// and the main thread running it: a worker released during the call may
// leave while the call still runs, and the call must not vanish under it.
struct TSyncCall {
  std::function<void()> Method;
  TThread* Owner = nullptr;  // the worker it runs for; null for other threads
  std::exception_ptr Error;
  bool Done = false;
};

// The queue of pending calls. Never destroyed: a worker left running at exit
// must not find its mutex gone.
struct TSyncState {
  TSlimLock Lock;
  TSlimCondition CallDone;
  std::deque<std::shared_ptr<TSyncCall>> Queue;
  // Auto-reset: the main thread's wait takes the signal with it, so that
  // serving a call costs no further system call before it runs.
  THandle Wake{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
};

TSyncState& Sync() {
  static TSyncState& state = *new TSyncState;
  return state;
}

// The system's text for an error code, with the code when it has none.
std::wstring SystemText(DWORD code) {
  const std::wstring text = SysErrorMessage(code);
  return text.empty() ? L"System error " + std::to_wstring(code) : text;
}

[[noreturn]] void RaiseLastError(const wchar_t* what) {
  const DWORD code = GetLastError();
  throw EThread(std::wstring(what) + L": " + SystemText(code));
}

// The text of whatever a thread procedure caught.
std::wstring ExceptionText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const Exception& e) {
    return e.Message();
  } catch (const std::exception& e) {
    return FromUtf8(e.what());
  } catch (...) {
    return L"Unknown exception";
  }
}

// Lets messages that other threads send to our windows through, so a worker
// in SendMessage cannot deadlock a main thread that waits for it. Posted
// messages stay queued.
DWORD ProcessSentMessages() {
  MSG msg;
  PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  return INFINITE;
}

// The default pump of WaitForThreadPumping: dispatches what is queued. A
// WM_QUIT is kept for the end of the wait: posted again at once, it would
// wake the wait again and again.
struct TDefaultPump {
  bool QuitSeen = false;
  int QuitCode = 0;

  void operator()() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        QuitSeen = true;
        QuitCode = static_cast<int>(msg.wParam);
        continue;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
};

TWaitResult ToWaitResult(DWORD wait) {
  switch (wait) {
    case WAIT_OBJECT_0: return wrSignaled;
    case WAIT_TIMEOUT: return wrTimeout;
    case WAIT_ABANDONED: return wrAbandoned;
    default: return wrError;
  }
}

struct TPriorityMap {
  TThreadPriority Priority;
  int System;
};
constexpr TPriorityMap Priorities[] = {
    {tpIdle, THREAD_PRIORITY_IDLE},
    {tpLowest, THREAD_PRIORITY_LOWEST},
    {tpLower, THREAD_PRIORITY_BELOW_NORMAL},
    {tpNormal, THREAD_PRIORITY_NORMAL},
    {tpHigher, THREAD_PRIORITY_ABOVE_NORMAL},
    {tpHighest, THREAD_PRIORITY_HIGHEST},
    {tpTimeCritical, THREAD_PRIORITY_TIME_CRITICAL},
};

int SystemPriority(TThreadPriority Value) {
  for (const TPriorityMap& p : Priorities)
    if (p.Priority == Value) return p.System;
  throw EThread(L"Invalid thread priority " + std::to_wstring(static_cast<int>(Value)));
}

}  // namespace

// One OS thread of the pool. It frees itself when it leaves the pool.
struct TPoolThread {
  THandle Handle;  // the OS thread's
  DWORD Id = 0;
  // Auto-reset: a run, or the end of a reservation, was handed over.
  THandle Work{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
  // The fields below are guarded by the pool's lock.
  bool Reserved = false;  // kept for a thread object; not in the idle list
  TThread* Job = nullptr;
  bool PriorityChanged = false;
  bool Leave = false;  // the idle list was full when it was given back unused
  // Set by a thread object freed from its own Execute: nothing of it may be
  // touched after Execute returns. Only the OS thread itself reads and writes it.
  bool JobFreed = false;
};

// The idle OS threads. Never destroyed: OS threads still waiting at exit
// must not find the lock gone.
struct TPoolState {
  std::mutex Lock;
  std::vector<TPoolThread*> Idle;
};

namespace {

TPoolState& Pool() {
  static TPoolState& state = *new TPoolState;
  return state;
}

}  // namespace

struct TThreadPool {
  // An OS thread reserved for a new thread object: an idle one, or a new one.
  static TPoolThread* Acquire() {
    TPoolState& pool = Pool();
    {
      std::lock_guard lock(pool.Lock);
      if (!pool.Idle.empty()) {
        TPoolThread* thread = pool.Idle.back();  // the most recent: the one most likely still warm
        pool.Idle.pop_back();
        thread->Reserved = true;
        return thread;
      }
    }
    auto thread = std::make_unique<TPoolThread>();
    if (!thread->Work.Valid()) RaiseLastError(L"The thread could not be created");
    // Reserved from the start: it waits without a time-out, and touches
    // none of the fields set below before a run or its release is handed
    // over under the lock.
    thread->Reserved = true;
    unsigned id = 0;
    const uintptr_t h = _beginthreadex(nullptr, 0, &TThreadPool::Proc, thread.get(), 0, &id);
    if (h == 0) {
      const int err = errno;
      throw EThread(L"The thread could not be created: " + FromUtf8(std::strerror(err)));
    }
    thread->Handle = THandle(reinterpret_cast<HANDLE>(h));
    thread->Id = id;
    return thread.release();
  }

  // Hands Job to the reserved Thread.
  static bool Hand(TPoolThread* Thread, TThread* Job) {
    {
      std::lock_guard lock(Pool().Lock);
      Thread->Job = Job;
    }
    return ::SetEvent(Thread->Work.Get()) != 0;
  }

  // Ends a reservation without a run: straight back into the idle list, so
  // the next thread object gets it at once, or the OS thread ends.
  static void GiveBackUnused(TPoolThread* Thread) {
    TPoolState& pool = Pool();
    std::lock_guard lock(pool.Lock);
    if (Thread->PriorityChanged) {
      SetThreadPriority(Thread->Handle.Get(), THREAD_PRIORITY_NORMAL);
      Thread->PriorityChanged = false;
    }
    Thread->Reserved = false;
    if (pool.Idle.size() < static_cast<size_t>(ThreadPoolIdleLimit)) {
      pool.Idle.push_back(Thread);
    } else {
      Thread->Leave = true;
    }
    // It waits without a time-out while reserved. Under the lock: one that
    // leaves cannot free itself before this call is done with it.
    ::SetEvent(Thread->Work.Get());
  }

  static unsigned __stdcall Proc(void* Param) {
    TPoolThread* self = static_cast<TPoolThread*>(Param);
    CurrentPoolThread = self;
    TPoolState& pool = Pool();
    for (;;) {
      DWORD timeout;
      {
        std::lock_guard lock(pool.Lock);
        timeout = self->Reserved ? INFINITE : ThreadPoolIdleTimeout;
      }
      const DWORD wait = WaitForSingleObject(self->Work.Get(), timeout);
      TThread* job = nullptr;
      bool leave = false;
      {
        std::lock_guard lock(pool.Lock);
        if (wait != WAIT_OBJECT_0) {
          // Taken for a thread object just as the wait ended: wait again.
          if (self->Reserved) continue;
          std::erase(pool.Idle, self);
          break;
        }
        job = self->Job;
        self->Job = nullptr;
        leave = self->Leave;
      }
      // Without a run it was given back unused (or reserved again meanwhile).
      if (!job) {
        if (leave) break;
        continue;
      }
      Run(self, job);
      if (!GiveBack(self, job)) break;
    }
    CurrentPoolThread = nullptr;
    delete self;
    return 0;
  }

  // Runs Job's Execute and ends its run: the OS thread lets go of the
  // object before the finished event releases its owner.
  static void Run(TPoolThread* self, TThread* job) {
    self->JobFreed = false;
    CurrentThreadObject = job;
    try {
      job->Execute();
    } catch (...) {
      // Nothing may leave the thread procedure; the owner reads what ended
      // the run and still frees the thread as usual.
      if (!self->JobFreed) {
        job->FFatalException = std::current_exception();
        try {
          job->FFatalMessage = ExceptionText(job->FFatalException);
        } catch (...) {
        }
      }
    }
    CurrentThreadObject = nullptr;
  }

  // After a run: normal priority again, back into the idle list when there
  // is room, and then the thread object's run is declared ended. False when
  // the OS thread is to end.
  static bool GiveBack(TPoolThread* self, TThread* job) {
    TPoolState& pool = Pool();
    const bool owned = !self->JobFreed;
    bool resetPriority;
    {
      std::lock_guard lock(pool.Lock);
      if (owned) job->FRunner = nullptr;
      resetPriority = self->PriorityChanged;
      self->PriorityChanged = false;
    }
    if (resetPriority) SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
    bool keep;
    {
      std::lock_guard lock(pool.Lock);
      self->Reserved = false;
      keep = pool.Idle.size() < static_cast<size_t>(ThreadPoolIdleLimit);
      if (keep) pool.Idle.push_back(self);
    }
    if (owned) {
      // In the idle list already: a thread object made as soon as this one's
      // owner wakes gets this OS thread. The last touch of the object: after
      // this the owner may free it.
      const HANDLE finished = job->FFinishedEvent.Get();
      job->FFinished.store(true);
      ::SetEvent(finished);
    }
    return keep;
  }
};

// The parts of the thread class that the call queue works on, under its lock.
struct TSyncAccess {
  // Queues a call for the main thread and waits until it has run.
  static void Run(TThread* owner, std::function<void()> method) {
    TSyncState& s = Sync();
    auto call = std::make_shared<TSyncCall>();
    call->Method = std::move(method);
    call->Owner = owner;
    {
      std::unique_lock lock(s.Lock);
      if (owner && owner->FReleasing)
        throw EThreadReleased(L"The thread object was freed; the synchronised call did not run");
      s.Queue.push_back(call);
      ::SetEvent(s.Wake.Get());
      s.CallDone.wait(lock, [&] { return call->Done || (owner && owner->FReleasing); });
      if (!call->Done) throw EThreadReleased(L"The thread object was freed while it waited for a synchronised call");
    }
    if (call->Error) std::rethrow_exception(call->Error);
  }

  // Runs the calls queued when it was called (a worker that queues again
  // quickly must not keep the main thread here for ever).
  static bool Serve() {
    TSyncState& s = Sync();
    // The wait that woke the main thread has reset the event; a call queued
    // after the look below signals it again. (A Serve without a wait before
    // it may leave it signalled: the next wait then finds nothing to do.)
    size_t pending;
    {
      std::lock_guard lock(s.Lock);
      pending = s.Queue.size();
    }
    bool ran = false;
    for (; pending > 0; --pending) {
      std::shared_ptr<TSyncCall> call;
      {
        std::lock_guard lock(s.Lock);
        if (s.Queue.empty()) break;  // a nested Serve or a release took them
        call = std::move(s.Queue.front());
        s.Queue.pop_front();
      }
      std::exception_ptr error;
      try {
        call->Method();
      } catch (...) {
        error = std::current_exception();
      }
      {
        std::lock_guard lock(s.Lock);
        call->Error = std::move(error);
        call->Done = true;
      }
      s.CallDone.notify_all();
      ran = true;
    }
    return ran;
  }

  // The thread object is being freed: its queued calls are dropped and a
  // worker waiting for one (queued or running) raises EThreadReleased.
  static void Release(TThread* owner) {
    TSyncState& s = Sync();
    {
      std::lock_guard lock(s.Lock);
      owner->FReleasing = true;
      std::erase_if(s.Queue, [owner](const std::shared_ptr<TSyncCall>& c) { return c->Owner == owner; });
    }
    s.CallDone.notify_all();
  }
};

DWORD MainThreadID() { return MainId().load(); }

bool IsMainThread() { return GetCurrentThreadId() == MainId().load(); }

DWORD SetMainThread(DWORD ThreadID) { return MainId().exchange(ThreadID); }

HANDLE SyncEvent() { return Sync().Wake.Get(); }

bool CheckSynchronize(DWORD Timeout) {
  if (!IsMainThread()) throw EThread(L"CheckSynchronize was called on a thread that is not the main thread");
  if (Timeout > 0) WaitForSingleObject(SyncEvent(), Timeout);
  return TSyncAccess::Serve();
}

namespace {

// Waits on the main thread until a thread's finished event is signalled, serving
// synchronised calls meanwhile. Messages of the kinds in WakeMask run
// OnMessage, which returns how long the next wait may last before it is run
// again even without new messages. Tick, when given, runs at the start and
// then every TickInterval ms, whatever else wakes the wait. False when the
// wait itself failed.
template <class F>
bool WaitServing(HANDLE thread, DWORD wakeMask, F&& onMessage, const std::function<void()>& tick = {},
                 DWORD tickInterval = INFINITE) {
  DWORD timeout = INFINITE;
  uint64_t pumpAt = 0;  // when OnMessage's time-out runs out (with a tick)
  uint64_t tickAt = 0;
  const auto runPump = [&] {
    timeout = onMessage();
    if (timeout != INFINITE) pumpAt = GetTickCount64() + timeout;
  };
  for (;;) {
    DWORD step = timeout;
    if (tick) {
      uint64_t now = GetTickCount64();
      if (now >= tickAt) {
        tick();
        now = GetTickCount64();
        tickAt = now + tickInterval;
      }
      step = static_cast<DWORD>(tickAt - now);
      if (timeout != INFINITE) step = std::min<DWORD>(step, pumpAt > now ? static_cast<DWORD>(pumpAt - now) : 0);
    }
    const HANDLE handles[2] = {thread, SyncEvent()};
    // Without MWMO_INPUTAVAILABLE: input that was looked at and left queued
    // does not wake the wait again, only input that arrives afterwards.
    const DWORD wait = MsgWaitForMultipleObjectsEx(2, handles, step, wakeMask, 0);
    if (wait == WAIT_OBJECT_0) return true;
    if (wait == WAIT_OBJECT_0 + 1) {
      TSyncAccess::Serve();
      // A worker that queues its next call at once keeps SyncEvent
      // signalled, and the wait reports the lowest signalled index: the
      // messages that arrived meanwhile get their turn here, or the window
      // would stay dead until the worker ends.
      if (MsgWaitForMultipleObjectsEx(0, nullptr, 0, wakeMask, 0) == WAIT_OBJECT_0) runPump();
    } else if (wait == WAIT_OBJECT_0 + 2) {
      runPump();
    } else if (wait == WAIT_TIMEOUT) {
      // With a tick the time-out may have been the tick's alone.
      if (!tick || (timeout != INFINITE && GetTickCount64() >= pumpAt)) runPump();
    } else {
      return false;
    }
  }
}

// How soon a caller's pump runs again while input it left is queued, and how
// often in a row it runs at once for input that keeps arriving.
constexpr DWORD PumpRecheck = 50;
constexpr int PumpReruns = 8;

}  // namespace

TThread::TThread(bool CreateSuspended) : FCreateSuspended(CreateSuspended) {
  MainId();  // first touch on the creating thread at the latest
}

void TThread::Reserve() const {
  std::unique_lock lock(Pool().Lock);
  if (!FFinishedEvent.Valid()) {
    // An object that ran on its caller is finished already.
    FFinishedEvent = THandle(CreateEventW(nullptr, TRUE, FFinished.load(), nullptr));
    if (!FFinishedEvent.Valid()) RaiseLastError(L"The thread could not be created");
  }
  if (FRunner || FStarted.load()) return;
  const TThreadPriority priority = FPriority;
  lock.unlock();
  TPoolThread* runner = TThreadPool::Acquire();
  if (priority != tpNormal && SetThreadPriority(runner->Handle.Get(), SystemPriority(priority))) {
    runner->PriorityChanged = true;
  }
  lock.lock();
  FRunner = runner;
  FThreadID = runner->Id;
}

HANDLE TThread::Handle() const {
  if (!FFinishedEvent.Valid()) {
    try {
      Reserve();
    } catch (const EThread&) {
      return nullptr;
    }
  }
  return FFinishedEvent.Get();
}

DWORD TThread::ThreadID() const {
  if (!FRunner && !FStarted.load()) Reserve();
  return FThreadID;
}

TThread::~TThread() {
  if (!FStarted.exchange(true)) {
    // Never started: the OS thread goes back to the pool without a run.
    if (FRunner) TThreadPool::GiveBackUnused(FRunner);
    return;
  }
  if (FOnCaller) {
    // RunOnCaller has returned, or this is its own Execute freeing it: it
    // must not touch the object any more.
    if (FFreedWhileRunning) *FFreedWhileRunning = true;
    if (CurrentThreadObject == this) CurrentThreadObject = nullptr;
    return;
  }
  if (CurrentThreadObject == this) {
    // Freed by its own Execute: cannot wait; the OS thread must not touch
    // the object after Execute returns.
    CurrentPoolThread->JobFreed = true;
    CurrentThreadObject = nullptr;
    return;
  }
  if (!FFinished.load()) Terminate();
  TSyncAccess::Release(this);
  // A wait that saw the finished event signalled has made sure the OS
  // thread let go of the object: waiting again would cost two wineserver
  // calls per worker, as much as a small file's whole restore.
  if (FEndSeen.load()) return;
  bool waited = false;
  if (IsMainThread()) {
    try {
      waited = WaitServing(FFinishedEvent.Get(), QS_SENDMESSAGE, ProcessSentMessages);
    } catch (...) {
      // A call of another thread cannot raise here (Serve keeps its errors).
    }
  }
  if (!waited) WaitForSingleObject(FFinishedEvent.Get(), INFINITE);
}

void TThread::Start() {
  if (FStarted.load()) throw EThread(L"Cannot start a thread that has been started before");
  Reserve();
  if (FStarted.exchange(true)) throw EThread(L"Cannot start a thread that has been started before");
  // FRunner stays until the run has ended, which it cannot before this.
  if (!TThreadPool::Hand(FRunner, this)) {
    FStarted.store(false);
    RaiseLastError(L"The thread could not be started");
  }
}

void TThread::RunOnCaller() {
  if (FStarted.exchange(true)) throw EThread(L"Cannot start a thread that has been started before");
  FOnCaller = true;
  FThreadID = GetCurrentThreadId();
  // A pool thread reserved meanwhile (ThreadID asked for) goes back unused.
  TPoolThread* runner = nullptr;
  {
    std::lock_guard lock(Pool().Lock);
    std::swap(runner, FRunner);
  }
  if (runner) TThreadPool::GiveBackUnused(runner);
  bool freed = false;
  FFreedWhileRunning = &freed;
  TThread* const outer = CurrentThreadObject;
  CurrentThreadObject = this;
  try {
    Execute();
  } catch (...) {
    if (!freed) {
      FFatalException = std::current_exception();
      try {
        FFatalMessage = ExceptionText(FFatalException);
      } catch (...) {
      }
    }
  }
  CurrentThreadObject = outer;
  if (freed) return;
  FFreedWhileRunning = nullptr;
  std::lock_guard lock(Pool().Lock);
  FFinished.store(true);
  if (FFinishedEvent.Valid()) ::SetEvent(FFinishedEvent.Get());
}

void TThread::AfterConstruction() {
  if (!FCreateSuspended && !FStarted.load()) Start();
}

void TThread::SetPriority(TThreadPriority Value) {
  const int system = SystemPriority(Value);
  std::lock_guard lock(Pool().Lock);
  if (Value == FPriority) return;
  // After the run there is no OS thread of this object any more.
  if (FRunner) {
    if (!SetThreadPriority(FRunner->Handle.Get(), system)) RaiseLastError(L"The thread priority could not be set");
    FRunner->PriorityChanged = true;
  }
  FPriority = Value;
}

TThreadPriority TThread::Priority() const {
  std::lock_guard lock(Pool().Lock);
  return FPriority;
}

DWORD TThread::WaitFor() {
  if (CurrentThreadObject == this) throw EThread(L"A thread cannot wait for itself");
  if (!FStarted.load()) {
    if (FCreateSuspended) throw EThread(L"Cannot wait for a thread that was never started");
    AfterConstruction();
  }
  bool waited;
  if (IsMainThread())
    waited = WaitServing(Handle(), QS_SENDMESSAGE, ProcessSentMessages);
  else
    waited = WaitForSingleObject(Handle(), INFINITE) == WAIT_OBJECT_0;
  if (!waited) RaiseLastError(L"Waiting for the thread failed");
  FEndSeen.store(true);
  return FReturnValue.load();
}

TThread* TThread::Current() { return CurrentThreadObject; }

void TThread::Synchronize(TThread* AThread, std::function<void()> Method) {
  if (IsMainThread()) {
    Method();
    return;
  }
  TSyncAccess::Run(AThread ? AThread : CurrentThreadObject, std::move(Method));
}

DWORD WaitForThreadPumping(TThread& Thread, const TThreadMessagePump& Pump, const std::function<void()>& Tick,
                           DWORD TickInterval) {
  if (!IsMainThread()) throw EThread(L"WaitForThreadPumping was called on a thread that is not the main thread");
  if (TThread::Current() == &Thread) throw EThread(L"A thread cannot wait for itself");
  if (!Thread.Started()) {
    // Created with CreateSuspended false: started now, as WaitFor would.
    Thread.AfterConstruction();
    if (!Thread.Started()) throw EThread(L"Cannot wait for a thread that was never started");
  }
  TDefaultPump defaultPump;
  const auto onMessage = [&]() -> DWORD {
    if (!Pump) {
      defaultPump();  // empties the queue
      return INFINITE;
    }
    // What the pump leaves in the queue must neither wake the wait again
    // and again (a refused message, a WM_QUIT posted again) nor, once looked
    // at, be forgotten (one that arrived after the pump's last look).
    // GetQueueStatus marks it as seen and tells the two apart: input that
    // arrived after the pump's last look gets the pump again at once;
    // input the pump saw and left gets it again after a short while, and so
    // does new input after PumpReruns runs in a row (a pump that posts
    // WM_QUIT again, or never looks at the queue). Calls and the thread's
    // end wake the wait at once either way.
    for (int run = 1;; ++run) {
      Pump();
      const DWORD status = GetQueueStatus(QS_ALLINPUT);
      if (HIWORD(status) == 0) return INFINITE;
      if (LOWORD(status) == 0 || run == PumpReruns) return PumpRecheck;
    }
  };
  const bool waited = WaitServing(Thread.Handle(), QS_ALLINPUT, onMessage, Tick, TickInterval);
  if (defaultPump.QuitSeen) PostQuitMessage(defaultPump.QuitCode);
  if (!waited) RaiseLastError(L"Waiting for the thread failed");
  Thread.FEndSeen.store(true);
  // What the thread did last.
  if (Tick) Tick();
  return Thread.ReturnValue();
}

TEvent::TEvent(bool InitialState) : FHandle(CreateEventW(nullptr, TRUE, InitialState, nullptr)) {
  if (!FHandle.Valid()) {
    const DWORD code = GetLastError();
    throw ESyncObjectError(L"The event could not be created: " + SystemText(code));
  }
}

bool TEvent::SetEvent() { return ::SetEvent(Handle()) != 0; }

bool TEvent::ResetEvent() { return ::ResetEvent(Handle()) != 0; }

TWaitResult TEvent::WaitFor(DWORD Timeout) const { return ToWaitResult(WaitForSingleObject(Handle(), Timeout)); }
