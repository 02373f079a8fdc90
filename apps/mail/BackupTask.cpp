/*
 * Maps a TBackupTask onto the engine's task file and back. WriteBackupTask fills a TMemIniFile key
 * by key in a fixed order, mixing the task's values with constants from the tables and
 * WriteDirEntry. ReadBackupTask reads back only the values the window edits and clamps each one to
 * a valid choice. WriteBackupJob and ReadBackupJob wrap these around a TUnicodeIniFile on disk,
 * and WriteProfilesInfo records the profile's folder in a list file in the destination. Failures
 * on the write side reach the user through IProgramPort; the read side only returns true or false.
 */
#include "apps/mail/BackupTask.h"

#include <array>
#include <memory>
#include <span>

#include "apps/common/ProgramPort.h"
#include "archive/IniFileUtils.h"
#include "files/XlFileUtils.h"
#include "foundation/CvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/Gettext.h"
#include "platform/MemIniFile.h"

namespace {

// Section names. Dir000 holds the profile folder and Dir001 its calendar-data folder.
constexpr wchar_t kGlobal[] = L"Global", kMail[] = L"Mail", kDirFilter[] = L"DirFilter", kDir0[] = L"Dir000",
                  kDir1[] = L"Dir001";

// Six masks that every task leaves out, placed ahead of any masks from ExcludedDirs.
constexpr std::wstring_view kFixedMasks = L"*cache*,log*,crash*,calendar-data,backup,datareporting";
constexpr wchar_t kNoCompTypes[] =
    L"7z,ace,arc,arj,bz2,cab,docx,epub,gif,gz,gze,jpeg,jpg,lha,lzh,mp3,mp4,mpg,odg,odp,ods,odt,otp,ots,ott,pdf,png,"
    L"pptx,rar,webm,webp,xlsm,xlsx,xpi,zip,zipx";
constexpr wchar_t kCalendarFolder[] = L"calendar-data";
constexpr wchar_t kProfilesFile[] = L"bu-profiles.ini";
// LogFile values outside 1..kLogItems read back as index 0.
constexpr int kLogItems = 2;  // Short, Long

// Keys that are always the same value, in the engine's order.
struct TFixedKey {
  const wchar_t* Key;
  int Value;
};
// Written directly after LogName and before SyncMode.
constexpr std::array<TFixedKey, 9> kFixedAfterLog = {{{L"Timespan", 2},
                                                      {L"IgnoreDst", 1},
                                                      {L"AllowJunctions", 0},
                                                      {L"FollowJunctions", 0},
                                                      {L"ScanDirectories", 0},
                                                      {L"NoWriteCache", 0},
                                                      {L"TimestampFile", 0},
                                                      {L"SkipUnavailDir", 0},
                                                      {L"DestMode", 0}}};
// Written after UseRecycler and before OnlyArch.
constexpr std::array<TFixedKey, 7> kFixedAfterSync = {{{L"CopySummary", 0},
                                                       {L"CopyPermissions", 0},
                                                       {L"CreationTime", 1},
                                                       {L"EmptyDirs", 1},
                                                       {L"ClearDest", 0},
                                                       {L"ArchBit", 0},
                                                       {L"UseArch", 0}}};

void WriteFixed(TMemIniFile& Ini, const wchar_t* Section, std::span<const TFixedKey> Keys) {
  for (const TFixedKey& k : Keys) Ini.WriteInteger(Section, k.Key, k.Value);
}

// The keys both source folders share, from Volume to Filter's neighbours.
void WriteDirEntry(TMemIniFile& Ini, const wchar_t* Section, bool Enabled, const std::wstring& Source, int FilterMode,
                   const std::wstring* Filter, const std::wstring& Exclude, const std::wstring& DirFilter) {
  Ini.WriteBool(Section, L"Enabled", Enabled);
  Ini.WriteString(Section, L"Source", Source);
  Ini.WriteString(Section, L"Volume", L"");
  Ini.WriteInteger(Section, L"Regular", 0);
  Ini.WriteInteger(Section, L"FilterMode", FilterMode);
  // Dir001 passes nullptr, so a Filter key already present in its section is left untouched.
  if (Filter) Ini.WriteString(Section, L"Filter", *Filter);
  Ini.WriteInteger(Section, L"ExtRegular", 0);
  Ini.WriteInteger(Section, L"ExtFilterMode", 0);
  Ini.WriteString(Section, L"ExtFilter", L"*");
  Ini.WriteInteger(Section, L"Attributes", 0);
  Ini.WriteInteger(Section, L"SyncCount", 0);
  Ini.WriteInteger(Section, L"BackupMode", 1);
  Ini.WriteString(Section, L"Exclude", Exclude);
  Ini.WriteString(Section, L"DirFilter", DirFilter);
  Ini.WriteInteger(Section, L"IncludeDirs", 0);
  Ini.WriteInteger(Section, L"SubCount", 0);
}

// Precision 3 pads to three digits: 0 gives Mask000, 12 gives Mask012.
std::wstring MaskKey(size_t N) { return Format(L"Mask%.3u", {static_cast<unsigned>(N)}); }

}  // namespace

