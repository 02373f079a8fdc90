// The dialog review helper's entry: language and style switches, the dialog
// chosen by name, the result line written as UTF-8.
#include "tools/dialog_demo/DialogDemo.h"

#include <windows.h>

#include <cstdio>
#include <map>

#include "foundation/LangUtils.h"
#include "platform/Exceptions.h"
#include "platform/Forms.h"
#include "platform/TextCodec.h"
#include "ui/StyleUtils.h"

namespace {

// A function-local static is created on first use, so the map exists before the registrations in
// other source files run their constructors during static initialization.
std::map<std::wstring, TDemoRun>& Registry() {
  static std::map<std::wstring, TDemoRun> Demos;
  return Demos;
}

// Every failure exits with code 2: a usage error, an unknown name, an exception from a dialog, or
// an unwritten result file.
int Fail(const std::wstring& Message) {
  fwprintf(stderr, L"dialog_demo: %ls\n", Message.c_str());
  return 2;
}

// Fields are joined by tabs and ended with one LF, as UTF-8. CREATE_ALWAYS replaces an old file. A
// failed open, a short write or a failed close all give false.
bool WriteLine(const std::wstring& FileName, const std::vector<std::wstring>& Fields) {
  std::wstring line;
  for (size_t i = 0; i < Fields.size(); ++i) line += (i ? L"\t" : L"") + Fields[i];
  const std::string bytes = ToUtf8(line) + "\n";
  THandle file(CreateFileW(FileName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) return false;
  DWORD written = 0;
  return WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size() && file.Close();
}

}  // namespace

// A second registration under the same name replaces the first.
TDemoRegistration::TDemoRegistration(const wchar_t* Name, TDemoRun Run) { Registry()[Name] = Run; }

int wmain(int argc, wchar_t** argv) {
  std::vector<std::wstring> langArgs;
  std::wstring outFile;
  bool dark = false;
  int i = 1;
  // Switches count only before NAME; the first argument that is not a switch is NAME, and
  // everything after it goes to the dialog, even if it looks like a switch.
  for (; i < argc; ++i) {
    const std::wstring arg = argv[i];
    if (arg.rfind(L"/lang:", 0) == 0)
      langArgs.push_back(arg);
    else if (arg == L"/dark")
      dark = true;
    else if (arg.rfind(L"/out:", 0) == 0)
      outFile = arg.substr(5);
    else
      break;
  }
  // Both /out: with a file name and a NAME are required.
  if (outFile.empty() || i >= argc)
    return Fail(L"usage: dialog_demo [/lang:de] [/dark] /out:FILE NAME ARGS...");
  const auto demo = Registry().find(argv[i]);
  if (demo == Registry().end()) return Fail(std::wstring(L"no dialog named ") + argv[i]);
  const std::vector<std::wstring> args(argv + i + 1, argv + argc);

  // Language and dark mode are set only after the name has been found, and before any dialog
  // opens.
  InitLanguage(L"", L"Corvane.cfg", {}, langArgs);
  ApplyDarkMode(dark);
  std::vector<std::wstring> fields;
  try {
    fields = demo->second(args);
  } catch (const Exception& E) {
    return Fail(E.Message());
  }
  // When the dialog's routine throws, no result file is written at all.
  if (!WriteLine(outFile, fields)) return Fail(L"cannot write " + outFile);
  return 0;
}
