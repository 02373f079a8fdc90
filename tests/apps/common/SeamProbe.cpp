/*
 * Makes the seam calls one after another and stops at the first that fails. It returns that step's
 * number, from 1 to 7, so the exit code names the failing call. A 0 means every call went through,
 * including the 30 second wait for the started program to end.
 */
#include "tests/apps/common/SeamProbe.h"

#include <windows.h>

#include <string>

#include "foundation/EventLog.h"
#include "foundation/LogonSessions.h"
#include "foundation/WinApiUtils.h"
#include "platform/CommandLine.h"
#include "platform/DateTimeFormat.h"
#include "platform/Handles.h"
#include "platform/Today.h"
#include "ui/WinUtils.h"

int RunSeamProbe() {
  if (ParamCount() != 1) return 1;
  if (!LockScreen()) return 2;
  if (!ConfirmSystemShutdown(L"", false, SHTDN_REASON_FLAG_PLANNED)) return 3;
  if (!SystemSuspend(false, true, false)) return 4;

  TLogonStart start;
  start.User = L"backup";
  start.Domain = L"OFFICE";
  start.Password = L"s3cret";
  start.CommandLine = L"\"" + ParamStr(1) + L"\" /probe";
  PROCESS_INFORMATION process{};
  if (!TryCreateProcessWithLogon(start, process)) return 5;
  THandle processHandle(process.hProcess), threadHandle(process.hThread);
  if (WaitForSingleObject(process.hProcess, 30000) != WAIT_OBJECT_0) return 6;

  const std::wstring date = FormatDateTime(L"yyyy-mm-dd", Today());
  const std::wstring type = std::to_wstring(GetLogonSessionType(GetCurrentUserName()));
  // Exactly three strings go in. The last one carries a tab and a CR LF, so the record has to show
  // how such characters are written.
  if (WriteEventLog(L"Corvane", EVENTLOG_WARNING_TYPE, 3, 0x80000011, {date, type, L"one\ttwo\r\nthree"}) != 0)
    return 7;
  return 0;
}
