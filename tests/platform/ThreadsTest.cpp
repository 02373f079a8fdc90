#include "platform/Threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// A worker whose run is a function of the test. It ends its run in its own
// destructor, as the header asks of every derived class.
class TTestThread : public TThread {
public:
  using TBody = std::function<void(TTestThread&)>;
  explicit TTestThread(bool CreateSuspended, TBody Body) : TThread(CreateSuspended), FBody(std::move(Body)) {}
  ~TTestThread() override {
    if (!Started()) return;
    try {
      WaitFor();
    } catch (...) {
    }
  }
  // Synchronize is protected; the body reaches it through here.
  void Sync(std::function<void()> Method) { Synchronize(std::move(Method)); }
  void SetResult(DWORD Value) { SetReturnValue(Value); }

protected:
  void Execute() override { FBody(*this); }

private:
  TBody FBody;
};

// Serves whatever an earlier test left behind, so SyncEvent starts reset.
void DrainCalls() {
  while (CheckSynchronize()) {
  }
}

// A message-only window of the main thread whose procedure counts the
// WM_APP messages it gets and signals Seen for each.
class TMessageWindow {
public:
  TMessageWindow() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"CorvaneThreadsTestWindow";
    RegisterClassW(&wc);  // fails harmlessly when a test registered it before
    FWnd = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, this);
    SetWindowLongPtrW(FWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~TMessageWindow() { DestroyWindow(FWnd); }
  HWND Wnd() const { return FWnd; }

  std::atomic<int> Count{0};
  TEvent Seen{false};

private:
  static LRESULT CALLBACK Proc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<TMessageWindow*>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
    if (self && msg == WM_APP) {
      ++self->Count;
      self->Seen.SetEvent();
      return 0;
    }
    return DefWindowProcW(wnd, msg, wp, lp);
  }
  HWND FWnd = nullptr;
};

TEST(MainThread, IsTheThreadThatStartedTheProgram) {
  EXPECT_EQ(MainThreadID(), GetCurrentThreadId());
  EXPECT_TRUE(IsMainThread());
  EXPECT_EQ(TThread::Current(), nullptr);

  std::atomic<bool> workerIsMain{true};
  std::thread other([&] { workerIsMain = IsMainThread(); });
  other.join();
  EXPECT_FALSE(workerIsMain);
}

TEST(MainThread, CanBeNamedExplicitly) {
  const DWORD me = GetCurrentThreadId();
  DWORD otherId = 0;
  TEvent ready(false), go(false);
  std::thread other([&] {
    otherId = GetCurrentThreadId();
    ready.SetEvent();
    go.WaitFor();
  });
  ASSERT_EQ(ready.WaitFor(30000), wrSignaled);
  EXPECT_EQ(SetMainThread(otherId), me);
  EXPECT_FALSE(IsMainThread());
  EXPECT_THROW(CheckSynchronize(), EThread);
  EXPECT_EQ(SetMainThread(), otherId);  // back to this one
  EXPECT_TRUE(IsMainThread());
  go.SetEvent();
  other.join();
}

TEST(Synchronize, OnTheMainThreadRunsTheCallDirectly) {
  DWORD ranOn = 0;
  TThread::Synchronize(nullptr, [&] { ranOn = GetCurrentThreadId(); });
  EXPECT_EQ(ranOn, GetCurrentThreadId());
  EXPECT_THROW(TThread::Synchronize(nullptr, [] { throw EConvertError(L"direct"); }), EConvertError);
}

