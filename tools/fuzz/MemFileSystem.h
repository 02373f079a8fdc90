#pragma once
// The fuzzer's file system in memory: files and folders below one root, with
// sizes, the three times, attributes, sharing, reads and writes at any
// offset and a budget of bytes. It answers as the system's file calls answer
// (the same error codes), so the code under test takes the same paths as on
// a disk, without a wineserver round trip per call.
//
// Paths are full and without "\\?\" (FileRouting makes them so). Every
// member is safe to call from several threads.
#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tools/fuzz/SpinLock.h"

class TMemFileSystem {
public:
  // Root: the folder that exists from the start; its parent stands for the
  // disk it lies on. Budget: the bytes all files may hold together; a write
  // beyond it fails with ERROR_DISK_FULL, as a full disk would.
  TMemFileSystem(const std::wstring& Root, uint64_t Budget);
  ~TMemFileSystem();
  TMemFileSystem(const TMemFileSystem&) = delete;
  TMemFileSystem& operator=(const TMemFileSystem&) = delete;

  // True for Root and every path below it (a full path); allocates nothing.
  bool Holds(std::wstring_view Path) const;

  // The calls: 0 or the system's error code. Open returns ERROR_ALREADY_EXISTS
  // in Existed's place when CREATE_ALWAYS or OPEN_ALWAYS found the file.
  DWORD Open(const std::wstring& Path, DWORD Access, DWORD Share, DWORD Disposition, DWORD FlagsAndAttributes,
             int& Handle, bool& Existed);
  DWORD Read(int Handle, void* Buffer, DWORD Count, DWORD& Done);
  DWORD Write(int Handle, const void* Buffer, DWORD Count, DWORD& Done);
  DWORD Seek(int Handle, int64_t Distance, DWORD Method, int64_t& Position);
  DWORD Size(int Handle, int64_t& Size);
  DWORD SetEnd(int Handle);
  DWORD SetTimes(int Handle, const FILETIME* Creation, const FILETIME* Access, const FILETIME* Write);
  DWORD HandleData(int Handle, WIN32_FIND_DATAW& Data, std::wstring& Path);
  DWORD Close(int Handle);
  bool IsOpen(int Handle) const;

  DWORD Attributes(const std::wstring& Path, WIN32_FIND_DATAW& Data) const;
  DWORD SetAttributes(const std::wstring& Path, DWORD Attributes);
  DWORD MakeFolder(const std::wstring& Path);
  DWORD RemoveFolder(const std::wstring& Path);
  DWORD Delete(const std::wstring& Path);
  DWORD Move(const std::wstring& From, const std::wstring& To, bool Replace);
  // The entries a search of Pattern ("folder\name" with * and ?) reports,
  // "." and ".." first as the system gives them; error 2 or 3 as the system's.
  DWORD Find(const std::wstring& Pattern, std::vector<WIN32_FIND_DATAW>& Found) const;

  // What the fuzzer checks and clears after each input, without a search
  // per folder: the keys (full paths in capitals, as KeyOf makes them) of
  // everything below Folder, and everything below Folder removed (folders,
  // read-only files and all).
  std::vector<std::wstring> KeysBelow(const std::wstring& Folder) const;
  void RemoveBelow(const std::wstring& Folder);
  static std::wstring KeyOf(const std::wstring& Path);

  // The bytes the files hold together, and the handles still open.
  uint64_t Used() const;
  size_t OpenCount() const;

  // The handle numbers Open gives: 0 to MaxHandles - 1.
  static constexpr int MaxHandles = 4096;

  struct TNode;

private:
  struct TOpen;
  using TNodes = std::map<std::wstring, std::shared_ptr<TNode>>;

  std::shared_ptr<TNode> Node(const std::wstring& Key) const;
  // 0 with the key and node of an existing Path, or the system's error code.
  DWORD Lookup(const std::wstring& Path, std::wstring& FoundKey, std::shared_ptr<TNode>& Found) const;
  DWORD Parent(const std::wstring& Key, std::shared_ptr<TNode>* Folder) const;
  bool SharingAllows(const TNode& Target, DWORD Access, DWORD Share) const;
  DWORD Resize(TNode& File, uint64_t NewSize);
  TOpen* Opened(int Handle);

  std::wstring FRoot, FRootKey;
  uint64_t FBudget, FUsed = 0;
  TNodes FNodes;  // by key: the path in capitals
  std::vector<std::unique_ptr<TOpen>> FOpen;
  size_t FInUse = 0;  // one past the highest handle open
  mutable TSpinLock FLock;
};
