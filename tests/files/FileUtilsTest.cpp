/*
 * Exercises the file utility layer against real files in the test output folder: conversions among
 * FILETIME, TDateTime, DOS and Unix times, setting and reading times and attributes, the extended
 * file stream, copying, appending and folder removal. Small helpers build UTC file times, compare
 * them as 100 ns tick counts and read back a file's write time. Tests that rely on Linux behaviour
 * under Wine start Linux programs through Z: drive paths and poll for the result, since Wine
 * returns before those programs finish. The link test installs a removal double through
 * FileUtilsDetail::SetLinkCalls, and the double puts the saved calls back when it is destroyed.
 */
#include "files/FileUtils.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "platform/Handles.h"
#include "tests/support/TestSupport.h"

namespace {

using test::Exists;
using test::OutputFile;
using test::ReadBytes;
using test::WriteBytes;

// Joins the two halves into one count of 100 ns units, so times can be compared and shifted as
// plain integers.
uint64_t Ticks(const FILETIME& ft) { return (uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime; }
// Inverse of Ticks: the low 32 bits go to dwLowDateTime, the high 32 bits to dwHighDateTime.
FILETIME FromTicks(uint64_t t) { return FILETIME{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)}; }

// SystemTimeToFileTime converts no zone, so the result is the given calendar time read as UTC.
FILETIME MakeFileTime(WORD y, WORD m, WORD d, WORD h = 0, WORD mi = 0, WORD s = 0, WORD ms = 0) {
  const SYSTEMTIME st = test::SystemTimeOf(y, m, d, h, mi, s, ms);
  FILETIME ft{};
  SystemTimeToFileTime(&st, &ft);
  return ft;
}

FILETIME NowUtc() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  return ft;
}

// FILETIME counts 100 ns units, so one second is 10^7 ticks and one hour is 3.6 * 10^10.
constexpr uint64_t kSecond = 10000000;
constexpr uint64_t kHour = 3600 * kSecond;

// The call's result is not checked; for a missing path the zero-initialised data gives a write
// time of zero ticks.
FILETIME WriteTimeOf(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
  return data.ftLastWriteTime;
}

// Files left over from an earlier replace beside the target.
std::vector<std::wstring> TempFiles(const std::wstring& dir) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW fd;
  // Only names ending in .tmp are collected; a folder with none, or a missing folder, gives an
  // empty list.
  HANDLE find = FindFirstFileW((dir + L"\\*.tmp").c_str(), &fd);
  if (find == INVALID_HANDLE_VALUE) return names;
  // FindFirstFileW has already filled fd with the first match, so that match is stored before
  // FindNextFileW is asked for more.
  do names.emplace_back(fd.cFileName);
  while (FindNextFileW(find, &fd));
  FindClose(find);
  return names;
}

// Removes any tree left by an earlier run, top folder included, then creates the folder again
// empty.
std::wstring FreshDir(const std::wstring& name) {
  const std::wstring dir = OutputFile(name);
  DeleteDirTree(dir, true);
  CreateDirectoryW(dir.c_str(), nullptr);
  return dir;
}

