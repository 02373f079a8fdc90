/*
 * Answers questions about the drive under a path by combining path-prefix rules with system
 * queries. GetPathLocation settles UNC, extended-length and volume GUID forms from the text alone
 * and hands drive-letter paths to GetDriveKind, which asks GetDriveTypeW and, for a fixed disk,
 * IsUsbDrive. The two calls that touch hardware, the device property query and the volume label
 * read, go through GDeviceCalls, which holds the system's implementation unless a test replaced
 * it.
 */
#include "foundation/WinDevUtils.h"

#include <cstring>

#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "platform/Gettext.h"
#include "platform/Handles.h"
#include "platform/Replaceable.h"

// QueryDevice passes sizeof(Descriptor) as the output size, so exactly this fixed head is filled
// and BusType is read from it; the check keeps that size from changing unnoticed.
static_assert(sizeof(STORAGE_DEVICE_DESCRIPTOR) == 40, "the descriptor head is 40 bytes");

namespace {

constexpr wchar_t PathDelim = L'\\';

// A text shorter than the prefix never matches; the comparison follows file-name rules through
// SameFileName.
bool StartsWithText(std::wstring_view S, std::wstring_view Prefix) {
  return S.size() >= Prefix.size() && SameFileName(S.substr(0, Prefix.size()), Prefix);
}

// Only an ASCII letter followed by a colon counts: "c:x" does, "1:" does not.
bool IsDriveLetterPath(std::wstring_view S) {
  return S.size() >= 2 && S[1] == L':' && ((S[0] >= L'A' && S[0] <= L'Z') || (S[0] >= L'a' && S[0] <= L'z'));
}

// Appends one backslash unless one already ends the text: "C:" gives "C:\", "C:\" stays, an empty
// text gives "\".
std::wstring WithDelimiter(std::wstring_view S) {
  std::wstring r(S);
  if (r.empty() || r.back() != PathDelim) r += PathDelim;
  return r;
}

// The path's drive followed by a backslash: "C:\", "\\server\share\".
std::wstring DriveRoot(const std::wstring& Path) { return WithDelimiter(ExtractFileDrive(Path)); }

// A drive without medium must not make Windows ask for a disk.
class TQuietErrors {
public:
  // The previous mode is saved in FOld and the destructor puts it back; the mode is per thread,
  // and copying is deleted so it is restored exactly once.
  TQuietErrors() { SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &FOld); }
  ~TQuietErrors() { SetThreadErrorMode(FOld, nullptr); }
  TQuietErrors(const TQuietErrors&) = delete;
  TQuietErrors& operator=(const TQuietErrors&) = delete;

private:
  DWORD FOld = 0;
};

class TSystemDeviceCalls : public WinDevUtilsDetail::IDeviceCalls {
public:
  bool QueryDevice(const std::wstring& DeviceName, STORAGE_DEVICE_DESCRIPTOR& Descriptor) override {
    // No read or write access is requested, only enough to send the property query, and sharing
    // both ways lets a volume in use still open.
    THandle device(CreateFileW(DeviceName.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                               nullptr));
    if (!device.Valid()) return false;
    STORAGE_PROPERTY_QUERY query{};
    query.PropertyId = StorageDeviceProperty;
    query.QueryType = PropertyStandardQuery;
    DWORD returned = 0;
    return DeviceIoControl(device.Get(), IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof(query), &Descriptor,
                           sizeof(Descriptor), &returned, nullptr) != 0;
  }

  bool ReadVolumeLabel(const std::wstring& Root, std::wstring& Label) override {
    // 255 characters are offered from a zeroed 256-element buffer, so the last element always
    // stays a terminator.
    wchar_t name[256] = {};
    // Held for the call only: an empty card reader or CD drive fails quietly instead of showing a
    // dialog.
    const TQuietErrors quiet;
    if (!GetVolumeInformationW(Root.c_str(), name, 255, nullptr, nullptr, nullptr, nullptr, 0)) return false;
    Label = name;
    return true;
  }
};

TSystemDeviceCalls GSystemDeviceCalls;
// Holds the system implementation until SetDeviceCalls puts a test double in place; GetDriveLabel
// and QueryStorageDevice read it on every call.
TReplaceable<WinDevUtilsDetail::IDeviceCalls> GDeviceCalls(GSystemDeviceCalls);

}  // namespace

namespace WinDevUtilsDetail {

IDeviceCalls& DeviceCalls() { return GDeviceCalls.Get(); }

IDeviceCalls* SetDeviceCalls(IDeviceCalls* Calls) { return GDeviceCalls.Replace(Calls); }

}  // namespace WinDevUtilsDetail

std::wstring DriveKindName(int Kind) {
  switch (Kind) {
    case dkNotMounted: return _(L"Not mounted");
    case dkRemovable: return _(L"Removable");
    case dkFixed: return _(L"Fixed");
    case dkRemote: return _(L"Remote");
    case dkCdDvd: return _(L"CD/DVD");
    case dkRamdisk: return _(L"Ramdisk");
    default: return _(L"Unknown");
  }
}

