/*
 * Turns a backup task into the engine's command line. PrepareBackup gets the destination from
 * BackupDestination, checks it, creates it, then writes the task file and the profile list, and
 * only then builds the command line. Each check returns an empty string, which tells the caller
 * not to start the engine; the error box has already been shown through Port.
 */
#include "apps/mail/BackupRun.h"

#include "apps/common/ProgramPort.h"
#include "apps/mail/EngineLine.h"
#include "files/XlFileUtils.h"
#include "foundation/CvUtils.h"
#include "foundation/EngineApi.h"
#include "foundation/PlaceHolders.h"
#include "foundation/StringUtils.h"
#include "platform/Format.h"
#include "platform/Gettext.h"
#include "platform/SysUtils.h"

std::wstring BackupDestination(const TBackupTask& Task, bool Unattended) {
  // The medium the question asked for may have come since: looked for once
  // more, without asking again.
  const std::wstring dest = Unattended && !Task.BuDir.empty() ? ResolveDestination(Task.BuDir, true)
                                                              : ResolveDestination(Task.RealDir, false);
  return ExpandDatePlaceholders(dest, Task.BackupCount);
}

std::wstring MissingVolumeText(const std::wstring& Dest) {
  // Only a destination that still begins with ':' is treated as a volume form; every other path
  // gives no message.
  if (!Dest.starts_with(L':')) return {};
  // Copied because ReadNextQuotedStr takes its piece off the front of the string it is given.
  std::wstring rest = Dest;
  const std::wstring label = ReadNextQuotedStr(rest, L'\\', L':');
  return Format(_(L"Volume %s not found!"), {L"\"" + label + L"\""});
}

std::wstring PrepareBackup(const TBackupTask& Task, const TBackupStart& Start, IProgramPort& Port) {
  const std::wstring dest = BackupDestination(Task, Start.Unattended);
  // The empty check comes first, so neither MissingVolumeText nor XlForceDirectories ever sees an
  // empty path.
  if (dest.empty()) {
    Port.ShowError(_(L"Destination") + L": " + _(L"No directory specified!"));
    return L"";
  }
  if (const std::wstring missing = MissingVolumeText(dest); !missing.empty()) {
    Port.ShowError(missing);
    return L"";
  }
  if (!XlForceDirectories(dest)) {
    Port.ShowError(Format(_(L"Could not create directory:\r\n\"%s\""), {dest}));
    return L"";
  }
  if (!WriteBackupJob(Start.TaskFile, Task, Start.Unattended, Port)) return L"";
  // The result is ignored: WriteProfilesInfo shows its own failure, and the command line is still
  // returned.
  WriteProfilesInfo(dest, Start.Profile, Task.MailDir, Port);
  return BackupCommandLine(Start.Engine, Start.TaskFile, Start.StatusPrompt, Start.WaitDelay, Start.OnTop);
}
