#pragma once
// What the whole-directory tests share: a port that records what the window
// would show, and backup files with the times a case needs.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "apps/recover/RestorePort.h"
#include "archive/FileUtils.h"
#include "tests/archive/ZipTestArchive.h"
#include "tests/support/TestSupport.h"

namespace dirtest {

class TScriptPort : public IRestorePort {
public:
  std::vector<std::wstring> Errors, Questions, Summaries, ErrorSummaries;
  std::vector<std::vector<std::wstring>> Details;
  bool Answer = true;
  // The preview dialog's arguments.
  int Previews = 0;
  std::wstring PreviewTitle, PreviewBase, PreviewHint;
  TPreviewOptions PreviewOptions = 0;
  TPreviewList Preview;
  std::vector<std::wstring> ScanTitles;
  int ScanCloses = 0;
  // ScanCancelled answers true from this call on (0: never).
  int CancelAt = 0;
  int ScanChecks = 0;

  // The answer to every password prompt (never Ok: the tests give no password).
  TPasswordAnswer PasswordAnswer = TPasswordAnswer::Cancel;
  int Prompts = 0;

  TPasswordAnswer AskPassword(const std::wstring&, bool, std::string&) override {
    ++Prompts;
    return PasswordAnswer;
  }
  bool ConfirmYesNo(const std::wstring& Text, bool) override {
    Questions.push_back(Text);
    return Answer;
  }
  void ShowError(const std::wstring& Text) override { Errors.push_back(Text); }
  void ShowCurrentFile(const std::wstring&) override {}
  void ShowCount(const std::wstring&) override {}
  void ShowProgress(int) override {}
  bool ShowSummary(const std::wstring& Text, bool) override {
    Summaries.push_back(Text);
    return false;
  }
  void ShowErrorSummary(const std::wstring& Text, const std::vector<std::wstring>& List) override {
    ErrorSummaries.push_back(Text);
    Details.push_back(List);
  }
  void ShowRestoreLog() override {}
  void RunStateChanged(TRunState) override {}
  void ShowScanStatus(const std::wstring& Title) override { ScanTitles.push_back(Title); }
  bool ScanCancelled() override { return CancelAt > 0 && ++ScanChecks >= CancelAt; }
  void CloseScanStatus() override { ++ScanCloses; }
  void ShowPreview(const std::wstring& Title, const std::wstring& Base, const std::wstring& Hint,
                   TPreviewOptions Options, const TPreviewList& List) override {
    ++Previews;
    PreviewTitle = Title;
    PreviewBase = Base;
    PreviewHint = Hint;
    PreviewOptions = Options;
    Preview = List;
  }
};

// A folder of its own for each test.
inline std::wstring TestDir(const wchar_t* Group) {
  const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
  return ziptest::CaseDir(Group, std::wstring(name.begin(), name.end()));
}

// A local date and time as a file's last-write time.
inline void SetLocalWriteTime(const std::wstring& Path, TDateTime Local) {
  ASSERT_EQ(SetFileWriteTime(Path, LocalDateTimeToFileTime(Local), false), 0u);
}

inline void WriteFileAt(const std::wstring& Path, const std::string& Data, TDateTime Local) {
  test::WriteBytes(Path, Data);
  SetLocalWriteTime(Path, Local);
}

inline TDateTime LocalWriteTime(const std::wstring& Path) {
  TDateTime dt = 0;
  FileTimeToLocalDateTime(GetFileWriteTime(Path), dt);
  return dt;
}

// The names in a folder (files and folders), sorted.
inline std::vector<std::wstring> Names(const std::wstring& Folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW fd;
  const HANDLE h = FindFirstFileW((Folder + L"*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    if (std::wstring(fd.cFileName) != L"." && std::wstring(fd.cFileName) != L"..") names.push_back(fd.cFileName);
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  std::sort(names.begin(), names.end());
  return names;
}

// A gz file written byte by byte, holding Data under StoredName.
inline std::string RawGz(const std::string& StoredName, const std::string& Data) {
  std::string s("\x1F\x8B\x08\x08\0\0\0\0\0\0", 10);
  s += StoredName + '\0' + ziptest::Deflate(Data);
  ziptest::Put32(s, Crc32(0, reinterpret_cast<const uint8_t*>(Data.data()), Data.size()));
  ziptest::Put32(s, static_cast<uint32_t>(Data.size()));
  return s;
}

}  // namespace dirtest