TBackupTask DefaultBackupTask() {
  TBackupTask task;
  task.DriveId = DefaultDriveId();
  return task;
}

std::wstring JobFileName(std::wstring_view JobDir, std::wstring_view Profile) {
  // Example: JobDir C:\Jobs and profile abc.default give C:\Jobs\tb-abc.buj.
  return ChangeExt(AddPathDelimiter(JobDir) + L"tb-" + ReplaceInvalidChars(Profile, L'_'), L"buj");
}

// Example: "a,,b" gives the six fixed masks, then a and b. The doubled comma yields an empty
// piece, which is dropped, and the loop ends once ReadNextStr has consumed rest.
std::vector<std::wstring> ExcludedDirMasks(std::wstring_view ExcludedDirs) {
  std::wstring rest(kFixedMasks);
  if (!ExcludedDirs.empty()) rest += L"," + std::wstring(ExcludedDirs);
  std::vector<std::wstring> masks;
  while (!rest.empty())
    if (std::wstring piece = ReadNextStr(rest, L','); !piece.empty()) masks.push_back(std::move(piece));
  return masks;
}

TPasswordCheck CheckCryptPassword(std::wstring_view Password, std::string& Ansi) {
  // The same kMaxCryptPasswordLength that WriteBackupTask checks.
  return PasswordToAnsi(Password, kMaxCryptPasswordLength, Ansi);
}

