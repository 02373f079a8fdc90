#pragma once
// The description of one source file that the worker threads carry from the
// scan to the copy.
#include <cstdint>
#include <string>

#include "archive/IStreamApi.h"
#include "files/FileUtils.h"
#include "platform/Handles.h"

struct TFileStreamData {
  TComPtr<IStream> FileStream;  // a COM stream on the file's data
  uint32_t BufferSize = 0;

  void Reset();
};

struct TFileData {
  std::wstring FileName;  // without folder
  std::wstring FullPath;  // filled by the caller
  TFileStreamData StreamData;
  int64_t FileSize = 0;
  uint32_t FileAttr = FILE_ATTRIBUTE_ARCHIVE;  // as the file system reports them
  TFileTimestamps TimeStamps;

  void Reset();
};

// Data reset, FileName from Path, then size, attributes and times from the
// path's directory entry; false (the reset values kept) when there is none.
bool GetFileData(const std::wstring& Path, TFileData& Data);
// The same from a file opened as Path: one query of the handle instead of
// a directory search; false (GetLastError tells why) when it fails.
bool GetFileData(HANDLE File, const std::wstring& Path, TFileData& Data);
