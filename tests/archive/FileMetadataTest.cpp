// Access rights, named data streams and property sets copied with a file.
//
// Wine has no named streams (FindFirstStreamW fails with 38, and "file:name"
// becomes a Linux file of that name) and keeps no security descriptors (they
// become Unix modes). So the stream search and the security calls are
// replaced by doubles where our own logic is under test: the stream names,
// the end of the search, failing opens and writes, and what reaches
// SetNamedSecurityInfoW. The streams themselves are opened, read and written
// for real, as the Linux files Wine makes of them. One test per operation
// runs the real calls as Wine answers them.
//
// Wine's structured storage is real enough for compound files: both ways of
// opening a file's property sets are tested on documents made here. What
// Wine cannot produce (a set that does not open, a value that cannot be
// read, a failing write or commit) comes from a property storage double.
#include "archive/FilePropUtils.h"
#include "files/FileUtils.h"

#include <windows.h>
#include <aclapi.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "archive/CopyThread.h"
#include "archive/FileErrors.h"
#include "files/DataStreams.h"
#include "foundation/WinApiUtils.h"
#include "platform/Handles.h"
#include "platform/Threads.h"
#include "tests/support/TestSupport.h"

namespace {

using FileUtilsDetail::IFileMetadataCalls;
using test::Exists;
using test::OutputFile;
using test::ReadBytes;
using test::WriteBytes;

std::wstring FreshDir(const std::wstring& name) {
  const std::wstring dir = OutputFile(name);
  DeleteDirTree(dir, true);
  CreateDirectoryW(dir.c_str(), nullptr);
  return dir;
}

// FileUtils' system calls for the lifetime of the object: those a test sets
// in Api(), the system's for the others.
class TMetadataCallsScope : public IFileMetadataCalls {
public:
  struct TCalls {
    DWORD (*FindFirstStream)(const std::wstring& FileName, TWin32FindStream& Stream) = nullptr;
    DWORD (*FindNextStream)(TWin32FindStream& Stream) = nullptr;
    BOOL(WINAPI* CloseStreamSearch)(HANDLE FindHandle) = nullptr;
    HANDLE (*OpenStream)(const std::wstring& StreamPath, bool ForWriting) = nullptr;
    DWORD(WINAPI* GetSecurity)(LPCWSTR ObjectName, SE_OBJECT_TYPE ObjectType, SECURITY_INFORMATION Info,
                               PSID* Owner, PSID* Group, PACL* Dacl, PACL* Sacl, PSECURITY_DESCRIPTOR* SD) = nullptr;
    DWORD(WINAPI* SetSecurity)(LPWSTR ObjectName, SE_OBJECT_TYPE ObjectType, SECURITY_INFORMATION Info,
                               PSID Owner, PSID Group, PACL Dacl, PACL Sacl) = nullptr;
    HLOCAL(WINAPI* FreeSecurity)(HLOCAL Memory) = nullptr;
  };

  TMetadataCallsScope() : FSaved(FileUtilsDetail::SetFileMetadataCalls(this)) { System = FSaved; }
  ~TMetadataCallsScope() override { FileUtilsDetail::SetFileMetadataCalls(FSaved); }
  TMetadataCallsScope(const TMetadataCallsScope&) = delete;
  TMetadataCallsScope& operator=(const TMetadataCallsScope&) = delete;
  TCalls& Api() { return FCalls; }
  // The calls that were in place before the scope: the system's.
  static inline IFileMetadataCalls* System = nullptr;

  DWORD FindFirstStream(const std::wstring& FileName, TWin32FindStream& Stream) override {
    return FCalls.FindFirstStream ? FCalls.FindFirstStream(FileName, Stream)
                                  : FSaved->FindFirstStream(FileName, Stream);
  }
  DWORD FindNextStream(TWin32FindStream& Stream) override {
    return FCalls.FindNextStream ? FCalls.FindNextStream(Stream) : FSaved->FindNextStream(Stream);
  }
  BOOL CloseStreamSearch(HANDLE FindHandle) override {
    return FCalls.CloseStreamSearch ? FCalls.CloseStreamSearch(FindHandle) : FSaved->CloseStreamSearch(FindHandle);
  }
  HANDLE OpenStream(const std::wstring& StreamPath, bool ForWriting) override {
    return FCalls.OpenStream ? FCalls.OpenStream(StreamPath, ForWriting) : FSaved->OpenStream(StreamPath, ForWriting);
  }
  DWORD GetSecurity(LPCWSTR ObjectName, SE_OBJECT_TYPE ObjectType, SECURITY_INFORMATION Info, PSID* Owner,
                    PSID* Group, PACL* Dacl, PACL* Sacl, PSECURITY_DESCRIPTOR* SD) override {
    return FCalls.GetSecurity ? FCalls.GetSecurity(ObjectName, ObjectType, Info, Owner, Group, Dacl, Sacl, SD)
                              : FSaved->GetSecurity(ObjectName, ObjectType, Info, Owner, Group, Dacl, Sacl, SD);
  }
  DWORD SetSecurity(LPWSTR ObjectName, SE_OBJECT_TYPE ObjectType, SECURITY_INFORMATION Info, PSID Owner, PSID Group,
                    PACL Dacl, PACL Sacl) override {
    return FCalls.SetSecurity ? FCalls.SetSecurity(ObjectName, ObjectType, Info, Owner, Group, Dacl, Sacl)
                              : FSaved->SetSecurity(ObjectName, ObjectType, Info, Owner, Group, Dacl, Sacl);
  }
  HLOCAL FreeSecurity(HLOCAL Memory) override {
    return FCalls.FreeSecurity ? FCalls.FreeSecurity(Memory) : FSaved->FreeSecurity(Memory);
  }

private:
  IFileMetadataCalls* FSaved;
  TCalls FCalls;
};

// ---------------------------------------------------------------------------
// Stream names

struct TNameCase {
  const wchar_t* Reported;
  const wchar_t* Name;
};

const TNameCase kNameCases[] = {
    {L"::$DATA", L""},                               // the unnamed data stream
    {L":meta:$DATA", L"meta"},
    {L":price$2:$DATA", L"price$2"},                 // a "$" inside the name
    {L":Zone.Identifier:$data", L"Zone.Identifier"},  // the type in any case
    {L":meta:$INDEX_ALLOCATION", L""},               // not a data stream
    {L":meta", L""},                                 // no type
    {L"meta:$DATA", L""},                            // no leading colon
    {L":", L""},
    {L"", L""},
};

TEST(StreamNames, SplitAtTheLastColon) {
  for (const TNameCase& c : kNameCases)
    EXPECT_EQ(FileUtilsDetail::DataStreamName(c.Reported), c.Name) << testing::PrintToString(std::wstring(c.Reported));
}

// ---------------------------------------------------------------------------
// Stream copy: the search is a double, the streams are real (Linux files
// named "file:stream" under Wine).

struct TFakeSearch {
  std::vector<std::wstring> Reported;  // what the search reports, in order
  DWORD FirstResult = 0;               // a failure of the first call
  DWORD EndResult = ERROR_HANDLE_EOF;  // after the last one
  size_t Next = 0;
  std::vector<std::wstring> Searched;
  std::vector<HANDLE> Closed;
};

TFakeSearch* fakeSearch = nullptr;
HANDLE const kFakeFindHandle = reinterpret_cast<HANDLE>(static_cast<intptr_t>(0x5EA4));

DWORD FakeFindFirst(const std::wstring& file, TWin32FindStream& stream) {
  fakeSearch->Searched.push_back(file);
  stream.FindHandle = INVALID_HANDLE_VALUE;
  stream.Name.clear();
  if (fakeSearch->FirstResult) return fakeSearch->FirstResult;
  if (fakeSearch->Reported.empty()) return fakeSearch->EndResult;
  stream.FindHandle = kFakeFindHandle;
  stream.Name = fakeSearch->Reported[0];
  fakeSearch->Next = 1;
  return 0;
}

DWORD FakeFindNext(TWin32FindStream& stream) {
  EXPECT_EQ(stream.FindHandle, kFakeFindHandle);
  if (fakeSearch->Next >= fakeSearch->Reported.size()) return fakeSearch->EndResult;
  stream.Name = fakeSearch->Reported[fakeSearch->Next++];
  return 0;
}

BOOL WINAPI FakeFindClose(HANDLE handle) {
  fakeSearch->Closed.push_back(handle);
  return TRUE;
}

class StreamCopy : public testing::Test {
protected:
  void SetUp() override {
    fakeSearch = &Search;
    Scope.Api().FindFirstStream = FakeFindFirst;
    Scope.Api().FindNextStream = FakeFindNext;
    Scope.Api().CloseStreamSearch = FakeFindClose;
    const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    Dir = FreshDir(L"streams-" + std::wstring(name.begin(), name.end()));
    Source = Dir + L"\\source.doc";
    Dest = Dir + L"\\dest.doc";
    WriteBytes(Source, "source data");
    WriteBytes(Dest, "dest data");
  }
  void TearDown() override { fakeSearch = nullptr; }

