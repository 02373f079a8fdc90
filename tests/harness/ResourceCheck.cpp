// Checks that every executable given on the command line carries the shared
// application manifest and a version resource of its own.
#include <windows.h>

#include <cstdio>
#include <string>

#include "foundation/WinApiUtils.h"
#include "platform/CommandLine.h"
#include "tests/support/TestSupport.h"

namespace {

// Loads the file only as a data and resource image, so none of its code runs, and returns manifest
// resource 1 of type 24 as text. Any failing step (load, find, load resource, lock) yields an
// empty string, which wmain reports as a missing manifest.
std::string ManifestOf(const std::wstring& file) {
  HMODULE module = LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!module) return {};
  std::string text;
  if (HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24) /* RT_MANIFEST */)) {
    HGLOBAL data = LoadResource(module, res);
    if (const char* bytes = data ? static_cast<const char*>(LockResource(data)) : nullptr)
      text.assign(bytes, SizeofResource(module, res));
  }
  FreeLibrary(module);
  return text;
}

}  // namespace

int wmain() {
  int failures = 0, checked = 0;
  // Each entry must occur verbatim in the manifest text; the search is a plain case-sensitive
  // substring match.
  const char* required[] = {"Microsoft.Windows.Common-Controls", "longPathAware", "PerMonitorV2",
                            "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"};
  for (int i = 1; i <= ParamCount(); ++i) {
    const std::wstring file = test::WinePath(ParamStr(i));
    ++checked;
    std::string problems;
    const std::string manifest = ManifestOf(file);
    if (manifest.empty()) problems += " no manifest;";
    // Skipped for an empty manifest, so a missing manifest is reported once rather than once per
    // required item.
    for (const char* item : required)
      if (!manifest.empty() && manifest.find(item) == std::string::npos) problems += std::string(" manifest lacks ") + item + ";";
    TFileVersionInfo info;
    if (!ReadFileVersionInfo(file, info) || info.Version.empty() || info.Description.empty() ||
        info.ProductName.empty())
      problems += " no complete version resource;";
    std::printf("%s %ls%s\n", problems.empty() ? "ok  " : "FAIL", file.c_str(), problems.c_str());
    if (!problems.empty()) ++failures;
  }
  std::printf("%d passed, %d failed\n", checked - failures, failures);
  // With no arguments, checked stays 0 and the exit code is 1, so an empty call never passes.
  return failures == 0 && checked > 0 ? 0 : 1;
}
