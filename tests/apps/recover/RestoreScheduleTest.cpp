// The "files from schedule" mode without the window, through a scripted
// port: which version of a file the scan picks from backup sets dated by the
// test, the preview list, the questions and the summary of the restore, and
// the refusals before any scan.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "apps/recover/RestoreSchedule.h"
#include "apps/recover/TextFilter.h"
#include "archive/AesLib.h"
#include "archive/GzipThreads.h"
#include "files/FileUtils.h"
#include "files/XlFileUtils.h"
#include "foundation/CvUtils.h"
#include "foundation/PathUtils.h"
#include "platform/DateTimeFormat.h"
#include "platform/Threads.h"
#include "tests/apps/recover/RecordingPort.h"
#include "tests/apps/recover/ReparseDouble.h"
#include "tests/archive/ZipTestArchive.h"
#include "tests/support/TestSupport.h"

namespace {

using recovertest::TRecordingPort;

using test::ReadBytes;

// The one password for everything encrypted here: Enc seals the .enc files with it, the gze test
// passes it to PutGz, and the port hands it back through Port.Passwords so the restore can
// decrypt.
const std::string EncPassword = "enc password";

// The days of the backup sets: Monday 2 March 2026 and the days after.
TDateTime Day(int DayOfMarch) {
  // Zero-initialised, so hour, minute, second and milliseconds are all zero and the result is the
  // first moment of the day. Put adds Hour / 24 on top, so the default 12 becomes 0.5 of a day,
  // which is midday.
  SYSTEMTIME st{};
  st.wYear = 2026;
  st.wMonth = 3;
  st.wDay = static_cast<WORD>(DayOfMarch);
  return EncodeSystemTime(st);
}
// Days of March as passed to Day. Day(1) comes before every file the tests write, so it is the
// date that finds nothing.
constexpr int Monday = 2, Tuesday = 3, Wednesday = 4, Thursday = 5;


std::wstring TestDir() {
  // The gtest name of the running test picks its own case directory, so files left by one test
  // never show up in another test's scan. Each character is widened one to one, which is enough
  // for ASCII test names.
  const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
  return ziptest::CaseDir(L"schedule", std::wstring(name.begin(), name.end()));
}

// The members are initialised in declaration order, so Dir is ready before Base, Target and
// LogName are built from it. Port and LogName are likewise ready before Run is constructed from
// them.
class RestoreSchedule : public testing::Test {
protected:
  RestoreSchedule() {
    // Only the folder of the sets is created. Target is left missing, so the first restore asks
    // whether to create it.
    CreateDirectoryW(Base.c_str(), nullptr);
    Options.Target = Target;
    Options.Source = Base;
    // Always overwriting lets a second restore with a later date replace the versions an earlier
    // one wrote.
    Options.Overwrite = omAlways;
    // With every unpacking switched on, candidates are named as they will be after unpacking, for
    // example e.doc for e.doc.enc.
    Options.GzUnpack = Options.ZipUnpack = Options.Decrypt = true;
  }

