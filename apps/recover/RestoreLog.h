#pragma once
// The restore log: the lines of one run, saved to the log file when the
// run ends (and when it is stopped), replacing the log of the run before.
//
//   CorvaneRecover - 64-bit (Version 5.11.0.0)
//     ==> Start: <date and time>
//     Restore: D:\backup\a.txt.gz to C:\restored\         (the mode's lines)
//     ==> End: <date and time>
//
// The file is UTF-8 with a byte-order mark, written to a temporary file
// beside it that replaces it only when complete. The log viewer's error
// navigation looks for "  *** ", its section navigation for the first line.
#include <string>
#include <vector>

class TRestoreLog {
public:
  void Clear() { FLines.clear(); }
  // A line as it stands.
  void Add(std::wstring Line) { FLines.push_back(std::move(Line)); }
  // A line of the mode routines: two blanks in front.
  void AddLine(const std::wstring& Text) { FLines.push_back(L"  " + Text); }
  // The program line and the start line.
  void AddHeader();
  void AddEnd();
  const std::vector<std::wstring>& Lines() const { return FLines; }
  // Raises EWriteError with the system's reason; the file is then as it was.
  void SaveToFile(const std::wstring& FileName) const;

private:
  std::vector<std::wstring> FLines;
};