void WriteBackupTask(TMemIniFile& Ini, const TBackupTask& Task, bool Unattended) {
  // EncodePassword would cut a longer one: refuse it before anything changes.
  if (Task.CryptPwd.size() > static_cast<size_t>(kMaxCryptPasswordLength))
    throw EBackupTaskError(_(L"Encryption password: ") + PasswordCheckText(pcTooLong, kMaxCryptPasswordLength));
  // An empty password is written as an empty string and is not encoded.
  const std::wstring storedPassword =
      Task.CryptPwd.empty()
          ? std::wstring()
          : PasswordFromAnsi(EncodePassword(StoredPasswordKey(), Task.CryptPwd, kMaxCryptPasswordLength, false));
  const std::vector<std::wstring> masks = ExcludedDirMasks(Task.ExcludedDirs);
  std::wstring maskText;
  // Joins the masks with commas for Dir000's DirFilter; the DirFilter section receives them one
  // key at a time.
  for (const std::wstring& mask : masks) maskText += (maskText.empty() ? L"" : L",") + mask;

  // The mail block is the only part that can be refused: written into a
  // copy first, so a refusal leaves Ini as it was.
  {
    TMemIniFile probe(L"");
    WriteMailData(probe, kMail, Task.MailData);
  }

  Ini.WriteString(L"Unicode", L"Program", L"Corvane");
  Ini.WriteString(L"Unicode", L"Version", Task.Version);
  Ini.WriteInteger(kGlobal, L"FtpBackup", 0);
  // Written as entered, with volume path and placeholders unexpanded, unlike the result of
  // BackupDestination.
  Ini.WriteString(kGlobal, L"Destination", Unattended && !Task.BuDir.empty() ? Task.BuDir : Task.DestDir);
  // ReadBackupTask turns each '#' into '"', so this default note reads back wrapped in quotes.
  Ini.WriteString(kGlobal, L"Note",
                  Task.TaskNote.empty() ? L"#" + _(L"Thunderbird mail backup") + L"#" : Task.TaskNote);
  Ini.WriteString(kGlobal, L"DriveId", Task.DriveId);
  Ini.WriteInteger(kGlobal, L"SendMail", Task.MailMode);
  WriteMailData(Ini, kMail, Task.MailData);
  Ini.WriteInteger(kGlobal, L"DeleteFile", 0);
  Ini.WriteInteger(kGlobal, L"DeleteDirs", 0);
  Ini.WriteInteger(kGlobal, L"Verify", 0);
  Ini.WriteInteger(kGlobal, L"UseVss", 0);
  Ini.WriteBool(kGlobal, L"Compress", !Task.NoCompression);
  Ini.WriteInteger(kGlobal, L"CompressAsZip", 1);
  Ini.WriteString(kGlobal, L"NoCompTypes", kNoCompTypes);
  // Holds the mode only when the group is ticked; 0 otherwise, which ReadBackupTask reads as no
  // encryption.
  Ini.WriteInteger(kGlobal, L"Encrypt", Task.Encrypt ? Task.CryptMode : 0);
  Ini.WriteBool(kGlobal, L"FixPassword", Task.FixPassword);
  Ini.WriteString(kGlobal, L"Password", storedPassword);
  // LogFile is 1-based: radio index 0 or 1 becomes 1 or 2. An unattended /logmode of 0 or more is
  // written unchanged instead.
  Ini.WriteInteger(kGlobal, L"LogFile", Unattended && Task.LogMode >= 0 ? Task.LogMode : Task.LogIndex + 1);
  Ini.WriteString(kGlobal, L"LogName", Task.LogDir + L"%taskname%.log");
  WriteFixed(Ini, kGlobal, kFixedAfterLog);
  Ini.WriteInteger(kGlobal, L"SyncMode", Task.SyncMode);
  Ini.WriteBool(kGlobal, L"UseRecycler", Task.UseRecycler);
  WriteFixed(Ini, kGlobal, kFixedAfterSync);
  Ini.WriteInteger(kGlobal, L"OnlyArch", 0);

  for (size_t n = 0; n < masks.size(); ++n) Ini.WriteString(kDirFilter, MaskKey(n), masks[n]);
  Ini.WriteInteger(kDirFilter, L"Count", static_cast<int>(masks.size()));
  // Masks of a longer earlier list would otherwise stay behind Count.
  for (size_t n = masks.size(); Ini.ValueExists(kDirFilter, MaskKey(n)); ++n) Ini.DeleteKey(kDirFilter, MaskKey(n));
  // Always two source entries, Dir000 and Dir001, as written below.
  Ini.WriteInteger(kGlobal, L"DirCount", 2);

  // The engine's Filter takes '|' between names: "a,b" becomes "a|b".
  const std::wstring filter = ReplaceChar(Task.ExcludedFiles, L',', L'|');
  // Dir000 is always enabled with FilterMode 2, and its source is the profile folder without a
  // trailing delimiter.
  WriteDirEntry(Ini, kDir0, true, RemovePathDelimiter(Task.MailDir), 2, &filter, Task.ExcludedTypes, maskText);
  // Dir001 is enabled only when Calendar is set, with no filter, an empty Exclude and the
  // DirFilter "backup".
  WriteDirEntry(Ini, kDir1, Task.Calendar, AddPathDelimiter(Task.MailDir) + kCalendarFolder, 0, nullptr, L"",
                L"backup");
}