  // A file of a backup set, last written on the day at Hour local time.
  void Put(const std::wstring& Rel, const std::string& Data, int DayOfMarch, double Hour = 12) {
    const std::wstring path = Base + Rel;
    ASSERT_TRUE(XlForceDirectories(ExtractFilePath(path)));
    test::WriteBytes(path, Data);
    // The time is set after the write, because writing the data would otherwise leave the current
    // time on the file.
    SetTime(path, Day(DayOfMarch) + Hour / 24);
  }
  static void SetTime(const std::wstring& Path, TDateTime Local) {
    const FILETIME ft = LocalDateTimeToFileTime(Local);
    // FILE_WRITE_ATTRIBUTES is all that SetFileTime needs. The ASSERT only returns from this
    // helper, not from the test.
    const HANDLE h = CreateFileW(Path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Only the last-write time is set; the creation and access times are passed as null and left
    // as they are.
    EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &ft));
    CloseHandle(h);
  }
  // A gz (with Crypt a gze) file holding Data under the name of Plain.
  void PutGz(const std::wstring& Rel, const std::wstring& Plain, const std::string& Data, int DayOfMarch,
             TEncryption* Crypt = nullptr) {
    // The plain input is written under Dir and not under Base, so it never becomes part of a set.
    // It is deleted once it has been packed.
    const std::wstring plain = Dir + Plain;
    test::WriteBytes(plain, Data);
    const std::wstring packed = Base + Rel;
    ASSERT_TRUE(XlForceDirectories(ExtractFilePath(packed)));
    // With a non-null Crypt the worker writes an encrypted gze stream instead of a plain gz.
    TGZipThread worker(plain, packed, Crypt, true, RestoreBufferSize, tpNormal);
    worker.SetOverwrite(true);
    worker.Start();
    // The test waits here for the worker to finish, so the error code and the file time below
    // apply to a complete archive.
    WaitForThreadPumping(worker);
    ASSERT_EQ(worker.ErrorCode(), 0);
    DeleteFileW(plain.c_str());
    // Adding 0.5 gives every packed file a time of 12:00 on its day, the same as Put's default.
    SetTime(packed, Day(DayOfMarch) + 0.5);
  }
  static std::string Enc(const std::string& Data) {
    TEncryption writer(EncPassword, 1, 0x10000);
    TMemoryStream plain(std::vector<uint8_t>(Data.begin(), Data.end())), sealed;
    EXPECT_TRUE(writer.EncryptStream(plain, sealed, false));
    // A fixed four-byte marker goes in front of the sealed stream. The length argument of 4 keeps
    // all four bytes in the string.
    return std::string("LME\x4A", 4) + std::string(sealed.Data().begin(), sealed.Data().end());
  }

  // The candidates of a scan: relative name at the destination -> the
  // source relative to Base.
  std::map<std::wstring, std::wstring> Scan(int DayOfMarch) {
    // Casting truncates to the whole day number. The scan is then expected to take everything up
    // to the end of that day, as the first test checks.
    Options.SchedRestoreDate = static_cast<int>(Day(DayOfMarch));
    TScheduleScan scan(Port, Options, Filter);
    EXPECT_TRUE(scan.Execute());
    std::map<std::wstring, std::wstring> found;
    // Each source is made relative by cutting off Base, so the expected values can be written as
    // set-relative paths.
    for (const TFileCopyItem& item : scan.Candidates()) found[item.Name] = item.Info.Source.substr(Base.size());
    return found;
  }

  // The restore log is read as UTF-8 text.
  std::wstring LogText() const { return test::ReadUtf8File(LogName); }

  std::wstring Dir = TestDir();
  std::wstring Base = Dir + L"sets\\";
  std::wstring Target = Dir + L"target";
  std::wstring LogName = Dir + L"restore.log";
  TRestoreOptions Options;
  TTextFilter Filter{true, true};
  TRecordingPort Port;
  TRestoreRun Run{Port, LogName};
};

using TFound = std::map<std::wstring, std::wstring>;

TEST_F(RestoreSchedule, TheNewestVersionUpToTheEndOfTheDay) {
  Put(L"mon\\docs\\a.txt", "monday", Monday);
  Put(L"wed\\docs\\a.txt", "wednesday", Wednesday);
  // At 23.99 hours this file still falls before Thursday's midnight, so the Wednesday scan must
  // include it.
  Put(L"wed\\late.txt", "late evening", Wednesday, 23.99);
  // At 0.01 of an hour after midnight this file belongs to Thursday. Only the Thursday scan may
  // pick it.
  Put(L"thu\\docs\\a.txt", "thursday", Thursday, 0.01);
  struct TCase {
    int Date;
    TFound Expected;
  } cases[] = {
      {Monday, {{L"docs\\a.txt", L"mon\\docs\\a.txt"}}},
      {Tuesday, {{L"docs\\a.txt", L"mon\\docs\\a.txt"}}},
      // Changed on the day itself qualifies, a minute after midnight not.
      {Wednesday, {{L"docs\\a.txt", L"wed\\docs\\a.txt"}, {L"late.txt", L"wed\\late.txt"}}},
      {Thursday, {{L"docs\\a.txt", L"thu\\docs\\a.txt"}, {L"late.txt", L"wed\\late.txt"}}},
      {1, {}},
  };
  for (const TCase& c : cases) {
    // SCOPED_TRACE adds the date to any failure message, since every case runs in the same loop.
    SCOPED_TRACE(c.Date);
    EXPECT_EQ(Scan(c.Date), c.Expected);
  }
}