TEST(FileTimes, Conversions) {
  // Day 25569 counted from 1899-12-30 is 1970-01-01, so the half day adds 12 * 3600 = 43200
  // seconds.
  EXPECT_EQ(DateTimeToUnixTime(25569.5), 43200);
  // 1/256 and 3/256 of a day are exactly 337.5 and 1012.5 seconds: ties go to the even second.
  EXPECT_EQ(DateTimeToUnixTime(25569.0 + 1.0 / 256), 338);
  EXPECT_EQ(DateTimeToUnixTime(25569.0 + 3.0 / 256), 1012);
  // A day before 1970 gives a negative count rather than being clamped to zero.
  EXPECT_EQ(DateTimeToUnixTime(25568.0), -86400);
  EXPECT_DOUBLE_EQ(UnixTimeToDateTime(86400), 25570.0);
  EXPECT_EQ(Ticks(UnixTimeToFileTime(0)), Ticks(MakeFileTime(1970, 1, 1)));
  // Four billion seconds does not fit in 32 signed bits; the round trip shows the 64-bit value
  // survives.
  EXPECT_EQ(FileTimeToUnixTime(UnixTimeToFileTime(4000000000u)), 4000000000);
  // One tick before 1970 must give -1, so the conversion rounds down; truncation toward zero would
  // give 0.
  EXPECT_EQ(FileTimeToUnixTime(FromTicks(Ticks(MakeFileTime(1970, 1, 1)) - 1)), -1);

  // 45351 days after 1899-12-30 is 2024-02-29; 13:45:30 is 49530 of the day's 86400 seconds.
  const TDateTime leapDay = 45351.0 + (13 * 3600 + 45 * 60 + 30) / 86400.0;  // 2024-02-29 13:45:30
  // DOS packing: years since 1980 from bit 25, month from bit 21, day from bit 16, hour from bit
  // 11, minute from bit 5, and seconds halved in the low five bits, so 15 stands for 30 seconds.
  const int32_t leapDayDos = (44 << 25) | (2 << 21) | (29 << 16) | (13 << 11) | (45 << 5) | 15;
  const struct {
    int32_t Dos;
    TDateTime Expected;
  } dosCases[] = {
      {leapDayDos, leapDay},
      {0, 29221.0},                                    // month and day 0
      {(43 << 25) | (2 << 21) | (29 << 16), 29221.0},  // 2023-02-29
      {(44 << 25) | (13 << 21) | (1 << 16), 29221.0},  // month 13
      {(44 << 25) | (1 << 21) | (1 << 16) | (24 << 11), 29221.0},
  };
  // Each impossible packed value (month and day zero, 29 February of 2023, month 13, hour 24)
  // gives 29221.0, which is 1980-01-01, instead of an error; the packed value is printed in hex
  // when a case fails.
  for (const auto& c : dosCases) EXPECT_NEAR(DosTimeToDateTime(c.Dos), c.Expected, 1e-9) << std::hex << c.Dos;

  // The file time is taken as UTC here: no zone shift happens on the way to the DOS form.
  EXPECT_EQ(FileTimeToDosTime(MakeFileTime(2024, 2, 29, 13, 45, 30)), leapDayDos);
  // A date before 1980 cannot be packed and comes out as 0.
  EXPECT_EQ(FileTimeToDosTime(MakeFileTime(1979, 12, 31)), 0);
  // An out-of-range file time of all ones gives -1 from the local DOS conversion.
  EXPECT_EQ(FileTimeToLocalDosTime(FromTicks(~0ull)), -1);

  // No zone change, milliseconds kept, also before 1899-12-30.
  EXPECT_EQ(Ticks(DateTimeToFileTime(leapDay + 0.123 / 86400)), Ticks(MakeFileTime(2024, 2, 29, 13, 45, 30, 123)));
  // For a negative value the fraction counts forward from midnight of day -1, giving 1899-12-29
  // 06:00 and not the 1899-12-28 18:00 a linear reading would give.
  EXPECT_EQ(Ticks(DateTimeToFileTime(-1.25)), Ticks(MakeFileTime(1899, 12, 29, 6)));
  TDateTime dt = 0;
  EXPECT_TRUE(FileTimeToDateTime(MakeFileTime(1899, 12, 29, 6), dt));
  EXPECT_DOUBLE_EQ(dt, -1.25);
  // 10^12 days lies beyond the FILETIME range, and the conversion answers with zero ticks.
  EXPECT_EQ(Ticks(DateTimeToFileTime(1e12)), 0u);

  // Local forms are each other's inverse.
  EXPECT_TRUE(FileTimeToLocalDateTime(LocalDateTimeToFileTime(leapDay), dt));
  EXPECT_NEAR(dt, leapDay, 1e-9);
  // A DOS time is read as local time, so it matches the local TDateTime conversion of the same
  // moment.
  EXPECT_EQ(DosTimeToUnixTime(leapDayDos), FileTimeToUnixTime(LocalDateTimeToFileTime(leapDay)));
  // The zero DOS value, which is not a valid date, maps to Unix time 0 rather than to 1980.
  EXPECT_EQ(DosTimeToUnixTime(0), 0);
}

// Drops the two-character drive prefix and turns backslashes into slashes, giving the Linux path
// of a Z: drive path.
std::wstring UnixPath(std::wstring p) {
  p.erase(0, 2);
  for (auto& c : p)
    if (c == L'\\') c = L'/';
  return p;
}

