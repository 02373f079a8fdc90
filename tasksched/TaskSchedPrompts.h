#pragma once
// The questions and dialogs of the Task Scheduler component: the message
// boxes, inputs and list dialogs the wizard, its settings page and its
// service routines show. They go through one replaceable service, so a
// test answers them by script; the product always shows the real dialogs.
#include <windows.h>

#include <string>

#include "platform/Forms.h"
#include "ui/EditFileListDlg.h"

struct TAdvancedSettings;

class ITaskSchedPrompts {
public:
  virtual ~ITaskSchedPrompts() = default;
  // An error box (ErrorDialog).
  virtual void ShowError(const std::wstring& Text) = 0;
  // Yes and No (ConfirmDialog); true for Yes.
  virtual bool Confirm(const std::wstring& Text) = 0;
  // A line of text (InputText); true on OK, then Text holds it.
  virtual bool InputText(POINT APos, const std::wstring& Title, const std::wstring& Prompt, std::wstring& Text) = 0;
  // A password in the ANSI code page (InputPassword).
  virtual TModalResult InputPassword(const std::wstring& Title, const std::wstring& Prompt, bool Skip,
                                     std::string& Pwd) = 0;
  // A password as UTF-16 text (InputPasswordStr); true on OK.
  virtual bool InputPasswordStr(POINT APos, const std::wstring& Title, const std::wstring& Prompt,
                                std::wstring& Pwd) = 0;
  // The error-action dialog (SelectErrorAction); true on OK, then CheckMask is the choice.
  virtual bool SelectErrorAction(POINT APos, const std::wstring& SubAction, int& CheckMask) = 0;
  // The folder dialog (SelectFolder); true on OK, then Dir is the folder.
  virtual bool SelectFolder(const std::wstring& Title, bool Hidden, bool FileView, const std::wstring& HomeDir,
                            std::wstring& Dir) = 0;
  // The file-list dialog (EditFileList); true on OK, then List is the result.
  virtual bool EditFileList(POINT APos, const std::wstring& Title, const std::wstring& Desc, const std::wstring& Prompt,
                            const std::wstring& Dir, const std::wstring& Filter, TEntryList& List,
                            TEditOptions Options) = 0;
  // A text of several lines (EditMemoText); true on OK.
  virtual bool EditMemoText(POINT APos, const std::wstring& Title, const std::wstring& Desc, std::wstring& Text) = 0;
  // The advanced schedule options (ShowAdvancedScheduleDialog); true on OK.
  virtual bool AdvancedSchedule(TAdvancedSettings& AdvSet) = 0;
  // The launcher-options dialog (TShortcutDialog.Execute); true on OK, then
  // AName and CmdLine are the dialog's.
  virtual bool LaunchOptions(const std::wstring& ATitle, const std::wstring& ACaption, bool AShowLock,
                             const std::wstring& ConfigList, std::wstring& AName, std::wstring& CmdLine,
                             const std::wstring& APrompt) = 0;
};

// The dialogs in use: the real ones, unless a test put a double in place.
ITaskSchedPrompts& TaskSchedPrompts();
// Puts Prompts in place (nullptr: the real ones again); returns the one that was.
ITaskSchedPrompts* SetTaskSchedPrompts(ITaskSchedPrompts* Prompts);
