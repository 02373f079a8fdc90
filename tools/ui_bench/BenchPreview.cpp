// ui_bench preview [LINES]: the restore preview of LINES lines (default
// 100,000; folders of 20 files, every fifth folder empty, an excluded row
// after every tenth) opened until its first page is painted ("open"), then
// its directory choice switched to "All", "Only not empty" and "Only
// selected", each until painted ("switch-all", ...), and a search through
// all rows shown that finds nothing ("search"). The bare filter over the list
// ("bare-filter") is the baseline. Each is run three times; the best run
// counts.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "apps/recover/PreviewDlg.h"
#include "platform/Forms.h"
#include "tools/BenchClock.h"
#include "tools/ui_bench/UiBench.h"

namespace {

TPreviewList MadeUpList(int Lines) {
  TPreviewList list;
  list.reserve(static_cast<size_t>(Lines));
  for (int folder = 0; static_cast<int>(list.size()) < Lines; ++folder) {
    const bool empty = folder % 5 == 4;
    list.push_back({L"*.\\Folder " + std::to_wstring(folder), empty ? 0 : 20});
    for (int i = 0; !empty && i < 20 && static_cast<int>(list.size()) < Lines; ++i)
      list.push_back({L" file-" + std::to_wstring(folder) + L"-" + std::to_wstring(i) + L".txt|01.03.2024 10:15:00|" +
                      std::to_wstring(1 + i * 37 % 900) + L" KB"});
    if (folder % 10 == 9 && static_cast<int>(list.size()) < Lines)
      list.push_back({L"#.\\Folder " + std::to_wstring(folder) + L"\\Temp"});
  }
  return list;
}

int RunPreview(const std::vector<std::wstring>& Args) {
  int lines = 100000;
  if (Args.size() > 1 || (Args.size() == 1 && (lines = _wtoi(Args[0].c_str())) <= 0)) {
    fwprintf(stderr, L"usage: ui_bench preview [LINES]\n");
    return 2;
  }
  const TPreviewList list = MadeUpList(lines);
  TShowFilePreview dialog;
  double bestOpen = 1e9, bestSearch = 1e9, bestBare = 1e9;
  double bestSwitch[3] = {1e9, 1e9, 1e9};
  int shown[3] = {};
  bool found = false;
  for (int run = 0; run < 3; ++run) {
    double start = Now();
    const size_t bare = FilterPreviewList(list, pdNotEmpty).size();
    bestBare = std::min(bestBare, Now() - start);
    if (bare == 0) return 1;
    Application.OnModalShown = [&](TForm&) {
      UpdateWindow(dialog.lvwFiles.Handle());
      bestOpen = std::min(bestOpen, Now() - start);
      for (const int choice : {pdAll, pdNotEmpty, pdSelected}) {
        const double at = Now();
        dialog.rgDirs.SetItemIndex(choice);
        UpdateWindow(dialog.lvwFiles.Handle());
        bestSwitch[choice] = std::min(bestSwitch[choice], Now() - at);
        shown[choice] = dialog.lvwFiles.ItemCount();
      }
      // As "Find" searches: from the first row shown to the last.
      const double at = Now();
      int findIndex = 0;
      if (FindPreviewRow(list, dialog.ShownLines(), PreviewSearchMask(L"no such name"), findIndex) >= 0) found = true;
      bestSearch = std::min(bestSearch, Now() - at);
      dialog.SetModalResult(mrOk);
    };
    start = Now();
    dialog.Execute(L"Files selected for restore", L"C:\\Backup", L"", poNotEmpty, list);
    Application.OnModalShown = nullptr;
  }
  wprintf(L"lines: %d (shown: all %d, not empty %d, selected %d)\n", static_cast<int>(list.size()), shown[pdAll],
          shown[pdNotEmpty], shown[pdSelected]);
  if (found) {
    fwprintf(stderr, L"ui_bench: the search found a row it should not\n");
    return 1;
  }
  wprintf(L"open: %.0f ms\n", bestOpen * 1000);
  wprintf(L"switch-all: %.0f ms\n", bestSwitch[pdAll] * 1000);
  wprintf(L"switch-not-empty: %.0f ms\n", bestSwitch[pdNotEmpty] * 1000);
  wprintf(L"switch-selected: %.0f ms\n", bestSwitch[pdSelected] * 1000);
  wprintf(L"search: %.0f ms\n", bestSearch * 1000);
  wprintf(L"bare-filter: %.0f ms\n", bestBare * 1000);
  return 0;
}

const TBenchRegistration Preview(L"preview", RunPreview);

}  // namespace
