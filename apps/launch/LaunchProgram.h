#pragma once
// CorvaneLaunch's start: the shipped program and its test build both call
// it. With /force it runs the named groups without a window and ends; its
// exit code is 0 either way, the run's outcome being in its log and mail.
int RunCorvaneLaunch();
