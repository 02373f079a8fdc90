/*
 * Keeps a file tree in memory, with every file and folder a shared TNode in one sorted map keyed
 * by its path in capitals, so lookups ignore case and a folder's direct children sit together
 * after "KEY\". Open hands out handles as slots in a fixed table of TOpen records, each holding
 * its own position, access and share mode over a shared node. Every public member takes FLock
 * first; private helpers such as Lookup, Parent and Resize expect it already held. FUsed counts
 * the bytes in all files and only Resize, Delete, Move and RemoveBelow change it, so the budget
 * check in Resize sees every change.
 */
#include "tools/fuzz/MemFileSystem.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "foundation/PathUtils.h"

namespace {

// GENERIC_ALL counts as both reading and writing, and FILE_APPEND_DATA counts as writing, so
// SharingAllows and the read-only test treat such handles as both or as writers.
constexpr DWORD kReadAccess = GENERIC_READ | GENERIC_ALL | FILE_READ_DATA;
constexpr DWORD kWriteAccess = GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA;
// What a file keeps of the attributes it is given: the system under test
// (Wine) keeps these and reports every file as ready for archiving.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// A file always carries FILE_ATTRIBUTE_ARCHIVE, and anything outside the kept three, such as
// FILE_ATTRIBUTE_NORMAL or FILE_ATTRIBUTE_TEMPORARY, is dropped: READONLY|TEMPORARY gives
// READONLY|ARCHIVE.
DWORD FileAttributes(DWORD Given) { return (Given & kKeptAttributes) | FILE_ATTRIBUTE_ARCHIVE; }

// Trailing backslashes go, but never below three characters, so "C:\" keeps its slash;
// "c:\data\Sub\" becomes "C:\DATA\SUB".
std::wstring Key(const std::wstring& Path) {
  std::wstring key = Path;
  while (key.size() > 3 && key.back() == L'\\') key.pop_back();
  if (!key.empty()) CharUpperBuffW(key.data(), static_cast<DWORD>(key.size()));
  return key;
}

// "C:\DATA\SUB" gives "C:\DATA"; a key without any backslash gives the empty string, which no node
// holds.
std::wstring ParentKey(const std::wstring& Key) {
  const size_t slash = Key.find_last_of(L'\\');
  return slash == std::wstring::npos ? std::wstring() : Key.substr(0, slash);
}

// The last component as written, case kept: "C:\Data\Sub\" gives "Sub". It becomes TNode::Name,
// which searches report.
std::wstring LastName(const std::wstring& Path) {
  std::wstring path = Path;
  while (path.size() > 3 && path.back() == L'\\') path.pop_back();
  const size_t slash = path.find_last_of(L'\\');
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// A character no file name may hold (the drive's colon is no part of a
// name): ERROR_INVALID_NAME; a name longer than a directory entry holds:
// ERROR_FILE_NOT_FOUND, as the system under test (Wine) answers.
DWORD NameError(const std::wstring& Path) {
  constexpr size_t kMaxName = 255;
  // A leading "X:" is skipped, so only that colon escapes the test below.
  const size_t start = Path.size() >= 2 && Path[1] == L':' ? 2 : 0;
  size_t name = 0;
  for (size_t i = start; i < Path.size(); ++i) {
    const wchar_t c = Path[i];
    if (c < 32 || std::wcschr(L"<>:\"|?*", c)) return ERROR_INVALID_NAME;
    // The count restarts at each backslash, so it measures one component: a 256-character name
    // fails while a 300-character path of short names passes.
    name = c == L'\\' ? 0 : name + 1;
    if (name > kMaxName) return ERROR_FILE_NOT_FOUND;
  }
  return 0;
}

FILETIME Now() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  return ft;
}

// The system's matching of a search pattern, without the short names:
// "*" any run, "?" one character, and "*.*" (any pattern ending in ".*")
// also matches a name without a dot.
bool Matches(const wchar_t* Pattern, const wchar_t* Name) {
  // An empty pattern matches only an empty rest of the name.
  if (*Pattern == 0) return *Name == 0;
  // A star tries every split, from consuming nothing up to the whole rest, and recursion checks
  // the pattern after it.
  if (*Pattern == L'*') {
    for (const wchar_t* n = Name;; ++n) {
      if (Matches(Pattern + 1, n)) return true;
      if (*n == 0) return false;
    }
  }
  // A trailing ".*" also matches the end of the name: "*.*" on "README" lets the star take all six
  // characters, then this line matches.
  if (*Pattern == L'.' && Pattern[1] == L'*' && Pattern[2] == 0 && *Name == 0) return true;
  if (*Name == 0) return false;
  return (*Pattern == L'?' || *Pattern == *Name) && Matches(Pattern + 1, Name + 1);
}

}  // namespace

