#pragma once
// CorvaneRemove's start: the shipped program and its tests both call it.
// Its exit code is 0, or 1 when the user left without uninstalling.
int RunCorvaneRemove();
