/*
 * Restores one path into a temp folder so it can be opened. A path that SplitZipPath does not
 * split goes through the run's RestoreFile with Force set. A zip path opens the archive in the
 * run, reads its directory and extracts the entry whose name matches case-insensitively, or the
 * archive's only entry. When no entry is restored, Code stays -1.
 */
#include "apps/recover/RestoreOpen.h"

#include "apps/recover/RestoreRun.h"
#include "apps/recover/ZipPaths.h"
#include "archive/ZipRead.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"

TOpenResult RestoreForOpen(TRestoreRun& Run, const std::wstring& Path, const std::wstring& TempDir) {
  TOpenResult result;
  Run.SetRestoring(true);
  std::wstring archive = Path, sub;
  if (!SplitZipPath(archive, sub)) {
    result.Code = Run.RestoreFile(Path, TempDir, result.Restored, true);
    return result;
  }
  TZipRead& zip = Run.OpenZip(archive);
  zip.ReadDirectory(nullptr);
  const auto& entries = zip.Directory();
  // The archive itself opens only when it holds one file.
  if (sub.empty() && entries.size() != 1) {
    result.EntryCount = static_cast<int>(entries.size());
    return result;
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!sub.empty() && LowerCase(entries[i].Name) != LowerCase(sub)) continue;
    result.Restored = JoinPath(TempDir, ExtractFileName(entries[i].Name));
    result.Code = Run.RestoreZipEntry(static_cast<int>(i), std::wstring(entries[i].Name), result.Restored, true);
    break;
  }
  return result;
}