// One file or folder; Name keeps the case it was created or moved with, while the map key is in
// capitals. Folders keep Data empty.
struct TMemFileSystem::TNode {
  bool Folder = false;
  std::wstring Name;
  DWORD Attributes = FILE_ATTRIBUTE_NORMAL;
  FILETIME Creation{}, Access{}, Write{};
  std::vector<uint8_t> Data;
};

// One open handle. Path is the path as opened, used again by DeleteOnClose and HandleData;
// Position is this handle's alone.
struct TMemFileSystem::TOpen {
  std::shared_ptr<TNode> Node;
  std::wstring Path;
  DWORD Access = 0, Share = 0;
  uint64_t Position = 0;
  bool DeleteOnClose = false;
};

namespace {

std::shared_ptr<TMemFileSystem::TNode> NewNode(bool Folder, const std::wstring& Path, DWORD Attributes) {
  auto node = std::make_shared<TMemFileSystem::TNode>();
  node->Folder = Folder;
  node->Name = LastName(Path);
  node->Attributes = Attributes;
  // All three times start from one clock reading, so they are equal on creation.
  node->Creation = node->Access = node->Write = Now();
  return node;
}

}  // namespace

// FRoot loses its trailing delimiter so Holds can compare prefixes; FOpen gets all MaxHandles
// slots up front, null meaning free.
TMemFileSystem::TMemFileSystem(const std::wstring& Root, uint64_t Budget)
    : FRoot(RemovePathDelimiter(Root)), FRootKey(Key(Root)), FBudget(Budget) {
  FNodes[FRootKey] = NewNode(true, Root, FILE_ATTRIBUTE_DIRECTORY);
  FOpen.resize(MaxHandles);
}

TMemFileSystem::~TMemFileSystem() = default;

bool TMemFileSystem::Holds(std::wstring_view Path) const {
  const size_t n = FRoot.size();
  // Compares the root's length without case, then demands the path end there or go on with a
  // backslash, so "C:\RootX" is not held by "C:\Root".
  return Path.size() >= n &&
         CompareStringOrdinal(Path.data(), static_cast<int>(n), FRoot.data(), static_cast<int>(n), TRUE) ==
             CSTR_EQUAL &&
         (Path.size() == n || Path[n] == L'\\');
}

std::shared_ptr<TMemFileSystem::TNode> TMemFileSystem::Node(const std::wstring& Key) const {
  const auto it = FNodes.find(Key);
  return it == FNodes.end() ? nullptr : it->second;
}

// 0 when the folder Key lies in exists; the root's parent is the disk.
DWORD TMemFileSystem::Parent(const std::wstring& Key, std::shared_ptr<TNode>* Folder) const {
  const std::wstring parent = ParentKey(Key);
  // The root has no node above it in the map, so it is let through here; any other key whose
  // parent is missing, or is a file, fails. Paths outside the root fail this way too.
  if (Key == FRootKey) return 0;
  const std::shared_ptr<TNode> node = Node(parent);
  if (!node || !node->Folder) return ERROR_PATH_NOT_FOUND;
  if (Folder) *Folder = node;
  return 0;
}

