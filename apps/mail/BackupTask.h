#pragma once
// CorvaneMail's engine backup task (.buj) without the window: what the task
// file holds for one mail profile, where each value comes from, its name in
// the task folder, writing and reading it, and the profile list file that
// each backup leaves in its destination for a later restore.
//
// The window copies its controls into a TBackupTask and back; the engine
// reads the file itself, so the keys, their order and their values are the
// engine's contract.
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Crypt.h"
#include "mail/MailData.h"
#include "platform/Exceptions.h"

class IProgramPort;
class TMemIniFile;

// The fixed encryption password is stored in at most this many bytes.
inline constexpr int kMaxCryptPasswordLength = 64;

struct TBackupTask {
  // Written to the file.
  std::wstring Version = {};  // this program's version text
  std::wstring DestDir = {};  // as entered: volume path and placeholders unexpanded
  std::wstring BuDir = {};    // /backupdir: replaces DestDir in unattended runs
  std::wstring TaskNote = {};
  std::wstring DriveId = {};
  TMailMode MailMode = mmNone;
  TMailData MailData = DefaultMailData();
  bool NoCompression = false;       // "No compression"
  bool Encrypt = false;             // the encryption group is ticked
  int CryptMode = 0;                // the engine's encryption mode, 0 none
  bool FixPassword = false;         // "Use fixed password"
  std::string CryptPwd = {};        // plain, in the ANSI code page
  int LogIndex = 0;                 // the log radio group: 0 short, 1 long
  int LogMode = -1;                 // /logmode of an unattended run; -1 not given
  std::wstring LogDir = {};         // /logdir, put in front of the log name
  int SyncMode = 0;                 // 1: the backup folder is synchronised
  bool UseRecycler = false;         // "Use Recycle Bin"
  std::wstring ExcludedFiles = {};  // comma lists
  std::wstring ExcludedTypes = {};
  std::wstring ExcludedDirs = {};  // /exclude: further folder masks
  bool Calendar = false;           // "Include calendar data"
  std::wstring MailDir = {};       // the profile folder
  // Read from the file only: the engine counts its runs there.
  int BackupCount = 0;
  // Not in the file: DestDir with a volume path resolved to its drive.
  std::wstring RealDir = {};
};

// The record of a window before any task file was read: DriveId is
// DefaultDriveId, everything else as declared.
TBackupTask DefaultBackupTask();

// JobDir + "tb-" + Profile with the characters a file name cannot hold
// replaced by "_", with the extension "buj" (which replaces anything after
// a dot in the profile key).
std::wstring JobFileName(std::wstring_view JobDir, std::wstring_view Profile);

// The folder masks not backed up: the fixed list, then ExcludedDirs; empty
// pieces are left out.
std::vector<std::wstring> ExcludedDirMasks(std::wstring_view ExcludedDirs);

// The password in the ANSI code page when it can be stored unchanged
// (pcOk); otherwise the reason, which PasswordCheckText(Check,
// kMaxCryptPasswordLength) words for the user.
TPasswordCheck CheckCryptPassword(std::wstring_view Password, std::string& Ansi);

// A task the writer cannot store as it is.
class EBackupTaskError : public Exception {
public:
  using Exception::Exception;
};

// Writes the task's keys into Ini in the engine's order; keys this writer
// does not know stay. Raises EMailDataError for a mail block it cannot store
// and EBackupTaskError for a fixed password longer than
// kMaxCryptPasswordLength bytes, before anything is changed.
void WriteBackupTask(TMemIniFile& Ini, const TBackupTask& Task, bool Unattended);
// Reads the task's values from Ini; a missing key gives its default.
void ReadBackupTask(const TMemIniFile& Ini, TBackupTask& Task);

// The task file FileName written with its other entries kept, through a
// temporary file that replaces it only when complete. A failure shows
// "Error saving task ..." with the reason and gives false; the old file
// stays as it was.
bool WriteBackupJob(const std::wstring& FileName, const TBackupTask& Task, bool Unattended, IProgramPort& Port);
// The task's values from FileName. A file that is missing or cannot be read
// gives false and leaves Task as it was; the file is never written.
bool ReadBackupJob(const std::wstring& FileName, TBackupTask& Task);

// Dest + "bu-profiles.ini": the section Profile gets Path = MailDir, the
// other profiles' sections stay. A failure is shown and gives false.
bool WriteProfilesInfo(const std::wstring& Dest, const std::wstring& Profile, const std::wstring& MailDir,
                       IProgramPort& Port);
