/*
 * Keeps one atomic tick sum per stage behind a process-wide flag. Spans add performance-counter
 * ticks with relaxed atomics. Take turns the sums into seconds and starts them again at zero.
 */
#include "archive/StageClock.h"

#include <windows.h>

namespace {

// Function-local statics are made on first use, so they exist before any span reads them.
std::atomic<bool>& EnabledFlag() {
  static std::atomic<bool> on{false};
  return on;
}

std::array<std::atomic<int64_t>, stCount>& Sums() {
  static std::array<std::atomic<int64_t>, stCount> sums{};
  return sums;
}

}  // namespace

namespace StageClock {

void Enable(bool On) { EnabledFlag().store(On, std::memory_order_relaxed); }

bool Enabled() { return EnabledFlag().load(std::memory_order_relaxed); }

int64_t Ticks() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t.QuadPart;
}

void Add(TStage Stage, int64_t Ticks) { Sums()[Stage].fetch_add(Ticks, std::memory_order_relaxed); }

std::array<double, stCount> Take() {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  std::array<double, stCount> seconds{};
  for (int i = 0; i < stCount; ++i) {
    // exchange(0) reads and clears each sum in one step, so ticks added meanwhile land in this
    // result or the next. For example, 5,000,000 ticks at a frequency of 10,000,000 give 0.5
    // seconds.
    seconds[i] = static_cast<double>(Sums()[i].exchange(0)) / static_cast<double>(f.QuadPart);
  }
  return seconds;
}

const char* Name(TStage Stage) {
  static const char* const names[stCount] = {
      "read",          "authenticate",        "decrypt",        "inflate",        "write", "crc", "report",
      "wait for read", "wait for free block", "wait for block", "wait for writer"};
  return names[Stage];
}

}  // namespace StageClock