// The system's rule: a new handle may not ask for what an open one refuses
// to share, nor refuse what an open one does.
bool TMemFileSystem::SharingAllows(const TNode& Target, DWORD Access, DWORD Share) const {
  const bool reads = Access & kReadAccess, writes = Access & kWriteAccess, deletes = Access & DELETE;
  // Only slots below FInUse can be open, so the scan stops there. Example: a handle open for
  // reading that shares only FILE_SHARE_READ makes a new writer fail at the first test.
  for (size_t i = 0; i < FInUse; ++i) {
    const TOpen* open = FOpen[i].get();
    if (!open || open->Node.get() != &Target) continue;
    const bool openReads = open->Access & kReadAccess, openWrites = open->Access & kWriteAccess,
               openDeletes = open->Access & DELETE;
    if ((reads && !(open->Share & FILE_SHARE_READ)) || (writes && !(open->Share & FILE_SHARE_WRITE)) ||
        (deletes && !(open->Share & FILE_SHARE_DELETE)))
      return false;
    if ((openReads && !(Share & FILE_SHARE_READ)) || (openWrites && !(Share & FILE_SHARE_WRITE)) ||
        (openDeletes && !(Share & FILE_SHARE_DELETE)))
      return false;
  }
  return true;
}

DWORD TMemFileSystem::Resize(TNode& File, uint64_t NewSize) {
  const uint64_t old = File.Data.size();
  // Growth must fit in what the budget leaves; shrinking always succeeds. Budget 100, 90 used, a
  // 5-byte file grown to 20 needs 15 more than 10 free: ERROR_DISK_FULL, and nothing changes.
  if (NewSize > old && NewSize - old > FBudget - FUsed) return ERROR_DISK_FULL;
  File.Data.resize(static_cast<size_t>(NewSize));
  FUsed = FUsed - old + NewSize;
  return 0;
}

TMemFileSystem::TOpen* TMemFileSystem::Opened(int Handle) {
  // Out-of-range numbers and free slots both give nullptr, which callers turn into
  // ERROR_INVALID_HANDLE.
  return Handle >= 0 && Handle < MaxHandles ? FOpen[static_cast<size_t>(Handle)].get() : nullptr;
}

