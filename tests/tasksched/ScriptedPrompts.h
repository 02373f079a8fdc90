/*
 * TScriptedPrompts stands in for the prompts interface. Each override appends a TAsked record to
 * Asked, keeps any position, folder, filter or description it was handed in the Last fields, and
 * then answers through the std::function member for its kind. A handler receives the prompt's
 * in/out argument itself, so whatever it writes is what the code under test reads back. The
 * constructor passes SetTaskSchedPrompts and the object itself to its fake::TSeamScope member.
 * Handlers must be set before the code under test asks, because each call reads its handler at
 * that moment.
 */
#pragma once
// The questions of the Task Scheduler component answered by script: each
// question is recorded with its title and text, and answered by the
// function the test set for its kind (without one: Cancel, No, false).
#include <functional>
#include <string>
#include <vector>

#include "tasksched/AdvancedScheduleDlg.h"
#include "tasksched/TaskSchedPrompts.h"
#include "tests/support/FakeTaskService.h"

namespace tasktest {

// One record per prompt call. Title is left empty by error, confirm, erroraction and advanced.
// Text holds the prompt, subaction, description or caption, depending on the kind, and is empty
// for folder and advanced.
struct TAsked {
  std::wstring Kind;  // "error", "confirm", "text", "password", "passwordstr", "erroraction", ...
  std::wstring Title;
  std::wstring Text;
};

class TScriptedPrompts : public ITaskSchedPrompts {
public:
  TScriptedPrompts() : FScope(SetTaskSchedPrompts, this) {}

  // Each record is appended before the handler runs, so a prompt is recorded even when it answers
  // with the default or its handler throws.
  std::vector<TAsked> Asked;
  // The kinds asked, in order.
  std::vector<std::wstring> Kinds() const {
    std::vector<std::wstring> kinds;
    for (const TAsked& asked : Asked) kinds.push_back(asked.Kind);
    return kinds;
  }

  std::function<bool()> OnConfirm;
  std::function<bool(std::wstring& Text)> OnInputText;
  std::function<TModalResult(std::string& Pwd)> OnInputPassword;
  std::function<bool(std::wstring& Pwd)> OnInputPasswordStr;
  std::function<bool(int& CheckMask)> OnErrorAction;
  std::function<bool(std::wstring& Dir)> OnSelectFolder;
  std::function<bool(TEntryList& List)> OnEditFileList;
  std::function<bool(std::wstring& Text)> OnEditMemoText;
  std::function<bool(TAdvancedSettings& AdvSet)> OnAdvancedSchedule;
  std::function<bool(std::wstring& AName, std::wstring& CmdLine)> OnLaunchOptions;
  // What the last list or folder dialog was given besides its title.
  std::wstring LastHome, LastDir, LastFilter, LastDesc;
  // Only the prompts that take a position set this. ShowError, Confirm, InputPassword,
  // SelectFolder, AdvancedSchedule and LaunchOptions leave the value from an earlier call.
  POINT LastPos{};

  void ShowError(const std::wstring& Text) override { Asked.push_back({L"error", L"", Text}); }
  bool Confirm(const std::wstring& Text) override {
    Asked.push_back({L"confirm", L"", Text});
    // The && keeps an unset handler from being called, since an empty std::function converts to
    // false.
    return OnConfirm && OnConfirm();
  }
  bool InputText(POINT APos, const std::wstring& Title, const std::wstring& Prompt, std::wstring& Text) override {
    LastPos = APos;
    Asked.push_back({L"text", Title, Prompt});
    return OnInputText && OnInputText(Text);
  }
  TModalResult InputPassword(const std::wstring& Title, const std::wstring& Prompt, bool, std::string& Pwd) override {
    Asked.push_back({L"password", Title, Prompt});
    return OnInputPassword ? OnInputPassword(Pwd) : mrCancel;
  }
  bool InputPasswordStr(POINT APos, const std::wstring& Title, const std::wstring& Prompt, std::wstring& Pwd) override {
    LastPos = APos;
    Asked.push_back({L"passwordstr", Title, Prompt});
    return OnInputPasswordStr && OnInputPasswordStr(Pwd);
  }
  bool SelectErrorAction(POINT APos, const std::wstring& SubAction, int& CheckMask) override {
    LastPos = APos;
    Asked.push_back({L"erroraction", L"", SubAction});
    return OnErrorAction && OnErrorAction(CheckMask);
  }
  bool SelectFolder(const std::wstring& Title, bool, bool, const std::wstring& HomeDir, std::wstring& Dir) override {
    Asked.push_back({L"folder", Title, L""});
    LastHome = HomeDir;
    // This is recorded before the handler runs, so LastDir keeps the folder the dialog passed in,
    // not the handler's answer. EditFileList writes LastDir too, so it holds whichever of the two
    // ran last.
    LastDir = Dir;
    return OnSelectFolder && OnSelectFolder(Dir);
  }
  bool EditFileList(POINT APos, const std::wstring& Title, const std::wstring& Desc, const std::wstring& Prompt,
                    const std::wstring& Dir, const std::wstring& Filter, TEntryList& List, TEditOptions) override {
    LastPos = APos;
    Asked.push_back({L"filelist", Title, Prompt});
    LastDesc = Desc;
    LastDir = Dir;
    LastFilter = Filter;
    return OnEditFileList && OnEditFileList(List);
  }
  bool EditMemoText(POINT APos, const std::wstring& Title, const std::wstring& Desc, std::wstring& Text) override {
    LastPos = APos;
    Asked.push_back({L"memo", Title, Desc});
    return OnEditMemoText && OnEditMemoText(Text);
  }
  bool AdvancedSchedule(TAdvancedSettings& AdvSet) override {
    Asked.push_back({L"advanced", L"", L""});
    return OnAdvancedSchedule && OnAdvancedSchedule(AdvSet);
  }
  bool LaunchOptions(const std::wstring& ATitle, const std::wstring& ACaption, bool, const std::wstring&,
                     std::wstring& AName, std::wstring& CmdLine, const std::wstring&) override {
    Asked.push_back({L"launch", ATitle, ACaption});
    return OnLaunchOptions && OnLaunchOptions(AName, CmdLine);
  }

private:
  // As the last member, it is constructed after all other members and destroyed before them.
  fake::TSeamScope<ITaskSchedPrompts> FScope;
};

}  // namespace tasktest
