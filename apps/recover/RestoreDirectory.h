#pragma once
// The "whole directory" mode of the folder page: a backup folder with its
// subfolders, or a folder inside a zip archive, restored into the run's
// target by the file filter, the unpack boxes and the security-copy rule
// (TRestoreOptions' whole-directory fields).
//
// Beyond the promises of the run code:
// - a target inside the source folder is refused before anything happens,
//   so a run never restores its own output again;
// - every entry of an archive is checked before a folder is made for it,
//   and its destination must lie under the target;
// - only folders the run created are removed again when they stay empty.
#include <string>
#include <unordered_set>

#include "apps/recover/RestoreRun.h"
#include "apps/recover/TextFilter.h"

// The folders a run has made.
class TCreatedDirs {
public:
  // Makes Dir with every missing folder above it and notes each one made.
  // False when that fails (the system's error is the thread's last error).
  bool Force(const std::wstring& Dir);
  bool Contains(const std::wstring& Dir) const;

private:
  static std::wstring Key(const std::wstring& Dir);
  std::unordered_set<std::wstring> FDirs;
};

// Restores Run.Options().Source into Run.Target(), asking first when
// the target is missing or not empty, and ends with the summary.
void RestoreDirectory(TRestoreRun& Run, TTextFilter& Filter);

// Removes the empty folders below Base + SubPath, that folder included,
// that Created holds; others stay and count as content of the folder above.
// Junctions and links are neither entered nor removed, and count as
// content. True when Base + SubPath is no folder (any more).
bool DeleteEmptyDirs(TRestoreRun& Run, const std::wstring& Base, const std::wstring& SubPath,
                     const TCreatedDirs& Created);
