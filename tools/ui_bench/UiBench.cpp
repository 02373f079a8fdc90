// The forms' benchmark entry: the measurement chosen by name.
#include "tools/ui_bench/UiBench.h"

#include <cstdio>
#include <map>

#include "platform/Exceptions.h"

namespace {
// A function-local static map, so that registrations made by static objects in other source files
// find it already built, whatever order those files are initialised in.
std::map<std::wstring, TBenchRun>& Registry() {
  static std::map<std::wstring, TBenchRun> Benches;
  return Benches;
}
}  // namespace

TBenchRegistration::TBenchRegistration(const wchar_t* Name, TBenchRun Run) { Registry()[Name] = Run; }

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    fwprintf(stderr, L"usage: ui_bench NAME ARGS...\n");
    return 2;
  }
  const auto bench = Registry().find(argv[1]);
  if (bench == Registry().end()) {
    fwprintf(stderr, L"ui_bench: no measurement named %ls\n", argv[1]);
    return 2;
  }
  try {
    // The arguments after the measurement's name go to it. An Exception it raises is printed and
    // becomes exit code 1.
    return bench->second(std::vector<std::wstring>(argv + 2, argv + argc));
  } catch (const Exception& E) {
    fwprintf(stderr, L"ui_bench: %ls\n", E.Message().c_str());
    return 1;
  }
}
