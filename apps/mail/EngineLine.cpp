/*
 * Builds the engine's command line for a CorvaneMail backup: BackupCommandLine quotes the engine
 * and the task file where needed, adds the switch naming the starting program and appends the
 * status switches from EngineSwitches.
 */
#include "apps/mail/EngineLine.h"

#include "foundation/CvUtils.h"
#include "foundation/EngineApi.h"
#include "foundation/StringUtils.h"

std::wstring EngineSwitches(int StatusPrompt, int WaitDelay, bool OnTop) {
  const wchar_t* word = EngineWord::Delay;
  switch (StatusPrompt) {
    case spWait: word = EngineWord::Wait; break;
    case spQuiet: word = EngineWord::Quiet; break;
    case spError: word = EngineWord::Error; break;
    case spSilent: word = EngineWord::Silent; break;
    default: break;
  }
  std::wstring text = FormatSwitchValue(EngineSwitch::Prompt, word);
  // Only spDelay and spError carry the seconds; with spWait, spQuiet or spSilent no wait switch is
  // written, whatever WaitDelay holds.
  if (StatusPrompt == spDelay || StatusPrompt == spError) text += FormatSwitchInt(EngineSwitch::Wait, WaitDelay);
  text += FormatSwitchValue(EngineSwitch::Status, OnTop ? L"ontop" : L"normal");
  // Hide and force end the text in every case.
  return text + FormatSwitch(EngineSwitch::Hide) + FormatSwitch(EngineSwitch::Force);
}

std::wstring BackupCommandLine(const std::wstring& Engine, const std::wstring& TaskFile, int StatusPrompt,
                               int WaitDelay, bool OnTop) {
  return QuoteIfNeeded(Engine, L" ") + L" " + QuoteIfNeeded(TaskFile, L" ") +
         FormatSwitchValue(EngineSwitch::StartApp, EngineWord::CorvaneMail) +
         EngineSwitches(StatusPrompt, WaitDelay, OnTop);
}
