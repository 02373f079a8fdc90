#include "apps/recover/CvFileList.h"

#include <windows.h>

#include <algorithm>

#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "platform/Format.h"
#include "platform/Gettext.h"

namespace {

TDateTime Now() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return EncodeSystemTime(now);
}

}  // namespace

bool IsFileType(TFileType Type) { return Type == ftFile || Type == ftLink; }

bool IsDirType(TFileType Type, bool WithEmpty) { return Type == ftDir || (WithEmpty && Type == ftEmpty); }

// --- TFileTransferInfo ----------------------------------------------------------

TFileTransferInfo::TFileTransferInfo(TFileType AType, const std::wstring& ASource, const std::wstring& ADest,
                                     TDateTime ATmSt, int AAttr, int AIndex, int64_t AUSize, int64_t AFSize, bool AComp,
                                     bool AZip, bool AEnc, bool ASel)
    : FType(AType == ftZipFile ? ftFile : AType),
      IsSelected(ASel),
      Compressed(AComp),
      ZipCompressed(AZip),
      Encrypted(AEnc),
      FromZip(AType == ftZipFile),
      FName(ExtractFileName(ADest)),
      FSource(ASource),
      FDest(ADest),
      FTimeStamp(ATmSt),
      DirIndex(AIndex),
      FAttr(AAttr),
      USize(AUSize),
      FSize(AFSize) {}

TFileTransferInfo::TFileTransferInfo(TFileType AType, const std::wstring& ASource, const std::wstring& ADest,
                                     TDateTime ATmSt, int64_t AFSize, int AAttr)
    : TFileTransferInfo(AType, ASource, ADest, ATmSt, AAttr, 0, 0, AFSize, false, false, false, false) {}

std::unique_ptr<TFileTransferInfo> TFileTransferInfo::CreateAndSelect(TFileType AType, const std::wstring& ASource,
                                                                      const std::wstring& ADest, TDateTime ATmSt,
                                                                      int AAttr) {
  return std::make_unique<TFileTransferInfo>(AType, ASource, ADest, ATmSt, AAttr, 0, 0, 0, false, false, false, true);
}

std::unique_ptr<TFileTransferInfo> TFileTransferInfo::CreateAndSelect(TFileType AType, const std::wstring& ASource,
                                                                      const std::wstring& ADest, TDateTime ATmSt,
                                                                      int64_t AFSize, int AAttr, bool AComp) {
  return std::make_unique<TFileTransferInfo>(AType, ASource, ADest, ATmSt, AAttr, 0, 0, AFSize, AComp, false, false,
                                             true);
}

// --- TFileTransferList ----------------------------------------------------------

TFileTransferList::TFileTransferList() : NoItem(ftNone, L"", L"", Now(), 0, 0) {}

const std::wstring& TFileTransferList::Strings(int Index) const {
  if (Index < 0 || Index >= Count()) throw EListError(Format(_(L"List index out of bounds (%d)"), {Index}));
  return FLines[static_cast<size_t>(Index)].Name;
}

int TFileTransferList::Append(const std::wstring& AName, std::unique_ptr<TFileTransferInfo> Info) {
  FLines.push_back({AName, std::move(Info)});
  return Count() - 1;
}

int TFileTransferList::Add(const std::wstring& AName) { return Append(AName, nullptr); }

void TFileTransferList::Clear() { FLines.clear(); }

int TFileTransferList::AddItem(const std::wstring& AName, TFileType AType, const std::wstring& ASource,
                               const std::wstring& ADest, TDateTime ATmSt, int AAttr, int AIndex, int64_t AUSize,
                               int64_t AFSize, bool AComp, bool AZip, bool AEnc, bool ASel) {
  return Append(AName, std::make_unique<TFileTransferInfo>(AType, ASource, ADest, ATmSt, AAttr, AIndex, AUSize, AFSize,
                                                           AComp, AZip, AEnc, ASel));
}

int TFileTransferList::AddItem(const std::wstring& AName, TFileType AType, const std::wstring& ASource,
                               const std::wstring& ADest, TDateTime ATmSt, int AAttr) {
  return Append(AName, std::make_unique<TFileTransferInfo>(AType, ASource, ADest, ATmSt, int64_t{0}, AAttr));
}

int TFileTransferList::AddItem(const std::wstring& AName, TFileType AType, const std::wstring& ASource, TDateTime ATmSt,
                               int64_t AFSize, int AAttr) {
  return Append(AName, std::make_unique<TFileTransferInfo>(AType, ASource, L"", ATmSt, AFSize, AAttr));
}

int TFileTransferList::AddError(const std::wstring& AMsg) {
  return Append(AMsg, std::make_unique<TFileTransferInfo>(ftError, L"", L"", 0.0, int64_t{0}, 0));
}

