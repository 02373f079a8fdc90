#include "apps/common/ProgramPort.h"

#include <windows.h>

#include "foundation/EventLog.h"

bool TUnattendedPort::ConfirmYesNo(const std::wstring& Text, bool DefaultYes) {
  if (FLog) FLog(Text);
  return DefaultYes;
}

void TUnattendedPort::ShowError(const std::wstring& Text) {
  if (FLog) FLog(Text);
}

void ReportUnattendedEvent(const std::wstring& Text) {
  constexpr WORD kCategory = 2;
  WriteEventLog(L"Corvane", EVENTLOG_ERROR_TYPE, kCategory, kUnattendedErrorEvent, {Text});
}
