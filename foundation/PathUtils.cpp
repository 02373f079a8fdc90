/*
 * Works on Windows path text with the backslash as the only delimiter, comparing names through
 * SameFileName. Most routines are pure text: helpers such as WithDelimiter, ExtDot and RootLength
 * give common forms that the exported routines build on. These forms are a folder with one
 * trailing backslash, the dot of the extension and the root that ".." cannot leave. Only
 * DirectoryExists, used by ExistingParentDir, and ExpandFileName, used by ExpandPath, touch the
 * file system.
 */
#include "foundation/PathUtils.h"

#include <windows.h>

#include <vector>

#include "foundation/StringUtils.h"
#include "platform/SysUtils.h"

namespace {

constexpr wchar_t PathDelim = L'\\';
constexpr wchar_t DriveDelim = L':';

// The folder with a trailing backslash, also for an empty text ("\"): the
// form in which folders are compared.
std::wstring WithDelimiter(std::wstring_view Dir) {
  std::wstring r(Dir);
  // Unlike AddPathDelimiter, empty text becomes "\", so two empty folders compare equal, and
  // "C:\a" matches "C:\a\".
  if (r.empty() || r.back() != PathDelim) r += PathDelim;
  return r;
}

bool StartsWithFileName(std::wstring_view S, std::wstring_view Prefix) {
  return S.size() >= Prefix.size() && SameFileName(S.substr(0, Prefix.size()), Prefix);
}

// Index of the dot that starts the extension, or npos.
size_t ExtDot(std::wstring_view FileName) {
  const size_t dot = FileName.rfind(L'.');
  if (dot == std::wstring_view::npos) return dot;
  const size_t delim = FileName.rfind(PathDelim);
  // A dot before the last backslash belongs to a folder: "C:\a.b\c" has no extension, while
  // "name." has an empty one and ".ini" has "ini".
  return delim != std::wstring_view::npos && delim > dot ? std::wstring_view::npos : dot;
}

std::wstring_view WithoutLeadingDot(std::wstring_view Ext) {
  if (!Ext.empty() && Ext.front() == L'.') Ext.remove_prefix(1);
  return Ext;
}

bool IsInvalidFileNameChar(wchar_t c) {
  // Control characters below 32 and the nine characters Windows reserves in file names.
  if (c < 32) return true;
  switch (c) {
    case L'"':
    case L'*':
    case L'/':
    case L':':
    case L'<':
    case L'>':
    case L'?':
    case L'\\':
    case L'|': return true;
    default: return false;
  }
}

// Whether a directory of this name exists; a link is followed to its target.
bool DirectoryExists(const std::wstring& Path) {
  const DWORD attr = GetFileAttributesW(Path.c_str());
  if (attr == INVALID_FILE_ATTRIBUTES || !(attr & FILE_ATTRIBUTE_DIRECTORY)) return false;
  if (!(attr & FILE_ATTRIBUTE_REPARSE_POINT)) return true;
  // The reparse point is opened without FILE_FLAG_OPEN_REPARSE_POINT, so the link is followed.
  // FILE_FLAG_BACKUP_SEMANTICS is needed to open a directory at all, and access 0 asks only for
  // attributes. A broken link fails to open and reads as no directory.
  HANDLE h = CreateFileW(Path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool isDir = GetFileInformationByHandle(h, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  CloseHandle(h);
  return isDir;
}

// The part of a path that ".." can never leave: "C:\", "\\server\share\",
// "\" or "C:". Its length, 0 when the path has none.
size_t RootLength(std::wstring_view Path) {
  // "C:\x" gives 3, "C:x" 2 and "\x" 1. For "\\srv\share\x" the share plus its backslash give 11,
  // and a bare "\\srv\share" gives its whole length.
  if (Path.size() >= 2 && Path[1] == DriveDelim) return Path.size() >= 3 && Path[2] == PathDelim ? 3 : 2;
  if (Path.size() >= 2 && Path[0] == PathDelim && Path[1] == PathDelim) {
    const std::wstring drive = ExtractFileDrive(Path);
    return drive.size() < Path.size() ? drive.size() + 1 : drive.size();
  }
  return !Path.empty() && Path[0] == PathDelim ? 1 : 0;
}

// "." and ".." resolved in the text alone, without any length limit: "."
// folders are dropped, ".." removes the folder before it and stops at the root.
std::wstring ResolveDots(std::wstring_view Path) {
  const size_t rootLength = RootLength(Path);
  std::wstring_view rest = Path.substr(rootLength);
  std::vector<std::wstring_view> parts;
  bool trailingDelim = false;
  // "C:\a\.\b\..\c\" keeps parts a and c and becomes "C:\a\c\". A ".." above the root is dropped,
  // so "C:\..\x" gives "C:\x". Empty parts from doubled backslashes are kept, and only the last
  // part decides the trailing backslash.
  while (!rest.empty()) {
    const size_t delim = rest.find(PathDelim);
    const std::wstring_view part = rest.substr(0, delim);
    trailingDelim = delim != std::wstring_view::npos;
    rest = trailingDelim ? rest.substr(delim + 1) : std::wstring_view();
    if (part == L".") continue;
    if (part == L"..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::wstring r(Path.substr(0, rootLength));
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) r += PathDelim;
    r += parts[i];
  }
  if (trailingDelim && !parts.empty()) r += PathDelim;
  return r;
}

}  // namespace

std::wstring AddPathDelimiter(std::wstring_view Dir) {
  // Empty stays empty, so MakeAbsolutePath with no Base returns Path alone, not "\" before it.
  if (Dir.empty()) return {};
  return WithDelimiter(Dir);
}

std::wstring RemovePathDelimiter(std::wstring_view Dir) {
  size_t n = Dir.size();
  while (n > 1 && Dir[n - 1] == L'\\' && !(n == 3 && Dir[1] == L':')) --n;
  return std::wstring(Dir.substr(0, n));
}

bool SameDirName(std::wstring_view Dir1, std::wstring_view Dir2) {
  return SameFileName(WithDelimiter(Dir1), WithDelimiter(Dir2));
}

bool IsSameDir(std::wstring_view Dir1, std::wstring_view Dir2) { return !Dir1.empty() && SameDirName(Dir1, Dir2); }

bool IsSubPath(std::wstring_view Dir, std::wstring_view Path) {
  // Both sides get a backslash, so "C:\ab" is not under "C:\a", while Dir itself counts as under
  // Dir. An empty Dir holds nothing.
  return !Dir.empty() && StartsWithFileName(WithDelimiter(Path), WithDelimiter(Dir));
}

std::wstring ExtractExt(std::wstring_view FileName) {
  const size_t dot = ExtDot(FileName);
  return dot == std::wstring_view::npos ? std::wstring() : std::wstring(FileName.substr(dot + 1));
}

std::wstring RemoveExt(std::wstring_view FileName) { return std::wstring(FileName.substr(0, ExtDot(FileName))); }

std::wstring ChangeExt(std::wstring_view FileName, std::wstring_view Ext) {
  if (FileName.empty()) return {};
  Ext = WithoutLeadingDot(Ext);
  std::wstring r = RemoveExt(FileName);
  if (!Ext.empty()) r.append(1, L'.').append(Ext);
  return r;
}

std::wstring AppendExt(std::wstring_view FileName, std::wstring_view Ext, int Mode) {
  // Mode 0 keeps a name that already has the extension, Mode 1 replaces it, and any other Mode, or
  // Mode 0 with a different extension, appends it: "a.txt" with "bak" gives "a.txt.bak". The
  // ExtDot test stops an Ext of "." from matching the empty extension of a name without a dot.
  if (FileName.empty() || Ext.empty()) return std::wstring(FileName);
  // The extension counts as present whether the caller wrote it with its dot
  // or without.
  if (Mode == 0 && SameFileName(ExtractExt(FileName), WithoutLeadingDot(Ext)) &&
      ExtDot(FileName) != std::wstring_view::npos)
    return std::wstring(FileName);
  if (Mode == 1) return ChangeExt(FileName, Ext);
  std::wstring r(FileName);
  // A trailing dot is reused, so "a." with "bak" gives "a.bak", not "a..bak".
  if (r.back() == L'.') r.pop_back();
  if (Ext.front() != L'.') r += L'.';
  return r.append(Ext);
}

std::wstring JoinPath(std::wstring_view Dir, std::wstring_view Name) {
  if (Name.empty()) return std::wstring(Dir);
  if (Dir.empty()) return std::wstring(Name);
  return WithDelimiter(Dir).append(Name);
}

std::wstring AddPathAndExt(std::wstring_view DefaultDir, std::wstring_view Name, std::wstring_view DefaultExt) {
  DefaultExt = WithoutLeadingDot(DefaultExt);
  std::wstring name(Name);
  // The extension is added only when Name has no dot anywhere, its folders included: "dir.x\name"
  // stays without one.
  if (name.find(L'.') == std::wstring::npos && !DefaultExt.empty()) name.append(1, L'.').append(DefaultExt);
  if (name.find(DriveDelim) != std::wstring::npos || (!name.empty() && name[0] == PathDelim) || DefaultDir.empty())
    return name;
  // A name with a colon or a leading backslash counts as full and gets no DefaultDir.
  return WithDelimiter(DefaultDir) + name;
}

std::wstring MakeFullFileName(std::wstring_view DefaultDir, std::wstring_view Name, std::wstring_view DefaultExt) {
  return AddPathAndExt(DefaultDir, Name, DefaultExt);
}

std::wstring ShortenPath(std::wstring_view Path, int MaxLength) {
  const size_t length = Path.size();
  // A MaxLength of 3 or less leaves no room beyond the "...", so the path is returned whole.
  if (MaxLength <= 3 || length <= static_cast<size_t>(MaxLength)) return std::wstring(Path);
  const size_t max = static_cast<size_t>(MaxLength);
  const auto tail = [&] { return L"..." + std::wstring(Path.substr(length - (max - 3))); };
  // The backslash before the name; a trailing one does not count.
  const size_t last = length >= 2 ? Path.rfind(PathDelim, length - 2) : std::wstring_view::npos;
  // With no backslash before the name, or only one at position 0, just the last MaxLength - 3
  // characters stay behind "...".
  if (last == std::wstring_view::npos || last == 0) return tail();
  // Backslashes are tried from right to left, so the longest head that fits wins. The result holds
  // q + 1 head characters, 3 dots and the length - last characters from the name's backslash on.
  // For "C:\aaa\bbb\ccc\name.txt" (23) with MaxLength 20, last is 14: q = 10 gives 23, and q = 6
  // gives 19, "C:\aaa\...\name.txt".
  for (size_t q = Path.rfind(PathDelim, last - 1);; q = Path.rfind(PathDelim, q - 1)) {
    if (q == std::wstring_view::npos) break;
    // Everything up to and including q, "...", everything from the name's backslash on.
    if (length - last + q + 4 <= max)
      return std::wstring(Path.substr(0, q + 1)) + L"..." + std::wstring(Path.substr(last));
    // Needed: at q = 0, q - 1 would wrap to npos, and rfind would find the last backslash again
    // forever.
    if (q == 0) break;
  }
  return tail();
}

std::wstring ParentDir(std::wstring_view Path) {
  if (!Path.empty() && Path.back() == PathDelim) Path.remove_suffix(1);
  const size_t delim = Path.rfind(PathDelim);
  // Without a parent the path comes back as it is ("C:" gives "C:", "\a" gives "\a");
  // ExistingParentDir detects this by the length.
  if (delim == std::wstring_view::npos || delim == 0) return std::wstring(Path);
  return std::wstring(Path.substr(0, delim));
}

bool IsFullPath(std::wstring_view Path) {
  // Any colon counts, not only one at position 1.
  return !Path.empty() && (Path[0] == PathDelim || Path.find(DriveDelim) != std::wstring_view::npos);
}

std::wstring MakeRelativePath(std::wstring_view Base, std::wstring_view Path) {
  const std::wstring base = WithDelimiter(Base);
  if (SameFileName(base, WithDelimiter(Path))) return {};
  // Base "C:\a" and Path "C:\a\b\c" give "b\c"; a Path outside Base comes back whole.
  if (IsSubPath(Base, Path)) return std::wstring(Path.substr(base.size()));
  return std::wstring(Path);
}

std::wstring MakeAbsolutePath(std::wstring_view Base, std::wstring_view Path) {
  if (IsFullPath(Path)) return std::wstring(Path);
  return AddPathDelimiter(Base).append(Path);
}

std::wstring ExpandPath(std::wstring_view Path) {
  if (IsFullPath(Path) || Path.empty()) return std::wstring(Path);
  return ExpandFileName(std::wstring(Path));
}

std::wstring ExistingParentDir(std::wstring_view Path, std::wstring_view Default) {
  // Relative paths give Default, and so do UNC paths that do not exist. A drive path climbs folder
  // by folder, so "C:\x\y" with only "C:\x" existing gives "C:\x".
  if (Path.empty() || !IsFullPath(Path)) return std::wstring(Default);
  std::wstring current(Path);
  if (DirectoryExists(current)) return current;
  if (current.size() >= 2 && current[0] == PathDelim && current[1] == PathDelim) return std::wstring(Default);
  const std::wstring drive = ExtractFileDrive(Path);
  while (!current.empty() && !DirectoryExists(current)) {
    // Reaching the drive text itself ends the climb with Default.
    if (SameFileName(current, drive)) {
      current.clear();
    } else {
      std::wstring parent = ParentDir(current);
      // ParentDir returns a path without a parent unchanged; clearing it here ends the loop
      // instead of repeating the same test.
      if (parent.size() >= current.size()) parent.clear();
      current = std::move(parent);
    }
  }
  return current.empty() ? std::wstring(Default) : current;
}

bool IsValidFileName(std::wstring_view Name) {
  for (wchar_t c : Name)
    if (IsInvalidFileNameChar(c)) return false;
  return true;
}

std::wstring ReplaceInvalidChars(std::wstring_view Name, wchar_t Replacement) {
  std::wstring r(Name);
  for (auto& c : r)
    if (IsInvalidFileNameChar(c)) c = Replacement;
  return r;
}

bool IsNotDotDirEx(std::wstring_view Name, std::wstring_view Chars) {
  if (Name == L"." || Name == L"..") return false;
  // Only characters up to 255 are looked up in Chars, so a name starting with any other character
  // passes; the empty name passes too.
  return Name.empty() || Name[0] > 255 || Chars.find(Name[0]) == std::wstring_view::npos;
}

bool IsNotDotDir(std::wstring_view Name) { return IsNotDotDirEx(Name, {}); }

std::wstring MakeCanonicalPath(std::wstring_view Base, std::wstring_view Path) {
  // Full paths come back with their dots unresolved. Relative ones are joined to Base first: Base
  // "C:\a\b" and "..\c" give "C:\a\c".
  if (IsFullPath(Path)) return std::wstring(Path);
  return ResolveDots(WithDelimiter(Base) + std::wstring(Path));
}

std::wstring CommonPath(std::wstring_view Path1, std::wstring_view Path2) {
  const std::wstring a = WithDelimiter(Path1);
  const std::wstring b = WithDelimiter(Path2);
  size_t start = 0, end = 0;
  for (;;) {
    const size_t delim = a.find(PathDelim, start);
    // The backslash must sit at the same place in b, so both parts compared have the same length.
    // "C:\a\b" and "C:\a\c" give "C:\a\", taken from Path1.
    if (delim == std::wstring::npos || delim >= b.size() || b[delim] != PathDelim) break;
    if (!SameFileName(std::wstring_view(a).substr(start, delim - start),
                      std::wstring_view(b).substr(start, delim - start)))
      break;
    end = delim + 1;
    start = end;
  }
  return std::wstring(Path1.substr(0, end));
}

std::wstring RemoveDrive(std::wstring_view Path) {
  const std::wstring drive = ExtractFileDrive(Path);
  if (drive.empty()) return std::wstring(Path);
  // Cuts the drive and the backslash after it: "C:\a\b" gives "a\b" and "C:" alone gives empty
  // text. "C:rel", which is not under "C:\", stays as it is.
  return MakeRelativePath(drive, Path);
}

std::wstring ReplaceSlashes(std::wstring_view Path) {
  std::wstring r(Path);
  for (auto& c : r)
    if (c == L'/') c = PathDelim;
  return r;
}

std::wstring ExtractFileDrive(std::wstring_view Path) {
  if (Path.size() >= 2 && Path[1] == DriveDelim) return std::wstring(Path.substr(0, 2));
  if (Path.size() >= 2 && Path[0] == PathDelim && Path[1] == PathDelim) {
    // \\server\share: up to, not including, the backslash after the share.
    const size_t server = Path.find(PathDelim, 2);
    // A bare "\\server" is returned whole. With a share but no backslash after it, the find below
    // yields npos and substr also takes the whole text.
    if (server == std::wstring_view::npos) return std::wstring(Path);
    return std::wstring(Path.substr(0, Path.find(PathDelim, server + 1)));
  }
  return {};
}

size_t FileNameStart(std::wstring_view Path) {
  // A loop of its own: find_last_of looks each character up in the set
  // through a library call, and listings ask for every entry.
  size_t start = Path.size();
  while (start > 0 && Path[start - 1] != PathDelim && Path[start - 1] != DriveDelim) --start;
  return start;
}

std::wstring ExtractFilePath(std::wstring_view Path) { return std::wstring(Path.substr(0, FileNameStart(Path))); }

std::wstring ExtractFileName(std::wstring_view Path) { return std::wstring(Path.substr(FileNameStart(Path))); }
