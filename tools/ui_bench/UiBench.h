#pragma once
// The forms' benchmark: ui_bench NAME ARGS... runs one measurement and prints
// its figures, one "<label>: <ms> ms" line each, beside a bare baseline.
//
// Each measurement registers itself from a source file of its own here:
//   static int RunViewer(const std::vector<std::wstring>& Args) { ... }
//   static const TBenchRegistration Viewer(L"viewer", RunViewer);
#include <string>
#include <vector>

// Returns the process exit code (0 when the figures were printed).
using TBenchRun = int (*)(const std::vector<std::wstring>& Args);

struct TBenchRegistration {
  TBenchRegistration(const wchar_t* Name, TBenchRun Run);
};
