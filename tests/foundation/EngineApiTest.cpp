// The engine's exit-code rule on what a wait for its process gives: the
// flag tells an exit code from a failure of the wait itself, and only the
// codes 1 to 6 are the engine's errors, whatever the high bits say.
#include "foundation/EngineApi.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "foundation/WinExecute.h"

namespace {

TEST(EngineApi, WhatAWaitedResultSays) {
  const struct {
    uint32_t Result;
    bool Exit;
    uint32_t Code;
    bool Error;
  } cases[] = {
      {0, true, 0, false},
      {EngineExitFlag | 1, true, 1, true},
      {EngineExitFlag | 6, true, 6, true},
      {EngineExitFlag | 7, true, 7, false},
      // A crash keeps its whole code: its low byte (5) is no engine error.
      {EngineExitFlag | 0xC0000005, true, 0xC0000005, false},
      {EngineExitFlag | STILL_ACTIVE, true, STILL_ACTIVE, false},
      // The wait's own outcomes carry no flag.
      {WAIT_TIMEOUT, false, WAIT_TIMEOUT, false},
      {ERROR_INVALID_HANDLE, false, ERROR_INVALID_HANDLE, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.Result);
    EXPECT_EQ(IsEngineExit(c.Result), c.Exit);
    EXPECT_EQ(EngineExitCode(c.Result), c.Code);
    EXPECT_EQ(IsEngineError(c.Result), c.Error);
  }
  // The process layer marks exit codes with the engine's flag.
  static_assert(ProcessExitFlag == EngineExitFlag);
}

TEST(EngineApi, TheMutexOfAUser) { EXPECT_EQ(EngineMutexName(L"S-1-5-21-1-2-3-1001"), L"Corvane-S-1-5-21-1-2-3-1001"); }

}  // namespace