TEST(Synchronize, RunsOnTheMainThreadAndBlocksTheWorker) {
  DrainCalls();
  struct {
    DWORD RanOn = 0;
    bool WorkerWentOn = false;
    bool ThreadAliveDuringCall = false;
    int Answer = 0;
    int WorkerSaw = 0;
  } probe;
  TTestThread t(true, [&](TTestThread& self) {
    self.Sync([&] {
      probe.RanOn = GetCurrentThreadId();
      // The worker waits for this call: it can neither go on nor end.
      probe.ThreadAliveDuringCall = WaitForSingleObject(self.Handle(), 100) == WAIT_TIMEOUT;
      probe.WorkerWentOn = probe.WorkerSaw != 0;
      probe.Answer = 42;
    });
    probe.WorkerSaw = probe.Answer;  // written by the call, read after it returned
  });
  t.Start();
  t.WaitFor();
  EXPECT_EQ(probe.RanOn, GetCurrentThreadId());
  EXPECT_TRUE(probe.ThreadAliveDuringCall);
  EXPECT_FALSE(probe.WorkerWentOn);
  EXPECT_EQ(probe.WorkerSaw, 42);
  EXPECT_TRUE(t.FatalException().empty());
}

TEST(Synchronize, CarriesTheCallsExceptionBackToTheWorker) {
  DrainCalls();
  std::wstring caught;
  bool caughtOnWorker = false;
  bool sawStd = false;
  TTestThread t(true, [&](TTestThread& self) {
    try {
      self.Sync([] { throw EConvertError(L"bad value"); });
    } catch (const EConvertError& e) {  // the class survives the trip
      caught = e.Message();
      caughtOnWorker = GetCurrentThreadId() == self.ThreadID();
    }
    try {
      self.Sync([] { throw std::out_of_range("range"); });
    } catch (const std::out_of_range&) {
      sawStd = true;
    }
  });
  t.Start();
  WaitForThreadPumping(t);
  EXPECT_EQ(caught, L"bad value");
  EXPECT_TRUE(caughtOnWorker);
  EXPECT_TRUE(sawStd);
  EXPECT_TRUE(t.FatalException().empty());
}

