// ui_bench shelllist WORKDIR: the restore program's folder page with a
// folder of 20,000 files. WORKDIR gets a folder "shelllist-20000" with the
// files, made when missing and kept for the next run (Wine takes minutes to
// make them); the figure is the time
// from the tree's selection of that folder, as a click makes it, to the
// linked list filled, sorted and its first page painted ("shelllist-click"),
// beside a bare enumeration of the folder ("bare-enum"). Three runs; the
// best counts, the first (cold) is printed too.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/Forms.h"
#include "platform/Handles.h"
#include "platform/ShellCtrls.h"
#include "tools/BenchClock.h"
#include "tools/ui_bench/UiBench.h"

namespace {

constexpr int kFiles = 20000;

// Makes the folder with its files (small ones, as a backup folder holds
// them); false when a file could not be written.
bool MakeFolder(const std::wstring& Dir) {
  CreateDirectoryW(Dir.c_str(), nullptr);
  for (int i = 0; i < kFiles; ++i) {
    const std::wstring name = Dir + L"\\file" + std::to_wstring(100000 + i) + (i % 3 == 0 ? L".txt.gz" : L".doc");
    if (GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES) continue;
    const THandle file(CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
    if (!file.Valid()) return false;
    DWORD written = 0;
    if (!WriteFile(file.Get(), "backup", 6, &written, nullptr) || written != 6) return false;
  }
  return true;
}

void RemoveFolder(const std::wstring& Dir) {
  WIN32_FIND_DATAW data{};
  const HANDLE find = FindFirstFileW((Dir + L"\\*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW((Dir + L"\\" + data.cFileName).c_str());
    } while (FindNextFileW(find, &data));
    FindClose(find);
  }
  RemoveDirectoryW(Dir.c_str());
}

long BareCount(const std::wstring& Dir) {
  long count = 0;
  WIN32_FIND_DATAW data{};
  const HANDLE find = FindFirstFileW((Dir + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return -1;
  do {
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++count;
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return count;
}

TTreeNode* ChildNamed(TTreeNode* Node, const std::wstring& Name) {
  for (int i = 0; i < Node->Count(); ++i)
    if (Node->Item(i)->Text() == Name) return Node->Item(i);
  return nullptr;
}

int RunShellList(const std::vector<std::wstring>& Args) {
  if (Args.size() != 1) {
    fwprintf(stderr, L"usage: ui_bench shelllist WORKDIR\n");
    return 2;
  }
  const std::wstring work = Args[0];
  const std::wstring dir = work + L"\\shelllist-20000";
  const TComInit com;
  if (!com.Usable()) return 1;
  if (!MakeFolder(dir)) {
    fwprintf(stderr, L"ui_bench: cannot write the files in %ls\n", dir.c_str());
    RemoveFolder(dir);
    return 1;
  }
  TForm form({.Caption = L"shelllist", .ClientWidth = 900, .ClientHeight = 600});
  // As the restore program's folder page: the tree with the list linked.
  TShellTreeView tree(&form, {.Width = 300, .Align = alLeft}, {.HideSelection = false});
  TShellListView list(&form, {.Align = alClient}, {.HideSelection = false});
  tree.SetShellListView(&list);
  form.Show();
  if (!tree.SetRoot(work) || tree.TopCount() != 1) {
    fwprintf(stderr, L"ui_bench: cannot open %ls\n", work.c_str());
    return 1;
  }
  TTreeNode* top = tree.TopItem(0);
  TTreeNode* node = ChildNamed(top, L"shelllist-20000");
  if (!node) {
    fwprintf(stderr, L"ui_bench: the tree does not show %ls\n", dir.c_str());
    return 1;
  }
  double best = 1e9, first = 0, bestBare = 1e9;
  long files = 0;
  int shown = 0;
  for (int run = 0; run < 3; ++run) {
    SendMessageW(tree.Handle(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(top->ItemId()));
    UpdateWindow(list.Handle());
    double start = Now();
    files = BareCount(dir);
    bestBare = std::min(bestBare, Now() - start);
    start = Now();
    SendMessageW(tree.Handle(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(node->ItemId()));
    UpdateWindow(list.Handle());
    const double took = Now() - start;
    if (run == 0) first = took;
    best = std::min(best, took);
    shown = list.ItemCount();
  }
  wprintf(L"files: %ld (listed %d)\n", files, shown);
  wprintf(L"shelllist-click: %.0f ms (first %.0f ms)\n", best * 1000, first * 1000);
  wprintf(L"bare-enum: %.0f ms\n", bestBare * 1000);
  return shown == kFiles ? 0 : 1;
}

const TBenchRegistration ShellList(L"shelllist", RunShellList);

}  // namespace
