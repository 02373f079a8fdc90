#pragma once
// What the programs ask of the machine that Wine cannot show: whether a
// folder lies on a USB drive, and how many monitors there are. The system's
// answers serve unless a test puts its own in place.
#include <string>

class IProgramSystem {
public:
  virtual ~IProgramSystem() = default;
  virtual bool IsUsbDrive(const std::wstring& Path) = 0;
  virtual int MonitorCount() = 0;
};

IProgramSystem& ProgramSystem();
// Puts System in place (nullptr: the system's own again); returns the one before.
IProgramSystem* SetProgramSystem(IProgramSystem* System);
