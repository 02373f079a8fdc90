#pragma once
// Sends this program's file calls on paths below one folder to a file
// system in memory. The code under test is linked unchanged and calls the
// system as always: the program's own import entries of those calls are
// pointed at routines that serve the folder from memory and hand every other
// path and handle to the system. Only the fuzzer links this; a wineserver
// round trip per file call is what made the file targets slow.
#include <cstddef>

class TMemFileSystem;

namespace FileRouting {

// Where a call would change the disk outside the memory folder: the path.
using TEscapeHandler = void (*)(const wchar_t* Path);

// Points the imports at the routing, once per process; from then on the
// calls on Files' root go to Files. OnEscape is called while Watch is on.
void RouteToMemory(TMemFileSystem& Files, TEscapeHandler OnEscape);
bool Routing();
// On while an input runs: a change to the disk outside the folder is then an
// escape. The fault handlers turn it off before they write their report.
void Watch(bool On);

}  // namespace FileRouting
