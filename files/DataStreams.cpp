/*
 * Lists a file's data streams through FindFirstStreamW and FindNextStreamW, bound from kernel32 at
 * run time so that a system without them yields ERROR_CALL_NOT_IMPLEMENTED. FindFirstDataStream
 * opens the search and stores its handle in Stream, and each FindNextDataStream call continues
 * from that handle.
 */
#include "files/DataStreams.h"

#include "foundation/WinApiUtils.h"

namespace {

// WIN32_FIND_STREAM_DATA, declared here because the entry points are bound at run time.
struct TFindStreamData {
  LARGE_INTEGER StreamSize;
  WCHAR cStreamName[MAX_PATH + 36];
};
using TFindFirstStreamW = HANDLE(WINAPI*)(LPCWSTR, int, LPVOID, DWORD);
using TFindNextStreamW = BOOL(WINAPI*)(HANDLE, LPVOID);

// An entry point of kernel32, or null where this system lacks it.
template <typename T>
T KernelEntry(const char* name) {
  return BindEntry<T>(GetModuleHandleW(L"kernel32.dll"), name);
}

// Bound once, at the first search.
TFindFirstStreamW FindFirstStream() {
  static const auto entry = KernelEntry<TFindFirstStreamW>("FindFirstStreamW");
  return entry;
}
TFindNextStreamW FindNextStream() {
  static const auto entry = KernelEntry<TFindNextStreamW>("FindNextStreamW");
  return entry;
}

void TakeStream(const TFindStreamData& data, TWin32FindStream& stream) {
  stream.Size = data.StreamSize.QuadPart;
  // wcsnlen keeps the copy inside the buffer even when the name has no terminator.
  stream.Name.assign(data.cStreamName, wcsnlen(data.cStreamName, MAX_PATH + 36));
}

}  // namespace

DWORD FindFirstDataStream(const std::wstring& FileName, TWin32FindStream& Stream) {
  // Cleared first, so a failed search leaves an empty record with an invalid handle.
  Stream.Size = 0;
  Stream.Name.clear();
  Stream.FindHandle = INVALID_HANDLE_VALUE;
  if (!FindFirstStream()) return ERROR_CALL_NOT_IMPLEMENTED;
  TFindStreamData data{};
  // The last argument is reserved and must be zero.
  Stream.FindHandle = FindFirstStream()(FileName.c_str(), 0 /* FindStreamInfoStandard */, &data, 0);
  if (Stream.FindHandle == INVALID_HANDLE_VALUE) return GetLastError();
  TakeStream(data, Stream);
  return 0;
}

DWORD FindNextDataStream(TWin32FindStream& Stream) {
  if (!FindNextStream()) return ERROR_CALL_NOT_IMPLEMENTED;
  TFindStreamData data{};
  // Once the streams are exhausted, GetLastError returns ERROR_HANDLE_EOF.
  if (!FindNextStream()(Stream.FindHandle, &data)) return GetLastError();
  TakeStream(data, Stream);
  return 0;
}
