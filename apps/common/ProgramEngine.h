#pragma once
// What a run of the engine ended with, as every program reports it: the
// result code and the text of the error box or log line; and the text of a
// missing engine.
#include <cstdint>
#include <string>

// Code: -1 still running (a poll), 0 success, 1 to 255 the engine's exit
// code (one beyond a byte, such as 256 whose low byte is 0 or a crash's
// status, is 255 with the general text and the full code, never success),
// 7 not started, 8 the wait failed. Message for any code but 0 and -1.
struct TEngineResult {
  int Code = 0;
  std::wstring Message;
};

// For what WaitForProcess returned.
TEngineResult DecodeEngineWait(uint32_t WaitResult);
// For a start that failed with Message (EProcessError).
TEngineResult EngineStartFailure(const std::wstring& Message);

// Why no engine can run: ""Corvane.exe" not found on this system!".
std::wstring EngineNotFoundText();
