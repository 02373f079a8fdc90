/*
 * Holds the table of fuzz targets, each with its input limit and whether it uses files, and the
 * helper that stores an input as a file for targets that read from disk. The table is built on the
 * first call and returned by reference after that.
 */
#include "tools/fuzz/Targets.h"

#include <windows.h>

#include "platform/Exceptions.h"
#include "platform/Handles.h"

const std::vector<TFuzzTarget>& FuzzTargets() {
  static const std::vector<TFuzzTarget> targets = {
      {L"gzheader", fuzz::GzHeader, 64 * 1024, true},
      {L"zipdir", fuzz::ZipDir, 64 * 1024, true},
      {L"ziplisting", fuzz::ZipListing, 64 * 1024, true},
      {L"aesstream", fuzz::AesStream, 16 * 1024, false},
      {L"ini", fuzz::Ini, 16 * 1024, true},
      {L"mo", fuzz::Mo, 16 * 1024, true},
      {L"svg", fuzz::Svg, 32 * 1024, false},
      {L"memzip", fuzz::MemZip, 64 * 1024, false},
      {L"smtpreply", fuzz::SmtpReply, 16 * 1024, false},
      {L"mailprofiles", fuzz::MailProfiles, 16 * 1024, true},
      {L"restorepreview", fuzz::RestorePreview, 64 * 1024, true},
  };
  return targets;
}

namespace fuzz {

std::wstring WriteInput(const std::wstring& Folder, const std::wstring& Name, const uint8_t* Data, size_t Size) {
  const std::wstring path = Folder + Name;
  // CREATE_ALWAYS replaces a file of the same name left by an earlier call.
  THandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD done = 0;
  // A file that cannot be opened and a write that stores fewer than Size bytes both raise
  // EWriteError naming the path.
  if (!file.Valid() || !WriteFile(file.Get(), Data, static_cast<DWORD>(Size), &done, nullptr) || done != Size)
    throw EWriteError(L"cannot write the input file " + path);
  return path;
}

}  // namespace fuzz