DWORD TMemFileSystem::Open(const std::wstring& Path, DWORD Access, DWORD Share, DWORD Disposition,
                           DWORD FlagsAndAttributes, int& Handle, bool& Existed) {
  std::lock_guard<TSpinLock> lock(FLock);
  Existed = false;
  // Every check comes before anything changes, and the node is created or truncated only after a
  // free slot is found, so a failed Open leaves the tree untouched.
  if (const DWORD error = NameError(Path)) return error;
  const std::wstring key = Key(Path);
  if (const DWORD error = Parent(key, nullptr)) return error;
  std::shared_ptr<TNode> node = Node(key);
  // A trailing backslash is accepted only for an existing folder; a file or a missing name with
  // one is ERROR_INVALID_NAME.
  const bool trailingSlash = !Path.empty() && Path.back() == L'\\';
  if (node && node->Folder) {
    // A folder opens only with FILE_FLAG_BACKUP_SEMANTICS, and CREATE_NEW on a folder gives
    // ERROR_ACCESS_DENIED rather than ERROR_FILE_EXISTS.
    if (!(FlagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) || Disposition == CREATE_NEW) return ERROR_ACCESS_DENIED;
  } else if (trailingSlash) {
    return ERROR_INVALID_NAME;
  }
  const bool writes = Access & kWriteAccess;
  switch (Disposition) {
    case CREATE_NEW:
      if (node) return ERROR_FILE_EXISTS;
      break;
    case OPEN_EXISTING:
    case TRUNCATE_EXISTING:
      if (!node) return ERROR_FILE_NOT_FOUND;
      break;
    case CREATE_ALWAYS:
    case OPEN_ALWAYS: Existed = node != nullptr; break;
    default: return ERROR_INVALID_PARAMETER;
  }
  const bool truncates = Disposition == CREATE_ALWAYS || Disposition == TRUNCATE_EXISTING;
  // Read-only blocks writing access and truncation of a file, not plain reading; folders are
  // exempt.
  if (node && !node->Folder && (node->Attributes & FILE_ATTRIBUTE_READONLY) && (writes || truncates))
    return ERROR_ACCESS_DENIED;
  if (node && !SharingAllows(*node, Access, Share)) return ERROR_SHARING_VIOLATION;
  // The lowest free slot, so handle numbers are reused from the bottom.
  const auto slot = std::find(FOpen.begin(), FOpen.end(), nullptr);
  if (slot == FOpen.end()) return ERROR_TOO_MANY_OPEN_FILES;
  if (!node) {
    node = FNodes[key] = NewNode(false, Path, FileAttributes(FlagsAndAttributes));
  } else if (!node->Folder && truncates) {
    // Shrinking to zero cannot fail the budget test, so the result is not checked.
    Resize(*node, 0);
    // CREATE_ALWAYS adds the given kept attributes to the old ones; it never clears one.
    if (Disposition == CREATE_ALWAYS) node->Attributes = FileAttributes(FlagsAndAttributes | node->Attributes);
    node->Write = Now();
  }
  auto open = std::make_unique<TOpen>();
  open->Node = node;
  open->Path = Path;
  open->Access = Access;
  open->Share = Share;
  open->DeleteOnClose = FlagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE;
  *slot = std::move(open);
  Handle = static_cast<int>(slot - FOpen.begin());
  // FInUse stays one past the highest slot in use, the bound SharingAllows and OpenCount scan to.
  FInUse = std::max(FInUse, static_cast<size_t>(Handle) + 1);
  return 0;
}

DWORD TMemFileSystem::Read(int Handle, void* Buffer, DWORD Count, DWORD& Done) {
  std::lock_guard<TSpinLock> lock(FLock);
  Done = 0;
  TOpen* open = Opened(Handle);
  if (!open) return ERROR_INVALID_HANDLE;
  if (open->Node->Folder || !(open->Access & kReadAccess)) return ERROR_ACCESS_DENIED;
  const std::vector<uint8_t>& data = open->Node->Data;
  // A position at or past the end reads nothing and still succeeds, which callers see as end of
  // file. Size 10, position 8, Count 5: Done is 2.
  if (open->Position < data.size()) {
    Done = static_cast<DWORD>(std::min<uint64_t>(Count, data.size() - open->Position));
    std::memcpy(Buffer, data.data() + open->Position, Done);
    open->Position += Done;
  }
  return 0;
}

DWORD TMemFileSystem::Write(int Handle, const void* Buffer, DWORD Count, DWORD& Done) {
  std::lock_guard<TSpinLock> lock(FLock);
  Done = 0;
  TOpen* open = Opened(Handle);
  if (!open) return ERROR_INVALID_HANDLE;
  TNode& node = *open->Node;
  if (node.Folder || !(open->Access & kWriteAccess)) return ERROR_ACCESS_DENIED;
  // Writing past the end grows the file first; vector::resize fills the gap with zeros. Position
  // 20 in a 10-byte file, 4 bytes: the size becomes 24 with bytes 10 to 19 zero. On a budget
  // failure nothing is written and Done stays 0.
  if (open->Position + Count > node.Data.size()) {
    if (const DWORD error = Resize(node, open->Position + Count)) return error;
  }
  // A zero-byte write skips memcpy, since an empty vector's data() may be null, but still updates
  // the write time.
  if (Count > 0) std::memcpy(node.Data.data() + open->Position, Buffer, Count);
  open->Position += Count;
  Done = Count;
  node.Write = Now();
  return 0;
}

