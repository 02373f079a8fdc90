// ui_bench zippage ARCHIVE: CorvaneRecover's main window opened on the zip
// ARCHIVE as its command line opens it, until the folder tree is shown
// ("open"); then the folder with the most files chosen in the tree until
// its rows are painted ("show"), and a click on each column's header until
// the rows sorted by it are painted ("sort-date", "sort-size", "sort-name").
// Beside them, in the same window: one invalidate and paint of the list
// ("bare-paint") and the rows' sort by name without the window
// ("bare-sort"). Each is run five times; the median counts.
#include <windows.h>
// After windows.h, whose types it uses.
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "apps/recover/RecoverProgram.h"
#include "apps/recover/RestoreMain.h"
#include "platform/Forms.h"
#include "tools/BenchClock.h"
#include "tools/ui_bench/UiBench.h"

namespace {

constexpr int Runs = 5;

double Median(std::vector<double> Times) {
  std::sort(Times.begin(), Times.end());
  return Times.empty() ? 0 : Times[Times.size() / 2];
}

bool PumpUntil(const std::function<bool()>& Done) {
  for (int i = 0; i < 6000 && !Done(); ++i) {
    Application.ProcessMessages();
    if (!Done()) Sleep(5);
  }
  return Done();
}

// The tree's node of the folder with the most rows, and their count.
TTreeNode* BiggestFolder(TMainForm& Form, int& Rows) {
  TTreeNode* best = nullptr;
  Rows = -1;
  std::function<void(TTreeNode*)> visit = [&](TTreeNode* Node) {
    Form.tvFiles.SetSelected(Node);
    Application.ProcessMessages();
    if (Form.lvFiles.ItemCount() > Rows) {
      Rows = Form.lvFiles.ItemCount();
      best = Node;
    }
    for (int i = 0; i < Node->Count(); ++i) visit(Node->Item(i));
  };
  for (int i = 0; i < Form.tvFiles.TopCount(); ++i) visit(Form.tvFiles.TopItem(i));
  return best;
}

// A click on a column's header, as the mouse gives it.
void ClickHeader(TMainForm& Form, int Column) {
  const HWND header = reinterpret_cast<HWND>(SendMessageW(Form.lvFiles.Handle(), LVM_GETHEADER, 0, 0));
  RECT rc{};
  SendMessageW(header, HDM_GETITEMRECT, static_cast<WPARAM>(Column), reinterpret_cast<LPARAM>(&rc));
  const LPARAM at = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
  SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(header, WM_LBUTTONUP, 0, at);
}

int RunZipPage(const std::vector<std::wstring>& Args) {
  if (Args.size() != 1) {
    fwprintf(stderr, L"usage: ui_bench zippage ARCHIVE\n");
    return 2;
  }
  double start = Now();
  TMainForm form(SettleRecoverStart({Args[0]}));
  form.Show();
  if (!PumpUntil([&] { return form.tvFiles.Count() > 0 && !form.Scanning(); })) {
    fwprintf(stderr, L"ui_bench: the archive was not listed\n");
    return 1;
  }
  UpdateWindow(form.Handle());
  const double open = Now() - start;

  int rows = 0;
  TTreeNode* biggest = BiggestFolder(form, rows);
  TTreeNode* other = form.tvFiles.TopItem(0) != biggest ? form.tvFiles.TopItem(0) : nullptr;
  std::vector<double> shows, paints, bareSorts;
  std::vector<double> sorts[3];
  static const wchar_t* const names[] = {L"sort-name", L"sort-date", L"sort-size"};
  for (int run = 0; run < Runs; ++run) {
    // Another folder first, so that the choice is a change.
    if (other) {
      form.tvFiles.SetSelected(other);
      Application.ProcessMessages();
      UpdateWindow(form.lvFiles.Handle());
    }
    start = Now();
    form.tvFiles.SetSelected(biggest);
    Application.ProcessMessages();
    UpdateWindow(form.lvFiles.Handle());
    shows.push_back(Now() - start);
    if (form.lvFiles.ItemCount() != rows) {
      fwprintf(stderr, L"ui_bench: the folder shows %d rows, not %d\n", form.lvFiles.ItemCount(), rows);
      return 1;
    }
    for (const int column : {rcDate, rcSize, rcName}) {
      start = Now();
      ClickHeader(form, column);
      Application.ProcessMessages();
      UpdateWindow(form.lvFiles.Handle());
      sorts[column].push_back(Now() - start);
      if (form.ZipRows().Column() != column) {
        fwprintf(stderr, L"ui_bench: the click on header %d did not sort\n", column);
        return 1;
      }
    }
    start = Now();
    form.lvFiles.Invalidate();
    UpdateWindow(form.lvFiles.Handle());
    paints.push_back(Now() - start);
    start = Now();
    form.ZipRows().SortFileIndex(rcName);
    bareSorts.push_back(Now() - start);
  }
  wprintf(L"rows: %d\n", rows);
  wprintf(L"open: %.0f ms\n", open * 1000);
  wprintf(L"show: %.0f ms\n", Median(shows) * 1000);
  for (const int column : {rcDate, rcSize, rcName})
    wprintf(L"%ls: %.0f ms\n", names[column], Median(sorts[column]) * 1000);
  wprintf(L"bare-paint: %.0f ms\n", Median(paints) * 1000);
  wprintf(L"bare-sort: %.0f ms\n", Median(bareSorts) * 1000);
  form.Close();
  Application.ProcessMessages();
  return 0;
}

const TBenchRegistration ZipPage(L"zippage", RunZipPage);

}  // namespace
