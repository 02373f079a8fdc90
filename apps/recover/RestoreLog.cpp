#include "apps/recover/RestoreLog.h"

#include <windows.h>

#include "foundation/BuConsts.h"
#include "foundation/CvUtils.h"
#include "foundation/InitProg.h"
#include "platform/DateTimeFormat.h"
#include "platform/Gettext.h"
#include "ui/TextFileCodec.h"

namespace {

std::wstring NowText() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return FormatDateTime(DispDateFormat + L" " + DispTimeFormat + L":ss", now, SuiteFormatSettings);
}

}  // namespace

void TRestoreLog::AddHeader() {
  const std::wstring name = VersInfo.InternalName.empty() ? L"CorvaneRecover" : VersInfo.InternalName;
  FLines.push_back(name + BitnessText() + L" (" + ProgramVersionText(4, L"5.11.0.0") + L")");
  FLines.push_back(L"  ==> " + _(L"Start: ") + NowText());
}

void TRestoreLog::AddEnd() { FLines.push_back(L"  ==> " + _(L"End") + L": " + NowText()); }

void TRestoreLog::SaveToFile(const std::wstring& FileName) const {
  std::wstring text;
  for (const std::wstring& line : FLines) text += line + L"\r\n";
  SaveTextFile(FileName, text, TFileEncoding{CP_UTF8, true});
}
