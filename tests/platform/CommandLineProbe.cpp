// Writes its arguments, one a line, to the file CORVANE_PROBE_OUT names and
// exits with their count.
#include <windows.h>

#include <filesystem>
#include <fstream>

#include "platform/CommandLine.h"
#include "platform/TextCodec.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  wchar_t out[1024];
  if (GetEnvironmentVariableW(L"CORVANE_PROBE_OUT", out, 1024) == 0) return -1;
  std::ofstream file(std::filesystem::path(out), std::ios::binary);
  for (const std::wstring& arg : CommandLineArgs()) file << ToUtf8(arg) << '\n';
  return ParamCount();
}
