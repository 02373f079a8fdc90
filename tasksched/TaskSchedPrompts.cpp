/*
 * Routes the dialogs of the task scheduler code through one replaceable object. TSystemPrompts
 * forwards each ITaskSchedPrompts call unchanged to the matching dialog function. TaskSchedPrompts
 * hands out whichever object the TReplaceable currently holds, and SetTaskSchedPrompts swaps in
 * another one and returns the previous one. Callers therefore reach the real dialogs until a
 * replacement is put in place.
 */
#include "tasksched/TaskSchedPrompts.h"

#include "platform/Replaceable.h"
#include "tasksched/AdvancedScheduleDlg.h"
#include "ui/ErrorActionDlg.h"
#include "ui/InpText.h"
#include "ui/MemoDlg.h"
#include "ui/PwdDlg.h"
#include "ui/ShellDirDlg.h"
#include "ui/ShortcutDlg.h"
#include "ui/ShowMessageDlg.h"

namespace {

class TSystemPrompts : public ITaskSchedPrompts {
public:
  void ShowError(const std::wstring& Text) override { ErrorDialog(Text); }
  bool Confirm(const std::wstring& Text) override { return ConfirmDialog(Text); }
  // The fourth argument of ::InputText is fixed to false; the interface offers no way for a caller
  // to set it.
  bool InputText(POINT APos, const std::wstring& Title, const std::wstring& Prompt, std::wstring& Text) override {
    return ::InputText(APos, Title, Prompt, false, Text);
  }
  TModalResult InputPassword(const std::wstring& Title, const std::wstring& Prompt, bool Skip,
                             std::string& Pwd) override {
    return ::InputPassword(Title, Prompt, Skip, Pwd);
  }
  bool InputPasswordStr(POINT APos, const std::wstring& Title, const std::wstring& Prompt, std::wstring& Pwd) override {
    return ::InputPasswordStr(APos, Title, Prompt, Pwd);
  }
  bool SelectErrorAction(POINT APos, const std::wstring& SubAction, int& CheckMask) override {
    return ::SelectErrorAction(APos, SubAction, CheckMask);
  }
  bool SelectFolder(const std::wstring& Title, bool Hidden, bool FileView, const std::wstring& HomeDir,
                    std::wstring& Dir) override {
    return ::SelectFolder(Title, Hidden, FileView, HomeDir, Dir);
  }
  bool EditFileList(POINT APos, const std::wstring& Title, const std::wstring& Desc, const std::wstring& Prompt,
                    const std::wstring& Dir, const std::wstring& Filter, TEntryList& List,
                    TEditOptions Options) override {
    return ::EditFileList(APos, Title, Desc, Prompt, Dir, Filter, List, Options);
  }
  bool EditMemoText(POINT APos, const std::wstring& Title, const std::wstring& Desc, std::wstring& Text) override {
    return ::EditMemoText(APos, Title, Desc, Text);
  }
  bool AdvancedSchedule(TAdvancedSettings& AdvSet) override { return ShowAdvancedScheduleDialog(AdvSet); }
  bool LaunchOptions(const std::wstring& ATitle, const std::wstring& ACaption, bool AShowLock,
                     const std::wstring& ConfigList, std::wstring& AName, std::wstring& CmdLine,
                     const std::wstring& APrompt) override {
    // A fresh TShortcutDialog is made for each call and destroyed on return; AName and CmdLine are
    // handed to Execute as the references it fills.
    TShortcutDialog dialog;
    return dialog.Execute(ATitle, ACaption, AShowLock, ConfigList, AName, CmdLine, APrompt);
  }
};

// Both objects are namespace-scope statics defined in this order, so SystemPrompts is constructed
// before Prompts refers to it.
TSystemPrompts SystemPrompts;
TReplaceable<ITaskSchedPrompts> Prompts(SystemPrompts);

}  // namespace

// The holder is asked again on each call, so a reference a caller keeps stays on the object that
// was current when it was taken.
ITaskSchedPrompts& TaskSchedPrompts() { return Prompts.Get(); }

ITaskSchedPrompts* SetTaskSchedPrompts(ITaskSchedPrompts* Replacement) { return Prompts.Replace(Replacement); }
