#pragma once
// What the programs ask of their scheduled tasks without opening the
// wizard: whether the Task Scheduler can be used and why not, which task
// belongs to a program and user, a task's status, running and deleting it,
// the tasks that run a program, and deleting one trigger. Each works on the
// current folder of the program's scheduler and addresses tasks by their
// one-based position there; a null scheduler means no Task Scheduler.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/BuConsts.h"
#include "platform/Forms.h"

class TWinTaskScheduler;

// The message for a failed connection (InitWinTaskScheduler's result).
std::wstring TaskSchedStatusText(uint32_t Code);

// A task of the folder and its zero-based position there.
struct TActiveTask {
  std::wstring Name;
  int Index = 0;
};
// The tasks, in folder order, with an exec action whose program path ends
// with AFilter.
void GetActiveTasks(TWinTaskScheduler* Scheduler, const std::wstring& AFilter, std::vector<TActiveTask>& AList);
// The position of the first task whose Data value is the action's tag, "-"
// and UserId (case ignored); 0 when there is none.
int GetUserTask(TWinTaskScheduler* Scheduler, TCvAction ACvAction, const std::wstring& UserId);
// Status, last and next run time of the task at AIndex, one per line; the
// empty text for a position outside the folder.
std::wstring GetStatus(TWinTaskScheduler* Scheduler, int AIndex);
// Starts the task at AIndex now; a position outside the folder is ignored.
void RunTask(TWinTaskScheduler* Scheduler, int AIndex);
// Deletes the task at AIndex (an error box with the service's message when
// that fails); a position outside the folder is ignored.
void DeleteTask(TWinTaskScheduler* Scheduler, int AIndex);
// Deletes trigger ATrgIndex (zero-based) of the task at AIndex and
// registers the task again, asking for the account's password unless the
// task runs as the logged-on user: 1 done; 4 refused for the logon (the
// caller may try again); 2 otherwise. After anything but 1 the folder is
// read again, so no definition in memory differs from the service's.
TModalResult DeleteTrigger(TWinTaskScheduler* Scheduler, int AIndex, int ATrgIndex);
