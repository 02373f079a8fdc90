#pragma once
// The search for the alternate data streams of one file. Its entry points are
// bound at run time: where the system has none, only the stream search fails.
#include <windows.h>

#include <cstdint>
#include <string>

// The state of a search for the alternate data streams of one file.
struct TWin32FindStream {
  HANDLE FindHandle = INVALID_HANDLE_VALUE;
  int64_t Size = 0;
  std::wstring Name;  // ":name:$DATA"
};

// 0 and the first stream, or a Windows error code (120 where the system has no
// stream search). The caller closes FindHandle with FindClose.
DWORD FindFirstDataStream(const std::wstring& FileName, TWin32FindStream& Stream);
DWORD FindNextDataStream(TWin32FindStream& Stream);
