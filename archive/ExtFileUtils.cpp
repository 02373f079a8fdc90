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
  FileAttr = FILE_ATTRIBUTE_ARCHIVE;
  TimeStamps.Reset();
}

bool GetFileData(const std::wstring& Path, TFileData& Data) {
  Data.Reset();
  Data.FileName = ExtractFileName(Path);
  WIN32_FIND_DATAW fd;
  const HANDLE find = FindFirstFileW(Path.c_str(), &fd);
  if (find == INVALID_HANDLE_VALUE) return false;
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
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(File, &info)) return false;
  Data.TimeStamps.Valid = true;
  Data.TimeStamps.CreationTime = info.ftCreationTime;
  Data.TimeStamps.LastAccessTime = info.ftLastAccessTime;
  Data.TimeStamps.LastWriteTime = info.ftLastWriteTime;
  Data.FileSize = (static_cast<int64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  Data.FileAttr = info.dwFileAttributes;
  return true;
}
