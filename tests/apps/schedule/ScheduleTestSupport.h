#pragma once
// What CorvaneSchedule's tests share: the record files read as lines, and
// the environment that steers the fake engine and the recorders.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/schedule/Schedules.h"
#include "archive/IniFileUtils.h"
#include "platform/DateTimeFormat.h"
#include "tests/support/TestRecord.h"
#include "tests/support/TestSupport.h"

namespace scheduletest {

// The day number the settings file keeps for a date "YYYY-MM-DD".
inline int32_t DayNumberOf(const std::wstring& Date) {
  const SYSTEMTIME day = test::SystemTimeOf(static_cast<WORD>(std::stoi(Date.substr(0, 4))),
                                            static_cast<WORD>(std::stoi(Date.substr(5, 2))),
                                            static_cast<WORD>(std::stoi(Date.substr(8, 2))));
  return static_cast<int32_t>(std::floor(EncodeSystemTime(day)));
}

// A settings file of Settings, written anew.
inline void WriteSettingsFile(const std::wstring& File, const TScheduleSettings& Settings) {
  const auto ini = TUnicodeIniFile::CreateForWrite(File, true);
  WriteScheduleSettings(*ini, Settings);
  ini->UpdateFile();
}
// The settings file as the program reads it.
inline TScheduleSettings ReadSettingsFile(const std::wstring& File) {
  TScheduleSettings settings;
  ReadScheduleSettings(*TUnicodeIniFile::CreateForRead(File), settings);
  return settings;
}

// The event-log recorder's line of one entry of the source "Corvane".
inline std::wstring EventLine(const std::wstring& Type, DWORD Id, const std::vector<std::wstring>& Strings) {
  std::wstring line = L"ReportEventW\tCorvane\t" + Type + L"\t2\t" + std::to_wstring(Id);
  for (const std::wstring& s : Strings) line += L"\t" + s;
  return line;
}

// Sets a variable for this process and the programs it starts; empty removes it.
inline void SetEnv(const wchar_t* Name, const std::wstring& Value) {
  ASSERT_TRUE(SetEnvironmentVariableW(Name, Value.empty() ? nullptr : Value.c_str()));
}

// A fresh folder of the running test with a task file in TaskFolder, the
// settings file's name and two record files: the fake engine's and the
// recorders', set in the environment for this process and its children.
struct TTestFiles {
  std::wstring Root, Task, Ini, Events, Engine;
};
inline TTestFiles FreshTestFiles(const std::wstring& TaskFolder) {
  const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
  TTestFiles f;
  f.Root = test::OutputFile(std::wstring(name.begin(), name.end()));
  std::filesystem::remove_all(std::filesystem::path(f.Root));
  std::filesystem::create_directories(std::filesystem::path(f.Root + L"\\" + TaskFolder));
  f.Task = f.Root + L"\\" + TaskFolder + L"\\Data.buj";
  test::WriteBytes(f.Task, "[Global]\r\n");
  f.Ini = f.Root + L"\\CorvaneSchedule.ini";
  f.Events = f.Root + L"\\events.txt";
  f.Engine = f.Root + L"\\engine.txt";
  SetEnv(L"CORVANE_TEST_RECORD", f.Events);
  SetEnv(L"CORVANE_FAKE_RECORD", f.Engine);
  return f;
}
// The program's current folder below Root, with the fake engine as Corvane.exe.
inline std::wstring WorkFolderWithEngine(const std::wstring& Root) {
  const std::wstring work = Root + L"\\work";
  std::filesystem::create_directories(std::filesystem::path(work));
  std::filesystem::copy_file(std::filesystem::path(test::FakeEngine()), std::filesystem::path(work + L"\\Corvane.exe"));
  return work;
}
// Removes what the tests set in the environment.
inline void ClearTestEnvironment() {
  for (const wchar_t* name :
       {L"CORVANE_TEST_RECORD", L"CORVANE_FAKE_RECORD", L"CORVANE_TEST_DATE", L"CORVANE_TEST_SESSION_TYPE"})
    SetEnv(name, L"");
}

}  // namespace scheduletest