TEST(Synchronize, WakesAMainLoopThatWaitsOnSyncEvent) {
  DrainCalls();
  int calls = 0;
  TTestThread t(true, [&](TTestThread& self) {
    for (int i = 0; i < 3; ++i) self.Sync([&] { ++calls; });
  });
  t.Start();
  // The program's own loop: wait for calls, messages or the end of the thread.
  for (;;) {
    const HANDLE handles[2] = {SyncEvent(), t.Handle()};
    const DWORD wait = MsgWaitForMultipleObjectsEx(2, handles, 30000, QS_ALLINPUT, 0);
    ASSERT_NE(wait, WAIT_TIMEOUT);
    ASSERT_NE(wait, WAIT_FAILED);
    if (wait == WAIT_OBJECT_0) {
      EXPECT_TRUE(CheckSynchronize());
    } else if (wait == WAIT_OBJECT_0 + 1) {
      break;
    } else {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
  }
  EXPECT_EQ(calls, 3);
  EXPECT_FALSE(CheckSynchronize());  // nothing left
}

TEST(Synchronize, CheckSynchronizeOffTheMainThreadRaises) {
  bool raised = false;
  TTestThread t(true, [&](TTestThread&) {
    try {
      CheckSynchronize();
    } catch (const EThread&) {
      raised = true;
    }
  });
  t.Start();
  t.WaitFor();
  EXPECT_TRUE(raised);
}

// The copy thread's pause: a manual-reset event the worker waits on before
// every block, reset by the UI thread (here from the progress call itself).
TEST(Pause, AWorkerHoldsAtItsEventUntilResumed) {
  DrainCalls();
  constexpr int Blocks = 6;
  constexpr int PauseAfter = 3;
  TEvent pause(true);
  std::atomic<int> blocksDone{0};
  bool pausedInCall = false;
  TTestThread t(true, [&](TTestThread& self) {
    for (int i = 0; i < Blocks; ++i) {
      pause.WaitFor();
      const int done = ++blocksDone;
      self.Sync([&, done] {
        if (done == PauseAfter) {
          pause.ResetEvent();
          pausedInCall = true;
        }
      });
    }
  });
  t.Start();
  while (!pausedInCall) CheckSynchronize(30000);
  // The call has returned; the worker now sits at the reset event.
  EXPECT_EQ(WaitForSingleObject(t.Handle(), 200), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(blocksDone.load(), PauseAfter);
  EXPECT_FALSE(t.Finished());
  pause.SetEvent();
  WaitForThreadPumping(t);
  EXPECT_EQ(blocksDone.load(), Blocks);
  EXPECT_TRUE(t.Finished());
}

TEST(Pause, PausedBeforeTheFirstBlockReadsNothing) {
  TEvent pause(false);
  TEvent atGate(false);
  std::atomic<int> blocksDone{0};
  TTestThread t(true, [&](TTestThread&) {
    atGate.SetEvent();
    pause.WaitFor();
    ++blocksDone;
  });
  t.Start();
  ASSERT_EQ(atGate.WaitFor(30000), wrSignaled);
  EXPECT_EQ(WaitForSingleObject(t.Handle(), 200), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(blocksDone.load(), 0);
  pause.SetEvent();
  t.WaitFor();
  EXPECT_EQ(blocksDone.load(), 1);
}

TEST(Event, IsManualResetAndMoveOnly) {
  TEvent e(true);
  EXPECT_NE(e.Handle(), nullptr);
  EXPECT_EQ(e.WaitFor(0), wrSignaled);
  EXPECT_EQ(e.WaitFor(0), wrSignaled);  // stays signalled: manual reset
  EXPECT_TRUE(e.ResetEvent());
  EXPECT_EQ(e.WaitFor(0), wrTimeout);
  EXPECT_TRUE(e.SetEvent());

  TEvent moved(std::move(e));
  EXPECT_EQ(moved.WaitFor(0), wrSignaled);
  // The moved-from event owns nothing (and never passes for the process).
  EXPECT_EQ(e.Handle(), nullptr);
  EXPECT_FALSE(e.SetEvent());
  EXPECT_EQ(e.WaitFor(0), wrError);

  TEvent off(false);
  EXPECT_EQ(off.WaitFor(10), wrTimeout);
  off = std::move(moved);
  EXPECT_EQ(off.WaitFor(0), wrSignaled);
  static_assert(!std::is_copy_constructible_v<TEvent>);
}

// What the worker's own stack keeps: the thread object is freed while the
// worker still runs.
struct TReleaseProbe {
  TEvent Queued{false};
  std::atomic<bool> CallRan{false};
  std::atomic<bool> Released{false};
  std::atomic<bool> TerminatedSeen{false};
};

class TBlockedInSync : public TThread {
public:
  explicit TBlockedInSync(std::shared_ptr<TReleaseProbe> Probe) : TThread(true), FProbe(std::move(Probe)) {}
  std::function<void()> BeforeCall;

protected:
  void Execute() override {
    auto probe = FProbe;  // outlives the object
    try {
      Synchronize(BeforeCall ? BeforeCall : [probe] { probe->CallRan = true; });
    } catch (const EThreadReleased&) {
      probe->Released = true;
      probe->TerminatedSeen = Terminated();
      throw;
    }
  }

private:
  std::shared_ptr<TReleaseProbe> FProbe;
};

TEST(Destruction, WhileAWorkerWaitsInSynchronizeEndsCleanly) {
  DrainCalls();
  auto probe = std::make_shared<TReleaseProbe>();
  auto t = std::make_unique<TBlockedInSync>(probe);
  t->Start();
  // SyncEvent is signalled once the call is queued: the worker now waits.
  ASSERT_EQ(WaitForSingleObject(SyncEvent(), 30000), WAIT_OBJECT_0);
  t.reset();  // on the main thread, the call not served
  EXPECT_TRUE(probe->Released);
  EXPECT_TRUE(probe->TerminatedSeen);
  EXPECT_FALSE(probe->CallRan);
  EXPECT_FALSE(CheckSynchronize());  // the released call was dropped, not left queued
}

// The progress handler lets the message loop run and a message frees the
// worker: the call under way frees its own thread.
TEST(Destruction, FromInsideTheWorkersOwnCallEndsCleanly) {
  DrainCalls();
  auto probe = std::make_shared<TReleaseProbe>();
  auto t = std::make_unique<TBlockedInSync>(probe);
  bool freedInCall = false;
  t->BeforeCall = [&] {
    t.reset();
    freedInCall = true;
  };
  t->Start();
  while (!freedInCall) CheckSynchronize(30000);
  EXPECT_EQ(t, nullptr);
  EXPECT_TRUE(probe->Released);
}

TEST(Destruction, OfAThreadNeverStartedDoesNotRunExecute) {
  bool ran = false;
  {
    TTestThread t(true, [&](TTestThread&) { ran = true; });
  }
  EXPECT_FALSE(ran);
}

// A worker that runs until it is told to stop and relies on the base
// destructor for that.
class TPoller : public TThread {
public:
  explicit TPoller(std::shared_ptr<TReleaseProbe> Probe) : TThread(true), FProbe(std::move(Probe)) {}

protected:
  void Execute() override {
    auto probe = FProbe;
    probe->Queued.SetEvent();
    while (!Terminated()) SwitchToThread();
    probe->TerminatedSeen = true;
  }

private:
  std::shared_ptr<TReleaseProbe> FProbe;
};

TEST(Destruction, SetsTerminatedAndWaitsForTheWorker) {
  auto probe = std::make_shared<TReleaseProbe>();
  auto t = std::make_unique<TPoller>(probe);
  t->Start();
  ASSERT_EQ(probe->Queued.WaitFor(30000), wrSignaled);
  t.reset();
  EXPECT_TRUE(probe->TerminatedSeen);  // set before the destructor returned
}

TEST(WaitForThreadPumping, ServesThousandsOfCallsPromptly) {
  DrainCalls();
  constexpr int Calls = 5000;
  int served = 0;
  bool allOnMain = true;
  const DWORD main = GetCurrentThreadId();
  TTestThread t(true, [&](TTestThread& self) {
    for (int i = 0; i < Calls; ++i)
      self.Sync([&] {
        ++served;
        allOnMain = allOnMain && GetCurrentThreadId() == main;
      });
  });
  t.Start();
  WaitForThreadPumping(t);
  EXPECT_TRUE(t.Finished());
  EXPECT_EQ(served, Calls);
  EXPECT_TRUE(allOnMain);
}

TEST(WaitFor, OnTheMainThreadServesCalls) {
  DrainCalls();
  constexpr int Calls = 2000;
  int served = 0;
  TTestThread t(true, [&](TTestThread& self) {
    for (int i = 0; i < Calls; ++i) self.Sync([&] { ++served; });
    self.SetResult(7);
  });
  t.Start();
  EXPECT_EQ(t.WaitFor(), 7u);
  EXPECT_EQ(served, Calls);
}

TEST(WaitForThreadPumping, DispatchesMessagesWhileItWaits) {
  DrainCalls();
  TMessageWindow window;
  ASSERT_NE(window.Wnd(), nullptr);
  bool seen = false;
  TTestThread t(true, [&](TTestThread& self) {
    self.Sync([] {});
    PostMessageW(window.Wnd(), WM_APP, 0, 0);
    // Only the pump of the waiting main thread can deliver it.
    seen = window.Seen.WaitFor(30000) == wrSignaled;
    self.Sync([] {});
  });
  t.Start();
  WaitForThreadPumping(t);
  EXPECT_TRUE(seen);
  EXPECT_EQ(window.Count.load(), 1);
}

TEST(WaitForThreadPumping, RunsTheCallersPumpWhichMayRefuseMessages) {
  DrainCalls();
  TMessageWindow window;
  constexpr UINT Refused = WM_APP + 1;
  int pumpRuns = 0;
  bool seen = false;
  int served = 0;
  TTestThread t(true, [&](TTestThread& self) {
    PostMessageW(window.Wnd(), Refused, 0, 0);
    PostMessageW(window.Wnd(), WM_APP, 0, 0);
    seen = window.Seen.WaitFor(30000) == wrSignaled;
    for (int i = 0; i < 1000; ++i) self.Sync([&] { ++served; });
  });
  // Dispatches everything but the refused message, which stays queued.
  auto pump = [&] {
    ++pumpRuns;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, Refused - 1, PM_REMOVE) ||
           PeekMessageW(&msg, nullptr, Refused + 1, 0xFFFFFFFF, PM_REMOVE))
      DispatchMessageW(&msg);
  };
  t.Start();
  WaitForThreadPumping(t, pump);
  EXPECT_TRUE(seen);
  EXPECT_GE(pumpRuns, 1);
  EXPECT_EQ(served, 1000);
  MSG msg;
  EXPECT_TRUE(PeekMessageW(&msg, window.Wnd(), Refused, Refused, PM_REMOVE));
}

struct TPumpCase {
  const char* Name;
  void (*Pump)();
};

void DispatchAll() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}
void RefuseApp() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, WM_APP - 1, PM_REMOVE) ||
         PeekMessageW(&msg, nullptr, WM_APP + 1, 0xFFFFFFFF, PM_REMOVE))
    DispatchMessageW(&msg);
}
// What foundation's ProcessPendingMessages does.
void RepostQuit() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    DispatchMessageW(&msg);
  }
}
void NeverLook() {}

