// The main window's rules without the window: the command line, the zip
// page's split, the settings file and where it lives.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "apps/common/ProgramWindow.h"
#include "apps/recover/RecoverSettings.h"
#include "apps/recover/RecoverSwitches.h"
#include "archive/IniFileUtils.h"
#include "foundation/PathUtils.h"
#include "platform/MemIniFile.h"
#include "tests/support/TestSupport.h"

namespace {

std::string Narrow(const std::wstring& S) { return std::string(S.begin(), S.end()); }

TEST(RecoverCommandLine, SwitchesAbbreviateInTheirOrder) {
  struct TCase {
    std::vector<std::wstring> Args;
    int Mode;
    bool Zip, Dark;
  };
  const TCase cases[] = {
      {{}, rmSched, false, false},      // no parameter keeps the stored mode
      {{L""}, rmFiles, false, false},   // any parameter resets it to "selected files"
      {{L"/d"}, rmDirs, false, false},  // dir is tested before dark
      {{L"/da"}, rmFiles, false, true},
      {{L"-DARK"}, rmFiles, false, true},
      {{L"/"}, rmDirs, false, false},  // a bare slash is the first keyword
      {{L"-"}, rmDirs, false, false},
      {{L"/s"}, rmSched, false, false},
      {{L"/sched", L"/dir"}, rmDirs, false, false},
      {{L"/z"}, rmFiles, true, false},
      {{L"/zipper"}, rmFiles, false, false},   // longer than the keyword: no switch
      {{L"/lang:de"}, rmFiles, false, false},  // read by the language start-up
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args.empty() ? std::string("(none)") : Narrow(c.Args.front()));
    TRecoverStart start;
    start.RMode = rmSched;
    ReadRecoverCommandLine(c.Args, start);
    EXPECT_EQ(start.RMode, c.Mode);
    EXPECT_EQ(start.ZipMode, c.Zip);
    EXPECT_EQ(start.UseDarkMode, c.Dark);
    EXPECT_TRUE(start.FileList.empty());
  }
}

TEST(RecoverCommandLine, FileArgumentsSetTheFolderAndThePreselection) {
  const std::wstring dir = test::OutputDir() + L"\\cmdline";
  CreateDirectoryW(dir.c_str(), nullptr);
  struct TCase {
    std::vector<std::wstring> Args;
    int Mode;
    bool Zip;
    std::wstring Source, ZipArchive;
    std::vector<std::wstring> Files;
  };
  const TCase cases[] = {
      {{L"/path:" + dir, L"a.txt.gz", L"b.enc"}, rmFiles, false, dir + L"\\", L"", {L"a.txt.gz", L"b.enc"}},
      // Later arguments count by their names only.
      {{L"C:\\b\\x.gz", L"D:\\other\\y.enc"}, rmFiles, false, L"C:\\b\\", L"", {L"x.gz", L"y.enc"}},
      {{L"/p:C:\\b\\sub", L"..\\x.gz"}, rmFiles, false, L"C:\\b\\", L"", {L"x.gz"}},
      // A folder to restore whole preselects nothing.
      {{L"/dir", L"C:\\b\\x.gz"}, rmDirs, false, L"C:\\b\\", L"", {}},
      // The first file decides the page, over the switch.
      {{L"/zip", L"C:\\b\\x.gz"}, rmFiles, false, L"C:\\b\\", L"", {L"x.gz"}},
      {{L"C:\\b\\mail.ZIP", L"x.gz"}, rmFiles, true, L"stored", L"C:\\b\\mail.ZIP", {}},
      {{L"/path:C:\\b", L"mail.zip"}, rmFiles, true, L"stored", L"C:\\b\\mail.zip", {}},
      // A folder alone: shown, or its archives offered on the zip page.
      {{L"/path:" + dir}, rmFiles, false, dir, L"", {}},
      {{L"/zip", L"/path:" + dir}, rmFiles, true, L"stored", dir + L"\\*.zip", {}},
      {{L"/path:" + dir + L"\\missing"}, rmFiles, false, L"stored", L"", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Narrow(c.Args.front()) + " " + Narrow(c.Args.back()));
    TRecoverStart start;
    start.Source = L"stored";
    ReadRecoverCommandLine(c.Args, start);
    EXPECT_EQ(start.RMode, c.Mode);
    EXPECT_EQ(start.ZipMode, c.Zip);
    EXPECT_EQ(start.ZipFileMode, !c.ZipArchive.empty());
    EXPECT_EQ(start.Source, c.Source);
    EXPECT_EQ(start.ZipArchive, c.ZipArchive);
    EXPECT_EQ(start.FileList, c.Files);
  }
}

