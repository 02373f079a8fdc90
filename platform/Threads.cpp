#include "platform/Threads.h"

#include <process.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>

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
  std::mutex Lock;
  std::condition_variable CallDone;
  std::deque<std::shared_ptr<TSyncCall>> Queue;
  THandle Wake{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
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

}  // namespace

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
      if (!call->Done)
        throw EThreadReleased(L"The thread object was freed while it waited for a synchronised call");
    }
    if (call->Error) std::rethrow_exception(call->Error);
  }

  // Runs the calls queued when it was called (a worker that queues again
  // quickly must not keep the main thread here for ever).
  static bool Serve() {
    TSyncState& s = Sync();
    // Reset before looking: a call queued after this point signals again.
    ::ResetEvent(s.Wake.Get());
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

// Waits on the main thread until Thread's handle is signalled, serving
// synchronised calls meanwhile. Messages of the kinds in WakeMask run
// OnMessage, which returns how long the next wait may last before it is run
// again even without new messages. False when the wait itself failed.
template <class F>
bool WaitServing(HANDLE thread, DWORD wakeMask, F&& onMessage) {
  DWORD timeout = INFINITE;
  for (;;) {
    const HANDLE handles[2] = {thread, SyncEvent()};
    // Without MWMO_INPUTAVAILABLE: input that was looked at and left queued
    // does not wake the wait again, only input that arrives afterwards.
    const DWORD wait = MsgWaitForMultipleObjectsEx(2, handles, timeout, wakeMask, 0);
    if (wait == WAIT_OBJECT_0) return true;
    if (wait == WAIT_OBJECT_0 + 1) {
      TSyncAccess::Serve();
    } else if (wait == WAIT_OBJECT_0 + 2 || wait == WAIT_TIMEOUT) {
      timeout = onMessage();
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
  unsigned id = 0;
  // Always made suspended: Execute must not run before the object is complete.
  const uintptr_t h = _beginthreadex(nullptr, 0, &TThread::ThreadProc, this, CREATE_SUSPENDED, &id);
  if (h == 0) {
    const int err = errno;
    throw EThread(L"The thread could not be created: " + FromUtf8(std::strerror(err)));
  }
  FHandle = THandle(reinterpret_cast<HANDLE>(h));
  FThreadID = id;
}

TThread::~TThread() {
  if (!FHandle.Valid()) return;
  if (!FFinished.load()) {
    Terminate();
    if (!FStarted.exchange(true)) {
      // Never started: the thread procedure ends without Execute.
      FSkipExecute.store(true);
      ResumeThread(FHandle.Get());
    }
    if (GetCurrentThreadId() == FThreadID) return;  // freed by its own Execute: cannot wait
  }
  TSyncAccess::Release(this);
  bool waited = false;
  if (IsMainThread()) {
    try {
      waited = WaitServing(FHandle.Get(), QS_SENDMESSAGE, ProcessSentMessages);
    } catch (...) {
      // A call of another thread cannot raise here (Serve keeps its errors).
    }
  }
  if (!waited) WaitForSingleObject(FHandle.Get(), INFINITE);
}

unsigned __stdcall TThread::ThreadProc(void* Param) {
  TThread* self = static_cast<TThread*>(Param);
  CurrentThreadObject = self;
  if (!self->FSkipExecute.load()) {
    try {
      self->Execute();
    } catch (...) {
      // Nothing may leave the thread procedure; the owner reads what ended
      // the run and still frees the thread as usual.
      self->FFatalException = std::current_exception();
      try {
        self->FFatalMessage = ExceptionText(self->FFatalException);
      } catch (...) {
      }
    }
  }
  const DWORD result = self->FReturnValue.load();
  CurrentThreadObject = nullptr;
  // The last touch of the object: after this the owner may free it.
  self->FFinished.store(true);
  return result;
}

void TThread::Start() {
  if (FStarted.exchange(true)) throw EThread(L"Cannot start a thread that has been started before");
  if (ResumeThread(FHandle.Get()) == static_cast<DWORD>(-1)) {
    FStarted.store(false);
    RaiseLastError(L"The thread could not be started");
  }
}

void TThread::AfterConstruction() {
  if (!FCreateSuspended && !FStarted.load()) Start();
}

void TThread::SetPriority(TThreadPriority Value) {
  for (const TPriorityMap& p : Priorities) {
    if (p.Priority == Value) {
      if (!SetThreadPriority(FHandle.Get(), p.System)) RaiseLastError(L"The thread priority could not be set");
      return;
    }
  }
  throw EThread(L"Invalid thread priority " + std::to_wstring(static_cast<int>(Value)));
}

TThreadPriority TThread::Priority() const {
  const int system = GetThreadPriority(FHandle.Get());
  for (const TPriorityMap& p : Priorities)
    if (p.System == system) return p.Priority;
  return tpNormal;  // a value set outside this class
}

DWORD TThread::WaitFor() {
  if (GetCurrentThreadId() == FThreadID) throw EThread(L"A thread cannot wait for itself");
  if (!FStarted.load()) {
    if (FCreateSuspended) throw EThread(L"Cannot wait for a thread that was never started");
    AfterConstruction();
  }
  bool waited;
  if (IsMainThread())
    waited = WaitServing(FHandle.Get(), QS_SENDMESSAGE, ProcessSentMessages);
  else
    waited = WaitForSingleObject(FHandle.Get(), INFINITE) == WAIT_OBJECT_0;
  if (!waited) RaiseLastError(L"Waiting for the thread failed");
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

DWORD WaitForThreadPumping(TThread& Thread, const TThreadMessagePump& Pump) {
  if (!IsMainThread()) throw EThread(L"WaitForThreadPumping was called on a thread that is not the main thread");
  if (GetCurrentThreadId() == Thread.ThreadID()) throw EThread(L"A thread cannot wait for itself");
  if (!Thread.Started()) {
    // Created with CreateSuspended false: started now, as WaitFor would.
    Thread.AfterConstruction();
    if (!Thread.Started()) throw EThread(L"Cannot wait for a thread that was never started");
  }
  TDefaultPump defaultPump;
  const bool waited = WaitServing(Thread.Handle(), QS_ALLINPUT, [&]() -> DWORD {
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
  });
  if (defaultPump.QuitSeen) PostQuitMessage(defaultPump.QuitCode);
  if (!waited) RaiseLastError(L"Waiting for the thread failed");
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
