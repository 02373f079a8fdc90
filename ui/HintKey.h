#pragma once
// F11 in the suite's windows: a self-closing box that reads out what a
// control is for, so that a screen reader's user can ask for it.
#include <string>

class TControl;

// How a window reads out its controls. hrRadioGroup: a window whose options
// sit in radio groups names the group for each of its buttons.
enum THintRule { hrControl, hrRadioGroup };

// The text F11 tells of Control: an edit's text hint, else the control's
// hint, else a labelled edit's label caption. Under hrRadioGroup a control
// inside a radio group tells the group's caption instead.
std::wstring HintOrLabel(const TControl& Control, THintRule Rule = hrControl);

// Shows that text in a message box of type mdtCustom; nothing without a
// control or without a text.
void ShowHintOrLabel(const TControl* Control, THintRule Rule = hrControl);

// Makes F11 on every form show the focused control's text, a radio group's
// buttons read out by the group's caption (Application.OnHintKey). The
// start of a program calls it once.
void ConnectHintKey();
