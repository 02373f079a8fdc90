#pragma once
// What the suite asks about the drive under a path: its kind, whether it is a
// local disk or lies on the network, its volume label, which drive carries a
// label, and whether the disk is attached through USB. Nothing here keeps
// state or raises.
//
// A path's drive is "C:" or, for a path beginning with two backslashes, its
// first two components ("\\server\share", "\\?\Volume{...}").
#include <windows.h>
#include <winioctl.h>

#include <string>

// The kinds of drive, as GetDriveKind gives them. A fixed disk on the USB bus
// counts as removable.
enum TDriveKind : int {
  dkUnknown = 0,
  dkNotMounted = 1,
  dkRemovable = 2,
  dkFixed = 3,
  dkRemote = 4,
  dkCdDvd = 5,
  dkRamdisk = 6
};

// Where a path lies, as GetPathLocation gives it.
enum TPathLocation : int {
  plUnknown = 0,    // unknown drive kind, or not mounted
  plLocal = 1,      // fixed disk, RAM disk or a volume GUID path
  plNoDrive = 2,    // the path names no drive (relative, or rooted at "\")
  plRemovable = 3,  // removable medium (also a USB fixed disk) or CD/DVD
  plNetwork = 4     // UNC path or remote drive
};

// The translated display name of a drive kind ("Fixed", "Removable", ...);
// "Unknown" for a value outside the table.
std::wstring DriveKindName(int Kind);

// The kind of the drive the path lies on (its drive and a backslash).
TDriveKind GetDriveKind(const std::wstring& Path);
TPathLocation GetPathLocation(const std::wstring& Path);
// A local fixed or removable disk, CD/DVD, RAM disk or volume GUID path.
bool IsLocalDrive(const std::wstring& Path);

// The volume label of the path's drive or share, without leading and
// trailing blanks. False, with Label set to the translated "not available",
// when the volume cannot be read or has no label: an empty label is never
// handed out, so no volume path is built from one.
bool GetDriveLabel(const std::wstring& Path, std::wstring& Label);
// The root ("E:\") of the first present drive from FirstDrive (0 for A:) up
// to Z: whose label equals Label, ignoring case as the user's locale does.
// Empty when none does, when FirstDrive is above 25 or when Label is empty.
std::wstring FindDriveByLabel(const std::wstring& Label, int FirstDrive);

// The fixed 40-byte head of the storage device descriptor of the path's
// volume (the strings it points to are not read). False, with Descriptor
// cleared, for a missing drive, a network path, a device that refuses the
// query or a path without a drive.
bool QueryStorageDevice(const std::wstring& Path, STORAGE_DEVICE_DESCRIPTOR& Descriptor);
// The path's disk is attached through USB.
bool IsUsbDrive(const std::wstring& Path);

namespace WinDevUtilsDetail {
// The two calls that ask the hardware, behind one seam: real USB disks are
// rare on test machines, and Wine reads a volume label only once per session.
class IDeviceCalls {
public:
  virtual ~IDeviceCalls() = default;
  // Opens the device (no access rights, shared for reading and writing) and
  // asks for its standard device property.
  virtual bool QueryDevice(const std::wstring& DeviceName, STORAGE_DEVICE_DESCRIPTOR& Descriptor) = 0;
  // The label of the volume at Root ("C:\"), as the system stores it.
  virtual bool ReadVolumeLabel(const std::wstring& Root, std::wstring& Label) = 0;
};
// The calls in use: the system's, unless a test put a double in their place.
IDeviceCalls& DeviceCalls();
// Puts Calls in place (nullptr: the system's again) and returns the ones that were.
IDeviceCalls* SetDeviceCalls(IDeviceCalls* Calls);
}  // namespace WinDevUtilsDetail
