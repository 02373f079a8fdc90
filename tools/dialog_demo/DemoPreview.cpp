// preview FOLDERS FILES [OPTIONS]: the restore preview of a made-up backup
// folder of FOLDERS folders with FILES files each; every third folder is
// empty, every fourth is followed by an excluded row, and the second file
// of each folder is a report. OPTIONS is the number of the preview's option
// bits (default 0). The result line: the choice of directories and the
// number of rows shown when the dialog closed.
#include <string>
#include <vector>

#include "apps/recover/PreviewDlg.h"
#include "platform/Exceptions.h"
#include "tools/dialog_demo/DialogDemo.h"

namespace {

int Number(const std::wstring& Text) {
  try {
    size_t used = 0;
    const int value = std::stoi(Text, &used);
    if (used == Text.size() && value >= 0) return value;
  } catch (const std::exception&) {
  }
  throw Exception(L"not a number: " + Text);
}

TPreviewList MadeUpList(int Folders, int Files) {
  TPreviewList list;
  for (int f = 0; f < Folders; ++f) {
    const bool empty = f % 3 == 2;
    const std::wstring folder = f == 0 ? std::wstring(L".\\") : L".\\Folder " + std::to_wstring(f);
    list.push_back({L"*" + folder, empty ? 0 : Files});
    if (!empty) {
      for (int i = 0; i < Files; ++i) {
        const std::wstring name =
            i == 1 ? L"report " + std::to_wstring(f) + L".docx" : L"file-" + std::to_wstring(i) + L".txt";
        list.push_back({L" " + name + L"|0" + std::to_wstring(1 + i % 9) + L".03.2024 10:" +
                        std::to_wstring(10 + f % 50) + L":00|" + std::to_wstring(1 + (f * 7 + i) % 900) + L" KB"});
      }
    }
    if (f % 4 == 3) list.push_back({L"#" + folder + L"\\Temp"});
  }
  return list;
}

std::vector<std::wstring> RunPreview(const std::vector<std::wstring>& Args) {
  if (Args.size() < 2 || Args.size() > 3) throw Exception(L"usage: preview FOLDERS FILES [OPTIONS]");
  const TPreviewList list = MadeUpList(Number(Args[0]), Number(Args[1]));
  const TPreviewOptions options = Args.size() > 2 ? static_cast<TPreviewOptions>(Number(Args[2])) : 0;
  TShowFilePreview dialog;
  int choice = -1, shown = -1;
  dialog.OnCloseQuery = [&](TControl*, bool&) {
    choice = dialog.rgDirs.ItemIndex();
    shown = dialog.lvwFiles.ItemCount();
  };
  dialog.Execute(L"Files selected for restore", L"C:\\Backup\\Daily & More", std::to_wstring(list.size()) + L" lines",
                 options, list);
  return {std::to_wstring(choice), std::to_wstring(shown)};
}

const TDemoRegistration Preview(L"preview", RunPreview);

}  // namespace
