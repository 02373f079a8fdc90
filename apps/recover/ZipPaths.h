#pragma once
// A backup source may be a zip archive or a folder inside one
// ("D:\backup\mail.zip\inbox"): these tell such a path apart and split it
// into the archive and the path inside it.
#include <string>
#include <string_view>

// Walks up from Path to the first part that is an existing file ending
// ".zip". Found: Path becomes the archive's path and SubPath the rest after
// it (without its delimiter). Not found: Path is unchanged, SubPath empty.
bool FindZipInPath(std::wstring& Path, std::wstring& SubPath);
// By the text alone: a path ending ".zip" is an archive (SubPath empty); one
// holding ".zip\" is split there. Letter case is ignored.
bool SplitZipPath(std::wstring& Path, std::wstring& SubPath);
// The path is an existing zip archive or a path inside one.
bool IsInZipArchive(const std::wstring& Path);
// A name inside an archive ("a\b" or a folder part "a\b\") without its
// "." parts: bsdtar names its entries "./name", and "." is the folder it
// stands in, not a folder of its own. Everything else stays as it is
// (".." and any name the entry name rule refuses are refused where the
// name is checked); a name of nothing but "." parts gives "".
std::wstring WithoutDotParts(std::wstring_view Name);
// Name has a "." part, so WithoutDotParts changes it.
bool HasDotParts(std::wstring_view Name);
// Name, an entry of an archive, lies in Folder, a path inside the archive
// ("" is the whole archive, a trailing delimiter counts for nothing):
// compared without "." parts and letter case, by whole parts, so the
// folder docs is not the start of docs2.
bool InArchiveFolder(std::wstring_view Name, std::wstring_view Folder);