TEST(WaitForThreadPumping, EndsAndServesCallsWhateverTheCallersPumpDoes) {
  const TPumpCase cases[] = {
      {"dispatches everything", DispatchAll},
      {"refuses a message", RefuseApp},
      {"posts WM_QUIT again", RepostQuit},
      {"never looks at the queue", NeverLook},
  };
  TMessageWindow window;
  for (const TPumpCase& c : cases) {
    SCOPED_TRACE(c.Name);
    DrainCalls();
    int pumpRuns = 0;
    int served = 0;
    TTestThread t(true, [&](TTestThread& self) {
      for (int i = 0; i < 1000; ++i) self.Sync([&] { ++served; });
    });
    PostMessageW(window.Wnd(), WM_APP, 0, 0);
    PostQuitMessage(9);
    t.Start();
    WaitForThreadPumping(t, [&] {
      ++pumpRuns;
      c.Pump();
    });
    EXPECT_EQ(served, 1000);
    EXPECT_GE(pumpRuns, 1);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
}

TEST(WaitForThreadPumping, KeepsAQuitMessageForTheProgramsLoop) {
  DrainCalls();
  const DWORD main = GetCurrentThreadId();
  TTestThread t(true, [&](TTestThread& self) {
    PostThreadMessageW(main, WM_QUIT, 7, 0);
    for (int i = 0; i < 100; ++i) self.Sync([] {});
  });
  t.Start();
  WaitForThreadPumping(t);
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 7u);
}

