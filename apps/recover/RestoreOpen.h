#pragma once
// The restore of one backed-up file for opening it (btOpen and a double
// click in the folder page's list): a file of a backup folder, unpacked or
// decrypted by the boxes of the run's options, an entry of a zip archive,
// or the only entry of an archive. It runs as a mode routine of a run
// without log whose destination is the program's temp folder.
#include <string>

class TRestoreRun;

struct TOpenResult {
  // 0 restored, a positive result code, or a negative result of the run's
  // file routines (nothing to tell the user).
  int Code = -1;
  // The restored copy.
  std::wstring Restored;
  // An archive that is not of exactly one entry: how many it holds (the
  // user is told, nothing is restored); -1 otherwise.
  int EntryCount = -1;
};

// Restores Path (a file of a backup folder, a zip archive, or a path inside
// one) into TempDir, overwriting what an earlier open left there. A name
// inside an archive that the archive lacks restores nothing.
TOpenResult RestoreForOpen(TRestoreRun& Run, const std::wstring& Path, const std::wstring& TempDir);
