#include "platform/FileCtrl.h"

namespace {

// Drops the first folder of Dir ("\a\b\" -> "\...\b\", "...\b\" -> "...\"),
// keeping a leading root backslash; a folder part of one folder goes.
std::wstring WithoutFirstFolder(std::wstring Dir) {
  const bool root = !Dir.empty() && Dir.front() == L'\\';
  if (root) Dir.erase(0, 1);
  if (Dir.starts_with(L"...\\")) Dir.erase(0, 4);
  const size_t slash = Dir.find(L'\\');
  Dir = slash == std::wstring::npos ? std::wstring() : L"...\\" + Dir.substr(slash + 1);
  return root ? L"\\" + Dir : Dir;
}

}  // namespace

std::wstring MinimizeName(const std::wstring& FileName, TCanvas& Canvas, int MaxLen) {
  std::wstring rest = FileName, drive;
  if (rest.size() >= 2 && rest[1] == L':') {
    drive = rest.substr(0, 2);
    rest.erase(0, 2);
  }
  const size_t slash = rest.find_last_of(L"\\/");
  std::wstring dir = slash == std::wstring::npos ? std::wstring() : rest.substr(0, slash + 1);
  const std::wstring name = slash == std::wstring::npos ? rest : rest.substr(slash + 1);
  std::wstring result = FileName;
  while ((!dir.empty() || !drive.empty()) && Canvas.TextWidth(result) > MaxLen) {
    if (dir == L"\\...\\") {
      drive.clear();
      dir = L"...\\";
    } else if (dir.empty()) {
      drive.clear();
    } else {
      const std::wstring shorter = WithoutFirstFolder(dir);
      // A bare root ("C:\x.txt") cannot shrink: the name alone is left.
      if (shorter == dir) {
        drive.clear();
        dir.clear();
      } else {
        dir = shorter;
      }
    }
    result = drive + dir + name;
  }
  return result;
}
