#pragma once
// Path text: delimiters, extensions, parent folders, relative and absolute
// forms, shortening for display and file-name validation. Only
// ExistingParentDir and ExpandPath look at the file system. The delimiter is
// the backslash; a forward slash is an ordinary character except for
// ReplaceSlashes. Positions are 1-based.
#include <string>
#include <string_view>

std::wstring AddPathDelimiter(std::wstring_view Dir);
// Dir without trailing backslashes; a root ("C:\\", "\\") keeps its own.
std::wstring RemovePathDelimiter(std::wstring_view Dir);
bool SameDirName(std::wstring_view Dir1, std::wstring_view Dir2);
bool IsSameDir(std::wstring_view Dir1, std::wstring_view Dir2);
bool IsSubPath(std::wstring_view Dir, std::wstring_view Path);
std::wstring ExtractExt(std::wstring_view FileName);
std::wstring RemoveExt(std::wstring_view FileName);
std::wstring ChangeExt(std::wstring_view FileName, std::wstring_view Ext);
std::wstring AppendExt(std::wstring_view FileName, std::wstring_view Ext, int Mode);
std::wstring JoinPath(std::wstring_view Dir, std::wstring_view Name);
std::wstring AddPathAndExt(std::wstring_view DefaultDir, std::wstring_view Name, std::wstring_view DefaultExt);
std::wstring MakeFullFileName(std::wstring_view DefaultDir, std::wstring_view Name, std::wstring_view DefaultExt);
std::wstring ShortenPath(std::wstring_view Path, int MaxLength);
std::wstring ParentDir(std::wstring_view Path);
bool IsFullPath(std::wstring_view Path);
std::wstring MakeRelativePath(std::wstring_view Base, std::wstring_view Path);
std::wstring MakeAbsolutePath(std::wstring_view Base, std::wstring_view Path);
std::wstring ExpandPath(std::wstring_view Path);
std::wstring ExistingParentDir(std::wstring_view Path, std::wstring_view Default);
bool IsValidFileName(std::wstring_view Name);
std::wstring ReplaceInvalidChars(std::wstring_view Name, wchar_t Replacement);
bool IsNotDotDirEx(std::wstring_view Name, std::wstring_view Chars);
bool IsNotDotDir(std::wstring_view Name);
std::wstring MakeCanonicalPath(std::wstring_view Base, std::wstring_view Path);
std::wstring CommonPath(std::wstring_view Path1, std::wstring_view Path2);
std::wstring RemoveDrive(std::wstring_view Path);
std::wstring ReplaceSlashes(std::wstring_view Path);

// The drive or UNC share a path begins with ("C:", "\\server\share"), or empty.
std::wstring ExtractFileDrive(std::wstring_view Path);
// The parts of a path: folder with its trailing backslash, and the name.
std::wstring ExtractFilePath(std::wstring_view Path);
std::wstring ExtractFileName(std::wstring_view Path);
// Where the name starts, after the last backslash or colon (0 without):
// the two parts without copies.
size_t FileNameStart(std::wstring_view Path);
