// Targets with faults planted on purpose, for the fuzzer's own test
// (FuzzHarnessTest.cpp): linked instead of the real targets into
// fuzz_planted.exe.
#include <windows.h>

#include <cstring>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/Classes.h"
#include "platform/Exceptions.h"
#include "tools/fuzz/Targets.h"

namespace {

bool Starts(const uint8_t* Data, size_t Size, std::string_view Text) {
  return Size >= Text.size() && std::memcmp(Data, Text.data(), Text.size()) == 0;
}

volatile uint8_t Sink;

// A record of a 4-byte length and that many bytes, whose length is checked
// against the whole input instead of what follows the length field.
void Length(const uint8_t* Data, size_t Size, const std::wstring&) {
  if (Size < 4) return;
  const uint32_t length = Data[0] | Data[1] << 8 | Data[2] << 16 | uint32_t{Data[3]} << 24;
  if (length > Size) return;
  for (uint32_t i = 0; i < length; ++i) Sink = Data[4 + i];
}

// The same record read back from its file in the run folder, as a parser
// reading through the file layer does: the length field, then the record at
// its offset into a buffer of the file's size.
void FileLength(const uint8_t* Data, size_t Size, const std::wstring& Folder) {
  const std::wstring name = fuzz::WriteInput(Folder, L"record.bin", Data, Size);
  const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  LARGE_INTEGER size{}, offset{};
  uint8_t field[4];
  DWORD done = 0;
  if (GetFileSizeEx(file, &size) && ReadFile(file, field, 4, &done, nullptr) && done == 4) {
    const uint32_t length = field[0] | field[1] << 8 | field[2] << 16 | uint32_t{field[3]} << 24;
    std::vector<uint8_t> record(static_cast<size_t>(size.QuadPart) - 4);
    offset.QuadPart = 4;
    if (length <= size.QuadPart && SetFilePointerEx(file, offset, nullptr, FILE_BEGIN) &&
        ReadFile(file, record.data(), static_cast<DWORD>(record.size()), &done, nullptr)) {
      for (uint32_t i = 0; i < length; ++i) Sink = record[i];
    }
  }
  CloseHandle(file);
}

// The record again, read back from its file through the stream classes
// the product reads its files with.
void StreamLength(const uint8_t* Data, size_t Size, const std::wstring& Folder) {
  TFileStream stream(fuzz::WriteInput(Folder, L"record.bin", Data, Size), fmOpenRead | fmShareDenyWrite);
  uint8_t field[4];
  stream.ReadBuffer(field, 4);
  const uint32_t length = field[0] | field[1] << 8 | field[2] << 16 | uint32_t{field[3]} << 24;
  if (length > stream.Size()) return;
  std::vector<uint8_t> record(static_cast<size_t>(stream.Size() - 4));
  stream.ReadBuffer(record.data(), static_cast<int64_t>(record.size()));
  for (uint32_t i = 0; i < length; ++i) Sink = record[i];
}

void Planted(const uint8_t* Data, size_t Size, const std::wstring& Folder) {
  if (Starts(Data, Size, "OVER")) Sink = Data[Size];
  // A parser caught in a loop: it takes the processor for ever.
  if (Starts(Data, Size, "HANG"))
    for (;;) Sink = static_cast<uint8_t>(Sink + 1);
  // A parser waiting for something that never comes: it takes no processor
  // time, so only the clock's bound ends it.
  if (Starts(Data, Size, "BLOCK"))
    for (;;) Sleep(50);
  if (Starts(Data, Size, "THROW")) throw std::runtime_error("not ours");
  if (Starts(Data, Size, "OURS")) throw EStreamError(L"ours");
  if (Starts(Data, Size, "ESCAPE")) fuzz::WriteInput(Folder + L"..\\", L"escaped.txt", Data, Size);
  if (Starts(Data, Size, "TEMP")) {
    wchar_t temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temp);
    fuzz::WriteInput(temp, L"left.tmp", Data, Size);
  }
  if (Starts(Data, Size, "WRITE")) fuzz::WriteInput(Folder, L"inside.txt", Data, Size);
}

}  // namespace

const std::vector<TFuzzTarget>& FuzzTargets() {
  static const std::vector<TFuzzTarget> targets = {{L"length", Length, 1024, false},
                                                   {L"filelength", FileLength, 1024, true},
                                                   {L"streamlength", StreamLength, 1024, true},
                                                   {L"planted", Planted, 1024, true}};
  return targets;
}

namespace fuzz {

std::wstring WriteInput(const std::wstring& Folder, const std::wstring& Name, const uint8_t* Data, size_t Size) {
  const std::wstring path = Folder + Name;
  const HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD done = 0;
  if (h != INVALID_HANDLE_VALUE) {
    WriteFile(h, Data, static_cast<DWORD>(Size), &done, nullptr);
    CloseHandle(h);
  }
  return path;
}

}  // namespace fuzz
