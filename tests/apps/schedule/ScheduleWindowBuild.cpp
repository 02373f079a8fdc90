// CorvaneSchedule's test build with the in-process Task Scheduler service in
// place of the system's, for the tests that drive the planner window from
// another process. Wine's service connects but cannot list a folder's tasks
// (the collections' Count is not implemented), and the window ends, as it
// must, when the Task Scheduler's folder cannot be read.
// CORVANE_TEST_TASK_SERVICE_STOPPED (not empty) has the service stopped.
#include <windows.h>

#include "apps/schedule/ScheduleProgram.h"
#include "tasksched/TaskSchedApi.h"
#include "tests/support/FakeTaskService.h"
#include "tests/support/SystemDoubles.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  test::InstallSystemDoubles();
  fake::TFakeTaskService service;
  service.AddFolder(L"\\Corvane");
  fake::TFakeTaskSchedSystem system{service};
  if (GetEnvironmentVariableW(L"CORVANE_TEST_TASK_SERVICE_STOPPED", nullptr, 0) > 1) system.State = SERVICE_STOPPED;
  const fake::TSeamScope<ITaskSchedSystem> scope{SetTaskSchedSystem, &system};
  return RunCorvaneSchedule();
}
