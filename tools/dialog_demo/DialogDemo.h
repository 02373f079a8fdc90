#pragma once
// The dialog review helper: dialog_demo [/lang:de] [/dark] /out:FILE NAME ARGS...
// opens one dialog modally and, when it closes, writes one UTF-8 line to FILE:
// the routine's result and its in-out values, tab-separated.
//
// Each dialog registers itself from a source file of its own in this folder:
//   static std::vector<std::wstring> RunViewer(const std::vector<std::wstring>& Args) { ... }
//   static const TDemoRegistration Viewer(L"viewer", RunViewer);
#include <string>
#include <vector>

// Opens the dialog with the arguments after NAME; returns the fields of the
// result line. Raises our exceptions for bad arguments (the helper reports them).
using TDemoRun = std::vector<std::wstring> (*)(const std::vector<std::wstring>& Args);

struct TDemoRegistration {
  TDemoRegistration(const wchar_t* Name, TDemoRun Run);
};