// The tick runs while the thread works, also while a stream of calls keeps
// the wait busy (the thread goes on until it has seen three ticks, else
// gives up after ten seconds), and once more after its end.
TEST(WaitForThreadPumping, RunsTheTickWhileTheThreadWorksAndAfterItsEnd) {
  struct TCase {
    const char* Name;
    bool Calls;  // the thread makes calls while it waits for the ticks
  } cases[] = {{"quiet thread", false}, {"thread busy with calls", true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    DrainCalls();
    std::atomic<int> ticks{0};
    bool sawThree = false;
    TTestThread t(true, [&](TTestThread& self) {
      const uint64_t giveUp = GetTickCount64() + 10000;
      while (ticks.load() < 3 && GetTickCount64() < giveUp) {
        if (c.Calls) {
          self.Sync([] {});
        } else {
          Sleep(1);
        }
      }
      sawThree = ticks.load() >= 3;
    });
    t.Start();
    bool endSeen = false;
    WaitForThreadPumping(t, {}, [&] {
      ++ticks;
      endSeen = t.Finished();
    });
    EXPECT_TRUE(sawThree);
    EXPECT_TRUE(endSeen);  // the last tick came after the end
  }
}

TEST(WaitForThreadPumping, ReturnsForAThreadThatMakesNoCalls) {
  TTestThread t(true, [](TTestThread&) {});
  t.Start();
  WaitForThreadPumping(t);
  EXPECT_TRUE(t.Finished());
  EXPECT_FALSE(CheckSynchronize());
}

struct TFatalCase {
  const char* Name;
  std::function<void()> Raise;
  std::wstring Text;
};

TEST(Execute, AnExceptionIsKeptAndDoesNotEndTheProcess) {
  const TFatalCase cases[] = {
      {"suite exception", [] { throw EConvertError(L"not a number"); }, L"not a number"},
      {"std exception", [] { throw std::runtime_error("disk gone"); }, L"disk gone"},
      {"anything else", [] { throw 5; }, L"Unknown exception"},
  };
  for (const TFatalCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTestThread t(true, [&](TTestThread&) { c.Raise(); });
    t.Start();
    WaitForThreadPumping(t);
    EXPECT_TRUE(t.Finished());
    EXPECT_EQ(t.FatalException(), c.Text);
    EXPECT_TRUE(t.FatalExceptionPtr());
  }
  TTestThread fine(true, [](TTestThread&) {});
  fine.Start();
  fine.WaitFor();
  EXPECT_TRUE(fine.FatalException().empty());
  EXPECT_FALSE(fine.FatalExceptionPtr());
}

TEST(Thread, KnowsItsIdentity) {
  TThread* current = nullptr;
  DWORD id = 0;
  TTestThread t(true, [&](TTestThread&) {
    current = TThread::Current();
    id = GetCurrentThreadId();
  });
  EXPECT_NE(t.Handle(), nullptr);
  EXPECT_NE(t.ThreadID(), 0u);
  EXPECT_FALSE(t.Started());
  t.Start();
  t.WaitFor();
  EXPECT_EQ(current, &t);
  EXPECT_EQ(id, t.ThreadID());
}

TEST(Thread, StartsOnceAndOnlyWhenAsked) {
  std::atomic<int> runs{0};
  TTestThread t(true, [&](TTestThread&) { ++runs; });
  EXPECT_THROW(t.WaitFor(), EThread);  // suspended and never started
  t.Start();
  EXPECT_THROW(t.Start(), EThread);
  t.WaitFor();
  EXPECT_EQ(runs.load(), 1);
  EXPECT_THROW(t.Start(), EThread);
}

TEST(Thread, CreatedNotSuspendedRunsWithoutStart) {
  TEvent ran(false);
  auto t = MakeThread<TTestThread>(false, [&](TTestThread&) { ran.SetEvent(); });
  EXPECT_EQ(ran.WaitFor(30000), wrSignaled);
  EXPECT_THROW(t->Start(), EThread);
  t->WaitFor();
  EXPECT_TRUE(t->Finished());
}

TEST(Thread, TerminateSetsTheFlagThatDoneReads) {
  TEvent release(false);
  bool sawTerminated = false;
  TTestThread t(true, [&](TTestThread& self) {
    release.WaitFor();
    sawTerminated = self.Terminated();
  });
  t.Start();
  EXPECT_FALSE(t.Terminated());
  t.Terminate();
  EXPECT_TRUE(t.Terminated());
  release.SetEvent();
  t.WaitFor();
  EXPECT_TRUE(sawTerminated);
}

TEST(Thread, TakesEveryPriority) {
  const TThreadPriority priorities[] = {tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical};
  TTestThread t(true, [](TTestThread&) {});
  for (TThreadPriority p : priorities) {
    SCOPED_TRACE(static_cast<int>(p));
    t.SetPriority(p);
    EXPECT_EQ(t.Priority(), p);
  }
  t.SetPriority(tpNormal);
}

}  // namespace

