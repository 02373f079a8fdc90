#pragma once
// The demo backup folder: what a user's backup folder holds after a few
// runs of the engine, written with our own engine code (gz, gze, enc and
// zip writers), small but realistic:
//
//   report.docx.gz    a document, compressed
//   photo.jpg.gze     a picture, compressed and encrypted with the password
//   notes.txt.enc     a text, encrypted with the password
//   letter.odt.zip    one packed file, marked as such as the engine does
//   mail.zip          several mails in folders and an empty folder; the
//                     restore program copies it unchanged
//   readme.txt        a plain copy
//   older\            older copies: report.docx.gz and readme.txt
//   manifest.sha256   the manifest (below); it lists neither itself nor
//                     anything else that is no restored file
//
// The manifest has one line per file as a restore gives it, in the format
// of sha256sum: 64 lower-case hex digits of the SHA-256 of the restored
// content, two blanks, the path of the restored file relative to the
// restore folder with "/" between folders, then LF; UTF-8, no byte-order
// mark. The lines: report.docx, photo.jpg, notes.txt, letter.odt, mail.zip
// (the archive itself), readme.txt, older/report.docx, older/readme.txt.
// So `cd RESTORED && sha256sum -c MANIFEST` checks a whole-folder restore;
// the lines without "/" are the files of the folder itself.
#include <string>
#include <vector>

// The names of the backup's files, relative to its folder ("\" between
// folders), in the order they are written.
std::vector<std::wstring> DemoBackupFiles();
constexpr const wchar_t* kDemoManifest = L"manifest.sha256";

// Writes the demo backup into Dir (created when missing; files of the same
// names are replaced). Raises Exception with a message on any failure.
void WriteDemoBackup(const std::wstring& Dir, const std::string& Password);

// The SHA-256 of a file's content as 64 lower-case hex digits; raises
// Exception when the file cannot be read.
std::string FileSha256(const std::wstring& FileName);
