#include "apps/launch/LaunchProgram.h"

#include "apps/common/ProgramStart.h"
#include "apps/launch/LaunchMain.h"
#include "platform/Gettext.h"

int RunCorvaneLaunch() {
  return RunProgram({.Title = N_(L"Start Corvane under different user account"),
                     .Domains = {L"Units", L"dialogs-svg"},
                     .MainForm = [](const std::vector<std::wstring>& Args) -> std::unique_ptr<TForm> {
                       return std::make_unique<TMainForm>(Args);
                     },
                     .Unattended = [](TForm& Form) -> std::optional<int> {
                       if (!static_cast<TMainForm&>(Form).CheckForce()) return std::nullopt;
                       return 0;
                     }});
}
