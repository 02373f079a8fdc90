// The archive the zip page's pictures show, written by our zip writer (in
// a file of its own: the writer's headers and the window's do not mix).
#include <windows.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "archive/ZipWrite.h"
#include "tests/support/TestSupport.h"

namespace {

// Every file of the archive was last written at 2026-12-13 08:00:08 local time.
void SetKnownTime(const std::wstring& FileName) {
  const SYSTEMTIME local{2026, 12, 0, 13, 8, 0, 8, 0};
  SYSTEMTIME utc{};
  FILETIME time{};
  if (!TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc) || !SystemTimeToFileTime(&utc, &time))
    throw std::runtime_error("no file time");
  const HANDLE file = CreateFileW(FileName.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open the file");
  const BOOL written = SetFileTime(file, nullptr, nullptr, &time);
  CloseHandle(file);
  if (!written) throw std::runtime_error("cannot set the file time");
}

}  // namespace

// An archive with a folder of eight files (the marks) and one of two.
std::wstring MarksArchive() {
  const std::wstring dir = test::OutputDir() + L"\\zip-page";
  const std::wstring zip = dir + L"\\marks.zip";
  std::filesystem::remove_all(std::filesystem::path(dir));
  std::filesystem::create_directories(std::filesystem::path(dir + L"\\src\\documents"));
  std::filesystem::create_directories(std::filesystem::path(dir + L"\\src\\photos"));
  TZipWrite writer(zip, dir + L"\\src", "", 0, 65536);
  for (int i = 0; i < 8; ++i) {
    const std::wstring name = L"documents\\report-" + std::to_wstring(i) + L".txt";
    test::WriteBytes(dir + L"\\src\\" + name, std::string(static_cast<size_t>(100 * (i + 1)), 'r'));
    SetKnownTime(dir + L"\\src\\" + name);
    writer.AddFile(dir + L"\\src\\" + name, name, true);
  }
  for (const wchar_t* name : {L"photos\\a.jpg", L"photos\\b.jpg"}) {
    test::WriteBytes(dir + L"\\src\\" + name, "jpeg");
    writer.AddFile(dir + L"\\src\\" + name, name, false);
  }
  writer.WriteDirectory();
  return zip;
}
