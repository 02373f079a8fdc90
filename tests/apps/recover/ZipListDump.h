#pragma once
// The zip page's listing as text, one line per list line:
// "text | type | source | dest | selected" (selected as "x" or "-"), so a
// test compares a whole listing with one table.
#include <string>
#include <vector>

#include "apps/recover/CvFileList.h"

namespace test {

inline const wchar_t* FileTypeName(TFileType Type) {
  switch (Type) {
    case ftRoot: return L"root";
    case ftZipName: return L"zip";
    case ftDir: return L"dir";
    case ftFile: return L"file";
    case ftZipFile: return L"zipfile";
    case ftDirUp: return L"up";
    case ftEmpty: return L"empty";
    case ftTarget: return L"target";
    case ftLink: return L"link";
    case ftSubRoot: return L"subroot";
    case ftError: return L"error";
    case ftNone: break;
  }
  return L"none";
}

// Base, when given, is replaced by "<R>" in texts, sources and destinations.
inline std::vector<std::wstring> DumpFileList(TFileTransferList& List, const std::wstring& Base = {}) {
  auto cut = [&Base](std::wstring_view View) {
    std::wstring S(View);
    if (Base.empty()) return S;
    for (size_t at = S.find(Base); at != std::wstring::npos; at = S.find(Base, at + 3))
      S.replace(at, Base.size(), L"<R>");
    return S;
  };
  std::vector<std::wstring> lines;
  for (int i = 0; i < List.Count(); ++i) {
    const TFileTransferInfo& info = List.GetFileTransferInfo(i);
    lines.push_back(cut(List.Strings(i)) + L" | " + FileTypeName(List.GetFileType(i)) + L" | " + cut(info.FSource) +
                    L" | " + cut(info.FDest) + L" | " + (info.IsSelected ? L"x" : L"-"));
  }
  return lines;
}

}  // namespace test
