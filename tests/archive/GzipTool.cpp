// Writes a gz file, or a gze file with a password, through the gzip worker,
// for the checks with other tools (tests/fixtures/restore_reference.py):
//
//   gzip_tool [--password P] [--mode N] SOURCE DEST
//
// Exit code 0 on success; else the worker's message on standard error.
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

#include "archive/GzipThreads.h"
#include "archive/FileErrors.h"
#include "foundation/Crypt.h"
#include "platform/TextCodec.h"
#include "platform/Threads.h"

int wmain(int argc, wchar_t** argv) {
  std::wstring password, source, dest;
  int mode = 0;
  bool hasPassword = false;
  for (int i = 1; i < argc; ++i) {
    const std::wstring arg = argv[i];
    if (arg == L"--password" && i + 1 < argc) {
      password = argv[++i];
      hasPassword = true;
    } else if (arg == L"--mode" && i + 1 < argc) {
      mode = _wtoi(argv[++i]);
    } else if (source.empty()) {
      source = arg;
    } else {
      dest = arg;
    }
  }
  if (source.empty() || dest.empty()) {
    std::fprintf(stderr, "usage: gzip_tool [--password P] [--mode N] SOURCE DEST\n");
    return 2;
  }
  SetMainThread();
  std::unique_ptr<TEncryption> crypt;
  if (hasPassword) {
    std::string ansi;
    PasswordToAnsi(password, static_cast<int>(TCrypt::MaxPasswordLength), ansi);
    crypt = std::make_unique<TEncryption>(ansi, mode, 0x80000);
  }
  TGZipThread worker(source, dest, crypt.get(), true, 0x80000, tpNormal);
  worker.SetOverwrite(true);
  worker.Start();
  WaitForThreadPumping(worker);
  if (worker.ErrorCode() != 0) {
    std::fprintf(stderr, "%s\n", ToUtf8(FileErrorText(worker.ErrorCode(), source, worker.SysErrorMsg())).c_str());
    return 1;
  }
  return 0;
}
