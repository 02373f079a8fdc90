#pragma once
// The zip page's restore run, and the extraction of one entry for opening
// it. Both work on the page's listing (ZipListing.h).
//
// Beyond the promises of the run code:
// - every selected folder line and file line is checked (the entry name
//   rule and a canonical destination under the target) before any folder
//   is made for it; a refused line is an error of the run, which goes on;
// - an archive that cannot be opened or read is an error of the run (its
//   path in the log and in the details), its lines are passed over and the
//   run goes on with the next archive;
// - each encrypted entry is decrypted with its own AES key mode.
#include <string>

#include "apps/recover/CvFileList.h"
#include "apps/recover/RestoreRun.h"

// Restores the selected lines of List into Run.Target() (a mode routine of
// Run.Execute): the selected folder lines (and empty-folder lines when
// EmptyDirs) are created, the selected file lines extracted from the
// archive of the nearest archive line above them. CryptPwd and KeyMode are
// the listing's; the run asks for a password where none is known. Ends with
// the summary: "No files copied", "1 file copied", "%u files copied", or the
// detail box "%u files copied - %u errors" with two lines per error.
void RestoreZipFiles(TRestoreRun& Run, TFileTransferList& List, bool EmptyDirs, const std::string& CryptPwd,
                     int KeyMode);

// Extracts the file of line Line into TempDir (through a temporary file)
// for opening it; Path gets the file's path. Asks for the password of an
// encrypted file while CryptPwd is empty (no Skip), forgets it for a file
// that is not encrypted, and clears it after a wrong one (the error box is
// shown). False when nothing can be opened: no archive line above, the
// prompt not answered with OK, a wrong password, or a name that is no plain
// file name here (a device, a stream). True otherwise, also when the
// extraction failed (Path then does not exist).
bool ExtractToTemp(IRestorePort& Port, TFileTransferList& List, int Line, const std::wstring& TempDir,
                   std::string& CryptPwd, int KeyMode, std::wstring& Path);
