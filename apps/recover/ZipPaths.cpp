/*
 * Separates paths that lead into a zip archive into the archive file and the path inside it, and
 * normalizes names inside archives. FindZipInPath checks the disk, cutting off trailing parts
 * until an existing .zip file remains; SplitZipPath works on the text alone. TParts walks the
 * backslash parts of a name, skipping "." parts, for WithoutDotParts and InArchiveFolder.
 */
#include "apps/recover/ZipPaths.h"

#include <windows.h>

#include <algorithm>

namespace {

// The comparison ignores case, so ".ZIP" matches too.
bool EndsWithZip(const std::wstring& S) {
  return S.size() >= 4 && CompareStringOrdinal(S.c_str() + S.size() - 4, 4, L".zip", 4, TRUE) == CSTR_EQUAL;
}

// The path must exist and not be a folder.
bool IsZipFile(const std::wstring& Path) {
  if (!EndsWithZip(Path)) return false;
  const DWORD attr = GetFileAttributesW(Path.c_str());
  return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

// E.g. "C:\b\x.zip\d\e.txt" gives Path "C:\b\x.zip" and SubPath "d\e.txt"; when no part is a zip
// file, Path stays and SubPath becomes empty.
bool FindZipInPath(std::wstring& Path, std::wstring& SubPath) {
  std::wstring archive = Path;
  if (!archive.empty() && archive.back() == L'\\') archive.pop_back();
  while (!archive.empty() && !IsZipFile(archive)) {
    // A colon also ends a part, and text without any delimiter is cut to empty, which ends the
    // loop.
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
  // The first ".zip\" wins: "a.zip\b.zip\c" gives Path "a.zip" and SubPath "b.zip\c".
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

namespace {

// The parts of a name inside an archive one by one, its "." parts passed
// over; a delimiter at the end gives no part of its own.
class TParts {
public:
  explicit TParts(std::wstring_view Path) : FPath(Path) {}
  bool Next(std::wstring_view& Part) {
    while (FPos < FPath.size()) {
      // Without a further delimiter the part runs to the end of the path.
      const size_t end = std::min(FPath.find(L'\\', FPos), FPath.size());
      Part = FPath.substr(FPos, end - FPos);
      FPos = end + 1;
      // Only "." is skipped; an empty part from a doubled delimiter is returned.
      if (Part != L".") return true;
    }
    return false;
  }
  bool AtEnd() const { return FPos >= FPath.size(); }

private:
  std::wstring_view FPath;
  size_t FPos = 0;
};

}  // namespace

bool HasDotParts(std::wstring_view Name) {
  return Name == L"." || Name.starts_with(L".\\") || Name.ends_with(L"\\.") ||
         Name.find(L"\\.\\") != std::wstring_view::npos;
}

// E.g. ".\a\.\b\" gives "a\b\": the "." parts drop out and the last delimiter stays.
std::wstring WithoutDotParts(std::wstring_view Name) {
  std::wstring out;
  TParts parts(Name);
  for (std::wstring_view part; parts.Next(part);) {
    out += part;
    // The delimiter after the part, also a last one.
    if (!parts.AtEnd() || Name.ends_with(L'\\')) out += L'\\';
  }
  return out;
}

// True when the parts of Folder start the parts of Name, case ignored, e.g. "A\b\c.txt" is in
// "a\b"; an empty Folder accepts every name.
bool InArchiveFolder(std::wstring_view Name, std::wstring_view Folder) {
  TParts name(Name), folder(Folder);
  for (std::wstring_view want, part; folder.Next(want);) {
    if (!name.Next(part) || part.size() != want.size() ||
        CompareStringOrdinal(part.data(), static_cast<int>(part.size()), want.data(), static_cast<int>(want.size()),
                             TRUE) != CSTR_EQUAL)
      return false;
  }
  return true;
}
