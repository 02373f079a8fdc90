#include "foundation/WinDevUtils.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tests/foundation/DeviceCallsDouble.h"
#include "tests/support/TestSupport.h"

namespace {

// A drive letter no drive of this system uses.
std::wstring UnusedDrive() {
  const DWORD drives = GetLogicalDrives();
  for (int i = 25; i >= 3; --i)
    if (!(drives & (1u << i))) return std::wstring{static_cast<wchar_t>(L'A' + i), L':'};
  return {};
}

TEST(Drives, WhereAPathLies) {
  const std::wstring unused = UnusedDrive();
  ASSERT_FALSE(unused.empty());
  const struct {
    std::wstring Path;
    TPathLocation Location;
  } cases[] = {
      {L"C:\\data", plLocal},
      {L"c:", plLocal},
      {L"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\x", plLocal},
      {L"\\\\?\\C:\\data", plLocal},
      {L"\\\\server\\share\\x", plNetwork},
      {L"\\\\server", plNetwork},
      {L"\\\\?\\UNC\\server\\share\\x", plNetwork},
      {L"data\\x", plNoDrive},
      {L"\\data", plNoDrive},
      {L"", plNoDrive},
      {unused + L"\\data", plUnknown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path);
    EXPECT_EQ(GetPathLocation(c.Path), c.Location);
    EXPECT_EQ(IsLocalDrive(c.Path), c.Location == plLocal || c.Location == plRemovable);
  }
  EXPECT_EQ(GetDriveKind(L"C:\\data"), dkFixed);
  EXPECT_EQ(GetDriveKind(unused + L"\\"), dkNotMounted);
  EXPECT_EQ(DriveKindName(dkCdDvd), L"CD/DVD");
  EXPECT_EQ(DriveKindName(42), L"Unknown");
}

// What the system answers about its own disks: Wine's disks are never on USB.
TEST(Drives, StorageDeviceOfARealDrive) {
  STORAGE_DEVICE_DESCRIPTOR d;
  if (QueryStorageDevice(L"C:\\data", d)) {
    EXPECT_NE(d.BusType, BusTypeUsb);
  }
  EXPECT_FALSE(IsUsbDrive(L"C:\\"));

  std::memset(&d, 0xAB, sizeof(d));
  EXPECT_FALSE(QueryStorageDevice(UnusedDrive() + L"\\", d));
  EXPECT_EQ(d.BusType, 0);
  EXPECT_EQ(d.Size, 0u);
}

// The storage query replaced at its device boundary: which device is asked,
// and what a USB answer makes of a fixed disk.
class UsbDrives : public testing::Test {
protected:
  void SetUp() override {
    Asked.clear();
    Answer = true;
    Bus = BusTypeUsb;
  }

  const TDeviceCallsDouble Calls{[](const std::wstring& device, STORAGE_DEVICE_DESCRIPTOR& d) {
                                   Asked.push_back(device);
                                   d.BusType = Bus;
                                   d.Size = sizeof(d);
                                   return Answer;
                                 },
                                 nullptr};

  static inline std::vector<std::wstring> Asked;
  static inline bool Answer = true;
  static inline STORAGE_BUS_TYPE Bus = BusTypeUsb;
};

TEST_F(UsbDrives, AFixedUsbDiskIsRemovable) {
  EXPECT_EQ(GetDriveKind(L"C:\\data\\x"), dkRemovable);
  EXPECT_EQ(GetPathLocation(L"C:\\data"), plRemovable);
  EXPECT_TRUE(IsLocalDrive(L"C:\\data"));
  Bus = BusTypeSata;
  EXPECT_EQ(GetDriveKind(L"C:\\data\\x"), dkFixed);
  EXPECT_EQ(Asked, std::vector<std::wstring>(4, L"\\\\.\\C:"));
}

TEST_F(UsbDrives, TheVolumeIsAskedNeverAFolder) {
  const struct {
    std::wstring Path, Device;
  } cases[] = {
      {L"e:\\Corvane\\", L"\\\\.\\e:"},
      {L"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\",
       L"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}"},
      {L"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\Corvane\\",
       L"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path);
    Asked.clear();
    EXPECT_TRUE(IsUsbDrive(c.Path));
    EXPECT_EQ(Asked, std::vector<std::wstring>{c.Device});
  }
  // A path without a drive names no device at all.
  Asked.clear();
  EXPECT_FALSE(IsUsbDrive(L"data\\x"));
  EXPECT_TRUE(Asked.empty());

  Answer = false;
  STORAGE_DEVICE_DESCRIPTOR d;
  EXPECT_FALSE(QueryStorageDevice(L"e:\\", d));
  EXPECT_EQ(d.BusType, 0);
}

TEST(Drives, LabelsOfRealDrives) {
  std::wstring label;
  EXPECT_FALSE(GetDriveLabel(UnusedDrive() + L"\\Backup", label));
  EXPECT_EQ(label, L"not available");
  // A drive without label (C: of the test prefix has none) gives no label at
  // all, so no volume path is ever built from an empty one.
  if (GetDriveLabel(L"C:\\Backup", label)) {
    EXPECT_FALSE(label.empty());
    EXPECT_NE(label.front(), L' ');
    EXPECT_NE(label.back(), L' ');
  } else {
    EXPECT_EQ(label, L"not available");
  }
  EXPECT_EQ(FindDriveByLabel(L"", 0), L"");
}

// Wine reads a volume label once per session: the label read is replaced at
// its system boundary. The test prefix has the drives C: and Z:.
class VolumeLabels : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(GetLogicalDrives() & ((1u << 2) | (1u << 25)), (1u << 2) | (1u << 25));
    Labels.clear();
    Asked.clear();
  }

