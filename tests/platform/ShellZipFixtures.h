#pragma once
// The zip archives the shell controls' tests look into.
#include <string>

// Writes into Dir: archive.zip (top.txt, docs\readme.txt, docs\deep\x.txt
// and the empty folder empty\), bad.zip (no archive at all) and names.zip
// (its names encrypted).
void WriteShellZipFixtures(const std::wstring& Dir);
