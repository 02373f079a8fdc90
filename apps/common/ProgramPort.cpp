/*
 * Writes an unattended run's error text to the application event log.
 */
#include "apps/common/ProgramPort.h"

#include <windows.h>

#include "foundation/EventLog.h"

void ReportUnattendedEvent(const std::wstring& Text) {
  constexpr WORD kCategory = 2;
  WriteEventLog(L"Corvane", EVENTLOG_ERROR_TYPE, kCategory, kUnattendedErrorEvent, {Text});
}
