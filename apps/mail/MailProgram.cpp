#include "apps/mail/MailProgram.h"

#include "apps/common/ProgramPort.h"
#include "apps/common/ProgramStart.h"
#include "apps/mail/CmMain.h"
#include "apps/mail/MailSwitches.h"
#include "platform/Gettext.h"

int RunCorvaneMail() {
  return RunProgram({.Title = N_(L"Backup and restore of Thunderbird mail"),
                     .MainForm = [](const std::vector<std::wstring>& Args) -> std::unique_ptr<TForm> {
                       return std::make_unique<TMainForm>(Args);
                     },
                     .Unattended = [](TForm& Form) -> std::optional<int> {
                       if (!static_cast<TMainForm&>(Form).CheckForce()) return std::nullopt;
                       return 0;
                     },
                     .UnattendedAsked =
                         [](const std::vector<std::wstring>& Args) {
                           TMailStart start;
                           ReadMailCommandLine(Args, start);
                           return start.Force;
                         },
                     .ReportUnattendedError = [](const std::vector<std::wstring>&,
                                                 const std::wstring& Text) { ReportUnattendedEvent(Text); }});
}