int TFileTransferList::AddAndSelectItem(const std::wstring& AName, TFileType AType, const std::wstring& ASource,
                                        const std::wstring& ADest, TDateTime ATmSt, int AAttr) {
  return Append(AName, TFileTransferInfo::CreateAndSelect(AType, ASource, ADest, ATmSt, AAttr));
}

int TFileTransferList::AddAndSelectItem(const std::wstring& AName, TFileType AType, const std::wstring& ASource,
                                        const std::wstring& ADest, TDateTime ATmSt, int64_t AFSize, int AAttr,
                                        bool AComp) {
  return Append(AName, TFileTransferInfo::CreateAndSelect(AType, ASource, ADest, ATmSt, AFSize, AAttr, AComp));
}

TFileTransferList::TLine& TFileTransferList::CheckedLine(int Index) {
  if (Index < 0 || Index >= Count()) throw EListError(Format(_(L"List index out of bounds (%d)"), {Index}));
  return FLines[static_cast<size_t>(Index)];
}

void TFileTransferList::UpdateItem(int FIndex, const std::wstring& ASource, TDateTime ATmSt, int AAttr, int AIndex,
                                   int64_t AUSize, int64_t AFSize, bool AComp, bool AZip, bool AEnc) {
  if (FIndex >= Count()) return;
  TFileTransferInfo* info = CheckedLine(FIndex).Info.get();
  if (!info || !(ATmSt > info->FTimeStamp)) return;
  info->FSource = ASource;
  info->FTimeStamp = ATmSt;
  info->FAttr = AAttr;
  info->DirIndex = AIndex;
  info->USize = AUSize;
  info->FSize = AFSize;
  info->Compressed = AComp;
  info->ZipCompressed = AZip;
  info->Encrypted = AEnc;
}

void TFileTransferList::SetError(int FIndex, const std::wstring& AMsg) {
  if (FIndex >= Count()) return;
  TLine& line = CheckedLine(FIndex);
  // A line without record gets one, so that it reads as the error line it now is.
  if (!line.Info) line.Info = std::make_unique<TFileTransferInfo>(ftError, L"", L"", 0.0, int64_t{0}, 0);
  line.Info->FType = ftError;
  line.Name = AMsg;
}

void TFileTransferList::UpdateIndex(int FIndex, int AIndex) {
  if (TFileTransferInfo* info = CheckedLine(FIndex).Info.get()) info->DirIndex = AIndex;
}

int TFileTransferList::IndexOfDestFile(const std::wstring& FileName) const {
  for (int i = 0; i < Count(); ++i)
    if (const TFileTransferInfo* info = Record(i); info && SameFileName(info->FDest, FileName)) return i;
  return -1;
}

int TFileTransferList::IndexOfSourceFile(const std::wstring& FileName, int MaxCount) const {
  const int last = MaxCount < 0 ? Count() : std::min(MaxCount, Count());
  for (int i = 0; i < last; ++i)
    if (const TFileTransferInfo* info = Record(i); info && SameFileName(info->FSource, FileName)) return i;
  return -1;
}

// A line without record sorts as the sentinel does: time 0, size 0.
void TFileTransferList::SortByDate() {
  std::stable_sort(FLines.begin(), FLines.end(), [](const TLine& A, const TLine& B) {
    return (A.Info ? A.Info->FTimeStamp : 0.0) < (B.Info ? B.Info->FTimeStamp : 0.0);
  });
}

void TFileTransferList::SortBySize() {
  std::stable_sort(FLines.begin(), FLines.end(), [](const TLine& A, const TLine& B) {
    return (A.Info ? A.Info->FSize : 0) > (B.Info ? B.Info->FSize : 0);
  });
}

void TFileTransferList::RemoveEntry(int Index) {
  if (Index >= 0 && Index < Count()) FLines.erase(FLines.begin() + Index);
}

TFileTransferInfo* TFileTransferList::Record(int Index) const {
  if (Index < 0 || Index >= Count()) return nullptr;
  return FLines[static_cast<size_t>(Index)].Info.get();
}

TFileTransferInfo& TFileTransferList::GetFileTransferInfo(int Index) {
  TFileTransferInfo* info = Record(Index);
  return info ? *info : NoItem;
}

TFileType TFileTransferList::GetFileType(int Index) const {
  const TFileTransferInfo* info = Record(Index);
  return info ? info->FType : ftNone;
}

void TFileTransferList::SetFileType(int Index, TFileType ft) {
  if (TFileTransferInfo* info = Record(Index)) info->FType = ft;
}

bool TFileTransferList::GetSelected(int Index) const {
  const TFileTransferInfo* info = Record(Index);
  return info && info->IsSelected;
}

void TFileTransferList::SetSelected(int Index, bool sel) {
  if (TFileTransferInfo* info = Record(Index)) info->IsSelected = sel;
}
