// folder INI START: the folder dialog as the restore program keeps it
// (settings in the section "DirDialog" of INI, hidden objects shown, the
// file list offered, zip archives as folders), opened at START; the result
// line is the result (1 for OK, 0 otherwise) and the folder.
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "tools/dialog_demo/DialogDemo.h"
#include "ui/ShellDirDlg.h"

namespace {

std::vector<std::wstring> RunFolder(const std::vector<std::wstring>& Args) {
  if (Args.size() != 2) throw Exception(L"usage: folder INI START");
  TShellDirDialog dialog;
  dialog.LoadFromIni(Args[0], L"DirDialog");
  std::wstring dir = Args[1];
  const bool ok = dialog.Execute(L"Select directory", true, true, false, L"", dir);
  return {ok ? L"1" : L"0", dir};
}

const TDemoRegistration Folder(L"folder", RunFolder);

}  // namespace
