#pragma once
// What a restore run takes from the main window: the boxes, the overwrite
// rule and the destination. The window copies its controls into this
// record when the Restore button starts a run; the run reads nothing else
// of the window, so a change of a box during a run does not reach it.
#include <string>

// The overwrite rule: rbOverwriteAll, rbOverwriteNone, rbOverwriteOlder.
enum TOverwriteMode { omAlways, omNever, omOlder };

// The tolerance of "Only older" in seconds. A stored value outside these
// bounds is taken to the nearer one wherever a run reads it.
constexpr int MinDeltaTime = 1;
constexpr int MaxDeltaTime = 7200;
constexpr int ClampDeltaTime(int Value) {
  return Value < MinDeltaTime ? MinDeltaTime : Value > MaxDeltaTime ? MaxDeltaTime : Value;
}

struct TRestoreOptions {
  bool GzUnpack = false;         // GzUnPackCB: gz and gze files are unpacked
  bool ZipUnpack = false;        // ZipUnpackCB: a single packed file of a zip is unpacked
  bool Decrypt = false;          // cbDecrypt: enc files are decrypted
  bool CreationTime = false;     // cbCreationTime
  bool ResetArchiveBit = false;  // cbResArchive
  bool Protected = true;         // cbProtected: write-protected files are overwritten
  TOverwriteMode Overwrite = omOlder;
  int DeltaTime = 2;       // Timespan
  bool DstIgnore = false;  // IgnoreDst: a source newer by one hour counts as not newer
  std::wstring Target;     // the text of cbTarget

  // edFolder: the backup folder, a zip archive or a folder inside one, or
  // the schedule's base folder; the whole-directory and schedule modes read it.
  std::wstring Source;

  // Whole directory: the subfolders and the security copies.
  bool SubDirs = true;                // cbSubdirs
  bool EmptyDirs = false;             // cbEmptyDirs: empty folders stay
  int BakMode = 0;                    // 0 ignore, 1 exclude, 2 include security copies
  std::wstring BakSuffix = L"bak-#";  // edtBakSuffix
  int BakDate = 0;                    // dtpBakDate, a day number: mode 2 takes files written up to that day

  // ---- Files from schedule ----
  std::wstring SchedSetMask = L"*.*";  // edDirFilter: the backup sets scanned
  std::wstring SchedDriveId;           // edDriveId: a mask for each set's drive folders, empty for none
  int SchedRestoreDate = 0;            // dtpRest as a day number: files up to the end of that day
};
