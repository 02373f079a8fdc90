#include "apps/recover/CvTempDir.h"

#include <windows.h>

#include "files/FileUtils.h"
#include "files/XlFileUtils.h"
#include "foundation/PathUtils.h"

namespace {

std::wstring WindowsTempFolder() {
  wchar_t buffer[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
  return n > 0 && n <= MAX_PATH ? std::wstring(buffer, n) : std::wstring();
}

}  // namespace

TCvTempDir::~TCvTempDir() { Remove(); }

bool TCvTempDir::Create(const std::wstring& Base) {
  Remove();
  std::wstring base = Base.empty() ? WindowsTempFolder() : AddPathDelimiter(Base);
  if (base.empty()) return false;
  if (Base.empty()) base += L"CvRecov\\";
  // The process id tells the instances apart: no two running processes share
  // one, and a folder left by an ended process of the same id is ours now.
  const std::wstring folder = base + L"P" + std::to_wstring(GetCurrentProcessId());
  // Another instance may remove the common folder just as we make ours in it.
  for (int attempt = 0; attempt < 3; ++attempt) {
    // A link in the place of our folder would lead the clean-up elsewhere.
    if (XlFileAttrTest(folder)) return false;
    if (XlForceDirectories(folder)) {
      FBase = base;
      FPath = folder + L"\\";
      return true;
    }
  }
  return false;
}

bool TCvTempDir::Clear() const {
  if (FPath.empty()) return true;
  return DeleteDirTree(FPath, false);
}

void TCvTempDir::Remove() {
  if (FPath.empty()) return;
  DeleteDirTree(FPath, true);
  // The common folder only goes when no instance uses it any more; a
  // folder that is not empty simply stays.
  const std::wstring base = FBase.substr(0, FBase.size() - 1);
  if (!XlFileAttrTest(base)) XlRemoveEmptyDir(base);
  FPath.clear();
  FBase.clear();
}
