// ui_bench viewer FILE: the log viewer opening a file (hidden, the caret at
// the end) beside the bare work: read, decode, one WM_SETTEXT into a plain
// edit control; and the same bare work in the viewer's fixed-pitch font,
// which tells the viewer's own cost from the font's (Wine lays out every
// line of an edit control in its font when the text is set).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/Forms.h"
#include "tools/BenchClock.h"
#include "tools/ui_bench/UiBench.h"
#include "ui/ShowMemo.h"
#include "ui/TextFileCodec.h"

namespace {

constexpr int kRounds = 3;

double BareSetText(const std::wstring& FileName, HFONT Font = nullptr) {
  const HWND edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                                    WS_POPUP | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | WS_VSCROLL | WS_HSCROLL,
                                    0, 0, 900, 500, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!edit) throw Exception(L"no edit control");
  SendMessageW(edit, EM_SETLIMITTEXT, 0x7FFFFFFE, 0);
  if (Font) SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(Font), FALSE);
  const double start = Now();
  std::string bytes;
  if (ReadTextFileBytes(FileName, bytes)) throw Exception(L"cannot read " + FileName);
  const int length = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring text(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), length);
  SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  const double seconds = Now() - start;
  DestroyWindow(edit);
  return seconds;
}

double ViewerOpen(const std::wstring& FileName) {
  TShowTextDialog viewer;
  const double start = Now();
  viewer.ShowFile(FileName);
  const double seconds = Now() - start;
  if (viewer.TextName() != FileName) throw Exception(L"the viewer did not load " + FileName);
  return seconds;
}

int RunViewer(const std::vector<std::wstring>& Args) {
  if (Args.size() != 1) {
    fwprintf(stderr, L"usage: ui_bench viewer FILE\n");
    return 2;
  }
  double bare = 1e9, viewer = 1e9;
  for (int i = 0; i < kRounds; ++i) {
    bare = std::min(bare, BareSetText(Args[0]));
    viewer = std::min(viewer, ViewerOpen(Args[0]));
  }
  TShowTextDialog fonts;
  double fixedFont = 1e9;
  for (int i = 0; i < kRounds; ++i) fixedFont = std::min(fixedFont, BareSetText(Args[0], fonts.Memo.Font()->Handle()));
  wprintf(L"viewer-open: %.0f ms\n", viewer * 1000);
  wprintf(L"bare-settext: %.0f ms\n", bare * 1000);
  wprintf(L"bare-settext-fixed-font: %.0f ms\n", fixedFont * 1000);
  return 0;
}

const TBenchRegistration Viewer(L"viewer", RunViewer);

}  // namespace
