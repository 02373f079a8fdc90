/*
 * Builds the log's lines in memory and writes them all at once. AddHeader opens a run with the
 * program line and the start time, the mode routines add their lines, and AddEnd closes with the
 * end time. SaveToFile then joins every line with CR LF.
 */
#include "apps/recover/RestoreLog.h"

#include <windows.h>

#include "foundation/BuConsts.h"
#include "foundation/CvUtils.h"
#include "foundation/InitProg.h"
#include "platform/DateTimeFormat.h"
#include "platform/Gettext.h"
#include "ui/TextFileCodec.h"

namespace {

// The display date and time, with the seconds after the minutes (before
// an am/pm marker).
std::wstring NowText() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  std::wstring time = DispTimeFormat;
  // Only the first "nn" gets the seconds: "hh:nn" becomes "hh:nn:ss" and "hh:nn am/pm" becomes
  // "hh:nn:ss am/pm". A format without "nn" stays without seconds.
  const size_t minutes = time.find(L"nn");
  if (minutes != std::wstring::npos) time.insert(minutes + 2, L":ss");
  return FormatDateTime(DispDateFormat + L" " + time, now, SuiteFormatSettings);
}

}  // namespace

void TRestoreLog::AddHeader() {
  // Without an internal name in the version data, the log's first line starts with the fixed
  // program name.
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
