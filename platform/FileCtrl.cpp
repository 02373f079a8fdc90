#include "platform/FileCtrl.h"

#include "foundation/PathUtils.h"

namespace {

// Drops the first folder of "\a\b\" or "a\b\" (after a "..." left by an
// earlier cut) and marks the gap: "\...\b\"; empty once nothing is left.
std::wstring CutFirstFolder(const std::wstring& Dir) {
  const bool rooted = !Dir.empty() && Dir.front() == L'\\';
  std::wstring rest = rooted ? Dir.substr(1) : Dir;
  if (rest.rfind(L"...\\", 0) == 0) rest.erase(0, 4);
  const size_t slash = rest.find(L'\\');
  rest = slash == std::wstring::npos ? std::wstring() : rest.substr(slash + 1);
  if (rest.empty()) return rooted ? L"\\...\\" : L"...\\";
  return (rooted ? L"\\...\\" : L"...\\") + rest;
}

}  // namespace

std::wstring MinimizeName(const std::wstring& FileName, const std::function<int(const std::wstring&)>& TextWidth,
                          int MaxLen) {
  std::wstring drive = ExtractFileDrive(FileName);
  std::wstring dir = ExtractFilePath(FileName).substr(drive.size());
  const std::wstring name = ExtractFileName(FileName);
  std::wstring result = FileName;
  while ((!dir.empty() || !drive.empty()) && TextWidth(result) > MaxLen) {
    if (dir == L"\\...\\") {
      drive.clear();
      dir = L"...\\";
    } else if (dir == L"...\\" || dir.empty()) {
      drive.clear();
      dir.clear();
    } else {
      dir = CutFirstFolder(dir);
    }
    result = drive + dir + name;
  }
  return result;
}

std::wstring MinimizeName(const std::wstring& FileName, TCanvas& Canvas, int MaxLen) {
  return MinimizeName(FileName, [&Canvas](const std::wstring& Text) { return Canvas.TextWidth(Text); }, MaxLen);
}