TEST_F(RestoreSchedule, OneCandidatePerNameAtTheDestination) {
  // The newer of a plain and a packed copy wins whichever set comes first.
  Put(L"1\\b.txt", "older plain", Monday);
  // Set 1's plain b.txt is from Monday and set 2's packed copy is from Wednesday. The newer packed
  // copy must win, even though its set comes second.
  PutGz(L"2\\b.txt.gz", L"b.txt", "newer packed", Wednesday);
  PutGz(L"1\\c.txt.gz", L"c.txt", "newer packed", Wednesday);
  Put(L"2\\c.txt", "older plain", Monday);
  // Names are compared without regard to case. The newer upper-case copy wins and keeps its own
  // spelling as the key.
  Put(L"1\\Docs\\D.TXT", "upper", Wednesday);
  Put(L"2\\docs\\d.txt", "lower", Monday);
  Put(L"1\\e.doc.enc", Enc("enc"), Monday);
  EXPECT_EQ(Scan(Thursday), (TFound{{L"b.txt", L"2\\b.txt.gz"},
                                    {L"c.txt", L"1\\c.txt.gz"},
                                    {L"Docs\\D.TXT", L"1\\Docs\\D.TXT"},
                                    {L"e.doc", L"1\\e.doc.enc"}}));

  // Without unpacking, the packed files keep their names.
  Options.GzUnpack = Options.Decrypt = false;
  // With gz unpacking and decryption off, b.txt and b.txt.gz are different destination names, so
  // both versions stay as separate candidates.
  EXPECT_EQ(Scan(Thursday), (TFound{{L"b.txt", L"1\\b.txt"},
                                    {L"b.txt.gz", L"2\\b.txt.gz"},
                                    {L"c.txt", L"2\\c.txt"},
                                    {L"c.txt.gz", L"1\\c.txt.gz"},
                                    {L"Docs\\D.TXT", L"1\\Docs\\D.TXT"},
                                    {L"e.doc.enc", L"1\\e.doc.enc"}}));
}

TEST_F(RestoreSchedule, SetMaskDriveFoldersFilterAndLinks) {
  Put(L"2026-03-02\\DrvC\\c.txt", "c", Monday);
  Put(L"2026-03-02\\DrvE\\data\\e.txt", "e mon", Monday);
  Put(L"2026-03-04\\DrvE\\data\\e.txt", "e wed", Wednesday);
  Put(L"2026-03-04\\DrvE\\data\\e.log", "log", Wednesday);
  Put(L"other\\DrvE\\x.txt", "x", Monday);
  Put(L"2026-03-04\\DrvE\\link\\l.txt", "behind a junction", Monday);
  Put(L"2026-03-04\\loose.txt", "a file among the drive folders", Monday);

  // The mask rules out the folder named other. The drive id makes paths start below DrvE, so DrvC
  // and loose.txt, which sits directly in the set, are left out.
  Options.SchedSetMask = L"2026-*";
  Options.SchedDriveId = L"DrvE";
  EXPECT_EQ(Scan(Thursday), (TFound{{L"data\\e.txt", L"2026-03-04\\DrvE\\data\\e.txt"},
                                    {L"data\\e.log", L"2026-03-04\\DrvE\\data\\e.log"},
                                    {L"link\\l.txt", L"2026-03-04\\DrvE\\link\\l.txt"}}));
  // The status line shows that the folder 2026-03-04 was scanned as a set of its own.
  EXPECT_NE(std::find(Port.Statuses.begin(), Port.Statuses.end(), L"Scan for files in \"" + Base + L"2026-03-04\""),
            Port.Statuses.end());
  {
    // While the double is in scope, the folder named link is no longer descended into, so l.txt
    // drops out. Asked shows that the scan consulted the double.
    recovertest::TReparseDouble links(L"link");
    Filter.SetFilter(L"*.txt");
    Filter.SetMode(fmInclude);
    // The include filter *.txt also removes e.log, so only the newest e.txt is left.
    EXPECT_EQ(Scan(Thursday), (TFound{{L"data\\e.txt", L"2026-03-04\\DrvE\\data\\e.txt"}}));
    EXPECT_GT(links.Asked, 0);
  }
  // Without a drive identifier the sets are scanned whole.
  Options.SchedDriveId.clear();
  Options.SchedSetMask = L"*.*";
  // Scanning whole sets keeps the drive folder in the relative name, so the file is found as
  // DrvC\c.txt.
  EXPECT_EQ(Scan(Tuesday).count(L"DrvC\\c.txt"), 1u);
}

