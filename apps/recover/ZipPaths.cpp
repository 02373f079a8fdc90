#include "apps/recover/ZipPaths.h"

#include <windows.h>

#include <algorithm>

namespace {

bool EndsWithZip(const std::wstring& S) {
  return S.size() >= 4 && CompareStringOrdinal(S.c_str() + S.size() - 4, 4, L".zip", 4, TRUE) == CSTR_EQUAL;
}

bool IsZipFile(const std::wstring& Path) {
  if (!EndsWithZip(Path)) return false;
  const DWORD attr = GetFileAttributesW(Path.c_str());
  return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

bool FindZipInPath(std::wstring& Path, std::wstring& SubPath) {
  std::wstring archive = Path;
  if (!archive.empty() && archive.back() == L'\\') archive.pop_back();
  while (!archive.empty() && !IsZipFile(archive)) {
    const size_t cut = archive.find_last_of(L"\\:");
    archive.resize(cut == std::wstring::npos ? 0 : cut);
  }
  if (archive.empty()) {
    SubPath.clear();
    return false;
  }
  SubPath = Path.size() > archive.size() + 1 ? Path.substr(archive.size() + 1) : std::wstring();
  Path = archive;
  return true;
}

bool SplitZipPath(std::wstring& Path, std::wstring& SubPath) {
  SubPath.clear();
  if (EndsWithZip(Path)) return true;
  for (size_t pos = 0; pos + 5 <= Path.size(); ++pos) {
    if (CompareStringOrdinal(Path.c_str() + pos, 5, L".zip\\", 5, TRUE) != CSTR_EQUAL) continue;
    SubPath = Path.substr(pos + 5);
    Path.resize(pos + 4);
    return true;
  }
  return false;
}

bool IsInZipArchive(const std::wstring& Path) {
  std::wstring path = Path, sub;
  return FindZipInPath(path, sub);
}

std::wstring WithoutDotParts(std::wstring_view Name) {
  std::wstring out;
  for (size_t start = 0; start < Name.size();) {
    const size_t end = std::min(Name.find(L'\\', start), Name.size());
    const std::wstring_view part = Name.substr(start, end - start);
    if (part != L".") {
      out += part;
      if (end < Name.size()) out += L'\\';
    }
    start = end + 1;
  }
  return out;
}

bool InArchiveFolder(std::wstring_view Name, std::wstring_view Folder) {
  std::wstring folder = WithoutDotParts(Folder);
  while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  if (folder.empty()) return true;
  const std::wstring name = WithoutDotParts(Name);
  const int n = static_cast<int>(folder.size());
  return name.size() >= folder.size() && CompareStringOrdinal(name.data(), n, folder.data(), n, TRUE) == CSTR_EQUAL &&
         (name.size() == folder.size() || name[folder.size()] == L'\\');
}
