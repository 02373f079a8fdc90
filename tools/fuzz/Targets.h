#pragma once
// The fuzzer's targets: each feeds one input to the code path a user's file
// takes, in memory or through files in its run folder. A target checks
// nothing itself; the fuzzer takes a crash, a hang, an exception that is
// not one of ours (Exception) or a file written outside the run folder as
// a fault.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "apps/recover/PreviewList.h"

struct TFuzzTarget {
  const wchar_t* Name;
  // Folder: the run folder (with a trailing backslash), empty before every
  // input and emptied after it; the target may write anything below it.
  void (*Run)(const uint8_t* Data, size_t Size, const std::wstring& Folder);
  size_t MaxLength;  // longer inputs are cut
  bool UsesFiles;    // false: in memory only, the folder is not checked
};

// Every target, in the order the CI run takes them.
const std::vector<TFuzzTarget>& FuzzTargets();

// What the targets share.
namespace fuzz {
// The password of the seed corpora's encrypted files.
inline constexpr char Password[] = "corvane fuzz";
// Writes the input as a file of the run folder; raises EWriteError.
std::wstring WriteInput(const std::wstring& Folder, const std::wstring& Name, const uint8_t* Data, size_t Size);
// The preview dialog over a list: every choice of "Show directories", every
// row as the list draws it, and a search through the rows shown.
void ShowPreviewList(TPreviewOptions Options, const TPreviewList& List);

void GzHeader(const uint8_t* Data, size_t Size, const std::wstring& Folder);
void ZipDir(const uint8_t* Data, size_t Size, const std::wstring& Folder);
void ZipListing(const uint8_t* Data, size_t Size, const std::wstring& Folder);
void RestorePreview(const uint8_t* Data, size_t Size, const std::wstring& Folder);
void AesStream(const uint8_t* Data, size_t Size, const std::wstring& Folder);
void Ini(const uint8_t* Data, size_t Size, const std::wstring& Folder);
void Mo(const uint8_t* Data, size_t Size, const std::wstring& Folder);
void Svg(const uint8_t* Data, size_t Size, const std::wstring& Folder);
void MemZip(const uint8_t* Data, size_t Size, const std::wstring& Folder);
void SmtpReply(const uint8_t* Data, size_t Size, const std::wstring& Folder);
void MailProfiles(const uint8_t* Data, size_t Size, const std::wstring& Folder);
}  // namespace fuzz
