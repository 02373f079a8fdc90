#pragma once
// What the tests of CorvaneMail's modules share: a port that records its
// error boxes, and an empty folder of the test's output.
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "apps/common/ProgramPort.h"
#include "files/XlFileUtils.h"
#include "tests/support/TestSupport.h"

namespace mailtest {

class TErrorPort : public IProgramPort {
public:
  std::vector<std::wstring> Errors;
  bool ConfirmYesNo(const std::wstring&, bool DefaultYes) override { return DefaultYes; }
  void ShowError(const std::wstring& Text) override { Errors.push_back(Text); }
  void ShowProgress(int) override {}
};

// The folder Name of the test's output, emptied of an earlier run's files,
// with a trailing backslash.
inline std::wstring FreshFolder(const std::wstring& Name) {
  const std::wstring dir = test::OutputFile(Name);
  std::error_code ignored;
  std::filesystem::remove_all(std::filesystem::path(dir), ignored);
  XlForceDirectories(dir);
  return dir + L"\\";
}

}  // namespace mailtest
