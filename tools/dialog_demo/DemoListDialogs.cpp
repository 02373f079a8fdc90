// The list editing dialogs: selectlist ENTRY..., filelist DIR ENTRY...
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "tools/dialog_demo/DialogDemo.h"
#include "ui/EditFileListDlg.h"
#include "ui/SelectFromListDlg.h"
#include "ui/WinUtils.h"

namespace {

// Writes the dialog's result as the word true or false in the result line.
const wchar_t* Bool(bool Value) { return Value ? L"true" : L"false"; }

// Joins with "|" and no trailing separator, so {"a","b"} gives "a|b"; an empty list and a list of
// one empty entry both give an empty field.
std::wstring Joined(const std::vector<std::wstring>& Items) {
  std::wstring text;
  for (size_t i = 0; i < Items.size(); ++i) text += (i ? L"|" : L"") + Items[i];
  return text;
}

// Fields: the result, the chosen entry, the entries.
std::vector<std::wstring> RunSelectList(const std::vector<std::wstring>& Args) {
  // SelectFromList changes the list and the text in place, so both are copies that are reported
  // after the dialog closes.
  std::vector<std::wstring> list = Args;
  // The dialog starts on the first entry, or with an empty text when no entries were given.
  std::wstring text = list.empty() ? std::wstring() : list.front();
  const bool ok = SelectFromList(CenterPos, L"Filter expressions", L"Filter expressions:", L"", 54, 0, tcLower, L"",
                                 list, text);
  return {Bool(ok), text, Joined(list)};
}

// Fields: the result, the entries.
std::vector<std::wstring> RunFileList(const std::vector<std::wstring>& Args) {
  if (Args.empty()) throw Exception(L"usage: filelist DIR ENTRY...");
  TEntryList list;
  // Args[0] is the folder, so the entries start at index 1, each without an attached object.
  for (size_t i = 1; i < Args.size(); ++i) list.push_back({Args[i], nullptr});
  const bool ok = EditFileList(CenterPos, L"", L"Task files:", L"task file", Args[0], L"All files (*.*)|*.*", list,
                               eoAdd | eoDelete | eoEdit | eoOrder);
  // Only the entry texts are reported, in the order the dialog left them.
  std::vector<std::wstring> texts;
  for (const TListEntry& entry : list) texts.push_back(entry.Text);
  return {Bool(ok), Joined(texts)};
}

const TDemoRegistration SelectList(L"selectlist", RunSelectList);
const TDemoRegistration FileList(L"filelist", RunFileList);

}  // namespace
