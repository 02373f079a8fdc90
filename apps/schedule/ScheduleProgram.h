#pragma once
// CorvaneSchedule's start: the shipped program and its test build both call
// it. With a schedule's name it runs that schedule's step without a window
// and ends; its exit code is 0 either way, the step's result is told in its
// reports.
int RunCorvaneSchedule();
