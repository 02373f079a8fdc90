#pragma once
// CorvaneRecover's start: the shipped program and its test build both call
// it. The program has no unattended mode; its command line only says what
// the window shows.
int RunCorvaneRecover();