TEST_F(RestoreSchedule, CancelEndsTheScanWithinOneEntry) {
  for (int i = 0; i < 40; ++i) Put(L"set\\f" + std::to_wstring(i) + L".txt", "x", Monday);
  Options.SchedRestoreDate = static_cast<int>(Day(Tuesday));
  // The port reports a cancel on its fifth check. Executing then returns false with at most four
  // candidates gathered.
  Port.CancelAt = 5;
  TScheduleScan scan(Port, Options, Filter);
  EXPECT_FALSE(scan.Execute());
  EXPECT_TRUE(scan.Cancelled());
  EXPECT_LE(scan.Count(), 4u);
  // Exactly five checks proves that nothing was checked after the cancel.
  EXPECT_EQ(Port.ScanChecks, 5);

  // The whole mode then neither previews nor restores.
  Port.ScanChecks = 0;
  // CancelAt is still 5, so this scan is cancelled too. The mode must then open and close its scan
  // window once and ask nothing.
  RestoreFromSchedule(Run, Options, Filter, false);
  EXPECT_EQ(Port.ScanTitles.size(), 1u);
  EXPECT_EQ(Port.ScanCloses, 1);
  EXPECT_TRUE(Port.Questions.empty());
  EXPECT_TRUE(Port.Errors.empty());
  // The target folder is not even created.
  EXPECT_FALSE(test::Exists(Target));
}

TEST_F(RestoreSchedule, RefusalsBeforeAnyScan) {
  Put(L"set\\a.txt", "a", Monday);
  // A two-byte file whose name ends in .zip is enough to be refused, both as the base and as a
  // path inside it.
  test::WriteBytes(Dir + L"sets.zip", "PK");
  struct TCase {
    std::wstring Base, Target;
    bool Preview;
    std::wstring Error;
  } cases[] = {
      {Dir + L"sets.zip", Target, true, L"Zip archives are not supported to restore files from schedule!"},
      {Dir + L"sets.zip\\set", Target, false, L"Zip archives are not supported to restore files from schedule!"},
      {Dir + L"missing", Target, false, L"Directory \"" + Dir + L"missing\" not found!"},
      {Base, Base + L"restored", false,
       L"The destination directory must not lie inside the directory of the backups:\r\n\"" + Base + L"restored\""},
      {Base, Dir + L"SETS", false,
       L"The destination directory must not lie inside the directory of the backups:\r\n\"" + Dir + L"SETS\""},
  };
  // Every case must end with exactly one error, before any scan window opens and before the log
  // file is written.
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Base + L" -> " + c.Target));
    Port.Errors.clear();
    Options.Source = c.Base;
    // Dir + SETS names the folder of the backups itself in other letter case, with no trailing
    // backslash, and it is refused just like a folder inside it.
    Options.Target = c.Target;
    RestoreFromSchedule(Run, Options, Filter, c.Preview);
    EXPECT_EQ(Port.Errors, std::vector<std::wstring>{c.Error});
    EXPECT_TRUE(Port.ScanTitles.empty());
    EXPECT_FALSE(test::Exists(LogName));
  }
  // Nothing found: an error, no preview, no run.
  Options.Source = Base;
  Options.Target = Target;
  // Day(1) is earlier than every file, so the run stops with an error before any preview.
  Options.SchedRestoreDate = static_cast<int>(Day(1));
  Port.Errors.clear();
  RestoreFromSchedule(Run, Options, Filter, true);
  EXPECT_EQ(Port.Errors, std::vector<std::wstring>{L"No matching files for Restore found!"});
  EXPECT_EQ(Port.Previews, 0);
}