  const TDeviceCallsDouble Calls{nullptr, [](const std::wstring& root, std::wstring& label) {
                                   Asked.push_back(root);
                                   const auto it = Labels.find(root);
                                   if (it == Labels.end()) return false;
                                   label = it->second;
                                   return true;
                                 }};

  static inline std::map<std::wstring, std::wstring> Labels;  // by root; a missing root cannot be read
  static inline std::vector<std::wstring> Asked;
};

TEST_F(VolumeLabels, LabelsAreTrimmedAndNeverEmpty) {
  const struct {
    const wchar_t* Stored;
    bool Ok;
    const wchar_t* Label;
  } cases[] = {
      {L"USB", true, L"USB"},
      {L"  My Disk  ", true, L"My Disk"},
      {L"", false, L"not available"},
      {L"   ", false, L"not available"},
      {nullptr, false, L"not available"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Stored ? c.Stored : L"(unreadable)");
    Labels.clear();
    if (c.Stored) Labels[L"E:\\"] = c.Stored;
    std::wstring label;
    EXPECT_EQ(GetDriveLabel(L"E:\\Backup\\x", label), c.Ok);
    EXPECT_EQ(label, c.Label);
  }
  Labels = {{L"\\\\server\\share\\", L"Share"}};
  std::wstring label;
  EXPECT_TRUE(GetDriveLabel(L"\\\\server\\share\\dir\\x", label));
  EXPECT_EQ(label, L"Share");
}

TEST_F(VolumeLabels, TheFirstMatchingDriveFromTheStartIndex) {
  const struct {
    const wchar_t* LabelC;  // null: cannot be read
    const wchar_t* LabelZ;
    const wchar_t* Wanted;
    int FirstDrive;
    const wchar_t* Root;
  } cases[] = {
      // Two drives with one label: the lower letter, ignoring case.
      {L" Backup ", L"BACKUP", L"backup", 0, L"C:\\"},
      {L" Backup ", L"BACKUP", L"Backup", 2, L"C:\\"},
      {L" Backup ", L"BACKUP", L"Backup", 3, L"Z:\\"},
      {L" Backup ", L"BACKUP", L"Backup", 26, L""},
      {L" Backup ", L"BACKUP", L"Back", 0, L""},
      // An unreadable drive is passed over.
      {nullptr, L"USB", L"usb", 0, L"Z:\\"},
      // An empty label matches no drive, not even one without a label.
      {L"", L"", L"", 0, L""},
      {nullptr, L"", L"", 0, L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Wanted << " from " << c.FirstDrive);
    Labels.clear();
    if (c.LabelC) Labels[L"C:\\"] = c.LabelC;
    if (c.LabelZ) Labels[L"Z:\\"] = c.LabelZ;
    EXPECT_EQ(FindDriveByLabel(c.Wanted, c.FirstDrive), c.Root);
  }
  // Only present drives from the start index on are asked.
  Asked.clear();
  FindDriveByLabel(L"none", 3);
  for (const auto& root : Asked) {
    SCOPED_TRACE(root);
    EXPECT_GE(root[0], L'D');
    EXPECT_TRUE(GetLogicalDrives() & (1u << (root[0] - L'A')));
  }
}

}  // namespace