namespace {

// What one run on a reused OS thread must report as its own, whatever the
// run before it on the same OS thread left.
struct TReuseCase {
  const char* Name;
  std::function<void(TTestThread&)> Body;
  TThreadPriority Priority;
  bool TerminateFirst;
  DWORD ReturnValue;
  std::wstring Fatal;
};

int SystemPriorityOf(TThreadPriority Value) {
  switch (Value) {
    case tpLowest: return THREAD_PRIORITY_LOWEST;
    case tpHigher: return THREAD_PRIORITY_ABOVE_NORMAL;
    default: return THREAD_PRIORITY_NORMAL;
  }
}

}  // namespace

TEST(Reuse, EachRunOnTheSameOsThreadReportsOnlyItsOwnOutcome) {
  DrainCalls();
  const TReuseCase cases[] = {
      {"return value at a lower priority", [](TTestThread& t) { t.SetResult(7); }, tpLowest, false, 7, L""},
      {"exception", [](TTestThread&) { throw EConvertError(L"bad number"); }, tpNormal, false, 0, L"bad number"},
      {"terminated before it ran", [](TTestThread& t) { t.SetResult(t.Terminated() ? 3 : 4); }, tpNormal, true, 3, L""},
      {"synchronised call while the main thread waits pumping",
       [](TTestThread& t) {
         DWORD onMain = 0;
         t.Sync([&] { onMain = IsMainThread() ? 9 : 1; });
         t.SetResult(onMain);
       },
       tpHigher, false, 9, L""},
      {"nothing at all", [](TTestThread&) {}, tpNormal, false, 0, L""},
  };
  DWORD previous = 0;
  for (const TReuseCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TThread* current = nullptr;
    int priority = THREAD_PRIORITY_ERROR_RETURN;
    TTestThread t(true, [&](TTestThread& self) {
      current = TThread::Current();
      priority = GetThreadPriority(GetCurrentThread());
      c.Body(self);
    });
    // The previous run's OS thread is idle again and the next one taken.
    if (previous != 0) {
      EXPECT_EQ(t.ThreadID(), previous);
    }
    t.SetPriority(c.Priority);
    if (c.TerminateFirst) t.Terminate();
    t.Start();
    EXPECT_EQ(WaitForThreadPumping(t), c.ReturnValue);
    EXPECT_TRUE(t.Finished());
    EXPECT_EQ(current, &t);
    EXPECT_EQ(priority, SystemPriorityOf(c.Priority));
    EXPECT_EQ(t.FatalException(), c.Fatal);
    EXPECT_EQ(static_cast<bool>(t.FatalExceptionPtr()), !c.Fatal.empty());
    EXPECT_EQ(t.Terminated(), c.TerminateFirst);
    previous = t.ThreadID();
  }
}