void ReadBackupTask(const TMemIniFile& Ini, TBackupTask& Task) {
  Task.TaskNote = ReplaceChar(Ini.ReadString(kGlobal, L"Note", L""), L'#', L'"');
  Task.DriveId = Ini.ReadString(kGlobal, L"DriveId", DefaultDriveId());
  Task.BackupCount = Ini.ReadInteger(kGlobal, L"BackupCount", 1);
  Task.NoCompression = !Ini.ReadBool(kGlobal, L"Compress", true);

  ReadMailData(Ini, kMail, Task.MailData);
  const int sendMail = Ini.ReadInteger(kGlobal, L"SendMail", 0);
  // Only mmAlways and mmError are kept; any other number becomes mmNone, and so does a mail block
  // lacking an SMTP server or recipients.
  Task.MailMode = sendMail == mmAlways || sendMail == mmError ? static_cast<TMailMode>(sendMail) : mmNone;
  if (Task.MailData.SMTP.empty() || Task.MailData.Recipients.empty()) Task.MailMode = mmNone;

  Task.CryptMode = Ini.ReadInteger(kGlobal, L"Encrypt", 0);
  Task.Encrypt = Task.CryptMode > 0;
  // FixPassword is honoured only while encryption is on.
  Task.FixPassword = Task.Encrypt && Ini.ReadBool(kGlobal, L"FixPassword", false);
  // The stored form is base-85 text; anything else does not decode and
  // gives an empty password.
  std::string stored;
  if (PasswordToAnsi(Ini.ReadString(kGlobal, L"Password", L""), 1024, stored) == pcOk)
    Task.CryptPwd = DecodePassword(StoredPasswordKey(), stored, false);
  else
    Task.CryptPwd.clear();

  const int logIndex = Ini.ReadInteger(kGlobal, L"LogFile", 1) - 1;
  // Example: LogFile 2 gives index 1, while 0 or 3 gives index 0.
  Task.LogIndex = logIndex >= 0 && logIndex < kLogItems ? logIndex : 0;

  // Any nonzero SyncMode becomes 1, and UseRecycler counts only when syncing.
  Task.SyncMode = Ini.ReadInteger(kGlobal, L"SyncMode", 0) != 0 ? 1 : 0;
  Task.UseRecycler = Task.SyncMode != 0 && Ini.ReadBool(kGlobal, L"UseRecycler", false);
}

bool WriteBackupJob(const std::wstring& FileName, const TBackupTask& Task, bool Unattended, IProgramPort& Port) {
  try {
    const std::unique_ptr<TUnicodeIniFile> ini = TUnicodeIniFile::CreateForWrite(FileName, false);
    WriteBackupTask(*ini, Task, Unattended);
    ini->UpdateFile();
    return true;
  } catch (const Exception& e) {
    Port.ShowError(Format(_(L"Error saving task \"%s\"!"), {FileName}) + L"\r\n" + e.Message());
    return false;
  }
}

bool ReadBackupJob(const std::wstring& FileName, TBackupTask& Task) {
  if (!XlFileExists(FileName, true)) return false;
  std::unique_ptr<TUnicodeIniFile> ini;
  try {
    ini = TUnicodeIniFile::CreateForRead(FileName);
  } catch (const EStreamError&) {
    return false;
  }
  // Fields that ReadBackupTask does not set, such as DestDir, MailDir or Version, keep their
  // earlier values.
  ReadBackupTask(*ini, Task);
  return true;
}

bool WriteProfilesInfo(const std::wstring& Dest, const std::wstring& Profile, const std::wstring& MailDir,
                       IProgramPort& Port) {
  try {
    const std::unique_ptr<TUnicodeIniFile> ini =
        TUnicodeIniFile::CreateForWrite(AddPathDelimiter(Dest) + kProfilesFile, false);
    // Only this profile's Path key is set; the other keys of this and other sections remain.
    ini->WriteString(Profile, L"Path", MailDir);
    ini->UpdateFile();
    return true;
  } catch (const EStreamError& e) {
    Port.ShowError(e.Message());
    return false;
  }
}