TEST_F(RestoreSchedule, PreviewListAndSummary) {
  Put(L"mon\\top.txt", std::string(10, 't'), Monday);
  Put(L"mon\\docs\\b.txt", std::string(20, 'b'), Monday);
  PutGz(L"wed\\docs\\a.txt.gz", L"a.txt", "alpha", Wednesday);
  Put(L"wed\\docs\\sub\\c.txt", std::string(30, 'c'), Wednesday);
  Options.SchedRestoreDate = static_cast<int>(Day(Wednesday));
  // Passing true asks for the preview only: nothing is asked, restored or logged.
  RestoreFromSchedule(Run, Options, Filter, true);
  ASSERT_EQ(Port.Previews, 1);
  EXPECT_EQ(Port.PreviewTitle, L"Files selected for restore");
  EXPECT_EQ(Port.PreviewBase, Base);
  EXPECT_TRUE(Port.Questions.empty()) << "a preview asks nothing and restores nothing";
  EXPECT_FALSE(test::Exists(Target));
  EXPECT_FALSE(test::Exists(LogName));

  struct TRow {
    std::wstring Name;
    int Count;
  };
  // Folder rows start with *. and carry the number of files they hold. File rows start with a
  // space and have a count of 0. Both sets merge under docs, so that folder holds 2 files, listed
  // as a.txt.gz and then b.txt.
  const std::vector<TRow> rows = {{L"*.\\", 1},   {L" top.txt", 0},        {L"*.\\docs\\", 2}, {L" a.txt.gz", 0},
                                  {L" b.txt", 0}, {L"*.\\docs\\sub\\", 1}, {L" c.txt", 0}};
  ASSERT_EQ(Port.Preview.size(), rows.size());
  int64_t total = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    const std::wstring& text = Port.Preview[i].Text;
    EXPECT_EQ(text.substr(0, text.find(L'|')), rows[i].Name);
    EXPECT_EQ(Port.Preview[i].Count, rows[i].Count);
    // Folder rows carry no time or size.
    if (text[0] == L'*') continue;
    // " name|time|size"
    const size_t bar1 = text.find(L'|'), bar2 = text.find(L'|', bar1 + 1);
    ASSERT_NE(bar2, std::wstring::npos);
    const std::wstring time = text.substr(bar1 + 1, bar2 - bar1 - 1);
    EXPECT_NE(time.find(L"2026"), std::wstring::npos) << time.c_str();
    // Put and PutGz both stamp their files at 12:00 local time.
    EXPECT_NE(time.find(L"12:00:00"), std::wstring::npos) << time.c_str();
    const std::wstring name = rows[i].Name.substr(1);
    // The preview lists the packed name and the packed size of a.txt.gz, not the size of its
    // content.
    const int64_t size = name == L"a.txt.gz"  ? FileSize64(Base + L"wed\\docs\\a.txt.gz")
                         : name == L"top.txt" ? 10
                         : name == L"b.txt"   ? 20
                                              : 30;
    total += size;
    EXPECT_EQ(text.substr(bar2 + 1), SizeText(size, false));
  }
  // The total is 10 + 20 + 30 plus the size of the gz file, added up across the rows above.
  EXPECT_EQ(Port.PreviewHint, L"4 files totaling " + SizeText(total, false));
  EXPECT_EQ(SchedulePreviewSummary(0, 0), L"No files");
  EXPECT_EQ(SchedulePreviewSummary(1, 2048), L"1 file totaling " + SizeText(2048, false));
  // Counts above 999 are grouped with commas, and a count of 1 uses the singular "file".
  EXPECT_EQ(SchedulePreviewSummary(12345, 1), L"12,345 files totaling " + SizeText(1, false));
}

