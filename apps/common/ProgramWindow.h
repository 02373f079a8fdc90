#pragma once
// What every main window does at its start, with its place and its style,
// and with the keys every main window answers.
#include <windows.h>

#include <functional>

#include "platform/Controls.h"
#include "platform/Forms.h"

// The form of a main window of its designed size at its designed place,
// which the user can minimise and close but not resize; its key preview
// gives StartMainWindow the F1 key.
TFormArgs FixedMainWindowArgs(const wchar_t* Caption, int ClientWidth, int ClientHeight, int Left, int Top);

// The start of a main window once its controls exist and its icon lists
// hold their pictures: its texts translated, the language's formats, the
// icon lists drawn at the form's DPI (the form redraws them at each DPI it
// moves to), the static texts in the tab order while a screen reader runs.
// ScaleControls(NewDPI) then fits what the form does not scale itself, now
// and after each move to another DPI. With a HelpTopic, F1 opens the help
// there (ProgramKeyDown); a window that answers more keys passes nullptr and
// calls ProgramKeyDown from its own key handler.
void StartMainWindow(TForm& Form, const wchar_t* HelpTopic, std::function<void(int NewDPI)> ScaleControls);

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