// The OS thread of a finished run goes on to another object; the finished
// object still answers for itself, also to that other object.
TEST(Reuse, AFinishedRunIsWaitedForAtOnceEvenFromItsOldOsThread) {
  TTestThread first(true, [](TTestThread& t) { t.SetResult(42); });
  first.Start();
  EXPECT_EQ(first.WaitFor(), 42u);
  DWORD seen = 0;
  bool raised = false;
  TTestThread second(true, [&](TTestThread&) {
    try {
      seen = first.WaitFor();
    } catch (const EThread&) {
      raised = true;
    }
  });
  ASSERT_EQ(second.ThreadID(), first.ThreadID());
  second.Start();
  second.WaitFor();
  EXPECT_FALSE(raised);  // it runs on the same OS thread but is not waiting for itself
  EXPECT_EQ(seen, 42u);
  EXPECT_EQ(WaitForSingleObject(first.Handle(), 0), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_EQ(first.WaitFor(), 42u);
  EXPECT_EQ(WaitForThreadPumping(first), 42u);
}

TEST(Reuse, AThreadFreedUnstartedGivesItsOsThreadBackAtNormalPriority) {
  bool ran = false;
  DWORD id = 0;
  {
    TTestThread unused(true, [&](TTestThread&) { ran = true; });
    unused.SetPriority(tpLowest);
    id = unused.ThreadID();
  }
  int priority = THREAD_PRIORITY_ERROR_RETURN;
  TTestThread next(true, [&](TTestThread&) { priority = GetThreadPriority(GetCurrentThread()); });
  EXPECT_EQ(next.ThreadID(), id);
  next.Start();
  next.WaitFor();
  EXPECT_FALSE(ran);
  EXPECT_EQ(priority, THREAD_PRIORITY_NORMAL);
}

// Runs never queue behind the pool's limit: every run here waits until all
// have begun, which only works when each has an OS thread of its own.
TEST(Reuse, MoreThreadsAtOnceThanThePoolKeepsAllComplete) {
  constexpr int Count = ThreadPoolIdleLimit * 3;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    std::atomic<int> begun{0};
    TEvent all(false);
    std::vector<std::unique_ptr<TTestThread>> threads;
    for (int i = 0; i < Count; ++i) {
      threads.push_back(std::make_unique<TTestThread>(true, [&](TTestThread& t) {
        if (++begun == Count) all.SetEvent();
        t.SetResult(all.WaitFor(30000) == wrSignaled ? 1 : 0);
      }));
    }
    for (auto& t : threads) t->Start();
    std::set<DWORD> ids;
    for (auto& t : threads) {
      EXPECT_EQ(t->WaitFor(), 1u);
      ids.insert(t->ThreadID());
    }
    EXPECT_EQ(ids.size(), static_cast<size_t>(Count));
  }
}