DWORD TMemFileSystem::Seek(int Handle, int64_t Distance, DWORD Method, int64_t& Position) {
  std::lock_guard<TSpinLock> lock(FLock);
  TOpen* open = Opened(Handle);
  if (!open) return ERROR_INVALID_HANDLE;
  int64_t base = 0;
  switch (Method) {
    case FILE_BEGIN: break;
    case FILE_CURRENT: base = static_cast<int64_t>(open->Position); break;
    case FILE_END: base = static_cast<int64_t>(open->Node->Data.size()); break;
    default: return ERROR_INVALID_PARAMETER;
  }
  // The result may lie past the end but not below zero nor beyond INT64_MAX: base 10 with Distance
  // -11 gives ERROR_NEGATIVE_SEEK.
  if (Distance < 0 ? base < -Distance : Distance > INT64_MAX - base) return ERROR_NEGATIVE_SEEK;
  Position = base + Distance;
  open->Position = static_cast<uint64_t>(Position);
  return 0;
}

DWORD TMemFileSystem::Size(int Handle, int64_t& Size) {
  std::lock_guard<TSpinLock> lock(FLock);
  TOpen* open = Opened(Handle);
  if (!open) return ERROR_INVALID_HANDLE;
  Size = static_cast<int64_t>(open->Node->Data.size());
  return 0;
}

DWORD TMemFileSystem::SetEnd(int Handle) {
  std::lock_guard<TSpinLock> lock(FLock);
  TOpen* open = Opened(Handle);
  if (!open) return ERROR_INVALID_HANDLE;
  if (open->Node->Folder || !(open->Access & kWriteAccess)) return ERROR_ACCESS_DENIED;
  // Cuts or extends the file to this handle's position; extension is zero-filled and counts
  // against the budget like a write.
  return Resize(*open->Node, open->Position);
}

DWORD TMemFileSystem::SetTimes(int Handle, const FILETIME* Creation, const FILETIME* Access, const FILETIME* Write) {
  std::lock_guard<TSpinLock> lock(FLock);
  TOpen* open = Opened(Handle);
  if (!open) return ERROR_INVALID_HANDLE;
  // Needs attribute-writing rights on the handle; a null pointer leaves that time as it is.
  if (!(open->Access & (FILE_WRITE_ATTRIBUTES | GENERIC_WRITE | GENERIC_ALL))) return ERROR_ACCESS_DENIED;
  if (Creation) open->Node->Creation = *Creation;
  if (Access) open->Node->Access = *Access;
  if (Write) open->Node->Write = *Write;
  return 0;
}

namespace {

void Fill(const std::wstring& Name, DWORD Attributes, const FILETIME& Creation, const FILETIME& Access,
          const FILETIME& Write, uint64_t Size, WIN32_FIND_DATAW& Data) {
  // Clears the whole record first, so the short name and the other unset fields read as zeros.
  Data = WIN32_FIND_DATAW{};
  Data.dwFileAttributes = Attributes;
  Data.ftCreationTime = Creation;
  Data.ftLastAccessTime = Access;
  Data.ftLastWriteTime = Write;
  Data.nFileSizeHigh = static_cast<DWORD>(Size >> 32);
  Data.nFileSizeLow = static_cast<DWORD>(Size);
  // _TRUNCATE cuts a name longer than cFileName holds instead of failing.
  wcsncpy_s(Data.cFileName, Name.c_str(), _TRUNCATE);
}

}  // namespace

DWORD TMemFileSystem::HandleData(int Handle, WIN32_FIND_DATAW& Data, std::wstring& Path) {
  std::lock_guard<TSpinLock> lock(FLock);
  TOpen* open = Opened(Handle);
  if (!open) return ERROR_INVALID_HANDLE;
  const TNode& n = *open->Node;
  Fill(n.Name, n.Attributes, n.Creation, n.Access, n.Write, n.Data.size(), Data);
  Path = open->Path;
  return 0;
}

