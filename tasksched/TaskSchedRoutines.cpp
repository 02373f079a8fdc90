/*
 * Implements the scheduled-task routines on the folder of a TWinTaskScheduler. FolderOf turns a
 * null scheduler into a null folder, and TaskAt turns a one-based position into a registered task
 * or null, so each routine returns early instead of touching a missing folder. Status texts and
 * names are read from the registered task. DeleteTask and DeleteTrigger change the service and
 * report failures through TaskSchedPrompts. DeleteTrigger edits the definition in memory,
 * registers it again, and reads the folder back whenever that does not succeed.
 */
#include "tasksched/TaskSchedRoutines.h"

#include <windows.h>

#include "foundation/ExtSysUtils.h"
#include "platform/Gettext.h"
#include "tasksched/CvActions.h"
#include "tasksched/TaskSchedPrompts.h"
#include "tasksched/WinTask.h"
#include "ui/WinUtils.h"

namespace {

TWinTaskFolder* FolderOf(TWinTaskScheduler* Scheduler) { return Scheduler ? Scheduler->TaskFolder() : nullptr; }

// The registered task at a one-based position, or null outside the folder.
TWinRegisteredTask* TaskAt(TWinTaskScheduler* Scheduler, int AIndex) {
  TWinTaskFolder* folder = FolderOf(Scheduler);
  // Position 1 maps to Tasks(0); with 3 tasks, both 0 and 4 give null.
  if (!folder || AIndex <= 0 || AIndex > folder->TaskCount()) return nullptr;
  return &folder->Tasks(AIndex - 1);
}

// The lengths are passed explicitly, so the whole strings are compared under the user's locale
// with case ignored.
bool SameTextInLocale(const std::wstring& A, const std::wstring& B) {
  return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, A.c_str(), static_cast<int>(A.size()), B.c_str(),
                        static_cast<int>(B.size())) == CSTR_EQUAL;
}

// The codes of a refused logon: ERROR_LOGON_FAILURE to ERROR_NONE_MAPPED.
bool IsLogonError(uint32_t Code) {
  // Only the low 16 bits are compared, so a Win32 code wrapped in an HRESULT matches as well as
  // the plain code.
  const uint32_t low = Code & 0xFFFF;
  return low >= ERROR_LOGON_FAILURE && low <= ERROR_NONE_MAPPED;
}

}  // namespace

std::wstring TaskSchedStatusText(uint32_t Code) {
  // SchedNoTaskScheduler2 is the one status with its own text; every other code is described by
  // SystemErrorMessage.
  if (Code == static_cast<uint32_t>(SchedNoTaskScheduler2))
    return _(L"Windows Task Scheduler 2.0 is not available on Windows XP");
  return SafeFormat(_(L"Error on connecting to Windows Task Scheduler:\r\n%s"), {SystemErrorMessage(Code)});
}

void GetActiveTasks(TWinTaskScheduler* Scheduler, const std::wstring& AFilter, std::vector<TActiveTask>& AList) {
  AList.clear();
  TWinTaskFolder* folder = FolderOf(Scheduler);
  if (!folder) return;
  for (int i = 0; i < folder->TaskCount(); ++i)
    if (folder->Tasks(i).IndexOfApp(AFilter) >= 0) AList.push_back({folder->Tasks(i).TaskName(), i});
}

int GetUserTask(TWinTaskScheduler* Scheduler, TCvAction ACvAction, const std::wstring& UserId) {
  TWinTaskFolder* folder = FolderOf(Scheduler);
  if (!folder) return 0;
  const std::wstring data = std::wstring(TaskDataTags[ACvAction]) + L"-" + UserId;
  for (int i = 0; i < folder->TaskCount(); ++i)
    if (SameTextInLocale(folder->Tasks(i).Definition().UserData(), data)) return i + 1;
  return 0;
}

std::wstring GetStatus(TWinTaskScheduler* Scheduler, int AIndex) {
  TWinRegisteredTask* task = TaskAt(Scheduler, AIndex);
  if (!task) return {};
  // Each label is translated on its own, and the three lines are joined with CR LF.
  return _(L"Status") + L": " + task->StatusAsString() + L"\r\n" + _(L"Last run time") + L": " +
         task->LastRunTimeAsString() + L"\r\n" + _(L"Next run time") + L": " + task->NextRunTimeAsString();
}

void RunTask(TWinTaskScheduler* Scheduler, int AIndex) {
  if (TWinRegisteredTask* task = TaskAt(Scheduler, AIndex)) task->Run();
}

void DeleteTask(TWinTaskScheduler* Scheduler, int AIndex) {
  TWinRegisteredTask* task = TaskAt(Scheduler, AIndex);
  if (!task) return;
  // The folder cannot be null here, because TaskAt only returns a task when the folder exists.
  TWinTaskFolder& folder = *FolderOf(Scheduler);
  // The name is copied: a successful delete re-reads the folder.
  const std::wstring name = task->TaskName();
  if (!folder.DeleteTask(name)) TaskSchedPrompts().ShowError(folder.ErrorMessage());
}

TModalResult DeleteTrigger(TWinTaskScheduler* Scheduler, int AIndex, int ATrgIndex) {
  TWinRegisteredTask* task = TaskAt(Scheduler, AIndex);
  if (!task) return mrCancel;
  TWinTaskFolder& folder = *FolderOf(Scheduler);
  const std::wstring name = task->TaskName();
  TWinTask& definition = task->Definition();
  // The definition may already be changed in memory, so on failure the folder is refreshed to drop
  // it. The message shows ATrgIndex + 1, so trigger 0 is reported as schedule 1.
  if (!definition.DeleteTrigger(ATrgIndex)) {
    TaskSchedPrompts().ShowError(SafeFormat(_(L"Error deleting schedule %u"), {ATrgIndex + 1}));
    folder.Refresh();
    return mrCancel;
  }
  // The account is read from the definition because RegisterTask takes it again. A token logon is
  // registered with an empty password and no question.
  const std::wstring user = definition.UserId();
  std::wstring password;
  if (definition.LogonType() != ltToken &&
      !TaskSchedPrompts().InputPasswordStr(DefaultPos, name, _(L"To change this scheduled task requires a password!"),
                                           password)) {
    folder.Refresh();
    return mrCancel;
  }
  const int index = folder.RegisterTask(name, definition, user, password);
  // The password characters are overwritten as soon as registration returns, whatever its outcome.
  SecureZeroMemory(password.data(), password.size() * sizeof(wchar_t));
  if (index >= 0) return mrOk;
  TModalResult result = mrCancel;
  // A logon error gives mrRetry so the caller can ask again; any other failure shows the service's
  // code and message and gives mrCancel.
  if (IsLogonError(folder.ErrorCode())) {
    TaskSchedPrompts().ShowError(SystemErrorMessage(folder.ErrorCode()) + L"\r\n" +
                                 _(L"Could not create or modify scheduled task!"));
    result = mrRetry;
  } else {
    TaskSchedPrompts().ShowError(SystemErrorMessage(folder.ErrorCode()) + L" - \"" + folder.ErrorMessage() + L"\"");
  }
  folder.Refresh();
  return result;
}