// Work shorter than a handoff runs on the calling thread, and the object
// still answers as one that ran on the pool: finished, its return value,
// its signalled handle, no second start.
TEST(OnCaller, RunsOnTheCallingThreadAndEndsAsAPooledRun) {
  DrainCalls();
  DWORD ranOn = 0;
  TThread* current = nullptr;
  bool synchronised = false;
  TTestThread t(true, [&](TTestThread& self) {
    ranOn = GetCurrentThreadId();
    current = TThread::Current();
    self.Sync([&] { synchronised = true; });
    self.SetResult(5);
  });
  t.RunOnCaller();
  EXPECT_EQ(ranOn, GetCurrentThreadId());
  EXPECT_EQ(current, &t);
  EXPECT_TRUE(synchronised);
  EXPECT_EQ(TThread::Current(), nullptr);
  EXPECT_TRUE(t.Started());
  EXPECT_TRUE(t.Finished());
  EXPECT_EQ(t.ThreadID(), GetCurrentThreadId());
  EXPECT_EQ(WaitForSingleObject(t.Handle(), 0), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_EQ(t.WaitFor(), 5u);
  EXPECT_EQ(WaitForThreadPumping(t), 5u);
  EXPECT_THROW(t.Start(), EThread);
  EXPECT_THROW(t.RunOnCaller(), EThread);
}

// What escapes the run is kept as in a pooled run, never thrown at the
// caller; a run inside another object's Execute on a pool thread gives that
// object back as the current one, and its synchronised call reaches the
// main thread.
TEST(OnCaller, KeepsWhatEscapesAndNestsInsideAPooledRun) {
  DrainCalls();
  TTestThread failing(true, [](TTestThread&) { throw std::runtime_error("broken"); });
  EXPECT_NO_THROW(failing.RunOnCaller());
  EXPECT_TRUE(failing.Finished());
  EXPECT_EQ(failing.FatalException(), L"broken");
  EXPECT_TRUE(static_cast<bool>(failing.FatalExceptionPtr()));

  DWORD mainRan = 0, innerRan = 0;
  TThread *innerCurrent = nullptr, *outerAfter = nullptr;
  TTestThread outer(true, [&](TTestThread& self) {
    TTestThread inner(true, [&](TTestThread& in) {
      innerRan = GetCurrentThreadId();
      innerCurrent = TThread::Current();
      in.Sync([&] { mainRan = GetCurrentThreadId(); });
    });
    inner.RunOnCaller();
    outerAfter = TThread::Current();
    EXPECT_EQ(innerRan, self.ThreadID());
  });
  outer.Start();
  outer.WaitFor();
  EXPECT_NE(innerCurrent, nullptr);
  EXPECT_NE(innerCurrent, &outer);
  EXPECT_EQ(outerAfter, &outer);
  EXPECT_EQ(mainRan, GetCurrentThreadId());
}
