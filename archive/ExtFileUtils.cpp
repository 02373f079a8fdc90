/*
 * Fills the per-file record the workers carry: Reset restores the defaults, and each GetFileData
 * takes size, attributes and the three timestamps from a directory search on the path or from one
 * query of an open handle.
 */
#include "archive/ExtFileUtils.h"

#include "foundation/PathUtils.h"

void TFileStreamData::Reset() {
  FileStream.Reset();
  BufferSize = 0;
}

void TFileData::Reset() {
  FileName.clear();
  FullPath.clear();
  StreamData.Reset();
  FileSize = 0;
  // Archive is the default attribute, and it is also what remains when the path lookup fails.
  FileAttr = FILE_ATTRIBUTE_ARCHIVE;
  TimeStamps.Reset();
}

bool GetFileData(const std::wstring& Path, TFileData& Data) {
  Data.Reset();
  Data.FileName = ExtractFileName(Path);
  WIN32_FIND_DATAW fd;
  const HANDLE find = FindFirstFileW(Path.c_str(), &fd);
  if (find == INVALID_HANDLE_VALUE) return false;
  // Only the first match is needed, so the search handle is closed at once.
  FindClose(find);
  Data.TimeStamps.Valid = true;
  Data.TimeStamps.CreationTime = fd.ftCreationTime;
  Data.TimeStamps.LastAccessTime = fd.ftLastAccessTime;
  Data.TimeStamps.LastWriteTime = fd.ftLastWriteTime;
  Data.FileSize = FileDataSize(fd);
  Data.FileAttr = fd.dwFileAttributes;
  return true;
}

bool GetFileData(HANDLE File, const std::wstring& Path, TFileData& Data) {
  Data.Reset();
  Data.FileName = ExtractFileName(Path);
  // Not GetFileInformationByHandle: for the volume's serial number it asks
  // the mount manager, which under Wine is another process, for every file.
  FILE_BASIC_INFO basic;
  LARGE_INTEGER size;
  if (!GetFileInformationByHandleEx(File, FileBasicInfo, &basic, sizeof basic) || !GetFileSizeEx(File, &size)) {
    return false;
  }
  // FILE_BASIC_INFO holds times as LARGE_INTEGER; splitting it into low and high parts gives the
  // same 100-ns count as a FILETIME.
  const auto time = [](const LARGE_INTEGER& Value) {
    return FILETIME{static_cast<DWORD>(Value.LowPart), static_cast<DWORD>(Value.HighPart)};
  };
  Data.TimeStamps.Valid = true;
  Data.TimeStamps.CreationTime = time(basic.CreationTime);
  Data.TimeStamps.LastAccessTime = time(basic.LastAccessTime);
  Data.TimeStamps.LastWriteTime = time(basic.LastWriteTime);
  Data.FileSize = size.QuadPart;
  Data.FileAttr = basic.FileAttributes;
  return true;
}
