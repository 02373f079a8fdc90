#include "apps/recover/RestoreZip.h"

void RestoreZipFiles(TRestoreRun&, TFileTransferList&, bool, const std::string&, int) {}

bool ExtractToTemp(IRestorePort&, TFileTransferList&, int, const std::wstring&, std::string&, int, std::wstring&) {
  return false;
}
