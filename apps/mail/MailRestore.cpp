/*
 * Carries out restore and move without the window. A backup's kind comes from which form of
 * prefs.js exists, and the profile's backup is found below a destination through bu-profiles.ini.
 * The restore task is written for the engine, together with the command line that runs it. A
 * move's target folder is proposed and checked. The functions keep no state of their own.
 */
#include "apps/mail/MailRestore.h"

#include <memory>

#include "apps/common/ProgramPort.h"
#include "archive/IniFileUtils.h"
#include "files/FileUtils.h"
#include "files/XlFileUtils.h"
#include "foundation/CvUtils.h"
#include "foundation/EngineApi.h"
#include "foundation/PathUtils.h"
#include "foundation/PlaceHolders.h"
#include "foundation/StringUtils.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/Gettext.h"
#include "platform/MemIniFile.h"
#include "platform/SysUtils.h"

namespace {

constexpr wchar_t kRestore[] = L"Restore";
constexpr wchar_t kProfilesFile[] = L"bu-profiles.ini";
constexpr wchar_t kPrefsFile[] = L"prefs.js";

// The forms a backup leaves prefs.js in, in the order they are tried.
struct TKindMark {
  const wchar_t* Ext;
  TBackupKind Kind;
};
// Tried in this order, so a folder holding both prefs.js.zip and prefs.js counts as bkZip. The
// empty extension, a plain prefs.js, comes last, and .gz and .gze both give bkCompressed.
constexpr TKindMark kKindMarks[] = {{L".zip", bkZip}, {L".gz", bkCompressed}, {L".gze", bkCompressed}, {L"", bkCopy}};

}  // namespace

TBackupKind DetectBackupKind(const std::wstring& Folder) {
  // No folder would look in the current one.
  if (Folder.empty()) return bkNone;
  const std::wstring prefs = AddPathDelimiter(Folder) + kPrefsFile;
  for (const TKindMark& mark : kKindMarks)
    if (XlFileExists(prefs + mark.Ext, true)) return mark.Kind;
  return bkNone;
}

std::wstring ReadProfilesInfo(const std::wstring& FileName, const std::wstring& Profile) {
  return ReadIniString(FileName, Profile, L"Path", L"");
}

TRestoreSource FindRestoreSource(const std::wstring& Dir, const std::wstring& Profile, const std::wstring& Target,
                                 const std::wstring& DriveId) {
  // Tried names the info file until Source is built, so rfNoInfo and rfNoProfile report the file
  // that was looked at.
  TRestoreSource found;
  found.Tried = AddPathDelimiter(Dir) + kProfilesFile;
  if (Dir.empty() || !XlFileExists(found.Tried, true)) {
    found.Finding = TRestoreSource::rfNoInfo;
    return found;
  }
  const std::wstring backedUp = ReadProfilesInfo(found.Tried, Profile);
  if (backedUp.empty()) {
    found.Finding = TRestoreSource::rfNoProfile;
    return found;
  }
  // The Path recorded at the backup only sets Moved. Source is always built from Target, so a
  // profile recorded under C:\Old with Target C:\New is looked for under New's path below Dir.
  found.Moved = !SameDirName(backedUp, Target);
  found.Source = AddPathDelimiter(Dir) + DriveIdDir(DriveId, ExtractFileDrive(Target)) + RemoveDrive(Target);
  found.Finding = XlDirectoryExists(found.Source, true) ? TRestoreSource::rfFound : TRestoreSource::rfMissing;
  // From here on Tried is the profile's backup folder, found or not.
  found.Tried = found.Source;
  return found;
}

std::wstring ManualRestoreStart(const std::wstring& Tried, const std::wstring& Dir) {
  return ExistingParentDir(Tried, PathBeforePlaceholders(Dir));
}