TDriveKind GetDriveKind(const std::wstring& Path) {
  // GetDriveTypeW wants a root with a trailing backslash: "D:\data\x.txt" becomes "D:\".
  const std::wstring root = DriveRoot(Path);
  switch (GetDriveTypeW(root.c_str())) {
    case DRIVE_NO_ROOT_DIR: return dkNotMounted;
    case DRIVE_REMOVABLE: return dkRemovable;
    // A fixed disk whose bus turns out to be USB is reported as dkRemovable.
    case DRIVE_FIXED: return IsUsbDrive(root) ? dkRemovable : dkFixed;
    case DRIVE_REMOTE: return dkRemote;
    case DRIVE_CDROM: return dkCdDvd;
    case DRIVE_RAMDISK: return dkRamdisk;
    default: return dkUnknown;
  }
}

TPathLocation GetPathLocation(const std::wstring& Path) {
  // The trailing backslash lets a bare "\\?\UNC" match the prefix below and turns a bare "C:" into
  // a root.
  std::wstring path = WithDelimiter(Path);
  // An extended-length path lies where its plain form does.
  if (StartsWithText(path, L"\\\\?\\UNC\\")) return plNetwork;
  // "\\?\C:\data" is read as "C:\data\"; a "\\?\Volume{...}" path keeps its prefix and is matched
  // further on.
  if (StartsWithText(path, L"\\\\?\\") && IsDriveLetterPath(std::wstring_view(path).substr(4))) path.erase(0, 4);

  const std::wstring drive = ExtractFileDrive(path);
  if (drive.empty()) return plNoDrive;
  if (StartsWithText(drive, L"\\\\?\\Volume{")) return plLocal;
  // Any other drive beginning with two backslashes is a share, so no device is asked.
  if (drive.size() >= 2 && drive[0] == PathDelim && drive[1] == PathDelim) return plNetwork;
  switch (GetDriveKind(path)) {
    case dkRemovable:
    case dkCdDvd: return plRemovable;
    case dkRemote: return plNetwork;
    case dkFixed:
    case dkRamdisk: return plLocal;
    default: return plUnknown;
  }
}

bool IsLocalDrive(const std::wstring& Path) {
  const TPathLocation location = GetPathLocation(Path);
  return location == plLocal || location == plRemovable;
}

bool GetDriveLabel(const std::wstring& Path, std::wstring& Label) {
  std::wstring label;
  if (GDeviceCalls.Get().ReadVolumeLabel(DriveRoot(Path), label)) {
    // Only spaces pad a label; Trim would take other characters too.
    Label = TrimTrailingChar(TrimLeadingChar(label, L' '), L' ');
    // "  DATA  " becomes "DATA"; a label of blanks only ends empty and is reported as not
    // available.
    if (!Label.empty()) return true;
  }
  Label = _(L"not available");
  return false;
}

std::wstring FindDriveByLabel(const std::wstring& Label, int FirstDrive) {
  if (Label.empty() || FirstDrive > 25) return {};
  const DWORD drives = GetLogicalDrives();
  for (int i = FirstDrive < 0 ? 0 : FirstDrive; i <= 25; ++i) {
    // Bit i of the mask is drive 'A'+i: a mask of 0x14 has bits 2 and 4, so only C: and E: are
    // tried.
    if (!(drives & (1u << i))) continue;
    const std::wstring root{static_cast<wchar_t>(L'A' + i), L':', PathDelim};
    std::wstring label;
    // Drives without medium or label are skipped, since GetDriveLabel never returns an empty label
    // as valid.
    if (!GetDriveLabel(root, label)) continue;
    if (CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, label.c_str(), static_cast<int>(label.size()),
                       Label.c_str(), static_cast<int>(Label.size())) == CSTR_EQUAL)
      return root;
  }
  return {};
}

bool QueryStorageDevice(const std::wstring& Path, STORAGE_DEVICE_DESCRIPTOR& Descriptor) {
  std::memset(&Descriptor, 0, sizeof(Descriptor));
  std::wstring device;
  // ExtractFileDrive keeps the first two components, so "\\?\Volume{...}\dir" asks the volume
  // itself.
  if (Path.size() >= 2 && Path[0] == PathDelim && Path[1] == PathDelim) {
    // The volume itself: "\\?\Volume{...}" or "\\?\C:", never a folder on it.
    device = ExtractFileDrive(Path);
  } else if (IsDriveLetterPath(Path)) {
    // "E:\photos" becomes the device name "\\.\E:".
    device = L"\\\\.\\" + Path.substr(0, 2);
  } else {
    return false;
  }
  if (!GDeviceCalls.Get().QueryDevice(device, Descriptor)) {
    // Cleared again because a failed query may have written part of the descriptor.
    std::memset(&Descriptor, 0, sizeof(Descriptor));
    return false;
  }
  return true;
}

bool IsUsbDrive(const std::wstring& Path) {
  STORAGE_DEVICE_DESCRIPTOR descriptor;
  // BusType is read only after a successful query; QueryStorageDevice clears the descriptor first,
  // so it needs no initialiser.
  return QueryStorageDevice(Path, descriptor) && descriptor.BusType == BusTypeUsb;
}
