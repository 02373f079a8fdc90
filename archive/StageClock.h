#pragma once
// Where a restore's time goes: the time spent in each step of the workers'
// block pipeline, summed per step over all threads. Off unless a benchmark
// turns it on; a step then costs one flag test.
#include <array>
#include <atomic>
#include <cstdint>

enum TStage : int {
  stRead,           // reading the source
  stAuthenticate,   // the authentication code over the stored bytes
  stDecrypt,        // the key stream over the stored bytes
  stInflate,        // inflating, with what it waits for its source
  stWrite,          // writing the destination
  stCrc,            // the CRC-32 of what was written
  stReport,         // the progress report, a synchronised call to the window
  stWaitForRead,    // the authenticating thread waiting for a read block
  stWaitForFree,    // the reading thread waiting for a free block
  stWaitForBlock,   // the worker waiting for a ready block
  stWaitForWriter,  // the worker waiting for room in the write-behind
  stCount
};

namespace StageClock {
void Enable(bool On);
bool Enabled();
int64_t Ticks();
void Add(TStage Stage, int64_t Ticks);
// The seconds per step since the last call; the sums start again at zero.
std::array<double, stCount> Take();
const char* Name(TStage Stage);
}  // namespace StageClock

// Adds the time from here to the end of the scope to Stage.
class TStageSpan {
public:
  explicit TStageSpan(TStage Stage) : FStage(Stage), FStart(StageClock::Enabled() ? StageClock::Ticks() : 0) {}
  ~TStageSpan() {
    if (FStart != 0) StageClock::Add(FStage, StageClock::Ticks() - FStart);
  }
  TStageSpan(const TStageSpan&) = delete;
  TStageSpan& operator=(const TStageSpan&) = delete;

private:
  TStage FStage;
  int64_t FStart;
};
