#pragma once
// A zip archive seen as a tree of folders, for the shell controls: what one
// folder inside it holds, read with our zip reader.
#include <cstdint>
#include <string>
#include <vector>

struct TZipFolderEntry {
  std::wstring Name;
  bool Folder = false;
  int64_t Size = 0;       // files only
  uint32_t DosTime = 0;   // as stored
};

// The folders and files directly inside Inner ("" for the top, "docs\deep"
// below it) of the archive, folders named once however many entries lie in
// them. An archive that cannot be read, or whose names are encrypted, holds
// nothing.
std::vector<TZipFolderEntry> ReadZipFolder(const std::wstring& Archive, const std::wstring& Inner);
