// CorvaneLaunch, the engine's runs of backup groups under another account.
#include <windows.h>

#include "apps/launch/LaunchProgram.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return RunCorvaneLaunch(); }
