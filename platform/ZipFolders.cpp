/*
 * Lists one folder level of a zip archive by reading the whole directory and keeping the names
 * under the folder's prefix. Deeper entries collapse into their first path component, which is
 * listed once as a folder regardless of case. Direct entries become files with their uncompressed
 * size. Encrypted names or any exception give an empty list.
 */
#include "platform/ZipFolders.h"

#include <windows.h>

#include <set>

#include "archive/ZipRead.h"

namespace {

bool StartsWithText(std::wstring_view Text, const std::wstring& Start) {
  // Compares only the prefix's length, ordinally and ignoring case; a shorter Text is rejected
  // first, so it is never read past its end.
  return Text.size() >= Start.size() && CompareStringOrdinal(Text.data(), static_cast<int>(Start.size()), Start.c_str(),
                                                             static_cast<int>(Start.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

std::vector<TZipFolderEntry> ReadZipFolder(const std::wstring& Archive, const std::wstring& Inner) {
  std::vector<TZipFolderEntry> children;
  try {
    int keyMode = 0;
    if (ZipHasEncryptedNames(Archive, keyMode)) return {};
    TZipRead zip(Archive, std::string(), 0, 65536);
    // Read while a tree or list answers its own notification: no message may
    // change the control under the read.
    zip.SetServeMessages(false);
    zip.ReadDirectory(nullptr);
    std::wstring prefix = Inner;
    while (!prefix.empty() && prefix.back() == L'\\') prefix.pop_back();
    if (!prefix.empty()) prefix += L'\\';
    std::set<std::wstring> folders;
    for (const TZipListItem& item : zip.Directory()) {
      if (item.Name.size() <= prefix.size() || !StartsWithText(item.Name, prefix)) continue;
      std::wstring rest(item.Name.substr(prefix.size()));
      while (!rest.empty() && rest.back() == L'\\') rest.pop_back();
      if (rest.empty() || rest.front() == L'\\') continue;
      const size_t slash = rest.find(L'\\');
      if (slash != std::wstring::npos || item.Header->IsDir) {
        const std::wstring folder = rest.substr(0, slash);
        std::wstring key = folder;
        // The key is upper-cased so "Docs" and "DOCS" count once; the first entry met supplies the
        // shown name and timestamp.
        CharUpperBuffW(key.data(), static_cast<DWORD>(key.size()));
        if (folders.insert(key).second) children.push_back({folder, true, 0, item.Header->TimeStamp});
      } else {
        children.push_back({rest, false, item.Header->USize, item.Header->TimeStamp});
      }
    }
  } catch (...) {
    // Whatever the archive does wrong, it shows as an empty folder.
    return {};
  }
  return children;
}
