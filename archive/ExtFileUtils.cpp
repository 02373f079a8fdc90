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