DWORD TMemFileSystem::Close(int Handle) {
  std::lock_guard<TSpinLock> lock(FLock);
  TOpen* open = Opened(Handle);
  if (!open) return ERROR_INVALID_HANDLE;
  // The slot is freed before anything else, and FInUse then drops past every free slot at the top.
  std::unique_ptr<TOpen> closed = std::move(FOpen[static_cast<size_t>(Handle)]);
  while (FInUse > 0 && !FOpen[FInUse - 1]) --FInUse;
  if (closed->DeleteOnClose) {
    const std::wstring key = Key(closed->Path);
    const auto it = FNodes.find(key);
    // Only removes the name if it still leads to this handle's node; after a Move or Delete of
    // that path, the file now there is left alone. Resize returns the bytes to the budget.
    if (it != FNodes.end() && it->second == closed->Node) {
      Resize(*closed->Node, 0);
      FNodes.erase(it);
    }
  }
  return 0;
}

bool TMemFileSystem::IsOpen(int Handle) const {
  std::lock_guard<TSpinLock> lock(FLock);
  return Handle >= 0 && Handle < MaxHandles && FOpen[static_cast<size_t>(Handle)];
}

size_t TMemFileSystem::OpenCount() const {
  std::lock_guard<TSpinLock> lock(FLock);
  // Counts only up to FInUse, since every slot above it is free.
  return static_cast<size_t>(std::count_if(FOpen.begin(), FOpen.begin() + static_cast<std::ptrdiff_t>(FInUse),
                                           [](const auto& Open) { return Open != nullptr; }));
}

DWORD TMemFileSystem::Lookup(const std::wstring& Path, std::wstring& FoundKey, std::shared_ptr<TNode>& Found) const {
  // Takes no lock: its callers already hold FLock.
  if (const DWORD error = NameError(Path)) return error;
  FoundKey = Key(Path);
  if (const DWORD error = Parent(FoundKey, nullptr)) return error;
  Found = Node(FoundKey);
  return Found ? 0 : ERROR_FILE_NOT_FOUND;
}

DWORD TMemFileSystem::Attributes(const std::wstring& Path, WIN32_FIND_DATAW& Data) const {
  std::lock_guard<TSpinLock> lock(FLock);
  std::wstring key;
  std::shared_ptr<TNode> node;
  if (const DWORD error = Lookup(Path, key, node)) return error;
  // A file named with a trailing backslash gives ERROR_PATH_NOT_FOUND here, unlike Open's
  // ERROR_INVALID_NAME.
  if (!node->Folder && !Path.empty() && Path.back() == L'\\') return ERROR_PATH_NOT_FOUND;
  Fill(node->Name, node->Attributes, node->Creation, node->Access, node->Write, node->Data.size(), Data);
  return 0;
}

DWORD TMemFileSystem::SetAttributes(const std::wstring& Path, DWORD Attributes) {
  std::lock_guard<TSpinLock> lock(FLock);
  std::wstring key;
  std::shared_ptr<TNode> node;
  if (const DWORD error = Lookup(Path, key, node)) return error;
  node->Attributes =
      node->Folder ? (Attributes & kKeptAttributes) | FILE_ATTRIBUTE_DIRECTORY : FileAttributes(Attributes);
  return 0;
}

DWORD TMemFileSystem::MakeFolder(const std::wstring& Path) {
  std::lock_guard<TSpinLock> lock(FLock);
  if (const DWORD error = NameError(Path)) return error;
  const std::wstring key = Key(Path);
  // An existing name is tested before the parent, so it wins over ERROR_PATH_NOT_FOUND.
  if (Node(key)) return ERROR_ALREADY_EXISTS;
  if (const DWORD error = Parent(key, nullptr)) return error;
  FNodes[key] = NewNode(true, Path, FILE_ATTRIBUTE_DIRECTORY);
  return 0;
}

