// The archive the zip page's pictures show, written by our zip writer (in
// a file of its own: the writer's headers and the window's do not mix).
#include <windows.h>

#include <filesystem>
#include <string>

#include "archive/ZipWrite.h"
#include "tests/support/TestSupport.h"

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
    writer.AddFile(dir + L"\\src\\" + name, name, true);
  }
  for (const wchar_t* name : {L"photos\\a.jpg", L"photos\\b.jpg"}) {
    test::WriteBytes(dir + L"\\src\\" + name, "jpeg");
    writer.AddFile(dir + L"\\src\\" + name, name, false);
  }
  writer.WriteDirectory();
  return zip;
}
