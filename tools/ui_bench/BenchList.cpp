// ui_bench list DIR: the folder dialog's file list filled and sorted
// ("shell-list") beside a bare enumeration of the same folder through the
// shell, one name per file ("bare-enum"). Each is run three times; the best
// run counts.
#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "platform/Forms.h"
#include "platform/ShellCtrls.h"
#include "platform/Handles.h"
#include "tools/BenchClock.h"
#include "tools/ui_bench/UiBench.h"

namespace {

// The files of the folder as the shell enumerates them, each asked for its
// name; the count of files, or -1.
long BareEnum(const std::wstring& Dir) {
  TComPtr<IShellFolder> desktop, folder;
  if (FAILED(SHGetDesktopFolder(&desktop))) return -1;
  TItemIdList id;
  if (FAILED(SHParseDisplayName(Dir.c_str(), nullptr, id.Put(), 0, nullptr)) ||
      FAILED(desktop->BindToObject(id.Get(), nullptr, IID_IShellFolder, reinterpret_cast<void**>(&folder))))
    return -1;
  TComPtr<IEnumIDList> items;
  if (folder->EnumObjects(nullptr, SHCONTF_NONFOLDERS, &items) != S_OK || !items) return -1;
  long count = 0;
  PITEMID_CHILD child = nullptr;
  ULONG fetched = 0;
  while (items->Next(1, &child, &fetched) == S_OK && fetched == 1) {
    const TItemIdList owned(child);
    STRRET ret{};
    wchar_t name[MAX_PATH];
    if (SUCCEEDED(folder->GetDisplayNameOf(child, SHGDN_INFOLDER | SHGDN_FORPARSING, &ret)) &&
        SUCCEEDED(StrRetToBufW(&ret, child, name, MAX_PATH)))
      ++count;
  }
  return count;
}

int RunList(const std::vector<std::wstring>& Args) {
  if (Args.size() != 1) {
    fwprintf(stderr, L"usage: ui_bench list DIR\n");
    return 2;
  }
  const std::wstring dir = Args[0];
  const TComInit com;
  if (!com.Usable()) return 1;
  TForm form({.Caption = L"list", .ClientWidth = 600, .ClientHeight = 400});
  // As the folder dialog makes its file list.
  TShellListView list(&form, {.Align = alClient},
                      {.ObjectTypes = otNonFolders, .HideSelection = false, .ReadOnly = false, .Sorted = true});
  form.Show();
  double bestList = 1e9, bestBare = 1e9;
  long files = 0;
  int shown = 0;
  for (int run = 0; run < 3; ++run) {
    double start = Now();
    files = BareEnum(dir);
    bestBare = std::min(bestBare, Now() - start);
    start = Now();
    if (!list.SetRoot(dir)) {
      fwprintf(stderr, L"ui_bench: cannot open %ls\n", dir.c_str());
      return 1;
    }
    // The first page painted, as the user sees it.
    UpdateWindow(list.Handle());
    bestList = std::min(bestList, Now() - start);
    shown = list.ItemCount();
  }
  wprintf(L"files: %ld (listed %d)\n", files, shown);
  wprintf(L"shell-list: %.0f ms\n", bestList * 1000);
  wprintf(L"bare-enum: %.0f ms\n", bestBare * 1000);
  wprintf(L"ratio: %.2f\n", bestBare > 0 ? bestList / bestBare : 0.0);
  return 0;
}

const TBenchRegistration List(L"list", RunList);

}  // namespace
