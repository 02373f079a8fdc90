// A program that takes only the base library: the INI class, the file layer
// and the number texts. It is linked with the whole of that library and no
// zlib or OpenSSL, so a base module that comes to need either breaks its
// link; run, it writes an INI file, copies it and reads it back.
// Exit code 0, or the number of the step that failed.
#include <windows.h>

#include <cstdio>
#include <string>

#include "archive/IniFileUtils.h"
#include "archive/NumberUtils.h"
#include "files/FileUtils.h"
#include "platform/Exceptions.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 1;
  try {
    const std::wstring dir = argv[1];
    CreateDirectoryW(dir.c_str(), nullptr);
    const std::wstring written = dir + L"\\probe.ini", copied = dir + L"\\copy.ini";
    auto ini = TUnicodeIniFile::CreateForWrite(written, true);
    ini->WriteInt64(L"Probe", L"Size", 1536);
    ini->UpdateFile();
    if (CopyFileContent(written, copied, 4096) != 0) return 2;
    if (FileSize64(copied) != FileSize64(written)) return 3;
    const int64_t size = TUnicodeIniFile::CreateForRead(copied)->ReadInt64(L"Probe", L"Size", 0);
    if (ZeroPadInt(size, 6) != L"001536") return 4;
    return 0;
  } catch (const Exception& e) {
    std::fwprintf(stderr, L"%ls\n", e.Message().c_str());
    return 5;
  }
}