DWORD TMemFileSystem::RemoveFolder(const std::wstring& Path) {
  std::lock_guard<TSpinLock> lock(FLock);
  std::wstring key;
  std::shared_ptr<TNode> node;
  if (const DWORD error = Lookup(Path, key, node)) return error;
  if (!node->Folder) return ERROR_DIRECTORY;
  if (node->Attributes & FILE_ATTRIBUTE_READONLY) return ERROR_ACCESS_DENIED;
  const auto next = FNodes.upper_bound(key);
  // Tests the first key sorted after the folder's for the folder's key plus a backslash.
  if (next != FNodes.end() && next->first.compare(0, key.size() + 1, key + L"\\") == 0) return ERROR_DIR_NOT_EMPTY;
  // Removal counts as a DELETE request that shares everything, so it fails only against handles
  // that refuse to share deletion.
  if (!SharingAllows(*node, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE))
    return ERROR_SHARING_VIOLATION;
  FNodes.erase(key);
  return 0;
}

DWORD TMemFileSystem::Delete(const std::wstring& Path) {
  std::lock_guard<TSpinLock> lock(FLock);
  std::wstring key;
  std::shared_ptr<TNode> node;
  if (const DWORD error = Lookup(Path, key, node)) return error;
  if (node->Folder || (node->Attributes & FILE_ATTRIBUTE_READONLY)) return ERROR_ACCESS_DENIED;
  if (!SharingAllows(*node, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE))
    return ERROR_SHARING_VIOLATION;
  // The name is gone at once; the bytes count no more.
  FUsed -= node->Data.size();
  // A handle that shared deletion keeps the node alive through its shared_ptr and now sees an
  // empty file.
  node->Data = {};
  FNodes.erase(key);
  return 0;
}

DWORD TMemFileSystem::Move(const std::wstring& From, const std::wstring& To, bool Replace) {
  std::lock_guard<TSpinLock> lock(FLock);
  // From's error is reported before To's.
  if (const DWORD error = NameError(From) ? NameError(From) : NameError(To)) return error;
  const std::wstring from = Key(From), to = Key(To);
  if (const DWORD error = Parent(from, nullptr)) return error;
  const std::shared_ptr<TNode> node = Node(from);
  if (!node) return ERROR_FILE_NOT_FOUND;
  // The root never moves, nor does a folder into itself: "C:\R\A" to "C:\R\A\B" is refused, while
  // "C:\R\AB" passes since the next character is not a backslash.
  if (from == FRootKey || (to.size() > from.size() && to.compare(0, from.size() + 1, from + L"\\") == 0))
    return ERROR_ACCESS_DENIED;
  if (const DWORD error = Parent(to, nullptr)) return error;
  if (!SharingAllows(*node, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE))
    return ERROR_SHARING_VIOLATION;
  // Same key means the same node, so a move that only changes case skips the replacing checks.
  if (const std::shared_ptr<TNode> old = Node(to); old && old != node) {
    if (!Replace) return ERROR_ALREADY_EXISTS;
    // Only a file replaces a file: neither side may be a folder, and a read-only target is
    // refused.
    if (old->Folder || node->Folder || (old->Attributes & FILE_ATTRIBUTE_READONLY)) return ERROR_ACCESS_DENIED;
    if (!SharingAllows(*old, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE))
      return ERROR_SHARING_VIOLATION;
    FUsed -= old->Data.size();
    // The old node's bytes leave the budget here; its map entry is overwritten by the insertion
    // below.
    old->Data = {};
  }
  // A folder takes everything below it along.
  std::vector<std::pair<std::wstring, std::shared_ptr<TNode>>> moved;
  // Starts at From's own key and stops at the first key that is neither it nor begins with it plus
  // a backslash. Entries are erased during the scan and reinserted after it, so no new key enters
  // the range being walked.
  for (auto it = FNodes.lower_bound(from); it != FNodes.end();) {
    if (it->first != from && it->first.compare(0, from.size() + 1, from + L"\\") != 0) break;
    moved.emplace_back(to + it->first.substr(from.size()), it->second);
    it = FNodes.erase(it);
  }
  for (auto& [key, moving] : moved) FNodes[key] = std::move(moving);
  // Only the moved node is renamed, keeping To's case; nodes below it keep their names, and only
  // their keys change.
  node->Name = LastName(To);
  return 0;
}

