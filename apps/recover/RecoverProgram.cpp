#include "apps/recover/RecoverProgram.h"

#include "apps/common/ProgramStart.h"
#include "apps/recover/RestoreMain.h"
#include "platform/Gettext.h"

int RunCorvaneRecover() {
  return RunProgram({.Title = N_(L"Restore Corvane files"),
                     .IconSets = {L"status", L"dialogs"},
                     .MainForm = [](const std::vector<std::wstring>& Args) -> std::unique_ptr<TForm> {
                       return std::make_unique<TMainForm>(Args);
                     }});
}
