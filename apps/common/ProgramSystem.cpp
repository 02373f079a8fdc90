/*
 * Answers system questions from the real machine by default. SetProgramSystem swaps in another
 * IProgramSystem through TReplaceable, so callers of ProgramSystem, such as the settings folder's
 * USB test, can be given other answers.
 */
#include "apps/common/ProgramSystem.h"

#include "foundation/WinDevUtils.h"
#include "platform/Forms.h"
#include "platform/Replaceable.h"

namespace {

class TSystemAnswers : public IProgramSystem {
public:
  bool IsUsbDrive(const std::wstring& Path) override { return ::IsUsbDrive(Path); }
  int MonitorCount() override { return Screen.MonitorCount(); }
};
TSystemAnswers SystemAnswers;
TReplaceable<IProgramSystem> GProgramSystem{SystemAnswers};

}  // namespace

IProgramSystem& ProgramSystem() { return GProgramSystem.Get(); }
IProgramSystem* SetProgramSystem(IProgramSystem* System) { return GProgramSystem.Replace(System); }
