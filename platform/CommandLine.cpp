/*
 * Splits a command line into arguments by blanks and by toggling double quotes. The process's
 * arguments come from one split of GetCommandLineW, made on first use and kept; ParamStr(0)
 * instead comes from the module's file name.
 */
#include "platform/CommandLine.h"

#include <windows.h>

std::vector<std::wstring> SplitCommandLine(std::wstring_view line) {
  std::vector<std::wstring> args;
  size_t i = 0;
  const size_t n = line.size();
  while (true) {
    while (i < n && line[i] <= L' ') ++i;
    if (i >= n) break;
    std::wstring arg;
    bool quoted = false;
    // Inside quotes, blanks belong to the argument, and each quote toggles quoting and is dropped,
    // so a"b c" gives the single argument ab c.
    while (i < n && (quoted || line[i] > L' ')) {
      if (line[i] == L'"')
        quoted = !quoted;
      else
        arg += line[i];
      ++i;
    }
    args.push_back(std::move(arg));
  }
  return args;
}

namespace {

const std::vector<std::wstring>& ProcessArgs() {
  static const std::vector<std::wstring> args = SplitCommandLine(GetCommandLineW());
  return args;
}

std::wstring ModuleFileName() {
  std::wstring buf(MAX_PATH, L'\0');
  // A result equal to the buffer size means the path was cut off, so the buffer doubles and the
  // call is made again; zero means failure and gives an empty string.
  while (true) {
    DWORD len = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (len == 0) return {};
    if (len < buf.size()) {
      buf.resize(len);
      return buf;
    }
    buf.resize(buf.size() * 2);
  }
}

}  // namespace

int ParamCount() {
  const auto& args = ProcessArgs();
  return args.empty() ? 0 : static_cast<int>(args.size()) - 1;
}

std::vector<std::wstring> CommandLineArgs() {
  const auto& args = ProcessArgs();
  return args.empty() ? std::vector<std::wstring>() : std::vector<std::wstring>(args.begin() + 1, args.end());
}

std::wstring ParamStr(int index) {
  if (index == 0) return ModuleFileName();
  const auto& args = ProcessArgs();
  if (index < 0 || static_cast<size_t>(index) >= args.size()) return {};
  return args[static_cast<size_t>(index)];
}
