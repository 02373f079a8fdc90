// Writes a zip archive through the archive writer, for the checks with other
// tools (tests/fixtures/zip_reference.py):
//
//   zip_tool [--password P] [--mode N] [--encnames] [--store] [--split N] ARCHIVE BASEDIR PATH...
//
// A PATH that is a folder becomes a folder entry, a file a file entry, both
// under their names relative to BASEDIR. The archive is verified after its
// directory is written. Exit code 0 on success; else the message on
// standard error.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "archive/ZipWrite.h"
#include "foundation/Crypt.h"
#include "platform/TextCodec.h"
#include "platform/Threads.h"

int wmain(int argc, wchar_t** argv) {
  std::wstring password;
  std::vector<std::wstring> rest;
  int mode = 1;
  int64_t split = 0;
  bool encNames = false, compress = true;
  for (int i = 1; i < argc; ++i) {
    const std::wstring arg = argv[i];
    if (arg == L"--password" && i + 1 < argc) {
      password = argv[++i];
    } else if (arg == L"--mode" && i + 1 < argc) {
      mode = _wtoi(argv[++i]);
    } else if (arg == L"--encnames") {
      encNames = true;
    } else if (arg == L"--split" && i + 1 < argc) {
      split = _wtoi64(argv[++i]);
    } else if (arg == L"--store") {
      compress = false;
    } else {
      rest.push_back(arg);
    }
  }
  if (rest.size() < 3) {
    std::fprintf(stderr,
                 "usage: zip_tool [--password P] [--mode N] [--encnames] [--store] [--split N] "
                 "ARCHIVE BASEDIR PATH...\n");
    return 2;
  }
  SetMainThread();
  std::string ansi;
  if (!password.empty()) PasswordToAnsi(password, static_cast<int>(TCrypt::MaxPasswordLength), ansi);
  try {
    TZipWrite zip(rest[0], rest[1], split, ansi, mode, 0);
    zip.SetEncryptNames(encNames);
    for (size_t i = 2; i < rest.size(); ++i) {
      const DWORD attr = GetFileAttributesW(rest[i].c_str());
      if (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        zip.AddDir(rest[i]);
      } else {
        zip.AddFile(rest[i], compress);
      }
    }
    zip.WriteDirectory();
    zip.Verify();
  } catch (const EZipError& E) {
    std::fprintf(stderr, "0x%04X %s %s\n", E.ZipError, ToUtf8(E.Message()).c_str(), ToUtf8(E.SysErrorMsg).c_str());
    return 1;
  }
  return 0;
}