TEST(RecoverSplit, StoredWidthsOutsideHalfToFourFifthsFallBack) {
  struct TCase {
    std::wstring Split;
    int Panel, Width;
  };
  const TCase cases[] = {
      {L"", 1000, 800},          {L"", 1200, 800},          {L"700\u2030", 1000, 700},
      {L"950\u2030", 1000, 800},  // above four fifths
      {L"300", 1000, 800},        // pixels below half
      {L"650", 1000, 650},       {L"500\u2030", 1000, 500}, {L"abc", 1000, 800},
      {L"x\u2030", 1000, 800},   {L"", 600, 480},  // the default 800 is too wide for a small panel
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Narrow(c.Split) + " on " + std::to_string(c.Panel));
    EXPECT_EQ(SplitWidth(c.Split, c.Panel), c.Width);
  }
  EXPECT_EQ(SplitText(700, 1000), L"700\u2030");
  EXPECT_EQ(SplitWidth(SplitText(613, 1000), 1000), 613);
  EXPECT_EQ(SplitText(700, 0), L"");
}

TEST(RecoverSettings, DefaultsRangesAndRoundTrip) {
  const std::wstring name = test::OutputDir() + L"\\settings.ini";
  DeleteFileW(name.c_str());
  {
    TMemIniFile empty(name);
    const TRecoverSettings s = ReadRecoverSettings(empty, 11, 22, L"C:\\Users\\u\\Documents\\", 46000);
    EXPECT_EQ(s.Top, 11);
    EXPECT_EQ(s.Left, 22);
    EXPECT_EQ(s.Target, L"C:\\Users\\u\\Documents\\");
    EXPECT_EQ(s.Mode, rmDirs);
    EXPECT_TRUE(s.ReadProtected);
    EXPECT_EQ(s.Timespan, 2);
    EXPECT_EQ(s.BakSuffix, L"bak-#");
    EXPECT_EQ(s.BakDate, 46000);
    EXPECT_EQ(s.RestoreDate, 46000);
    EXPECT_EQ(s.SubDirMask, L"*.*");
  }
  // A tolerance outside what the overwrite rule takes is brought into range.
  for (auto [stored, read] : {std::pair{0, 1}, {-5, 1}, {7200, 7200}, {100000, 7200}, {30, 30}}) {
    TMemIniFile ini(name);
    ini.WriteInteger(L"Config", L"Timespan", stored);
    EXPECT_EQ(ReadRecoverSettings(ini, 0, 0, L"", 0).Timespan, read) << stored;
  }

  TRecoverSettings s;
  s.Width = 1100;
  s.Height = 700;
  s.Split = L"640\u2030";
  s.Source = L"D:\\Backup\\2026";
  s.Mode = rmFiles;
  s.Unpack = ubGz | ubDecrypt;
  s.Timespan = 10;
  s.FilterMode = 1 + 8;
  s.Filter = L"\\.docx?$";
  s.LastZipArchive = L"D:\\z\u00e4.zip";
  {
    const auto ini = TUnicodeIniFile::CreateForWrite(name, true);
    WriteRecoverSettings(*ini, s);
    ini->UpdateFile();
  }
  const std::string bytes = test::ReadBytes(name);
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), std::string("\xFF\xFE"));  // UTF-16LE with its mark
  const auto ini = TUnicodeIniFile::CreateForRead(name);
  EXPECT_TRUE(ini->SectionExists(L"Unicode"));
  const TRecoverSettings r = ReadRecoverSettings(*ini, 0, 0, L"", 0);
  EXPECT_EQ(r.Split, s.Split);
  EXPECT_EQ(r.Source, s.Source);
  EXPECT_EQ(r.Mode, rmFiles);
  EXPECT_EQ(r.Unpack, ubGz | ubDecrypt);
  EXPECT_EQ(r.Timespan, 10);
  EXPECT_EQ(r.FilterMode, 9);
  EXPECT_EQ(r.Filter, s.Filter);
  EXPECT_EQ(r.LastZipArchive, s.LastZipArchive);
  EXPECT_EQ(AtLeastDesigned(400, 960), 960);
  EXPECT_EQ(AtLeastDesigned(1100, 960), 1100);
}

}  // namespace