void WriteRestoreTask(TMemIniFile& Ini, const TRestoreJob& Job) {
  // A backup task's section would make the engine take the file for one.
  Ini.EraseSection(L"Global");
  Ini.WriteString(L"Unicode", L"Program", L"Corvane");
  Ini.WriteString(L"Unicode", L"Version", Job.Version);
  Ini.WriteString(kRestore, L"Source", Job.Source);
  Ini.WriteString(kRestore, L"DestDir", Job.DestDir);
  Ini.WriteInteger(kRestore, L"Origin", 0);
  Ini.WriteInteger(kRestore, L"Overwrite", 0);
  Ini.WriteInteger(kRestore, L"RestoreMode", 0);
  Ini.WriteBool(kRestore, L"ClearDest", Job.ClearDest);
  // The log radio index 0 or 1 is written as 1 or 2.
  Ini.WriteInteger(kRestore, L"LogFile", Job.LogIndex + 1);
  // LogDir is put in front unchanged, so it has to end with a delimiter; %taskname% stays in the
  // value as written.
  Ini.WriteString(kRestore, L"LogName", Job.LogDir + L"%taskname%.log");
  Ini.WriteInteger(kRestore, L"CreationTime", 1);
  Ini.WriteInteger(kRestore, L"CopyPermissions", 0);
  Ini.WriteInteger(kRestore, L"AllowJunctions", 0);
  Ini.WriteInteger(kRestore, L"CopySummary", 0);
  Ini.WriteInteger(kRestore, L"EmptyDirs", 0);
  // The kind's value is the engine's code, so bkZip writes 3.
  Ini.WriteInteger(kRestore, L"UnCompress", Job.Kind);
  Ini.WriteInteger(kRestore, L"NoDecrypt", 0);
  Ini.WriteString(kRestore, L"Password", L"");
  Ini.WriteInteger(kRestore, L"SecurityCopies", 0);
  Ini.WriteInteger(kRestore, L"BakSecMode", 0);
  Ini.WriteInteger(kRestore, L"BakDirs", 1);
  Ini.WriteInteger(kRestore, L"BakFiles", 1);
  Ini.WriteString(kRestore, L"BakPrefix", L"~");
  Ini.WriteString(kRestore, L"BakSuffix", L"bak");
  Ini.WriteInteger(kRestore, L"SyncSecMode", 0);
  Ini.WriteInteger(kRestore, L"SyncDirs", 1);
  Ini.WriteInteger(kRestore, L"SyncFiles", 1);
  Ini.WriteString(kRestore, L"SyncPrefix", L"_");
  Ini.WriteString(kRestore, L"SyncSuffix", L"sync");
  // The restore comes from the profile's own folder; a prefix left by
  // another task would send the engine below it.
  Ini.DeleteKey(kRestore, L"DirPrefix");
  Ini.WriteString(kRestore, L"DriveId", Job.DriveId);
  Ini.WriteInteger(kRestore, L"Timespan", 2);
  Ini.WriteInteger(kRestore, L"IgnoreDst", 1);
  Ini.WriteInteger(kRestore, L"FtpBackup", 0);
}

bool WriteRestoreJob(const std::wstring& FileName, const TRestoreJob& Job, IProgramPort& Port) {
  try {
    const std::unique_ptr<TUnicodeIniFile> ini = TUnicodeIniFile::CreateForWrite(FileName, false);
    WriteRestoreTask(*ini, Job);
    ini->UpdateFile();
    return true;
  } catch (const Exception& e) {
    Port.ShowError(Format(_(L"Error saving task \"%s\"!"), {FileName}) + L"\r\n" + e.Message());
    return false;
  }
}

std::wstring RestoreCommandLine(const std::wstring& Engine, const std::wstring& TaskFile) {
  // Only the two paths are quoted; the switches follow TaskFile.
  return QuoteIfNeeded(Engine, L" ") + L" " + QuoteIfNeeded(TaskFile, L" ") + FormatSwitch(EngineSwitch::Hide) +
         FormatSwitchValue(EngineSwitch::Prompt, EngineWord::Wait) + FormatSwitch(EngineSwitch::Restore);
}

std::wstring MoveProposal(const std::wstring& UserPath, const std::wstring& MailDir, bool& Created) {
  Created = false;
  // Without a user folder "Mail" would be made in the current folder.
  if (UserPath.empty()) return UserPath;
  const std::wstring proposal = AddPathDelimiter(UserPath) + L"Mail";
  // Proposing the profile's own folder would move it into itself.
  if (SameDirName(proposal, MailDir)) return UserPath;
  if (XlDirectoryExists(proposal, true)) return proposal;
  if (!XlForceDirectories(proposal)) return UserPath;
  Created = true;
  return proposal;
}

TMoveTarget CheckMoveTarget(const std::wstring& MailDir, const std::wstring& Dest) {
  // Both in their full form, so that "..\" or a relative name hides nothing.
  const std::wstring profile = RemovePathDelimiter(ExpandFileName(MailDir));
  const std::wstring dest = RemovePathDelimiter(ExpandFileName(Dest));
  // The checks run in this order, so mvNotEmpty comes only when Dest is none of these. A Dest
  // above the profile folder is never empty, yet it gives mvAbove.
  if (SameDirName(profile, dest)) return mvSame;
  if (IsSubPath(profile, dest)) return mvInside;
  if (IsSubPath(dest, profile)) return mvAbove;
  // A Dest that does not exist yet is allowed.
  if (XlDirectoryExists(dest, true) && !IsEmptyDir(dest)) return mvNotEmpty;
  return mvAllowed;
}
