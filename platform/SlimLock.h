#pragma once
// A lock and a condition for threads of one process, on the system's slim
// reader/writer lock and condition variable. Neither needs a kernel object:
// an uncontended lock stays in user mode, and a wake-up reaches only a
// thread that actually waits. They fit std::unique_lock and
// std::lock_guard.
#include <windows.h>

#include <mutex>

class TSlimLock {
public:
  TSlimLock() = default;
  TSlimLock(const TSlimLock&) = delete;
  TSlimLock& operator=(const TSlimLock&) = delete;

  void lock() { AcquireSRWLockExclusive(&FLock); }
  bool try_lock() { return TryAcquireSRWLockExclusive(&FLock) != 0; }
  void unlock() { ReleaseSRWLockExclusive(&FLock); }

private:
  friend class TSlimCondition;
  SRWLOCK FLock = SRWLOCK_INIT;
};

class TSlimCondition {
public:
  TSlimCondition() = default;
  TSlimCondition(const TSlimCondition&) = delete;
  TSlimCondition& operator=(const TSlimCondition&) = delete;

  // Waits until Ready holds; Lock is held whenever Ready runs.
  template <class Predicate>
  void wait(std::unique_lock<TSlimLock>& Lock, Predicate Ready) {
    while (!Ready()) SleepConditionVariableSRW(&FCondition, &Lock.mutex()->FLock, INFINITE, 0);
  }
  void notify_one() { WakeConditionVariable(&FCondition); }
  void notify_all() { WakeAllConditionVariable(&FCondition); }

private:
  CONDITION_VARIABLE FCondition = CONDITION_VARIABLE_INIT;
};
