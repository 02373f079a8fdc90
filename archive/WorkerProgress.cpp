/*
 * Report overwrites one shared snapshot under the lock, so the worker never waits for the handler.
 * Serve copies the snapshot and hands on only what changed, a pass's total before its count.
 */
#include "archive/WorkerProgress.h"

#include <mutex>

void TWorkerProgress::Report(TFileAction Action, int64_t Count, bool SpeedLimit) {
  const std::lock_guard lock(FLock);
  FState.Action = Action;
  FState.SpeedLimit = SpeedLimit;
  if (Count < 0) {
    FState.Total = -Count;
    FState.Count = 0;
    FState.Counted = false;
    ++FState.Pass;
  } else {
    FState.Count = Count;
    FState.Counted = true;
  }
}

void TWorkerProgress::Serve(const TFileProgressEvent& Handler) {
  if (!Handler) return;
  TState state;
  {
    const std::lock_guard lock(FLock);
    state = FState;
  }
  if (state.Pass != FServedPass) {
    FServedPass = state.Pass;
    // With -1 the first count of a new pass, even 0, counts as moved.
    FServedCount = -1;
    Handler(state.Action, -state.Total, state.SpeedLimit);
  }
  if (state.Counted && state.Count != FServedCount) {
    FServedCount = state.Count;
    Handler(state.Action, state.Count, state.SpeedLimit);
  }
}