TEST_F(RestoreSchedule, RestoresTheChosenVersionsWithTheirSummary) {
  // The gze stream uses the shared password but different construction arguments from the ones Enc
  // uses.
  TEncryption gze(EncPassword, 0, RestoreBufferSize);
  Put(L"mon\\docs\\a.txt", "monday", Monday);
  Put(L"wed\\docs\\a.txt", "wednesday", Wednesday);
  PutGz(L"wed\\b.txt.gz", L"b.txt", "packed b", Wednesday);
  PutGz(L"mon\\p.jpg.gze", L"p.jpg", "picture", Monday, &gze);
  Put(L"mon\\n.txt.enc", Enc("notes"), Monday);
  // With Tuesday as the date, the three Monday files qualify and the Wednesday b.txt.gz does not:
  // hence "3 files found".
  Options.SchedRestoreDate = static_cast<int>(Day(Tuesday));
  Port.Passwords = {EncPassword};
  RestoreFromSchedule(Run, Options, Filter, false);

  // The missing target makes the restore ask to create it first, and only then ask about the
  // number of files found.
  EXPECT_EQ(Port.Questions, (std::vector<std::wstring>{L"Destination directory not found - create?",
                                                       L"Restore files\r\n3 files found - start restore?"}));
  EXPECT_TRUE(Port.Errors.empty()) << testing::PrintToString(Port.Errors);
  EXPECT_TRUE(Port.ErrorSummaries.empty());
  EXPECT_EQ(ReadBytes(Target + L"\\docs\\a.txt"), "monday");
  EXPECT_EQ(ReadBytes(Target + L"\\p.jpg"), "picture");
  EXPECT_EQ(ReadBytes(Target + L"\\n.txt"), "notes");
  EXPECT_FALSE(test::Exists(Target + L"\\b.txt")) << "dated after the day";
  ASSERT_EQ(Port.Summaries.size(), 1u);
  // "%u of %u files restored (%s of %s)": all of the total restored.
  const std::wstring& summary = Port.Summaries[0];
  const std::wstring head = L"3 of 3 files restored (";
  ASSERT_TRUE(summary.starts_with(head) && summary.ends_with(L")")) << summary.c_str();
  const std::wstring sizes = summary.substr(head.size(), summary.size() - head.size() - 1);
  const size_t of = sizes.find(L" of ");
  ASSERT_NE(of, std::wstring::npos);
  // Both halves of "(x of y)" must match, meaning the whole total was restored.
  EXPECT_EQ(sizes.substr(0, of), sizes.substr(of + 4));
  const std::wstring log = LogText();
  EXPECT_NE(log.find(L"Restore: docs\\a.txt to " + Target + L"\\"), std::wstring::npos);
  // The log names the source with its packed extension, not the name it is restored under.
  EXPECT_NE(log.find(L"Restore: p.jpg.gze to "), std::wstring::npos);
  EXPECT_EQ(log.find(L"files restored ("), std::wstring::npos) << "this mode writes no summary line";
  for (const int p : Port.Progress) EXPECT_TRUE(p >= 0 && p <= 100) << p;

  // With the date Wednesday, Wednesday's versions replace them.
  Port = TRecordingPort();
  Port.Passwords = {EncPassword};
  Options.SchedRestoreDate = static_cast<int>(Day(Wednesday));
  RestoreFromSchedule(Run, Options, Filter, false);
  // The first run left files in Target, so this time the question is about a folder that is not
  // empty.
  EXPECT_EQ(Port.Questions.front(), L"Destination directory not empty - start restore anyway?");
  EXPECT_EQ(ReadBytes(Target + L"\\docs\\a.txt"), "wednesday");
  EXPECT_EQ(ReadBytes(Target + L"\\b.txt"), "packed b");

  // No to the question: nothing is restored.
  Port = TRecordingPort();
  Port.Answer = false;
  // The target is removed so the first question is about creating it again. Answering no must
  // leave it uncreated.
  DeleteDirTree(Target, true);
  RestoreFromSchedule(Run, Options, Filter, false);
  EXPECT_FALSE(test::Exists(Target));
  EXPECT_TRUE(Port.Summaries.empty());
}

