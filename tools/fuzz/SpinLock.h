#pragma once
// The fuzzer's lock of its own heap and memory file system: taken around
// every block and every file call, almost always by the one thread that
// runs the input, and held for a few instructions. An atomic flag costs
// less than the system's slim lock, whose release under Wine looks for
// waiters to wake every time. A waiting thread yields its time slice.
// Fits std::lock_guard.
#include <windows.h>

#include <atomic>

class TSpinLock {
public:
  TSpinLock() = default;
  TSpinLock(const TSpinLock&) = delete;
  TSpinLock& operator=(const TSpinLock&) = delete;

  void lock() {
    while (FHeld.exchange(true, std::memory_order_acquire)) {
      while (FHeld.load(std::memory_order_relaxed)) SwitchToThread();
    }
  }
  void unlock() { FHeld.store(false, std::memory_order_release); }

private:
  std::atomic<bool> FHeld{false};
};
