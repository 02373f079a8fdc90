#pragma once
// The program's own folder for files it restores only to open them: one
// folder per process below %TEMP%\CvRecov, so that two running instances
// never delete each other's files. It goes with the process's window.
#include <string>

class TCvTempDir {
public:
  TCvTempDir() = default;
  // Removes the folder (Remove).
  ~TCvTempDir();
  TCvTempDir(const TCvTempDir&) = delete;
  TCvTempDir& operator=(const TCvTempDir&) = delete;

  // Creates the folder of this process (Base empty: the Windows temp
  // folder + "CvRecov"); false when it cannot be made, Path() then stays empty.
  bool Create(const std::wstring& Base = {});
  // The folder with a trailing delimiter, or empty.
  const std::wstring& Path() const { return FPath; }
  // Deletes everything in the folder; the folder stays. Junctions and
  // symbolic links are removed, never entered.
  bool Clear() const;
  // Deletes the folder with everything in it, and the common folder above
  // it when no other instance has a folder there any more.
  void Remove();

private:
  std::wstring FBase;
  std::wstring FPath;
};
