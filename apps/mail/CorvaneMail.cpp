// CorvaneMail, the backup of Thunderbird's mail data through the engine.
#include <windows.h>

#include "apps/mail/MailProgram.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return RunCorvaneMail(); }
