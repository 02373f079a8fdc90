#pragma once
// What every main window does with its place and its style at start, and
// with the keys every main window answers.
#include <windows.h>

#include "platform/Controls.h"

class TForm;

// With one monitor, a window stored where a second one used to be comes
// back into view; with several, the stored place is the user's choice.
void KeepOnMonitor(TForm& Form);

// A stored client size below the designed one opens at the designed one.
inline int AtLeastDesigned(int Stored, int Designed) { return Stored < Designed ? Designed : Stored; }

// The dark style: always with the switch /dark (UseDarkMode), else the
// system's choice when the suite file's [Config] DarkMode asks for it.
void ApplyProgramStyle(bool UseDarkMode);

// F1 opens the program's help at HelpTopic; the key then becomes 0. (F11
// every form answers itself: ConnectHintKey of ui/HintKey.)
void ProgramKeyDown(WORD& Key, TShiftState Shift, const wchar_t* HelpTopic);
