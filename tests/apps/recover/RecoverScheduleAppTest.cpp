// CorvaneRecover.exe as a process of its own on its "files from schedule"
// page, driven through its real window: backup sets dated by the test, the
// page's settings seeded in the settings file before the start, checked by
// the restored files (SHA-256 and times), the restore log and the text of
// the summary box.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/IniFileUtils.h"
#include "files/FileUtils.h"
#include "files/XlFileUtils.h"
#include "foundation/InitProg.h"
#include "foundation/PathUtils.h"
#include "platform/DateTimeFormat.h"
#include "tests/support/TestSupport.h"
#include "tools/driver/AppDriver.h"

namespace {

using driver::TAppProcess;
using driver::TAppWindow;

const std::wstring kCaption = L"Restore files from backup";

std::wstring Program() { return test::Env(L"CORVANE_RECOVER"); }
std::wstring LogName() { return AppDataFolder() + L"\\Corvane6\\CorvaneRecover.log"; }
std::wstring IniName() { return AppDataFolder() + L"\\Corvane6\\CorvaneRecover.ini"; }

// Noon of a day of March 2026 (the 2nd is a Monday).
TDateTime Day(int DayOfMarch) {
  SYSTEMTIME st{};
  st.wYear = 2026;
  st.wMonth = 3;
  st.wDay = static_cast<WORD>(DayOfMarch);
  return EncodeSystemTime(st);
}

std::wstring WaitForLog(DWORD TimeoutMs = 30000) {
  const ULONGLONG end = GetTickCount64() + TimeoutMs;
  for (;;) {
    const std::wstring log = test::ReadUtf8File(LogName());
    if (log.find(L"==> End") != std::wstring::npos || GetTickCount64() >= end) return log;
    Sleep(100);
  }
}

class RecoverScheduleApp : public testing::Test {
protected:
  void SetUp() override {
    DeleteFileW(LogName().c_str());
    FSavedIni = test::Exists(IniName()) ? test::ReadBytes(IniName()) : std::string();
  }
  void TearDown() override {
    if (Process && Process->Running()) Process->Terminate();
    if (!FSavedIni.empty()) test::WriteBytes(IniName(), FSavedIni);
  }

  // A file of a backup set, with its contents and last-write time.
  void Put(const std::wstring& Rel, const std::string& Data, TDateTime Local) {
    const std::wstring path = Base + Rel;
    ASSERT_TRUE(XlForceDirectories(ExtractFilePath(path)));
    test::WriteBytes(path, Data);
    const FILETIME ft = LocalDateTimeToFileTime(Local);
    ASSERT_EQ(SetFileWriteTime(path, ft, false), 0u);
  }

  std::wstring Dir = test::OutputDir() + L"\\recover-schedule\\";
  std::wstring Base = Dir + L"sets\\";
  std::wstring Target = Dir + L"restored";
  std::unique_ptr<TAppProcess> Process;

private:
  std::string FSavedIni;
};

TEST_F(RecoverScheduleApp, TheSeededPageRestoresTheDrivesFilesOfTheDay) {
  DeleteDirTree(Dir, true);
  const TDateTime monday = Day(2) + 0.5, wednesday = Day(4) + 0.5, thursday = Day(5) + 0.5;
  Put(L"2026-03-02\\DrvC\\c.txt", "drive C", monday);
  Put(L"2026-03-02\\DrvE\\docs\\a.txt", "a of Monday", monday);
  Put(L"2026-03-02\\DrvE\\b.txt", "b of Monday", monday);
  Put(L"2026-03-04\\DrvE\\docs\\a.txt", "a of Wednesday", wednesday);
  Put(L"2026-03-05\\DrvE\\b.txt", "b of Thursday", thursday);
  Put(L"other\\DrvE\\x.txt", "not a set of the mask", monday);

  {
    ASSERT_TRUE(XlForceDirectories(ExtractFilePath(IniName())));
    const auto ini = TUnicodeIniFile::CreateForWrite(IniName(), false);
    ini->WriteInteger(L"Config", L"Mode", 2);
    ini->WriteString(L"Config", L"Source", Base.substr(0, Base.size() - 1));
    ini->WriteString(L"Config", L"Target", Target);
    ini->WriteInteger(L"Config", L"RestoreDate", static_cast<int>(Day(4)));
    ini->WriteString(L"Config", L"SubDirMask", L"2026-*");
    ini->WriteString(L"Config", L"DriveID", L"DrvE");
    ini->WriteInteger(L"Config", L"FilterMode", 0);
    ini->UpdateFile();
  }

  Process = std::make_unique<TAppProcess>(L"\"" + Program() + L"\"");
  const TAppWindow main = Process->WaitForWindow(kCaption, driver::cmPrefix);
  EXPECT_TRUE(main.Ticked(L"rbSched"));
  EXPECT_EQ(main.Text(L"edDriveId"), L"DrvE");
  EXPECT_EQ(main.Text(L"edDirFilter"), L"2026-*");
  test::SaveScreenshot(L"recover-schedule-page");

  main.Click(L"btRestore");
  const TAppWindow create = Process->WaitForControl(L"stInfo");
  EXPECT_EQ(create.Text(L"stInfo"), L"Destination directory not found - create?");
  create.Click(L"btCenter");
  create.WaitGone();
  const TAppWindow question = Process->WaitForControl(L"stInfo");
  EXPECT_EQ(question.Text(L"stInfo"), L"Restore files\r\n2 files found - start restore?");
  question.Click(L"btCenter");
  const TAppWindow summary = Process->WaitForControl(L"cbOption");
  const std::wstring text = summary.Text(L"stCaption");
  EXPECT_TRUE(text.starts_with(L"2 of 2 files restored (")) << text.c_str();
  summary.Click(L"btCancel");

  const std::wstring log = WaitForLog();
  EXPECT_NE(log.find(L"Restore: docs\\a.txt to " + Target + L"\\"), std::wstring::npos) << log.c_str();
  EXPECT_NE(log.find(L"Restore: b.txt to "), std::wstring::npos);
  EXPECT_EQ(log.find(L"*** "), std::wstring::npos);
  EXPECT_NE(log.find(L"==> End"), std::wstring::npos);

  // Wednesday's a.txt, Monday's b.txt (Thursday's is too late), nothing of
  // drive C or of the set outside the mask; the restored files keep their
  // times.
  EXPECT_EQ(test::FileSha256(Target + L"\\docs\\a.txt"), test::Sha256Hex("a of Wednesday"));
  EXPECT_EQ(test::FileSha256(Target + L"\\b.txt"), test::Sha256Hex("b of Monday"));
  const FILETIME restored = GetFileWriteTime(Target + L"\\docs\\a.txt"), expected = LocalDateTimeToFileTime(wednesday);
  EXPECT_EQ(CompareFileTime(&restored, &expected), 0);
  EXPECT_FALSE(test::Exists(Target + L"\\c.txt"));
  EXPECT_FALSE(test::Exists(Target + L"\\x.txt"));
  EXPECT_FALSE(test::Exists(Target + L"\\DrvE"));

  main.Click(L"bbQuit");
  EXPECT_EQ(Process->WaitForExit(), 0u);
}

}  // namespace
