#pragma once
// CorvaneRecover's command line: it only says what the window shows first.
#include <string>
#include <vector>

#include "apps/recover/RecoverSettings.h"

// What the command line asks for, over the stored mode and source.
struct TRecoverStart {
  int RMode = rmDirs;
  bool ZipMode = false;
  bool UseDarkMode = false;
  std::wstring Source;                 // the folder page's folder
  std::wstring ZipArchive;             // for edZipArchive; empty: keep the stored one
  bool ZipFileMode = false;            // rbZipFile is to be selected
  std::vector<std::wstring> FileList;  // names to preselect in the list
};

// Reads the program's arguments (without its own name) over Start, which
// holds the stored mode and source. Switches dir, sched, zip, path:FOLDER
// and dark, matched by prefix in that order; every other argument names a
// file: the first one whole, later ones by their name only.
void ReadRecoverCommandLine(const std::vector<std::wstring>& Args, TRecoverStart& Start);
