/*
 * Builds three zip files with a test helper and writes their bytes into the given directory: a
 * valid archive with nested entries and an empty folder, plain text that is no archive, and an
 * archive with an encrypted entry name.
 */
#include "tests/platform/ShellZipFixtures.h"

#include "tests/archive/ZipTestArchive.h"

void WriteShellZipFixtures(const std::wstring& Dir) {
  test::WriteBytes(Dir + L"\\archive.zip",
                   ziptest::BuildZip({{"top.txt", "top"},
                                      {"docs/readme.txt", "readme text"},
                                      {"docs/deep/x.txt", "x"},
                                      {"empty/", "", ZipMethodStored, 0, FILE_ATTRIBUTE_DIRECTORY}})
                       .Bytes);
  test::WriteBytes(Dir + L"\\bad.zip", "this is no zip archive");
  ziptest::TItem secret("hidden/name.txt", "x");
  secret.EncryptName = true;
  test::WriteBytes(Dir + L"\\names.zip", ziptest::BuildZip({secret}).Bytes);
}
