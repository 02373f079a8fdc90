// Stands in for the program a file type is associated with: it records the
// file the shell handed over, so a test sees what was opened. Its first
// argument is copied to opened.bin beside this program and its path
// written to opened.txt (UTF-16) once the copy is done.
#include <windows.h>

#include <string>

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring folder = self;
  folder.resize(folder.find_last_of(L'\\') + 1);
  if (!CopyFileW(argv[1], (folder + L"opened.bin").c_str(), FALSE)) return 3;
  const std::wstring path = argv[1];
  HANDLE file = CreateFileW((folder + L"opened.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 4;
  DWORD written = 0;
  const auto size = static_cast<DWORD>(path.size() * sizeof(wchar_t));
  const bool ok = WriteFile(file, path.data(), size, &written, nullptr) && written == size;
  CloseHandle(file);
  return ok ? 0 : 5;
}