// Runs tests of this program again in a zone nine hours east of UTC and
// tells whether they passed; nothing when there is no Wine session to run
// them in. Wine takes the zone from the Linux environment, so the run goes
// through the session script.
std::optional<bool> PassInTokyo(const std::wstring& filter) {
  const std::wstring session = test::Env(L"CORVANE_WINE_SESSION"), root = test::Env(L"CORVANE_WINE_ROOT");
  wchar_t exe[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
  const std::wstring self(exe, n), xml = OutputFile(L"tokyo.xml");
  // Without both session variables, or with the program or report outside the Z: drive, the second
  // run cannot be made and the result is empty.
  if (session.empty() || root.empty() || self.rfind(L"Z:\\", 0) != 0 || xml.rfind(L"Z:\\", 0) != 0) return {};
  // An old report is removed first so it cannot be read as the result of this run.
  DeleteFileW(xml.c_str());
  test::RunAndWait(L"Z:\\bin\\bash -c \"TZ=Asia/Tokyo exec /bin/bash '" + session + L"' '" + root + L"' run '" +
                   UnixPath(self) + L"' --gtest_filter=" + filter + L" '--gtest_output=xml:" + xml + L"'\"");
  // Wine does not wait for a Linux program: the report file tells the end.
  std::string report;
  // Polls every 100 ms, at most 600 times (about 60 seconds), until the report holds its closing
  // tag.
  for (int i = 0; i < 600 && report.find("</testsuites>") == std::string::npos; ++i) {
    Sleep(100);
    report = ReadBytes(xml);
  }
  // A report that never completes in time counts as a failure.
  if (report.find("</testsuites>") == std::string::npos) return false;
  // A filter that matched no test writes tests="0", so an empty run is not taken as a pass.
  return report.find("failures=\"0\"") != std::string::npos && report.find("tests=\"0\"") == std::string::npos;
}

// File times are UTC: "now" and the future check must be too. Taking the
// local clock instead shows as an offset of whole hours, so where the tests
// run in UTC they run once more in another zone.
TEST(FileTimes, NowIsUtc) {
  TIME_ZONE_INFORMATION tz;
  GetTimeZoneInformation(&tz);
  // A zero bias means the local clock already is UTC, so a local-versus-UTC mix-up would not show
  // here.
  if (tz.Bias == 0) {
    const std::optional<bool> passed = PassInTokyo(L"FileTimes.NowIsUtc");
    if (passed)
      EXPECT_TRUE(*passed) << "failed in UTC+9";
    else
      std::printf("note: running in UTC only, the zone offset is not exercised\n");
  }

  TDateTime dt;
  // An all-ones file time cannot become a TDateTime, yet the Unix conversion of the same value
  // gives the current time within five seconds.
  EXPECT_FALSE(FileTimeToDateTime(FromTicks(~0ull), dt));
  EXPECT_NEAR(FileTimeToUnixTime(FromTicks(~0ull)), static_cast<int64_t>(std::time(nullptr)), 5);

  const std::wstring file = OutputFile(L"times.bin");
  WriteBytes(file, "x");
  // Compares in whichever order avoids unsigned wrap-around, then checks the gap against the
  // tolerance.
  const auto close = [](const FILETIME& a, const FILETIME& b, uint64_t tolerance) {
    const uint64_t x = Ticks(a), y = Ticks(b);
    return (x > y ? x - y : y - x) <= tolerance;
  };

  TFileTimestamps invalid;
  // A timestamp set that is not Valid, with these flags, stamps the file with the current UTC
  // time.
  ASSERT_EQ(SetFileTimestamps(file, invalid, true, true, false), 0u);
  EXPECT_TRUE(close(WriteTimeOf(file), NowUtc(), 5 * kSecond));

  const struct {
    uint64_t Ahead;
    bool Kept;
  } cases[] = {{23 * kHour, true}, {25 * kHour, false}, {400 * 24 * kHour, false}};
  for (const auto& c : cases) {
    const FILETIME future = FromTicks(Ticks(NowUtc()) + c.Ahead);
    // The last argument turns the future check on for the single write time.
    ASSERT_EQ(SetFileWriteTime(file, future, true), 0u);
    EXPECT_TRUE(close(WriteTimeOf(file), c.Kept ? future : NowUtc(), 5 * kSecond)) << c.Ahead / kHour << " h";

    TFileTimestamps ts;
    ts.Valid = true;
    ts.CreationTime = ts.LastAccessTime = ts.LastWriteTime = future;
    // The same cutoff must hold when the write time arrives through a full timestamp set.
    ASSERT_EQ(SetFileTimestamps(file, ts, true, false, false), 0u);
    EXPECT_TRUE(close(WriteTimeOf(file), c.Kept ? future : NowUtc(), 5 * kSecond)) << c.Ahead / kHour << " h";
  }
  // Without the check the time is taken as given.
  const FILETIME distant = FromTicks(Ticks(NowUtc()) + 400 * 24 * kHour);
  ASSERT_EQ(SetFileWriteTime(file, distant, false), 0u);
  // Checked against the exact ticks, since no rounding may happen on the way.
  EXPECT_EQ(Ticks(WriteTimeOf(file)), Ticks(distant));
}

TEST(FileTimes, SettersReachFilesAndFolders) {
  const std::wstring file = OutputFile(L"setters.bin");
  WriteBytes(file, "data");
  const std::wstring dir = FreshDir(L"setters-dir");
  const TDateTime when = 45351.5;  // 2024-02-29 12:00 local

  // Both setters must work on a folder as well as on a file.
  for (const std::wstring& path : {file, dir}) {
    SCOPED_TRACE(testing::PrintToString(path));
    ASSERT_EQ(SetFileDateTime(path, when), 0u);
    // SetFileDateTime takes a local time, so the stored UTC time equals the local conversion of
    // the same value.
    EXPECT_EQ(Ticks(WriteTimeOf(path)), Ticks(LocalDateTimeToFileTime(when)));

    const int32_t dos = (44 << 25) | (2 << 21) | (29 << 16) | (13 << 11) | (45 << 5) | 15;
    ASSERT_EQ(SetFileDosTime(path, dos, true), 0u);
    // Reading back through the local DOS conversion must give the packed value unchanged.
    EXPECT_EQ(FileTimeToLocalDosTime(WriteTimeOf(path)), dos);
    // Month 13 is refused with an error code instead of being written.
    EXPECT_NE(SetFileDosTime(path, (44 << 25) | (13 << 21) | (1 << 16), false), 0u);  // month 13

    TFileTimestamps ts;
    ts.SetTimeStamps(when - 10, when);
    // Only the access and write times are checked afterwards; both must equal the local conversion
    // of when.
    ASSERT_EQ(SetFileTimestamps(path, ts, false, true, true), 0u);
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_EQ(GetFileAttributeData(path, data, false), 0u);
    // (Wine keeps no creation time of its own: only Windows shows CTime.)
    EXPECT_EQ(Ticks(data.ftLastAccessTime), Ticks(LocalDateTimeToFileTime(when)));
    EXPECT_EQ(Ticks(data.ftLastWriteTime), Ticks(LocalDateTimeToFileTime(when)));
  }
  // The single write time setter works on files only and fails on a folder.
  EXPECT_NE(SetFileWriteTime(dir, NowUtc(), false), 0u);  // files only
  // A missing file gives the system's not-found code.
  EXPECT_EQ(SetFileDateTime(OutputFile(L"no-such.bin"), when), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  TSearchRec rec;
  rec.Attr = FILE_ATTRIBUTE_HIDDEN;
  rec.FindData.ftLastWriteTime = MakeFileTime(2020, 6, 1, 8);
  // SetFileTimeAttr applies both the write time from the find data and Attr; 0 means success.
  ASSERT_EQ(SetFileTimeAttr(file, rec), 0);
  EXPECT_EQ(Ticks(WriteTimeOf(file)), Ticks(MakeFileTime(2020, 6, 1, 8)));
  EXPECT_TRUE(GetFileAttributesW(file.c_str()) & FILE_ATTRIBUTE_HIDDEN);
  // A missing file gives a positive result.
  EXPECT_GT(SetFileTimeAttr(OutputFile(L"no-such.bin"), rec), 0);
  // Left with plain attributes so later runs can rewrite the file.
  SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(FileInfo, TimesSizesAndAttributes) {
  const std::wstring file = OutputFile(L"info.bin");
  WriteBytes(file, std::string(1000, 'x'));
  // A fixed UTC write time for the readers below to report.
  ASSERT_EQ(SetFileWriteTime(file, MakeFileTime(2021, 3, 4, 5, 6, 7), false), 0u);
  const std::wstring dir = FreshDir(L"info-dir");
  const std::wstring missing = OutputFile(L"no-such.bin");

  WIN32_FILE_ATTRIBUTE_DATA data;
  ASSERT_EQ(GetFileAttributeData(file, data, true), 0u);
  EXPECT_EQ(FileDataSize(data), 1000);
  EXPECT_EQ(GetFileAttributeData(missing, data, true), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(FileSize64(file), 1000);
  // A missing file reads as size 0 and write time zero rather than as an error.
  EXPECT_EQ(FileSize64(missing), 0);
  EXPECT_EQ(Ticks(GetFileWriteTime(file)), Ticks(MakeFileTime(2021, 3, 4, 5, 6, 7)));
  EXPECT_EQ(Ticks(GetFileWriteTime(missing)), 0u);

  TDateTime local;
  ASSERT_TRUE(FileTimeToLocalDateTime(MakeFileTime(2021, 3, 4, 5, 6, 7), local));
  // GetFileAge gives the write time as a local TDateTime for a file and 0 for a folder; GetDirAge
  // does the reverse.
  EXPECT_DOUBLE_EQ(GetFileAge(file, true), local);
  EXPECT_EQ(GetFileAge(dir, true), 0);
  EXPECT_EQ(GetDirAge(file, true), 0);
  EXPECT_EQ(GetDirAge(missing, true), 0);
  TDateTime dirTime;
  // GetDirDateTime succeeds only for an existing folder.
  EXPECT_TRUE(GetDirDateTime(dir, dirTime, false));
  EXPECT_FALSE(GetDirDateTime(missing, dirTime, false));

  // Both a missing path and a plain file give -1.
  EXPECT_EQ(GetDirDosTime(missing, true), -1);
  EXPECT_EQ(GetDirDosTime(file, true), -1);
  ASSERT_EQ(SetFileDateTime(dir, 27500.5), 0u);  // 1975-04-15
  // 1975 lies before the DOS range, so the folder's DOS time is 0.
  EXPECT_EQ(GetDirDosTime(dir, true), 0);
  ASSERT_EQ(SetFileDateTime(dir, 45351.5), 0u);
  // Noon local time packs as hour 12 with minutes and seconds zero.
  EXPECT_EQ(GetDirDosTime(dir, true), (44 << 25) | (2 << 21) | (29 << 16) | (12 << 11));

  WIN32_FIND_DATAW fd;
  // FindFileData finds existing files only; a folder or a missing path gives false.
  EXPECT_TRUE(FindFileData(file, fd));
  EXPECT_EQ(FileDataSize(fd), 1000);
  EXPECT_FALSE(FindFileData(dir, fd));
  EXPECT_FALSE(FindFileData(missing, fd));
  EXPECT_FALSE(IsReparsePoint(file));
  EXPECT_EQ(GetLinkTarget(file), L"");

  // Somebody holds the file open without sharing: still readable.
  HANDLE h = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetFileAttributeData(file, data, true), 0u);
  EXPECT_EQ(FileDataSize(data), 1000);
  CloseHandle(h);

  const struct {
    DWORD Attr;
    bool Clear;
    DWORD Result;
    bool ReadOnly;
  } attrCases[] = {
      {FILE_ATTRIBUTE_READONLY, false, 0, true},
      {FILE_ATTRIBUTE_READONLY, false, 0, true},  // already set
      {FILE_ATTRIBUTE_READONLY, true, 0, false},
      {FILE_ATTRIBUTE_READONLY, true, 0, false},
  };
  // Setting READONLY twice and clearing it twice all succeed: a change that is already in place is
  // not an error.
  for (const auto& c : attrCases) {
    EXPECT_EQ(ChangeFileAttr(file, c.Attr, c.Clear, true), c.Result);
    EXPECT_EQ((GetFileAttributesW(file.c_str()) & FILE_ATTRIBUTE_READONLY) != 0, c.ReadOnly);
  }
  // With the last argument false, a path in a missing folder also gives ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(ChangeFileAttr(missing, FILE_ATTRIBUTE_READONLY, false, true), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(ChangeFileAttr(OutputFile(L"no-such-dir\\x"), FILE_ATTRIBUTE_READONLY, false, false),
            static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(ExtFileStream, OpenModesAndErrors) {
  const std::wstring file = OutputFile(L"stream.bin");
  WriteBytes(file, "0123456789");
  {
    // The exclusive share mode makes any second open fail while this stream lives.
    TExtFileStream exclusive(file, fmOpenRead | fmShareExclusive);
    EXPECT_EQ(exclusive.FileName(), file);
    EXPECT_EQ(exclusive.Size(), 10);
    char buf[4];
    int32_t got = -1;
    EXPECT_EQ(exclusive.Read(buf, 4, got), 0u);
    EXPECT_EQ(got, 4);
    EXPECT_EQ(exclusive.Position(), 4);
    int32_t put = -1;
    // Writing to a read-only stream fails with ERROR_ACCESS_DENIED and reports no bytes written.
    EXPECT_EQ(exclusive.Write("x", 1, put), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(put, 0);
    try {
      TExtFileStream second(file, fmOpenRead | fmShareDenyNone);
      ADD_FAILURE() << "opened twice";
    } catch (const EExtFileStreamError& e) {
      EXPECT_EQ(e.ErrorCode(), ERROR_SHARING_VIOLATION);
    }
  }
  {
    // Both streams share everything, so the reader sees the writer's size change at once.
    TExtFileStream shared(file, fmOpenReadWrite | fmShareDenyNone);
    TExtFileStream reader(file, fmOpenRead | fmShareDenyNone);
    EXPECT_EQ(shared.Seek(0, FILE_END), 10);
    EXPECT_EQ(shared.Write("ab", 2), 2);
    // Writing "ab" at offset 10 makes 12 bytes; SetSize(11) then cuts one, and the reader sees 11.
    EXPECT_TRUE(shared.SetSize(11));
    EXPECT_EQ(reader.Size(), 11);
  }

  const struct {
    std::wstring Name;
    uint16_t Mode;
    int Code;
    const wchar_t* Text;
  } failures[] = {
      {OutputFile(L"missing.bin"), fmOpenRead, ERROR_FILE_NOT_FOUND, L"Cannot open file \""},
      {OutputFile(L"no-such-dir\\new.bin"), fmCreate, ERROR_PATH_NOT_FOUND, L"Cannot create file \""},
      {file, 3, ERROR_INVALID_PARAMETER, L"Cannot open file \""},
  };
  // Each failure throws EExtFileStreamError with the system code; mode value 3 is refused with
  // ERROR_INVALID_PARAMETER.
  for (const auto& c : failures) {
    try {
      TExtFileStream s(c.Name, c.Mode);
      ADD_FAILURE() << "no exception for " << testing::PrintToString(c.Name);
    } catch (const EExtFileStreamError& e) {
      EXPECT_EQ(e.ErrorCode(), c.Code);
      // The message must begin with the text, the quoted file name and a full stop; more may
      // follow.
      EXPECT_EQ(e.Message().rfind(std::wstring(c.Text) + c.Name + L"\". ", 0), 0u)
          << testing::PrintToString(e.Message());
    }
  }

  // fmCreate replaces the content.
  TExtFileStream created(file, fmCreate);
  // The file held 11 bytes before; fmCreate truncates it to none.
  EXPECT_EQ(created.Size(), 0);
}

TEST(FileCopy, CopyFileTimeAttr) {
  const std::wstring dir = FreshDir(L"copy");
  const std::wstring source = dir + L"\\source.bin", dest = dir + L"\\dest.bin";
  std::string content;
  // Bytes that vary along the file, so a chunk copied to the wrong place would show.
  for (int i = 0; i < 3000; ++i) content += static_cast<char>(i * 7);
  WriteBytes(source, content);
  const FILETIME sourceTime = MakeFileTime(2019, 5, 6, 7, 8, 9);
  ASSERT_EQ(SetFileWriteTime(source, sourceTime, false), 0u);
  SetFileAttributesW(source.c_str(), FILE_ATTRIBUTE_HIDDEN);

  // Onto a read-only file, with buffers smaller than, equal to and larger than the file.
  for (int bufSize : {1000, 3000, 262144}) {
    // Each round starts from a short read-only destination the copy must replace.
    WriteBytes(dest, "old");
    SetFileAttributesW(dest.c_str(), FILE_ATTRIBUTE_READONLY);
    // -1 copies the source's attributes, so the destination ends up hidden like the source.
    CopyFileTimeAttr(source, dest, -1, bufSize);
    EXPECT_EQ(ReadBytes(dest), content) << bufSize;
    EXPECT_EQ(Ticks(WriteTimeOf(dest)), Ticks(sourceTime));
    EXPECT_EQ(GetFileAttributesW(dest.c_str()), GetFileAttributesW(source.c_str()));
    EXPECT_TRUE(GetFileAttributesW(dest.c_str()) & FILE_ATTRIBUTE_HIDDEN);
  }
  // Given attributes win; a time far ahead becomes now.
  SetFileAttributesW(dest.c_str(), FILE_ATTRIBUTE_NORMAL);
  const FILETIME future = FromTicks(Ticks(NowUtc()) + 48 * kHour);
  ASSERT_EQ(SetFileWriteTime(source, future, false), 0u);
  // Attributes given explicitly replace the source's; ARCHIVE is masked below since the system may
  // add it.
  CopyFileTimeAttr(source, dest, FILE_ATTRIBUTE_READONLY, 4096);
  EXPECT_EQ(GetFileAttributesW(dest.c_str()) & ~FILE_ATTRIBUTE_ARCHIVE, static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  // The source time lies 48 hours ahead, so the copy must have stamped roughly the current time
  // instead.
  EXPECT_LT(Ticks(WriteTimeOf(dest)), Ticks(NowUtc()) + kHour);
  SetFileAttributesW(dest.c_str(), FILE_ATTRIBUTE_NORMAL);

  // The same file in other letters: nothing happens.
  EXPECT_NO_THROW(CopyFileTimeAttr(source, dir + L"\\SOURCE.BIN", -1, 4096));
  EXPECT_EQ(ReadBytes(source), content);
  // No temporary file may be left beside the target.
  EXPECT_TRUE(TempFiles(dir).empty());
  // The source goes back to plain attributes for later runs.
  SetFileAttributesW(source.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(FileCopy, AFailedCopyLeavesTheDestinationAsItWas) {
  const std::wstring dir = FreshDir(L"copy-fail");
  const std::wstring source = dir + L"\\source.bin", dest = dir + L"\\dest.bin";
  WriteBytes(source, std::string(3000, 's'));
  const std::string old = "the old destination";

  const auto expectCopyError = [&](const std::wstring& from, const std::wstring& to, const std::wstring& text,
                                   int code) {
    try {
      // A buffer of 1000 bytes is smaller than the 3000-byte source, so several chunks would be
      // needed.
      CopyFileTimeAttr(from, to, -1, 1000);
      ADD_FAILURE() << "no exception";
    } catch (const ECopyError& e) {
      EXPECT_EQ(e.Message(), text);
      EXPECT_EQ(e.ErrorCode(), code);
    }
  };

  // Code 2 is ERROR_FILE_NOT_FOUND.
  expectCopyError(dir + L"\\missing.bin", dest, L"File not found: \"" + dir + L"\\missing.bin\"", 2);
  // An empty destination name is reported as file not found, naming the source.
  expectCopyError(source, L"", L"File not found: \"" + source + L"\"", 2);
  expectCopyError(source, dir + L"\\no-such-dir\\dest.bin", L"Error creating \"" + dir + L"\\no-such-dir\\dest.bin\"",
                  ERROR_PATH_NOT_FOUND);

  // Reading fails after the destination would have been opened. Linux's
  // memory file of the process fails every read at offset 0 (Wine only).
  WriteBytes(dest, old);
  // The Linux memory file exists only where the output folder is on the Z: drive.
  if (dir.rfind(L"Z:\\", 0) == 0) {
    const std::wstring unreadable = L"Z:\\proc\\self\\mem";
    try {
      CopyFileTimeAttr(unreadable, dest, -1, 1000);
      ADD_FAILURE() << "no exception";
    } catch (const ECopyError& e) {
      EXPECT_EQ(e.Message(), L"Error reading from \"" + unreadable + L"\"");
      EXPECT_NE(e.ErrorCode(), 0);
    }
    // The read failure must leave the old destination content in place.
    EXPECT_EQ(ReadBytes(dest), old);
  }

  // The destination is in use and cannot be replaced.
  HANDLE user =
      CreateFileW(dest.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(user, INVALID_HANDLE_VALUE);
  // Read-only is set while another handle holds the file, so both clearing and replacing are in
  // play.
  SetFileAttributesW(dest.c_str(), FILE_ATTRIBUTE_READONLY);
  try {
    CopyFileTimeAttr(source, dest, -1, 1000);
    ADD_FAILURE() << "no exception";
  } catch (const ECopyError& e) {
    EXPECT_EQ(e.Message(), L"Error creating \"" + dest + L"\"");
  }
  CloseHandle(user);
  EXPECT_EQ(ReadBytes(dest), old);
  EXPECT_TRUE(GetFileAttributesW(dest.c_str()) & FILE_ATTRIBUTE_READONLY);  // given back
  SetFileAttributesW(dest.c_str(), FILE_ATTRIBUTE_NORMAL);

  // Neither failure may leave a temporary file beside the destination.
  EXPECT_TRUE(TempFiles(dir).empty());
}

TEST(FileCopy, CopyFileContent) {
  const std::wstring dir = FreshDir(L"content");
  const std::wstring source = dir + L"\\a.bin", dest = dir + L"\\b.bin";
  const std::string content(5000, 'c');
  WriteBytes(source, content);
  WriteBytes(dest, std::string(9000, 'o'));
  // The 9000-byte destination ends as exactly the 5000-byte source, so its longer tail is cut.
  EXPECT_EQ(CopyFileContent(source, dest, 1000), 0u);
  EXPECT_EQ(ReadBytes(dest), content);
  // The same file under other letters succeeds without copying.
  EXPECT_EQ(CopyFileContent(source, dir + L"\\A.BIN", 1000), 0u);
  EXPECT_EQ(CopyFileContent(dir + L"\\missing.bin", dest, 1000), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(CopyFileContent(source, dir + L"\\no-such\\b.bin", 1000), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  // A buffer size of 0 is refused with ERROR_INVALID_PARAMETER.
  EXPECT_EQ(CopyFileContent(source, dest, 0), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// A log that grows run by run: a viewer may keep it open for reading
// meanwhile; another writer, or a reader that shares no writing, keeps the
// file as it was.
TEST(FileAppend, AppendsAndSharesTheFileForReadingOnly) {
  const std::wstring dir = FreshDir(L"append");
  const std::wstring log = dir + L"\\run.log";
  bool opened = false;
  // opened reports whether the log could be opened, here by creating it.
  EXPECT_EQ(AppendBytesToFile(log, "first\r\n", opened), 0u);
  EXPECT_TRUE(opened);
  const struct {
    const char* Name;
    DWORD Access, Share;
    bool Appended;
  } holders[] = {
      {"viewer", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
      {"writer", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, false},
      {"exclusive reader", GENERIC_READ, FILE_SHARE_READ, false},
  };
  std::string expected = "first\r\n";
  for (const auto& h : holders) {
    SCOPED_TRACE(h.Name);
    DWORD result = 0;
    {
      // The holder is scoped so its handle closes before the log is read back.
      const THandle holder(CreateFileW(log.c_str(), h.Access, h.Share, nullptr, OPEN_EXISTING, 0, nullptr));
      ASSERT_TRUE(holder.Valid());
      result = AppendBytesToFile(log, "next\r\n", opened);
    }
    EXPECT_EQ(opened, h.Appended);
    // A refused append gives ERROR_SHARING_VIOLATION and leaves opened false.
    EXPECT_EQ(result, h.Appended ? 0u : static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    if (h.Appended) expected += "next\r\n";
    EXPECT_EQ(ReadBytes(log), expected);
  }
  // A missing folder is not created: the call fails with ERROR_PATH_NOT_FOUND.
  EXPECT_EQ(AppendBytesToFile(dir + L"\\no-such\\run.log", "x", opened), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(opened);
}

TEST(Folders, EmptinessAndExtensions) {
  const std::wstring dir = FreshDir(L"folders");
  EXPECT_TRUE(IsEmptyDir(dir));
  // A missing folder counts as empty.
  EXPECT_TRUE(IsEmptyDir(dir + L"\\missing"));
  CreateDirectoryW((dir + L"\\sub").c_str(), nullptr);
  // A trailing backslash is accepted, and a subfolder alone makes the folder non-empty.
  EXPECT_FALSE(IsEmptyDir(dir + L"\\"));

  WriteBytes(dir + L"\\a.gzip", "");
  WriteBytes(dir + L"\\b.GZE", "");
  const struct {
    const wchar_t* Ext;
    bool Found;
  } cases[] = {{L".gz", false}, {L".gze", true}, {L"gze", true}, {L".enc", false}};
  // ".gz" does not match "a.gzip", since the whole extension is compared; ".gze" matches "b.GZE"
  // regardless of case, with or without the leading dot.
  for (const auto& c : cases)
    EXPECT_EQ(DirHasFilesWithExt(dir, c.Ext), c.Found) << testing::PrintToString(std::wstring(c.Ext));
  EXPECT_FALSE(DirHasFilesWithExt(dir + L"\\missing", L".gz"));

  // DeleteFileIfExists reports true also when the file is already gone.
  EXPECT_TRUE(DeleteFileIfExists(dir + L"\\a.gzip"));
  EXPECT_FALSE(Exists(dir + L"\\a.gzip"));
  EXPECT_TRUE(DeleteFileIfExists(dir + L"\\a.gzip"));
}

TEST(Folders, DeleteDirTree) {
  for (bool removeTop : {false, true}) {
    const std::wstring dir = FreshDir(L"tree");
    CreateDirectoryW((dir + L"\\a").c_str(), nullptr);
    CreateDirectoryW((dir + L"\\a\\b").c_str(), nullptr);
    WriteBytes(dir + L"\\top.txt", "1");
    WriteBytes(dir + L"\\a\\b\\deep.txt", "2");
    // Read-only and hidden entries must not stop the removal.
    SetFileAttributesW((dir + L"\\a\\b\\deep.txt").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    SetFileAttributesW((dir + L"\\a").c_str(), FILE_ATTRIBUTE_READONLY);

    // With removeTop false only the contents go and the empty folder stays.
    EXPECT_TRUE(DeleteDirTree(dir, removeTop));
    EXPECT_EQ(Exists(dir), !removeTop);
    if (!removeTop) {
      EXPECT_TRUE(IsEmptyDir(dir));
    }
  }
  // A missing tree counts as success.
  EXPECT_TRUE(DeleteDirTree(OutputFile(L"no-such-tree"), true));

  // A file that cannot be deleted keeps its folder and fails the call.
  const std::wstring dir = FreshDir(L"tree-busy");
  CreateDirectoryW((dir + L"\\a").c_str(), nullptr);
  WriteBytes(dir + L"\\a\\busy.txt", "x");
  WriteBytes(dir + L"\\free.txt", "y");
  // Share mode 0 keeps busy.txt from being deleted while the handle is open.
  HANDLE h = CreateFileW((dir + L"\\a\\busy.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The call fails, yet free.txt is still removed; busy.txt and its folder stay.
  EXPECT_FALSE(DeleteDirTree(dir, true));
  CloseHandle(h);
  EXPECT_TRUE(Exists(dir + L"\\a\\busy.txt"));
  EXPECT_FALSE(Exists(dir + L"\\free.txt"));
  EXPECT_TRUE(DeleteDirTree(dir, true));
}

// Wine neither waits for a Linux program nor passes on its exit code.
void RunLinux(const std::wstring& commandLine, const std::wstring& path, bool untilExists) {
  test::RunAndWait(commandLine);
  // Polls every 20 ms, at most 250 times (about 5 seconds), until the path's existence matches.
  for (int i = 0; i < 250 && Exists(path) != untilExists; ++i) Sleep(20);
}

// Records each path handed to the double, so the test can check which links were removed.
std::vector<std::wstring> removedLinks;

bool RemoveLinkOnLinux(const std::wstring& path, bool) {
  removedLinks.push_back(path);
  RunLinux(L"Z:\\bin\\rm -f \"" + UnixPath(path) + L"\"", path, false);
  return !Exists(path);
}

// Links inside the tree point elsewhere: they are removed, never entered.
// Wine makes no links (CreateSymbolicLinkW creates nothing) and removes a
// link's target where Windows removes the link, so the links are Linux ones
// and a double removes them on the Linux side. Wine shows a Linux link to a
// folder as a reparse point, a link to a file as a plain file: file links and
// the real RemoveDirectoryW / DeleteFileW on links are Windows-only.
TEST(Folders, DeleteDirTreeLeavesLinkTargetsAlone) {
  const std::wstring outDir = test::OutputDir();
  if (outDir.rfind(L"Z:\\", 0) != 0) GTEST_SKIP() << "needs the build tree on the Z: drive";
  // Construction installs the double and keeps the previous calls; the destructor restores them,
  // so later tests use the real calls again.
  struct TDouble : FileUtilsDetail::ILinkCalls {
    FileUtilsDetail::ILinkCalls* Saved = FileUtilsDetail::SetLinkCalls(this);
    ~TDouble() override { FileUtilsDetail::SetLinkCalls(Saved); }
    bool RemoveLink(const std::wstring& Path, bool IsDir) override { return RemoveLinkOnLinux(Path, IsDir); }
  } linkDouble;
  // Returns whether the new link shows as a reparse point, which under Wine holds only for a link
  // to a folder.
  const auto makeLink = [](const std::wstring& target, const std::wstring& link) {
    RunLinux(L"Z:\\bin\\ln -s \"" + UnixPath(target) + L"\" \"" + UnixPath(link) + L"\"", link, true);
    return IsReparsePoint(link);
  };

  const std::wstring outside = FreshDir(L"outside");
  WriteBytes(outside + L"\\keep.txt", "keep");
  const std::wstring dir = FreshDir(L"tree-links");
  CreateDirectoryW((dir + L"\\sub").c_str(), nullptr);
  WriteBytes(dir + L"\\sub\\own.txt", "own");
  ASSERT_TRUE(makeLink(outside, dir + L"\\sub\\dirlink"));
  EXPECT_EQ(GetLinkTarget(dir + L"\\sub\\dirlink"), outside);
  TDateTime dt;
  // GetDirDateTime succeeds for the folder link itself.
  EXPECT_TRUE(GetDirDateTime(dir + L"\\sub\\dirlink", dt, true));

  removedLinks.clear();
  EXPECT_TRUE(DeleteDirTree(dir, true));
  EXPECT_FALSE(Exists(dir));
  // Exactly one removal, of the link, may reach the double; the folder it points to is never
  // entered.
  EXPECT_EQ(removedLinks, std::vector<std::wstring>{dir + L"\\sub\\dirlink"});
  EXPECT_EQ(ReadBytes(outside + L"\\keep.txt"), "keep");

  // The tree named itself is a link: it is not emptied either. A name of
  // this run's own: a removal of an older link by name cannot be waited for
  // when there is none, and could then overtake the new link.
  const std::wstring rootLink = OutputFile(L"root-link-" + std::to_wstring(GetCurrentProcessId()));
  ASSERT_TRUE(makeLink(outside, rootLink));
  // A tree that is itself a link is not emptied: without removeTop the call fails and the link
  // stays.
  EXPECT_FALSE(DeleteDirTree(rootLink, false));
  EXPECT_TRUE(Exists(rootLink));
  // With removeTop the link itself is removed, and the target's content is untouched.
  EXPECT_TRUE(DeleteDirTree(rootLink, true));
  EXPECT_FALSE(Exists(rootLink));
  EXPECT_EQ(ReadBytes(outside + L"\\keep.txt"), "keep");
}

}  // namespace
