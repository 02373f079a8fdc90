#include "ui/ZipExport.h"

#include "archive/ZipWrite.h"
#include "foundation/PathUtils.h"

void ExportToZip(const std::wstring& FileName, const std::wstring& ZipName) {
  // 512 KiB copy buffer, no password; the writer keeps its work under a
  // temporary name until the central directory is written.
  TZipWrite zip(ZipName, ExtractFilePath(FileName), std::string(), 0, 0x80000);
  zip.AddFile(FileName, true);
  zip.WriteDirectory();
}
