// CorvaneHalt, which stops the running backup engine of this user.
#include <windows.h>

#include "apps/halt/HaltProgram.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return RunCorvaneHalt(); }
