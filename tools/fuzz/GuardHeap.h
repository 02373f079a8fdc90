#pragma once
// What the fuzzer's guard-page heap (GuardHeap.cpp) calls when a freed
// block's slack was overwritten: the fuzzer saves the input and ends.
[[noreturn]] void ReportHeapCorruption(const void* Block);
