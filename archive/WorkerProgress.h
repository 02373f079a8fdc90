#pragma once
// A worker's progress kept for the thread that waits for it: the worker
// (any of its threads) reports its passes and counts here without waiting
// for anybody, and the waiting thread hands what changed to its handler at
// a pace of its own. The window of a long run thus never holds the worker,
// and a worker never holds the window.
#include <cstdint>

#include "archive/CBFunctions.h"
#include "platform/SlimLock.h"

class TWorkerProgress {
public:
  // As a progress handler is called: a negative Count starts a pass of
  // -Count bytes, any other is the bytes done in the pass so far.
  void Report(TFileAction Action, int64_t Count, bool SpeedLimit);
  // Calls Handler with what was reported since the last call, as the
  // worker reported it: the total of a pass begun meanwhile first (only
  // the latest, when several began), then the count when it moved. On the
  // waiting thread only; Handler runs without the lock.
  void Serve(const TFileProgressEvent& Handler);

private:
  struct TState {
    TFileAction Action = acNone;
    bool SpeedLimit = false;
    int64_t Total = 0;
    int64_t Count = 0;
    uint32_t Pass = 0;     // passes begun
    bool Counted = false;  // a count was reported in this pass
  };
  TSlimLock FLock;
  TState FState;  // under FLock
  // The waiting thread's side: what its handler was given last.
  uint32_t FServedPass = 0;
  int64_t FServedCount = -1;
};
