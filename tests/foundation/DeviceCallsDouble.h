#pragma once
// The device calls of WinDevUtils for the lifetime of the object: those a
// test gives, the ones in place before (the system's) for the others.
#include "foundation/WinDevUtils.h"

class TDeviceCallsDouble : public WinDevUtilsDetail::IDeviceCalls {
public:
  using TQueryDevice = bool (*)(const std::wstring& DeviceName, STORAGE_DEVICE_DESCRIPTOR& Descriptor);
  using TReadVolumeLabel = bool (*)(const std::wstring& Root, std::wstring& Label);

  TDeviceCallsDouble(TQueryDevice Query, TReadVolumeLabel ReadLabel)
      : FQuery(Query), FReadLabel(ReadLabel), FPrevious(WinDevUtilsDetail::SetDeviceCalls(this)) {}
  ~TDeviceCallsDouble() override { WinDevUtilsDetail::SetDeviceCalls(FPrevious); }
  TDeviceCallsDouble(const TDeviceCallsDouble&) = delete;
  TDeviceCallsDouble& operator=(const TDeviceCallsDouble&) = delete;

  bool QueryDevice(const std::wstring& DeviceName, STORAGE_DEVICE_DESCRIPTOR& Descriptor) override {
    return FQuery ? FQuery(DeviceName, Descriptor) : FPrevious->QueryDevice(DeviceName, Descriptor);
  }
  bool ReadVolumeLabel(const std::wstring& Root, std::wstring& Label) override {
    return FReadLabel ? FReadLabel(Root, Label) : FPrevious->ReadVolumeLabel(Root, Label);
  }

private:
  TQueryDevice FQuery;
  TReadVolumeLabel FReadLabel;
  IDeviceCalls* FPrevious;
};
