#include "archive/WorkerProgress.h"

#include <mutex>

void TWorkerProgress::Report(TFileAction Action, int64_t Count, bool SpeedLimit) {
  const std::lock_guard lock(FLock);
  FAction = Action;
  FSpeedLimit = SpeedLimit;
  if (Count < 0) {
    FTotal = -Count;
    FCount = 0;
    FCounted = false;
    ++FPass;
  } else {
    FCount = Count;
    FCounted = true;
  }
}

void TWorkerProgress::Serve(const TFileProgressEvent& Handler) {
  TFileAction action;
  int64_t total, count;
  uint32_t pass;
  bool counted, speedLimit;
  {
    const std::lock_guard lock(FLock);
    action = FAction;
    total = FTotal;
    count = FCount;
    pass = FPass;
    counted = FCounted;
    speedLimit = FSpeedLimit;
  }
  if (!Handler) return;
  if (pass != FServedPass) {
    FServedPass = pass;
    FServedCount = -1;
    Handler(action, -total, speedLimit);
  }
  if (counted && count != FServedCount) {
    FServedCount = count;
    Handler(action, count, speedLimit);
  }
}