  TMetadataCallsScope Scope;
  TFakeSearch Search;
  std::wstring Dir, Source, Dest;
};

TEST_F(StreamCopy, CopiesEveryNamedStream) {
  const std::string big = [] {
    std::string s(600 * 1024 + 17, '\0');  // more than two blocks
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>(i * 7 + i / 1024);
    return s;
  }();
  WriteBytes(Source + L":meta", "author=me");
  WriteBytes(Source + L":price$2", big);
  WriteBytes(Source + L":empty", "");
  WriteBytes(Dest + L":meta", "an older and longer value");  // replaced, not overwritten in place
  Search.Reported = {L"::$DATA", L":meta:$DATA", L":price$2:$DATA", L":empty:$DATA"};

  EXPECT_EQ(CopyFileStreams(Source, Dest), 0u);
  EXPECT_EQ(ReadBytes(Dest + L":meta"), "author=me");
  EXPECT_EQ(ReadBytes(Dest + L":price$2"), big);
  EXPECT_EQ(ReadBytes(Dest + L":empty"), "");
  EXPECT_EQ(ReadBytes(Dest), "dest data");
  EXPECT_EQ(ReadBytes(Source), "source data");
  EXPECT_EQ(Search.Searched, std::vector<std::wstring>{Source});
  EXPECT_EQ(Search.Closed, std::vector<HANDLE>{kFakeFindHandle});
}

// A folder has no unnamed stream: the first stream reported is a named one
// and is copied like the others.
TEST_F(StreamCopy, FirstReportedStreamCountsToo) {
  WriteBytes(Source + L":first", "1");
  WriteBytes(Source + L":second", "2");
  Search.Reported = {L":first:$DATA", L":second:$DATA"};
  EXPECT_EQ(CopyFileStreams(Source, Dest), 0u);
  EXPECT_EQ(ReadBytes(Dest + L":first"), "1");
  EXPECT_EQ(ReadBytes(Dest + L":second"), "2");
}

struct TSearchCase {
  const char* What;
  DWORD FirstResult;
  std::vector<std::wstring> Reported;
  DWORD EndResult;
  DWORD Expected;
  bool MetaCopied;
};

// How the search ends: 38 is the end, on the first call too; anything else
// is a failure and is returned.
TEST_F(StreamCopy, EndOfTheSearch) {
  const TSearchCase cases[] = {
      {"no stream at all (Wine's answer)", ERROR_HANDLE_EOF, {}, ERROR_HANDLE_EOF, 0, false},
      {"no stream search on this system", ERROR_CALL_NOT_IMPLEMENTED, {}, ERROR_HANDLE_EOF, ERROR_CALL_NOT_IMPLEMENTED,
       false},
      {"file system without streams", ERROR_INVALID_PARAMETER, {}, ERROR_HANDLE_EOF, ERROR_INVALID_PARAMETER, false},
      {"source not readable", ERROR_ACCESS_DENIED, {}, ERROR_HANDLE_EOF, ERROR_ACCESS_DENIED, false},
      {"only the unnamed stream", 0, {L"::$DATA"}, ERROR_HANDLE_EOF, 0, false},
      {"the search fails after a stream", 0, {L"::$DATA", L":meta:$DATA"}, ERROR_NOT_ENOUGH_MEMORY,
       ERROR_NOT_ENOUGH_MEMORY, true},
  };
  WriteBytes(Source + L":meta", "author=me");
  for (const TSearchCase& c : cases) {
    SCOPED_TRACE(c.What);
    DeleteFileW((Dest + L":meta").c_str());
    Search = TFakeSearch{};
    Search.FirstResult = c.FirstResult;
    Search.Reported = c.Reported;
    Search.EndResult = c.EndResult;
    EXPECT_EQ(CopyFileStreams(Source, Dest), c.Expected);
    EXPECT_EQ(Exists(Dest + L":meta"), c.MetaCopied);
    // The search is closed exactly when it started.
    EXPECT_EQ(Search.Closed.size(), c.FirstResult == 0 && !c.Reported.empty() ? 1u : 0u);
    EXPECT_EQ(ReadBytes(Dest), "dest data");
  }
}

// The first failing stream ends the copy with its error; the search is closed.
TEST_F(StreamCopy, FirstFailureEndsTheCopy) {
  WriteBytes(Source + L":meta", "author=me");
  Search.Reported = {L"::$DATA", L":gone:$DATA", L":meta:$DATA"};  // "gone" went away after the search
  EXPECT_EQ(CopyFileStreams(Source, Dest), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(Exists(Dest + L":meta"));
  EXPECT_EQ(Search.Closed, std::vector<HANDLE>{kFakeFindHandle});
}

// A destination that cannot take the stream: the open's error is the result.
TEST_F(StreamCopy, DestinationThatCannotBeWritten) {
  WriteBytes(Source + L":meta", "author=me");
  Search.Reported = {L"::$DATA", L":meta:$DATA"};
  EXPECT_EQ(CopyFileStreams(Source, Dir + L"\\missing\\dest.doc"), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

// A write that fails is returned, not passed over: here the destination
// stream is handed out without write access.
HANDLE OpenForWritingReadOnly(const std::wstring& path, bool forWriting) {
  HANDLE handle = TMetadataCallsScope::System->OpenStream(path, forWriting);
  if (!forWriting || handle == INVALID_HANDLE_VALUE) return handle;
  CloseHandle(handle);
  return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
}

TEST_F(StreamCopy, FailingWriteIsTheResult) {
  WriteBytes(Source + L":meta", "author=me");
  WriteBytes(Source + L":other", "other");
  Scope.Api().OpenStream = OpenForWritingReadOnly;
  Search.Reported = {L"::$DATA", L":meta:$DATA", L":other:$DATA"};
  EXPECT_EQ(CopyFileStreams(Source, Dest), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(Exists(Dest + L":other"));
  EXPECT_EQ(Search.Closed, std::vector<HANDLE>{kFakeFindHandle});
}

// An open that fails without telling why still fails.
HANDLE OpenFailingSilently(const std::wstring&, bool) {
  SetLastError(0);
  return INVALID_HANDLE_VALUE;
}

TEST_F(StreamCopy, FailureWithoutErrorCodeIsStillAFailure) {
  Scope.Api().OpenStream = OpenFailingSilently;
  Search.Reported = {L"::$DATA", L":meta:$DATA"};
  EXPECT_NE(CopyFileStreams(Source, Dest), 0u);
}

// Copying a file's streams onto itself would empty them.
TEST_F(StreamCopy, SameFileIsLeftAlone) {
  WriteBytes(Source + L":meta", "author=me");
  Search.Reported = {L"::$DATA", L":meta:$DATA"};
  std::wstring upper = Source;
  CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
  EXPECT_EQ(CopyFileStreams(Source, upper), 0u);
  EXPECT_EQ(ReadBytes(Source + L":meta"), "author=me");
  EXPECT_TRUE(Search.Searched.empty());
}

// What Wine really does: the search reports no stream (38), so a file without
// named streams copies with success and creates nothing.
TEST(StreamCopyOnThisSystem, FileWithoutNamedStreams) {
  const std::wstring dir = FreshDir(L"streams-real");
  const std::wstring source = dir + L"\\plain.txt", dest = dir + L"\\copy.txt";
  WriteBytes(source, "plain");
  WriteBytes(dest, "plain copy");
  if (IsWine()) {
    TWin32FindStream search;
    EXPECT_EQ(FindFirstDataStream(source, search), static_cast<DWORD>(ERROR_HANDLE_EOF));
    EXPECT_EQ(search.FindHandle, INVALID_HANDLE_VALUE);
  }
  EXPECT_EQ(CopyFileStreams(source, dest), 0u);
  EXPECT_EQ(ReadBytes(dest), "plain copy");
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW((dir + L"\\*").c_str(), &entry);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  std::set<std::wstring> names;
  do names.insert(entry.cFileName);
  while (FindNextFileW(find, &entry));
  FindClose(find);
  EXPECT_EQ(names, (std::set<std::wstring>{L".", L"..", L"plain.txt", L"copy.txt"}));
}

// ---------------------------------------------------------------------------
// Security: the descriptor calls are doubles.

// A self-relative descriptor in LocalAlloc memory, as GetNamedSecurityInfoW
// returns one: a DACL granting Everyone read access, or a null DACL.
PSECURITY_DESCRIPTOR MakeDescriptor(bool dacProtected, bool nullDacl) {
  SECURITY_DESCRIPTOR absolute;
  if (!InitializeSecurityDescriptor(&absolute, SECURITY_DESCRIPTOR_REVISION)) return nullptr;
  alignas(DWORD) BYTE aclBuffer[256];
  PACL acl = reinterpret_cast<PACL>(aclBuffer);
  BYTE sid[SECURITY_MAX_SID_SIZE];
  DWORD sidSize = sizeof sid;
  if (!InitializeAcl(acl, sizeof aclBuffer, ACL_REVISION) || !CreateWellKnownSid(WinWorldSid, nullptr, sid, &sidSize) ||
      !AddAccessAllowedAce(acl, ACL_REVISION, FILE_GENERIC_READ, sid) ||
      !SetSecurityDescriptorDacl(&absolute, TRUE, nullDacl ? nullptr : acl, FALSE))
    return nullptr;
  if (dacProtected && !SetSecurityDescriptorControl(&absolute, SE_DACL_PROTECTED, SE_DACL_PROTECTED)) return nullptr;
  DWORD size = 0;
  MakeSelfRelativeSD(&absolute, nullptr, &size);
  PSECURITY_DESCRIPTOR relative = LocalAlloc(LMEM_FIXED, size);
  if (relative && !MakeSelfRelativeSD(&absolute, relative, &size)) {
    LocalFree(relative);
    return nullptr;
  }
  return relative;
}

struct TFakeSecurity {
  DWORD GetResult = 0, SetResult = 0;
  bool Protected = false, NullDacl = false;

  std::vector<std::wstring> GetNames;
  SE_OBJECT_TYPE GetType = SE_UNKNOWN_OBJECT_TYPE;
  SECURITY_INFORMATION GetInfo = 0;
  PSECURITY_DESCRIPTOR Handed = nullptr;
  PACL HandedDacl = nullptr;

  std::vector<std::wstring> SetNames;
  SE_OBJECT_TYPE SetType = SE_UNKNOWN_OBJECT_TYPE;
  SECURITY_INFORMATION SetInfo = 0;
  PSID SetOwner = nullptr, SetGroup = nullptr;
  PACL SetDacl = nullptr, SetSacl = nullptr;

  std::vector<HLOCAL> Freed;
};

TFakeSecurity* fakeSecurity = nullptr;

DWORD WINAPI FakeGetSecurity(LPCWSTR name, SE_OBJECT_TYPE type, SECURITY_INFORMATION info, PSID* owner, PSID* group,
                             PACL* dacl, PACL* sacl, PSECURITY_DESCRIPTOR* sd) {
  TFakeSecurity& f = *fakeSecurity;
  f.GetNames.push_back(name);
  f.GetType = type;
  f.GetInfo = info;
  if (f.GetResult) return f.GetResult;
  f.Handed = MakeDescriptor(f.Protected, f.NullDacl);
  if (!f.Handed) return ERROR_INVALID_SECURITY_DESCR;
  BOOL present = FALSE, defaulted = FALSE;
  GetSecurityDescriptorDacl(f.Handed, &present, &f.HandedDacl, &defaulted);
  *owner = *group = nullptr;
  *sacl = nullptr;
  *dacl = f.HandedDacl;
  *sd = f.Handed;
  return 0;
}

DWORD WINAPI FakeSetSecurity(LPWSTR name, SE_OBJECT_TYPE type, SECURITY_INFORMATION info, PSID owner, PSID group,
                             PACL dacl, PACL sacl) {
  TFakeSecurity& f = *fakeSecurity;
  f.SetNames.push_back(name);
  f.SetType = type;
  f.SetInfo = info;
  f.SetOwner = owner;
  f.SetGroup = group;
  f.SetDacl = dacl;
  f.SetSacl = sacl;
  return f.SetResult;
}

HLOCAL WINAPI FakeFreeSecurity(HLOCAL memory) {
  fakeSecurity->Freed.push_back(memory);
  return LocalFree(memory);
}

struct TSecurityCase {
  const char* What;
  DWORD GetResult, SetResult;
  bool Protected, NullDacl;
  DWORD Expected;
  bool SetCalled;
  SECURITY_INFORMATION SetInfo;
};

// Only the DACL is read and set, so no privilege is needed; its protection
// from inheritance goes with it.
TEST(FileSecurity, CopiesTheDacl) {
  const TSecurityCase cases[] = {
      {"inheriting DACL", 0, 0, false, false, 0, true,
       DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION},
      {"DACL protected from inheritance", 0, 0, true, false, 0, true,
       DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION},
      {"null DACL (everyone has access)", 0, 0, false, true, 0, true,
       DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION},
      {"source not readable", ERROR_ACCESS_DENIED, 0, false, false, ERROR_ACCESS_DENIED, false, 0},
      {"destination refuses", 0, ERROR_ACCESS_DENIED, false, false, ERROR_ACCESS_DENIED, true,
       DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION},
  };
  TMetadataCallsScope scope;
  scope.Api().GetSecurity = FakeGetSecurity;
  scope.Api().SetSecurity = FakeSetSecurity;
  scope.Api().FreeSecurity = FakeFreeSecurity;
  const std::wstring source = L"C:\\data\\source.doc", dest = L"D:\\backup\\source.doc";
  for (const TSecurityCase& c : cases) {
    SCOPED_TRACE(c.What);
    TFakeSecurity f;
    fakeSecurity = &f;
    f.GetResult = c.GetResult;
    f.SetResult = c.SetResult;
    f.Protected = c.Protected;
    f.NullDacl = c.NullDacl;

    EXPECT_EQ(CopyFileSecurity(source, dest), c.Expected);

    EXPECT_EQ(f.GetNames, std::vector<std::wstring>{source});
    EXPECT_EQ(f.GetType, SE_FILE_OBJECT);
    EXPECT_EQ(f.GetInfo, static_cast<SECURITY_INFORMATION>(DACL_SECURITY_INFORMATION));
    // The descriptor is freed exactly when one was handed out.
    EXPECT_EQ(f.Freed, f.Handed ? std::vector<HLOCAL>{f.Handed} : std::vector<HLOCAL>{});
    if (!c.SetCalled) {
      EXPECT_TRUE(f.SetNames.empty());
      continue;
    }
    EXPECT_EQ(f.SetNames, std::vector<std::wstring>{dest});
    EXPECT_EQ(f.SetType, SE_FILE_OBJECT);
    EXPECT_EQ(f.SetInfo, c.SetInfo);
    EXPECT_EQ(f.SetDacl, f.HandedDacl);
    EXPECT_EQ(f.SetDacl == nullptr, c.NullDacl);
    EXPECT_EQ(f.SetOwner, nullptr);
    EXPECT_EQ(f.SetGroup, nullptr);
    EXPECT_EQ(f.SetSacl, nullptr);
  }
  fakeSecurity = nullptr;
}

// What Wine really does: it reads a DACL and takes one (as Unix modes, so
// nothing about the copy's rights can be checked here), and reports missing
// files.
DWORD WINAPI RefuseSetSecurity(LPWSTR, SE_OBJECT_TYPE, SECURITY_INFORMATION, PSID, PSID, PACL, PACL) {
  return ERROR_ACCESS_DENIED;
}

// A restored file whose permissions cannot be set is still the restored
// file: it replaces the destination, and the worker reports the warning.
TEST(FileSecurity, AFileWhosePermissionsAreRefusedIsKeptWithAWarning) {
  const std::wstring dir = test::OutputFile(L"refused-acl") + L"\\";
  CreateDirectoryW(dir.c_str(), nullptr);
  test::WriteBytes(dir + L"src.txt", "restored");
  test::WriteBytes(dir + L"dst.txt", "old");
  TMetadataCallsScope scope;
  scope.Api().SetSecurity = RefuseSetSecurity;
  TCopyThread worker(dir + L"src.txt", dir + L"dst.txt", true, 4096, tpNormal);
  worker.SetOverwrite(true);
  worker.SetCopyPermissions(true);
  worker.Start();
  WaitForThreadPumping(worker);
  EXPECT_EQ(worker.ErrorCode(), ResultCode(sevWarning, rsCopyPermissions, opCopy));
  EXPECT_EQ(test::ReadBytes(dir + L"dst.txt"), "restored");
}

TEST(FileSecurityOnThisSystem, RealCalls) {
  const std::wstring dir = FreshDir(L"security-real");
  const std::wstring source = dir + L"\\source.txt", dest = dir + L"\\dest.txt";
  WriteBytes(source, "source");
  WriteBytes(dest, "dest");
  EXPECT_EQ(CopyFileSecurity(source, dest), 0u);
  EXPECT_EQ(ReadBytes(dest), "dest");
  EXPECT_EQ(CopyFileSecurity(dir + L"\\missing.txt", dest), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(CopyFileSecurity(source, dir + L"\\missing.txt"), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(Exists(dir + L"\\missing.txt"));
}

// ---------------------------------------------------------------------------
// Property sets: values and how they are compared

TPropVariant Text(const char* s) {
  TPropVariant v;
  PROPVARIANT* p = v.Receive();
  const size_t n = std::strlen(s) + 1;
  p->pszVal = static_cast<char*>(CoTaskMemAlloc(n));
  std::memcpy(p->pszVal, s, n);
  p->vt = VT_LPSTR;
  return v;
}

TPropVariant WideText(const wchar_t* s) {
  TPropVariant v;
  PROPVARIANT* p = v.Receive();
  const size_t n = (wcslen(s) + 1) * sizeof(wchar_t);
  p->pwszVal = static_cast<wchar_t*>(CoTaskMemAlloc(n));
  std::memcpy(p->pwszVal, s, n);
  p->vt = VT_LPWSTR;
  return v;
}

TPropVariant Int(LONG i) {
  TPropVariant v;
  PROPVARIANT* p = v.Receive();
  p->vt = VT_I4;
  p->lVal = i;
  return v;
}

TPropVariant Time(DWORD high, DWORD low) {
  TPropVariant v;
  PROPVARIANT* p = v.Receive();
  p->vt = VT_FILETIME;
  p->filetime = FILETIME{low, high};
  return v;
}

TPropVariant Blob(const std::string& bytes) {
  TPropVariant v;
  PROPVARIANT* p = v.Receive();
  p->blob.cbSize = static_cast<ULONG>(bytes.size());
  p->blob.pBlobData = static_cast<BYTE*>(CoTaskMemAlloc(bytes.size()));
  std::memcpy(p->blob.pBlobData, bytes.data(), bytes.size());
  p->vt = VT_BLOB;
  return v;
}

std::string Narrow(const std::wstring& s) {
  std::string out;
  for (wchar_t c : s) out += c < 128 ? static_cast<char>(c) : '?';
  return out;
}

std::string GuidText(const GUID& id) {
  wchar_t text[40];
  StringFromGUID2(id, text, 40);
  return Narrow(text);
}

// A value as text, so that comparisons show what differs.
std::string Describe(const PROPVARIANT& v) {
  switch (v.vt) {
    case VT_EMPTY: return "empty";
    case VT_I4: return "i4:" + std::to_string(v.lVal);
    case VT_LPSTR: return std::string("lpstr:") + v.pszVal;
    case VT_LPWSTR: return "lpwstr:" + Narrow(v.pwszVal);
    case VT_FILETIME:
      return "filetime:" + std::to_string((uint64_t{v.filetime.dwHighDateTime} << 32) | v.filetime.dwLowDateTime);
    case VT_BLOB: return "blob:" + std::string(reinterpret_cast<const char*>(v.blob.pBlobData), v.blob.cbSize);
    case VT_UNKNOWN: return "unknown";
    default: return "vt" + std::to_string(v.vt);
  }
}

// A summary as text: sets in order, each with its properties in order.
using TDescribedSet = std::vector<std::pair<PROPID, std::string>>;
using TDescribedSummary = std::vector<std::pair<std::string, TDescribedSet>>;

TDescribedSummary Describe(const TFileSummary& summary) {
  TDescribedSummary out;
  for (const TFilePropertySet& set : summary) {
    TDescribedSet props;
    for (const TFileProperty& p : set.PropArray) props.emplace_back(p.PropId, Describe(p.PropVariant.Get()));
    out.emplace_back(GuidText(set.FormatId), props);
  }
  return out;
}

// The same, independent of the order of sets and properties, which is the
// storage's own.
std::map<std::string, std::map<PROPID, std::string>> Unordered(const TDescribedSummary& summary) {
  std::map<std::string, std::map<PROPID, std::string>> out;
  for (const auto& [id, props] : summary) out[id] = {props.begin(), props.end()};
  return out;
}

TFilePropertySet MakeSet(const GUID& id, std::vector<std::pair<PROPID, TPropVariant>> values) {
  TFilePropertySet set;
  set.FormatId = id;
  for (auto& [pid, value] : values) {
    TFileProperty& p = set.PropArray.emplace_back();
    p.PropId = pid;
    p.PropVariant = std::move(value);
  }
  return set;
}

// A user-defined property set of our own.
constexpr GUID kOwnSet = {0x6C1F0A52, 0x3E8B, 0x4D0F, {0x9A, 0x11, 0x5B, 0x7E, 0x20, 0xC4, 0x88, 0x03}};

// The property sets of the test documents.
TFileSummary DocumentSets() {
  std::vector<std::pair<PROPID, TPropVariant>> summary, own;
  summary.emplace_back(PIDSI_TITLE, Text("Quarterly report"));
  summary.emplace_back(PIDSI_AUTHOR, Text("Corvane"));
  summary.emplace_back(PIDSI_PAGECOUNT, Int(7));
  summary.emplace_back(PIDSI_LASTSAVE_DTM, Time(0x01D9A000, 0x12345678));
  own.emplace_back(2, WideText(L"wide text"));
  own.emplace_back(5, Blob(std::string("\x01\x00\x02\xFF", 4)));
  TFileSummary sets;
  sets.push_back(MakeSet(FMTID_SummaryInformation, std::move(summary)));
  sets.push_back(MakeSet(kOwnSet, std::move(own)));
  return sets;
}

// ---------------------------------------------------------------------------
// Property sets in Wine's compound files, both ways of opening them

// Opens storages through the calls a test sets, the system's where it sets
// none, for the lifetime of the object.
class TStorageCallsScope : public FilePropUtilsDetail::IStorageCalls {
public:
  TStorageCallsScope() : FSystem(FilePropUtilsDetail::SetStorageCalls(this)) {}
  ~TStorageCallsScope() override { FilePropUtilsDetail::SetStorageCalls(FSystem); }
  TStorageCallsScope(const TStorageCallsScope&) = delete;
  TStorageCallsScope& operator=(const TStorageCallsScope&) = delete;

  bool WithOpenStorageEx = true;  // false: as on a system without StgOpenStorageEx
  FilePropUtilsDetail::TStgOpenStorageEx OpenStorageExCall = nullptr;
  FilePropUtilsDetail::TStgOpenStorage OpenStorageCall = nullptr;
  IStorageCalls& System() { return *FSystem; }

  bool HasOpenStorageEx() override { return WithOpenStorageEx && (OpenStorageExCall || FSystem->HasOpenStorageEx()); }
  HRESULT OpenStorageEx(const WCHAR* Name, DWORD Mode, DWORD Format, DWORD Attrs, STGOPTIONS* Options,
                        PSECURITY_DESCRIPTOR SD, REFIID Riid, void** Object) override {
    return OpenStorageExCall ? OpenStorageExCall(Name, Mode, Format, Attrs, Options, SD, Riid, Object)
                             : FSystem->OpenStorageEx(Name, Mode, Format, Attrs, Options, SD, Riid, Object);
  }
  HRESULT OpenStorage(const WCHAR* Name, IStorage* Priority, DWORD Mode, SNB Exclude, DWORD Reserved,
                      IStorage** Storage) override {
    return OpenStorageCall ? OpenStorageCall(Name, Priority, Mode, Exclude, Reserved, Storage)
                           : FSystem->OpenStorage(Name, Priority, Mode, Exclude, Reserved, Storage);
  }

private:
  IStorageCalls* FSystem;
};

// A compound file holding the sets, written with the storage API itself. The
// sets are ANSI ones with the system's code page, as Office writes them.
void MakeDocument(const std::wstring& path, const TFileSummary& sets) {
  TComPtr<IStorage> storage;
  ASSERT_EQ(StgCreateDocfile(path.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &storage),
            S_OK);
  TComPtr<IPropertySetStorage> setStorage;
  ASSERT_EQ(storage.As(setStorage), S_OK);
  for (const TFilePropertySet& set : sets) {
    TComPtr<IPropertyStorage> props;
    ASSERT_EQ(setStorage->Create(set.FormatId, nullptr, PROPSETFLAG_ANSI,
                                     STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &props),
              S_OK);
    for (const TFileProperty& p : set.PropArray) {
      PROPSPEC spec{};
      spec.ulKind = PRSPEC_PROPID;
      spec.propid = p.PropId;
      EXPECT_EQ(props->WriteMultiple(1, &spec, &p.PropVariant.Get(), PID_FIRST_USABLE), S_OK) << p.PropId;
    }
    EXPECT_EQ(props->Commit(STGC_DEFAULT), S_OK);
  }
}

struct TOpenPath {
  const char* What;
  bool UseEx;
};

void PrintTo(const TOpenPath& path, std::ostream* out) { *out << path.What; }

class PropertySetsOnThisSystem : public testing::TestWithParam<TOpenPath> {
protected:
  void SetUp() override {
    ASSERT_TRUE(Com.Usable());
    if (!GetParam().UseEx) Scope.WithOpenStorageEx = false;
  }
  TComInit Com;
  TStorageCallsScope Scope;
};

// Wine has StgOpenStorageEx; without it StgOpenStorage is used.
TEST_P(PropertySetsOnThisSystem, DocumentSummaryRoundTrip) {
  if (GetParam().UseEx) {
    ASSERT_TRUE(Scope.System().HasOpenStorageEx());
  }
  const std::wstring dir = FreshDir(std::wstring(L"propsets-") + (GetParam().UseEx ? L"ex" : L"plain"));
  const std::wstring source = dir + L"\\source.doc";
  MakeDocument(source, DocumentSets());

  TFileSummary summary;
  ASSERT_EQ(ReadFileSummary(source, summary), S_OK);
  const TDescribedSummary expected = Describe(DocumentSets());
  EXPECT_EQ(Unordered(Describe(summary)), Unordered(expected));

  // Into a byte copy of the source: the sets are opened and written again.
  const std::wstring copy = dir + L"\\copy.doc";
  ASSERT_TRUE(CopyFileW(source.c_str(), copy.c_str(), FALSE));
  EXPECT_EQ(WriteFileSummary(copy, summary), S_OK);
  TFileSummary written;
  EXPECT_EQ(ReadFileSummary(copy, written), S_OK);
  EXPECT_EQ(Unordered(Describe(written)), Unordered(expected));

  // Into a document without sets: they are created, with default flags, so
  // as Unicode sets. Wine cuts VT_LPSTR values in Unicode sets short
  // ("Quarterly report" reads back as "Quarterl"); Windows converts them. So
  // here only the set without such values goes into the new document.
  const std::wstring fresh = dir + L"\\fresh.doc";
  MakeDocument(fresh, {});
  std::erase_if(summary,
                [](const TFilePropertySet& set) { return IsEqualGUID(set.FormatId, FMTID_SummaryInformation); });
  ASSERT_EQ(summary.size(), 1u);
  EXPECT_EQ(WriteFileSummary(fresh, summary), S_OK);
  EXPECT_EQ(ReadFileSummary(fresh, written), S_OK);
  EXPECT_EQ(Describe(written), Describe(summary));
}

TEST_P(PropertySetsOnThisSystem, FileThatCannotBeOpened) {
  TFileSummary summary = DocumentSets();
  const std::wstring missing = FreshDir(L"propsets-missing") + L"\\missing.doc";
  EXPECT_EQ(ReadFileSummary(missing, summary), STG_E_FILENOTFOUND);
  EXPECT_TRUE(summary.empty());
  EXPECT_EQ(WriteFileSummary(missing, DocumentSets()), STG_E_FILENOTFOUND);
  EXPECT_FALSE(Exists(missing));
}

INSTANTIATE_TEST_SUITE_P(OpenPaths, PropertySetsOnThisSystem,
                         testing::Values(TOpenPath{"StgOpenStorageEx", true}, TOpenPath{"StgOpenStorage", false}),
                         [](const testing::TestParamInfo<TOpenPath>& path) { return std::string(path.param.What); });

// ---------------------------------------------------------------------------
// Property sets in a storage double: what Wine cannot make fail

// Every object of the double counts itself, so that a test sees whether all
// references were released.
int liveFakes = 0;

// COM objects are deleted by their own Release, never through an interface
// pointer, so the interfaces need no virtual destructor.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

template <typename I>
class TFakeCom : public I {
public:
  TFakeCom() { ++liveFakes; }
  virtual ~TFakeCom() { --liveFakes; }
  TFakeCom(const TFakeCom&) = delete;
  TFakeCom& operator=(const TFakeCom&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (riid == IID_IUnknown || riid == __uuidof(I)) {
      *object = static_cast<I*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++FRefs; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG refs = --FRefs;
    if (refs == 0) delete this;
    return refs;
  }

private:
  ULONG FRefs = 1;
};

struct TFakeProp {
  PROPID Id;
  TPropVariant Value;
};

struct TFakeSet {
  GUID Id{};
  std::vector<TFakeProp> Props;
  HRESULT OpenResult = S_OK, EnumResult = S_OK, WriteResult = S_OK, CommitResult = S_OK;
  std::set<PROPID> Unreadable;
  // What the code under test did to it.
  bool Created = false;
  GUID CreatedClass{};
  DWORD CreatedFlags = 0, CreatedMode = 0;
  std::vector<DWORD> OpenModes;
  std::vector<PROPID> NameFirst;
  int Commits = 0;
};

struct TFakeStorage {
  std::vector<TFakeSet> Sets;
  HRESULT EnumResult = S_OK, CreateResult = S_OK;
  size_t NextFailsAt = SIZE_MAX;  // the set enumerator fails here
  TFakeSet* Find(const GUID& id) {
    for (TFakeSet& s : Sets)
      if (IsEqualGUID(s.Id, id)) return &s;
    return nullptr;
  }
};

class TFakePropEnum : public TFakeCom<IEnumSTATPROPSTG> {
public:
  explicit TFakePropEnum(TFakeSet& set) : FSet(set) {}
  HRESULT STDMETHODCALLTYPE Next(ULONG count, STATPROPSTG* items, ULONG* fetched) override {
    EXPECT_EQ(count, 1u);
    *fetched = 0;
    if (FIndex >= FSet.Props.size()) return S_FALSE;
    const TFakeProp& p = FSet.Props[FIndex++];
    items[0] = STATPROPSTG{};
    items[0].propid = p.Id;
    items[0].vt = p.Value.Get().vt;
    items[0].lpwstrName = static_cast<LPOLESTR>(CoTaskMemAlloc(4 * sizeof(wchar_t)));  // the caller frees it
    wcscpy(items[0].lpwstrName, L"pid");
    *fetched = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reset() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Clone(IEnumSTATPROPSTG**) override { return E_NOTIMPL; }

private:
  TFakeSet& FSet;
  size_t FIndex = 0;
};

class TFakePropStorage : public TFakeCom<IPropertyStorage> {
public:
  explicit TFakePropStorage(TFakeSet& set) : FSet(set) {}
  HRESULT STDMETHODCALLTYPE ReadMultiple(ULONG count, const PROPSPEC specs[], PROPVARIANT values[]) override {
    for (ULONG i = 0; i < count; ++i) {
      EXPECT_EQ(specs[i].ulKind, static_cast<ULONG>(PRSPEC_PROPID));
      PropVariantInit(&values[i]);
      if (FSet.Unreadable.count(specs[i].propid)) return STG_E_READFAULT;
      for (const TFakeProp& p : FSet.Props)
        if (p.Id == specs[i].propid) PropVariantCopy(&values[i], &p.Value.Get());
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE WriteMultiple(ULONG count, const PROPSPEC specs[], const PROPVARIANT values[],
                                          PROPID nameFirst) override {
    FSet.NameFirst.push_back(nameFirst);
    if (FAILED(FSet.WriteResult)) return FSet.WriteResult;
    for (ULONG i = 0; i < count; ++i) {
      EXPECT_EQ(specs[i].ulKind, static_cast<ULONG>(PRSPEC_PROPID));
      TFakeProp* target = nullptr;
      for (TFakeProp& p : FSet.Props)
        if (p.Id == specs[i].propid) target = &p;
      if (!target) target = &FSet.Props.emplace_back(TFakeProp{specs[i].propid, {}});
      PropVariantCopy(target->Value.Receive(), &values[i]);
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DeleteMultiple(ULONG, const PROPSPEC[]) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReadPropertyNames(ULONG, const PROPID[], LPOLESTR[]) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE WritePropertyNames(ULONG, const PROPID[], const LPOLESTR[]) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE DeletePropertyNames(ULONG, const PROPID[]) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Commit(DWORD flags) override {
    EXPECT_EQ(flags, static_cast<DWORD>(STGC_DEFAULT));
    ++FSet.Commits;
    return FSet.CommitResult;
  }
  HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Enum(IEnumSTATPROPSTG** items) override {
    *items = nullptr;
    if (FAILED(FSet.EnumResult)) return FSet.EnumResult;
    *items = new TFakePropEnum(FSet);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetTimes(const FILETIME*, const FILETIME*, const FILETIME*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetClass(REFCLSID) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Stat(STATPROPSETSTG*) override { return E_NOTIMPL; }

private:
  TFakeSet& FSet;
};

class TFakeSetEnum : public TFakeCom<IEnumSTATPROPSETSTG> {
public:
  explicit TFakeSetEnum(TFakeStorage& storage) : FStorage(storage) {}
  HRESULT STDMETHODCALLTYPE Next(ULONG count, STATPROPSETSTG* items, ULONG* fetched) override {
    EXPECT_EQ(count, 1u);
    *fetched = 0;
    if (FIndex == FStorage.NextFailsAt) return STG_E_DOCFILECORRUPT;
    if (FIndex >= FStorage.Sets.size()) return S_FALSE;
    items[0] = STATPROPSETSTG{};
    items[0].fmtid = FStorage.Sets[FIndex++].Id;
    *fetched = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reset() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Clone(IEnumSTATPROPSETSTG**) override { return E_NOTIMPL; }

private:
  TFakeStorage& FStorage;
  size_t FIndex = 0;
};

class TFakeSetStorage : public TFakeCom<IPropertySetStorage> {
public:
  explicit TFakeSetStorage(TFakeStorage& storage) : FStorage(storage) {}
  HRESULT STDMETHODCALLTYPE Create(REFFMTID id, const CLSID* cls, DWORD flags, DWORD mode,
                                   IPropertyStorage** props) override {
    *props = nullptr;
    if (FAILED(FStorage.CreateResult)) return FStorage.CreateResult;
    TFakeSet* set = FStorage.Find(id);
    if (!set) set = &FStorage.Sets.emplace_back();
    *set = TFakeSet{};
    set->Id = id;
    set->Created = true;
    set->CreatedClass = cls ? *cls : GUID{};
    set->CreatedFlags = flags;
    set->CreatedMode = mode;
    *props = new TFakePropStorage(*set);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Open(REFFMTID id, DWORD mode, IPropertyStorage** props) override {
    *props = nullptr;
    TFakeSet* set = FStorage.Find(id);
    if (!set) return STG_E_FILENOTFOUND;
    set->OpenModes.push_back(mode);
    if (FAILED(set->OpenResult)) return set->OpenResult;
    *props = new TFakePropStorage(*set);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Delete(REFFMTID) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Enum(IEnumSTATPROPSETSTG** sets) override {
    *sets = nullptr;
    if (FAILED(FStorage.EnumResult)) return FStorage.EnumResult;
    *sets = new TFakeSetEnum(FStorage);
    return S_OK;
  }

private:
  TFakeStorage& FStorage;
};

// The opener double: hands out the fake storage and records how it was asked.
struct TOpenCall {
  std::wstring Name;
  DWORD Mode;
  DWORD Format;
  GUID Riid;
};
TFakeStorage* fakeStorage = nullptr;
HRESULT fakeOpenResult = S_OK;
std::vector<TOpenCall> openCalls;

HRESULT WINAPI FakeOpenStorageEx(const WCHAR* name, DWORD mode, DWORD format, DWORD attrs, STGOPTIONS* options,
                                 PSECURITY_DESCRIPTOR sd, REFIID riid, void** object) {
  EXPECT_EQ(attrs, 0u);
  EXPECT_EQ(options, nullptr);
  EXPECT_EQ(sd, nullptr);
  openCalls.push_back(TOpenCall{name, mode, format, riid});
  *object = nullptr;
  if (FAILED(fakeOpenResult)) return fakeOpenResult;
  *object = static_cast<IPropertySetStorage*>(new TFakeSetStorage(*fakeStorage));
  return S_OK;
}

HRESULT WINAPI FakeOpenStorage(const WCHAR* name, IStorage* priority, DWORD mode, SNB exclude, DWORD,
                               IStorage** storage) {
  EXPECT_EQ(priority, nullptr);
  EXPECT_EQ(exclude, nullptr);
  openCalls.push_back(TOpenCall{name, mode, 0, IID_IStorage});
  *storage = nullptr;
  return fakeOpenResult;  // only its failures are tested: the double has no IStorage
}

// A value of the interface kind.
class TCounted : public TFakeCom<IUnknown> {};

#pragma GCC diagnostic pop

class PropertySetLogic : public testing::Test {
protected:
  void SetUp() override {
    Scope.OpenStorageExCall = FakeOpenStorageEx;
    Scope.OpenStorageCall = FakeOpenStorage;
    fakeStorage = &Storage;
    fakeOpenResult = S_OK;
    openCalls.clear();
    liveFakes = 0;
  }
  void TearDown() override {
    EXPECT_EQ(liveFakes, 0) << "COM objects of the double not released";
    fakeStorage = nullptr;
  }

  // A storage holding the test documents' sets.
  void FillSource() {
    for (TFilePropertySet& set : DocumentSets()) {
      TFakeSet& fake = Storage.Sets.emplace_back();
      fake.Id = set.FormatId;
      for (TFileProperty& p : set.PropArray) fake.Props.push_back(TFakeProp{p.PropId, std::move(p.PropVariant)});
    }
  }

  TStorageCallsScope Scope;
  TFakeStorage Storage;
};

const GUID kThirdSet = {0x0F1E2D3C, 0x4B5A, 0x6978, {0x87, 0x96, 0xA5, 0xB4, 0xC3, 0xD2, 0xE1, 0xF0}};

TEST_F(PropertySetLogic, ReadsWithTheModesOfThePart) {
  FillSource();
  TFileSummary summary;
  EXPECT_EQ(ReadFileSummary(L"C:\\source.doc", summary), S_OK);
  EXPECT_EQ(Describe(summary), Describe(DocumentSets()));  // the storage's order
  ASSERT_EQ(openCalls.size(), 1u);
  EXPECT_EQ(openCalls[0].Name, L"C:\\source.doc");
  EXPECT_EQ(openCalls[0].Mode, 0x20u);
  EXPECT_EQ(openCalls[0].Format, static_cast<DWORD>(STGFMT_ANY));
  EXPECT_TRUE(IsEqualGUID(openCalls[0].Riid, IID_IPropertySetStorage));
  for (const TFakeSet& set : Storage.Sets) EXPECT_EQ(set.OpenModes, std::vector<DWORD>{0x10});
}

struct TReadCase {
  const char* What;
  void (*Break)(TFakeStorage&);
  HRESULT Expected;
  std::vector<GUID> Sets;  // the sets read
};

// What cannot be read is left out and reported; what can is kept.
TEST_F(PropertySetLogic, ReadKeepsWhatCanBeRead) {
  const TReadCase cases[] = {
      {"a set that does not open", [](TFakeStorage& s) { s.Sets[0].OpenResult = STG_E_ACCESSDENIED; },
       STG_E_ACCESSDENIED, {kOwnSet, kThirdSet}},
      {"a set that cannot be enumerated", [](TFakeStorage& s) { s.Sets[1].EnumResult = STG_E_INSUFFICIENTMEMORY; },
       STG_E_INSUFFICIENTMEMORY, {FMTID_SummaryInformation, kThirdSet}},
      {"two sets fail: the first failure counts",
       [](TFakeStorage& s) {
         s.Sets[0].OpenResult = STG_E_ACCESSDENIED;
         s.Sets[2].OpenResult = STG_E_SHAREVIOLATION;
       },
       STG_E_ACCESSDENIED, {kOwnSet}},
      {"the sets cannot be enumerated", [](TFakeStorage& s) { s.EnumResult = STG_E_DOCFILECORRUPT; },
       STG_E_DOCFILECORRUPT, {}},
      {"the enumeration breaks off", [](TFakeStorage& s) { s.NextFailsAt = 1; }, STG_E_DOCFILECORRUPT,
       {FMTID_SummaryInformation}},
  };
  for (const TReadCase& c : cases) {
    SCOPED_TRACE(c.What);
    Storage = TFakeStorage{};
    FillSource();
    Storage.Sets.emplace_back().Id = kThirdSet;
    Storage.Sets.back().Props.push_back(TFakeProp{2, Int(3)});
    c.Break(Storage);
    TFileSummary summary;
    EXPECT_EQ(ReadFileSummary(L"C:\\source.doc", summary), c.Expected);
    std::vector<std::string> read, expected;
    for (const TFilePropertySet& set : summary) read.push_back(GuidText(set.FormatId));
    for (const GUID& id : c.Sets) expected.push_back(GuidText(id));
    EXPECT_EQ(read, expected);
    EXPECT_EQ(liveFakes, 0);
  }
}

// A value that cannot be read stays in the set, empty; that is no failure.
TEST_F(PropertySetLogic, UnreadableValueStaysEmpty) {
  FillSource();
  Storage.Sets[0].Unreadable = {PIDSI_AUTHOR};
  TFileSummary summary;
  EXPECT_EQ(ReadFileSummary(L"C:\\source.doc", summary), S_OK);
  TDescribedSummary expected = Describe(DocumentSets());
  for (auto& [pid, text] : expected[0].second)
    if (pid == PIDSI_AUTHOR) text = "empty";
  EXPECT_EQ(Describe(summary), expected);
}

TEST_F(PropertySetLogic, StorageThatCannotBeOpened) {
  fakeOpenResult = STG_E_SHAREVIOLATION;
  TFileSummary summary = DocumentSets();
  EXPECT_EQ(ReadFileSummary(L"C:\\source.doc", summary), STG_E_SHAREVIOLATION);
  EXPECT_TRUE(summary.empty());
  EXPECT_EQ(WriteFileSummary(L"C:\\dest.doc", DocumentSets()), STG_E_SHAREVIOLATION);
  // Without StgOpenStorageEx the storage is opened with StgOpenStorage, same modes.
  Scope.WithOpenStorageEx = false;
  EXPECT_EQ(ReadFileSummary(L"C:\\source.doc", summary), STG_E_SHAREVIOLATION);
  EXPECT_EQ(WriteFileSummary(L"C:\\dest.doc", DocumentSets()), STG_E_SHAREVIOLATION);
  ASSERT_EQ(openCalls.size(), 4u);
  EXPECT_EQ(openCalls[2].Mode, 0x20u);
  EXPECT_EQ(openCalls[3].Mode, 0x12u);
  EXPECT_TRUE(IsEqualGUID(openCalls[3].Riid, IID_IStorage));
}

// Opened sets are written again, missing ones created with the format
// identifier as class; all values go in one write, then each set is committed.
TEST_F(PropertySetLogic, WritesEverySet) {
  Storage.Sets.emplace_back().Id = FMTID_SummaryInformation;
  Storage.Sets.back().Props.push_back(TFakeProp{PIDSI_TITLE, Text("old title")});
  Storage.Sets.back().Props.push_back(TFakeProp{PIDSI_SUBJECT, Text("kept")});
  EXPECT_EQ(WriteFileSummary(L"C:\\dest.doc", DocumentSets()), S_OK);

  ASSERT_EQ(openCalls.size(), 1u);
  EXPECT_EQ(openCalls[0].Mode, 0x12u);
  EXPECT_EQ(openCalls[0].Format, static_cast<DWORD>(STGFMT_ANY));
  ASSERT_EQ(Storage.Sets.size(), 2u);
  const TFakeSet& opened = Storage.Sets[0];
  const TFakeSet& created = Storage.Sets[1];
  EXPECT_FALSE(opened.Created);
  EXPECT_EQ(opened.OpenModes, std::vector<DWORD>{0x12});
  EXPECT_TRUE(created.Created);
  EXPECT_EQ(GuidText(created.CreatedClass), GuidText(kOwnSet));
  EXPECT_EQ(created.CreatedFlags, static_cast<DWORD>(PROPSETFLAG_DEFAULT));
  EXPECT_EQ(created.CreatedMode, 0x1012u);
  for (const TFakeSet& set : Storage.Sets) {
    EXPECT_EQ(set.NameFirst, std::vector<PROPID>{2});
    EXPECT_EQ(set.Commits, 1);
  }
  std::map<PROPID, std::string> summary;
  for (const TFakeProp& p : opened.Props) summary[p.Id] = Describe(p.Value.Get());
  EXPECT_EQ(summary.at(PIDSI_TITLE), "lpstr:Quarterly report");
  EXPECT_EQ(summary.at(PIDSI_SUBJECT), "lpstr:kept");
  EXPECT_EQ(summary.size(), 5u);
}

struct TWriteCase {
  const char* What;
  void (*Break)(TFakeStorage&);
  HRESULT Expected;
  int SummaryCommits, OwnCommits;  // -1: the set does not exist
};

// A set that fails does not stop the others; the first failure is the result.
TEST_F(PropertySetLogic, WriteFailuresAreReported) {
  const TWriteCase cases[] = {
      {"a set cannot be created", [](TFakeStorage& s) { s.CreateResult = STG_E_MEDIUMFULL; }, STG_E_MEDIUMFULL, 1,
       -1},
      {"a write fails", [](TFakeStorage& s) { s.Sets[0].WriteResult = STG_E_WRITEFAULT; }, STG_E_WRITEFAULT, 0, 1},
      {"a commit fails", [](TFakeStorage& s) { s.Sets[0].CommitResult = STG_E_MEDIUMFULL; }, STG_E_MEDIUMFULL, 1,
       1},
      {"a set that does not open is created anew", [](TFakeStorage& s) { s.Sets[0].OpenResult = STG_E_ACCESSDENIED; },
       S_OK, 1, 1},
  };
  for (const TWriteCase& c : cases) {
    SCOPED_TRACE(c.What);
    Storage = TFakeStorage{};
    Storage.Sets.emplace_back().Id = FMTID_SummaryInformation;
    c.Break(Storage);
    EXPECT_EQ(WriteFileSummary(L"C:\\dest.doc", DocumentSets()), c.Expected);
    const TFakeSet* summary = Storage.Find(FMTID_SummaryInformation);
    const TFakeSet* own = Storage.Find(kOwnSet);
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->Commits, c.SummaryCommits);
    EXPECT_EQ(own ? own->Commits : -1, c.OwnCommits);
    EXPECT_EQ(liveFakes, 0);
  }
}

TEST_F(PropertySetLogic, EmptySummaryOpensNothing) {
  EXPECT_EQ(WriteFileSummary(L"C:\\dest.doc", {}), S_OK);
  EXPECT_TRUE(openCalls.empty());
}

// The values belong to the summary: emptying it releases them.
TEST_F(PropertySetLogic, SummaryOwnsItsValues) {
  IUnknown* value = new TCounted;  // one reference, handed to the summary
  TFileSummary summary(1);
  TFileProperty& p = summary[0].PropArray.emplace_back();
  PROPVARIANT* v = p.PropVariant.Receive();
  v->vt = VT_UNKNOWN;
  v->punkVal = value;
  TFileSummary moved = std::move(summary);
  EXPECT_EQ(liveFakes, 1);
  fakeOpenResult = STG_E_FILENOTFOUND;
  EXPECT_EQ(ReadFileSummary(L"C:\\missing.doc", moved), STG_E_FILENOTFOUND);
  EXPECT_EQ(liveFakes, 0);
}

}  // namespace
