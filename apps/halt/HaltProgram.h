#pragma once
// CorvaneHalt's start: stops the running engine of this user and ends with
// exit code 0.
int RunCorvaneHalt();
