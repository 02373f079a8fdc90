#pragma once
// CorvaneMail's restore and move without the window: the kind of a backup
// folder, where a profile's backup lies below a destination, the engine
// restore task (.rsj) and its command line, and the folder proposed for a
// move. The window asks its questions between these steps.
#include <string>

class IProgramPort;
class TMemIniFile;

// What a backup folder holds of a profile, told by its prefs.js: the values
// are the restore task's UnCompress.
enum TBackupKind {
  bkNone = -1,       // no mail data
  bkCopy = 0,        // a plain copy
  bkCompressed = 1,  // gz, also encrypted (gze)
  bkZip = 3,         // zip archives
};
TBackupKind DetectBackupKind(const std::wstring& Folder);

// The Path of Profile in a destination's bu-profiles.ini; empty when the
// file cannot be read or holds no such value.
std::wstring ReadProfilesInfo(const std::wstring& FileName, const std::wstring& Profile);

// Where the backup of a profile lies below the destination Dir (its
// placeholders already expanded).
struct TRestoreSource {
  enum TFinding {
    rfNoInfo,     // Dir holds no bu-profiles.ini
    rfNoProfile,  // the file does not name the profile
    rfFound,      // Source exists
    rfMissing,    // Source does not exist
  } Finding = rfNoInfo;
  // The profile's folder at the backup differs from Target (asked before
  // Source is looked at).
  bool Moved = false;
  // rfFound, rfMissing: Dir + the drive folder of DriveId + Target's path
  // below its drive.
  std::wstring Source;
  // The path tried last: the info file, or Source once it was built; a
  // manual choice starts at its nearest existing folder.
  std::wstring Tried;
};
TRestoreSource FindRestoreSource(const std::wstring& Dir, const std::wstring& Profile, const std::wstring& Target,
                                 const std::wstring& DriveId);

// Where the folder dialog of a manual choice starts: the nearest existing
// folder of Tried, else the part of Dir (unexpanded) before its first
// placeholder.
std::wstring ManualRestoreStart(const std::wstring& Tried, const std::wstring& Dir);

// The values of an engine restore task.
struct TRestoreJob {
  std::wstring Version;  // this program's version text
  std::wstring Source;   // the backup folder of the profile
  std::wstring DestDir;  // the target folder
  TBackupKind Kind = bkCopy;
  bool ClearDest = false;  // empty the target first
  int LogIndex = 0;        // the log radio group: 0 short, 1 long
  std::wstring LogDir;     // /logdir, put in front of the log name
  std::wstring DriveId;
};
// Writes the task into Ini: [Global] erased first, the keys of [Restore] in
// the engine's order, a DirPrefix left from elsewhere deleted.
void WriteRestoreTask(TMemIniFile& Ini, const TRestoreJob& Job);
// The task file FileName with its other entries kept; a failure is one error
// box "Error saving task "%s"!" and the old file stays as it was.
bool WriteRestoreJob(const std::wstring& FileName, const TRestoreJob& Job, IProgramPort& Port);

// Engine TaskFile /hide /prompt:wait /restore, each path quoted when it holds
// a blank.
std::wstring RestoreCommandLine(const std::wstring& Engine, const std::wstring& TaskFile);

// The folder proposed for a move of the profile folder MailDir: UserPath +
// "Mail", or UserPath when that is MailDir. A missing proposal is created
// (Created := true); when that fails, UserPath is proposed.
std::wstring MoveProposal(const std::wstring& UserPath, const std::wstring& MailDir, bool& Created);

// Whether the profile folder MailDir may be moved into the folder Dest. The
// move puts the profile's entries into Dest, and a later restore that clears
// the profile would empty Dest: so only a new or empty folder is taken, and
// never one inside the profile folder or above it (which holds the profile).
enum TMoveTarget {
  mvAllowed,   // Dest does not exist or is empty
  mvSame,      // Dest is the profile folder itself
  mvInside,    // Dest lies inside the profile folder
  mvAbove,     // the profile folder lies inside Dest
  mvNotEmpty,  // Dest holds files or folders
};
TMoveTarget CheckMoveTarget(const std::wstring& MailDir, const std::wstring& Dest);
