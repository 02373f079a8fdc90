#pragma once
// The benchmarks' clock: seconds from the performance counter, and the
// median of repeated runs.
#include <windows.h>

#include <algorithm>
#include <vector>

inline double Now() {
  static const double frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart);
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) / frequency;
}

inline double Median(std::vector<double> Times) {
  if (Times.empty()) return 0;
  std::sort(Times.begin(), Times.end());
  const size_t n = Times.size();
  return n % 2 ? Times[n / 2] : (Times[n / 2 - 1] + Times[n / 2]) / 2;
}
