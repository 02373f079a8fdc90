#include "apps/common/ProgramPort.h"

bool TUnattendedPort::ConfirmYesNo(const std::wstring& Text, bool DefaultYes) {
  if (FLog) FLog(Text);
  return DefaultYes;
}

void TUnattendedPort::ShowError(const std::wstring& Text) {
  if (FLog) FLog(Text);
}
