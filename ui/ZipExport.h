#pragma once
// A viewed file saved as a zip archive of its own.
#include <string>

// The file as the one compressed entry, under its bare name, of the zip
// archive ZipName, written beside it first and put in its place only when
// complete: an error (EZipError) leaves no trace and an existing archive
// as it was.
void ExportToZip(const std::wstring& FileName, const std::wstring& ZipName);
