// demo_backup DIR PASSWORD: writes the demo backup folder into DIR (see
// DemoBackup.h for what it holds and the manifest's format), the encrypted
// files with PASSWORD. Exit code 0 when everything was written, 1 on a
// failure (its message on standard error), 2 for wrong arguments.
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/Exceptions.h"
#include "tools/demo_backup/DemoBackup.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 3 || argv[1][0] == L'\0' || argv[2][0] == L'\0') {
    fwprintf(stderr, L"usage: demo_backup DIR PASSWORD\n");
    return 2;
  }
  // The engine and the restore program take a password in the ANSI code page.
  const std::wstring password = argv[2];
  BOOL defaulted = FALSE;
  const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, password.data(), static_cast<int>(password.size()),
                                       nullptr, 0, nullptr, &defaulted);
  std::string ansi(static_cast<size_t>(size > 0 ? size : 0), '\0');
  if (size > 0)
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, password.data(), static_cast<int>(password.size()), ansi.data(),
                        size, nullptr, &defaulted);
  if (size <= 0 || defaulted) {
    fwprintf(stderr, L"demo_backup: the password holds characters the ANSI code page cannot hold\n");
    return 2;
  }
  try {
    WriteDemoBackup(argv[1], ansi);
  } catch (const Exception& e) {
    fwprintf(stderr, L"demo_backup: %ls\n", e.Message().c_str());
    return 1;
  }
  wprintf(L"Demo backup written to %ls\n", argv[1]);
  wprintf(L"Password of photo.jpg.gze and notes.txt.enc: %ls\n", argv[2]);
  return 0;
}