DWORD TMemFileSystem::Find(const std::wstring& Pattern, std::vector<WIN32_FIND_DATAW>& Found) const {
  std::lock_guard<TSpinLock> lock(FLock);
  Found.clear();
  const size_t slash = Pattern.find_last_of(L'\\');
  // A pattern without a backslash names no folder.
  if (slash == std::wstring::npos) return ERROR_PATH_NOT_FOUND;
  const std::wstring folderPath = Pattern.substr(0, slash);
  if (const DWORD error = NameError(folderPath)) return error;
  std::wstring mask = Pattern.substr(slash + 1);
  if (mask.empty()) return ERROR_FILE_NOT_FOUND;
  // The mask goes into capitals because it is matched against keys, not against Name.
  CharUpperBuffW(mask.data(), static_cast<DWORD>(mask.size()));
  const std::wstring folderKey = Key(folderPath);
  const std::shared_ptr<TNode> folder = Node(folderKey);
  if (!folder || !folder->Folder) return ERROR_PATH_NOT_FOUND;
  WIN32_FIND_DATAW data;
  for (const wchar_t* dot : {L".", L".."}) {
    if (!Matches(mask.c_str(), dot)) continue;
    // "." and ".." report the searched folder's own times and no size, even at the root.
    Fill(dot, FILE_ATTRIBUTE_DIRECTORY, folder->Creation, folder->Access, folder->Write, 0, data);
    Found.push_back(data);
  }
  const std::wstring prefix = folderKey + L"\\";
  for (auto it = FNodes.lower_bound(prefix); it != FNodes.end() && it->first.compare(0, prefix.size(), prefix) == 0;
       ++it) {
    // Keys with another backslash past the prefix lie deeper down and are skipped, so only direct
    // children are listed.
    if (it->first.find(L'\\', prefix.size()) != std::wstring::npos) continue;
    if (!Matches(mask.c_str(), it->first.c_str() + prefix.size())) continue;
    const TNode& n = *it->second;
    // The match used the key, but the entry reports Name in its stored case.
    Fill(n.Name, n.Attributes, n.Creation, n.Access, n.Write, n.Data.size(), data);
    Found.push_back(data);
  }
  return Found.empty() ? ERROR_FILE_NOT_FOUND : 0;
}

std::wstring TMemFileSystem::KeyOf(const std::wstring& Path) { return Key(Path); }

std::vector<std::wstring> TMemFileSystem::KeysBelow(const std::wstring& Folder) const {
  std::lock_guard<TSpinLock> lock(FLock);
  // The prefix ends in a backslash, so Folder itself is neither listed here nor removed by
  // RemoveBelow.
  const std::wstring prefix = Key(Folder) + L"\\";
  std::vector<std::wstring> keys;
  for (auto it = FNodes.lower_bound(prefix); it != FNodes.end() && it->first.compare(0, prefix.size(), prefix) == 0;
       ++it)
    keys.push_back(it->first);
  return keys;
}

void TMemFileSystem::RemoveBelow(const std::wstring& Folder) {
  std::lock_guard<TSpinLock> lock(FLock);
  const std::wstring prefix = Key(Folder) + L"\\";
  // Removes without read-only or sharing checks; a handle still open keeps its node, now emptied,
  // and the bytes leave the budget.
  for (auto it = FNodes.lower_bound(prefix); it != FNodes.end() && it->first.compare(0, prefix.size(), prefix) == 0;) {
    FUsed -= it->second->Data.size();
    it->second->Data = {};
    it = FNodes.erase(it);
  }
}

uint64_t TMemFileSystem::Used() const {
  std::lock_guard<TSpinLock> lock(FLock);
  return FUsed;
}