TEST_F(RestoreSchedule, TheBarGoesByCandidatesAlone) {
  // Files of more than one worker block, one of them packed: the workers
  // would report their own progress through each file.
  const std::string large(3 * RestoreBufferSize / 2, 'x');
  Put(L"mon\\a.bin", large, Monday);
  Put(L"mon\\b.bin", large, Monday);
  PutGz(L"mon\\c.bin.gz", L"c.bin", large, Monday);
  Put(L"mon\\d.bin", large, Monday);
  Options.SchedRestoreDate = static_cast<int>(Day(Tuesday));
  RestoreFromSchedule(Run, Options, Filter, false);
  ASSERT_EQ(Port.Summaries.size(), 1u) << testing::PrintToString(Port.ErrorSummaries);
  EXPECT_EQ(ReadBytes(Target + L"\\c.bin"), large);
  // Only the values reported before the summary are compared, which leaves out anything the
  // summary step might add.
  const std::vector<int> shown(Port.Progress.begin(),
                               Port.Progress.begin() + static_cast<ptrdiff_t>(Port.ProgressAtSummary));
  // One value per candidate: 100·k/3 rounded, for k = 0 to 3.
  EXPECT_EQ(shown, (std::vector<int>{0, 33, 67, 100}));
}

TEST_F(RestoreSchedule, OneCandidateAndABadHeader) {
  // A single file: the bar stays within its range.
  Put(L"mon\\only.txt", "only", Monday);
  Options.SchedRestoreDate = static_cast<int>(Day(Tuesday));
  RestoreFromSchedule(Run, Options, Filter, false);
  EXPECT_EQ(Port.Summaries.size(), 1u);
  // With a single candidate the question uses the singular "file", and every bar value must stay
  // between 0 and 100.
  EXPECT_EQ(Port.Questions.back(), L"Restore files\r\n1 file found - start restore?");
  ASSERT_FALSE(Port.Progress.empty());
  for (const int p : Port.Progress) EXPECT_TRUE(p >= 0 && p <= 100) << p;

  // A gz file that is none: an error of that file, the existing
  // destination stays as it was, the other file is restored.
  Port = TRecordingPort();
  Put(L"mon\\bad.txt.gz", "not a gzip stream at all", Monday);
  // Target already exists from the run above, so a kept copy can be planted under the name the bad
  // file would take.
  test::WriteBytes(Target + L"\\bad.txt", "kept");
  RestoreFromSchedule(Run, Options, Filter, false);
  EXPECT_EQ(ReadBytes(Target + L"\\bad.txt"), "kept");
  ASSERT_EQ(Port.ErrorSummaries.size(), 1u);
  // The run counts two candidates, only.txt and bad.txt.gz. One of them fails, so the result goes
  // to ErrorSummaries and not to Summaries.
  EXPECT_EQ(Port.ErrorSummaries[0], L"1 of 2 files restored - 1 errors");
  ASSERT_GE(Port.Details[0].size(), 3u);
  // The header error comes first, followed by the error of restoring that file. Both name the full
  // source path.
  EXPECT_EQ(Port.Details[0][0], L"Error reading gz-header: " + Base + L"mon\\bad.txt.gz");
  EXPECT_EQ(Port.Details[0][1], L"Error restoring file: " + Base + L"mon\\bad.txt.gz");
  // The file's error is also marked in the restore log.
  EXPECT_NE(LogText().find(L"  *** "), std::wstring::npos);
  EXPECT_TRUE(Port.Summaries.empty());

  // A header that cannot be read at all (the file is held open without
  // sharing) is an error of that file as well, not an exception of the run.
  Port = TRecordingPort();
  // bad.txt.gz is deleted first, so the run again has two candidates: only.txt and held.txt.gz.
  DeleteFileW((Base + L"mon\\bad.txt.gz").c_str());
  PutGz(L"mon\\held.txt.gz", L"held.txt", "held", Monday);
  // The file is opened with a share mode of 0, so the restore cannot open it to read the header.
  const HANDLE held =
      CreateFileW((Base + L"mon\\held.txt.gz").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  RestoreFromSchedule(Run, Options, Filter, false);
  CloseHandle(held);
  ASSERT_EQ(Port.ErrorSummaries.size(), 1u);
  EXPECT_EQ(Port.ErrorSummaries[0], L"1 of 2 files restored - 1 errors");
  EXPECT_EQ(Port.Details[0][0], L"Error reading gz-header: " + Base + L"mon\\held.txt.gz");
  // The failure is counted against that one file in the error summary. It raises no error of the
  // run as a whole.
  EXPECT_TRUE(Port.Errors.empty()) << testing::PrintToString(Port.Errors);
  EXPECT_FALSE(test::Exists(Target + L"\\held.txt"));
}

}  // namespace
