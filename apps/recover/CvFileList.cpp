/*
 * Keeps the listing as one vector of TLine, each holding a text view, a record and a flag that
 * says whether the record is real. Text is stored in one of two ways: AddItem, Add, SetError and
 * UpdateItem copy it into the FTexts arena through KeepText, while AddKeptItem stores views whose
 * owners HoldTexts keeps in FHeld. The const Record returns null for an index outside the list and
 * for a line without record, so the readers and setters built on it fall back to NoItem, ftNone or
 * false, or do nothing. CheckedLine instead throws EListError.
 */
#include "apps/recover/CvFileList.h"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "platform/Format.h"
#include "platform/Gettext.h"

namespace {

// Local wall-clock time, used only to stamp the sentinel when the list is made.
TDateTime Now() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return EncodeSystemTime(now);
}

}  // namespace

bool IsFileType(TFileType Type) { return Type == ftFile || Type == ftLink; }

bool IsDirType(TFileType Type, bool WithEmpty) { return Type == ftDir || (WithEmpty && Type == ftEmpty); }

// --- TFileTransferInfo ----------------------------------------------------------

TFileTransferInfo::TFileTransferInfo(TFileType AType, std::wstring_view ASource, std::wstring_view ADest,
                                     TDateTime ATmSt, int AAttr, int AIndex, int64_t AUSize, int64_t AFSize, bool AComp,
                                     bool AZip, bool AEnc, bool ASel)
    : FType(AType == ftZipFile ? ftFile : AType),
      IsSelected(ASel),
      Compressed(AComp),
      ZipCompressed(AZip),
      Encrypted(AEnc),
      FromZip(AType == ftZipFile),
      FName(ADest.substr(FileNameStart(ADest))),
      FSource(ASource),
      FDest(ADest),
      FTimeStamp(ATmSt),
      DirIndex(AIndex),
      FAttr(AAttr),
      USize(AUSize),
      FSize(AFSize) {}

// Unlike the long form, this one takes the size before the attributes; index, uncompressed size
// and every flag, selection included, are zero or false.
TFileTransferInfo::TFileTransferInfo(TFileType AType, std::wstring_view ASource, std::wstring_view ADest,
                                     TDateTime ATmSt, int64_t AFSize, int AAttr)
    : TFileTransferInfo(AType, ASource, ADest, ATmSt, AAttr, 0, 0, AFSize, false, false, false, false) {}

// --- TFileTransferList ----------------------------------------------------------

TFileTransferList::TFileTransferList() : NoItem(ftNone, L"", L"", Now(), 0, 0) {}

std::wstring_view TFileTransferList::Strings(int Index) const {
  // The returned view stays tied to the list's texts, which Clear releases.
  if (Index < 0 || Index >= Count()) throw EListError(Format(_(L"List index out of bounds (%d)"), {Index}));
  return FLines[static_cast<size_t>(Index)].Name;
}

int TFileTransferList::Append(std::wstring_view AName, const TFileTransferInfo& Info, bool HasRecord) {
  FLines.push_back({AName, Info, HasRecord});
  // After the push the new line is the last one, so its index is Count() - 1.
  return Count() - 1;
}

int TFileTransferList::Add(std::wstring_view AName) {
  // The blank ftNone record is never read: with HasRecord false, Record returns null and readers
  // get NoItem, ftNone or false.
  return Append(KeepText(AName), TFileTransferInfo(ftNone, {}, {}, 0.0, int64_t{0}, 0), false);
}

void TFileTransferList::Clear() {
  // The lines hold nothing of their own: the texts go a block at a time.
  FLines.clear();
  FTexts.Clear();
  // Owners are released only once no line still views their texts.
  FHeld.clear();
}

void TFileTransferList::Reserve(int Lines) {
  // Lines is the total wanted, not an increase; zero or a negative count changes nothing.
  if (Lines > 0) FLines.reserve(static_cast<size_t>(Lines));
}

std::wstring_view TFileTransferList::KeepText(std::wstring_view Text) { return FTexts.Add(Text); }

void TFileTransferList::HoldTexts(std::shared_ptr<const void> Owner) {
  // A null owner is ignored.
  if (Owner) FHeld.push_back(std::move(Owner));
}

int TFileTransferList::AddKeptItem(std::wstring_view AName, TFileType AType, std::wstring_view ASource,
                                   std::wstring_view ADest, TDateTime ATmSt, int AAttr, int AIndex, int64_t AUSize,
                                   int64_t AFSize, bool AComp, bool AZip, bool AEnc, bool ASel) {
  // Nothing is copied, so the texts must outlive the line until Clear.
  return Append(
      AName, TFileTransferInfo(AType, ASource, ADest, ATmSt, AAttr, AIndex, AUSize, AFSize, AComp, AZip, AEnc, ASel));
}

int TFileTransferList::AddItem(std::wstring_view AName, TFileType AType, std::wstring_view ASource,
                               std::wstring_view ADest, TDateTime ATmSt, int AAttr, int AIndex, int64_t AUSize,
                               int64_t AFSize, bool AComp, bool AZip, bool AEnc, bool ASel) {
  // The constructor takes FName from the kept copy of ADest, so the name also views a text the
  // list owns.
  return AddKeptItem(KeepText(AName), AType, KeepText(ASource), KeepText(ADest), ATmSt, AAttr, AIndex, AUSize, AFSize,
                     AComp, AZip, AEnc, ASel);
}

int TFileTransferList::AddItem(std::wstring_view AName, TFileType AType, std::wstring_view ASource,
                               std::wstring_view ADest, TDateTime ATmSt, int AAttr) {
  return AddItem(AName, AType, ASource, ADest, ATmSt, AAttr, 0, 0, 0, false, false, false, false);
}

int TFileTransferList::AddItem(std::wstring_view AName, TFileType AType, std::wstring_view ASource, TDateTime ATmSt,
                               int64_t AFSize, int AAttr) {
  return AddItem(AName, AType, ASource, {}, ATmSt, AAttr, 0, 0, AFSize, false, false, false, false);
}

int TFileTransferList::AddError(std::wstring_view AMsg) {
  // The message becomes the line's text, and its record is a real one of kind ftError.
  return AddItem(AMsg, ftError, {}, {}, 0.0, 0, 0, 0, 0, false, false, false, false);
}

int TFileTransferList::AddAndSelectItem(std::wstring_view AName, TFileType AType, std::wstring_view ASource,
                                        std::wstring_view ADest, TDateTime ATmSt, int AAttr) {
  return AddItem(AName, AType, ASource, ADest, ATmSt, AAttr, 0, 0, 0, false, false, false, true);
}

int TFileTransferList::AddAndSelectItem(std::wstring_view AName, TFileType AType, std::wstring_view ASource,
                                        std::wstring_view ADest, TDateTime ATmSt, int64_t AFSize, int AAttr,
                                        bool AComp) {
  return AddItem(AName, AType, ASource, ADest, ATmSt, AAttr, 0, 0, AFSize, AComp, false, false, true);
}

TFileTransferList::TLine& TFileTransferList::CheckedLine(int Index) {
  if (Index < 0 || Index >= Count()) throw EListError(Format(_(L"List index out of bounds (%d)"), {Index}));
  return FLines[static_cast<size_t>(Index)];
}

void TFileTransferList::UpdateItem(int FIndex, std::wstring_view ASource, TDateTime ATmSt, int AAttr, int AIndex,
                                   int64_t AUSize, int64_t AFSize, bool AComp, bool AZip, bool AEnc) {
  // An index at or beyond the end returns silently; a negative one falls through to CheckedLine,
  // which throws: with three lines, 3 does nothing and -1 raises EListError.
  if (FIndex >= Count()) return;
  TLine& line = CheckedLine(FIndex);
  // A later time wins only if it is strictly later: an update stamped 45000.5 onto a line at
  // 45000.5 is ignored, while 45000.6 replaces the fields.
  if (!line.HasRecord || !(ATmSt > line.Info.FTimeStamp)) return;
  TFileTransferInfo* info = &line.Info;
  // The new source is copied into the arena; the old copy stays there until Clear.
  info->FSource = KeepText(ASource);
  info->FTimeStamp = ATmSt;
  info->FAttr = AAttr;
  info->DirIndex = AIndex;
  info->USize = AUSize;
  info->FSize = AFSize;
  info->Compressed = AComp;
  info->ZipCompressed = AZip;
  info->Encrypted = AEnc;
}

void TFileTransferList::SetError(int FIndex, std::wstring_view AMsg) {
  if (FIndex >= Count()) return;
  TLine& line = CheckedLine(FIndex);
  // A line without record gets one, so that it reads as the error line it now is.
  if (!line.HasRecord) line.Info = TFileTransferInfo(ftError, {}, {}, 0.0, int64_t{0}, 0);
  line.HasRecord = true;
  // A line that already had a record keeps its paths, sizes and flags; only its kind and text
  // change.
  line.Info.FType = ftError;
  line.Name = KeepText(AMsg);
}

void TFileTransferList::UpdateIndex(int FIndex, int AIndex) {
  // Unlike UpdateItem and SetError, any index outside the list throws here, even one at or beyond
  // the end.
  if (TLine& line = CheckedLine(FIndex); line.HasRecord) line.Info.DirIndex = AIndex;
}

int TFileTransferList::IndexOfDestFile(std::wstring_view FileName) const {
  for (int i = 0; i < Count(); ++i)
    if (const TFileTransferInfo* info = Record(i); info && SameFileName(info->FDest, FileName)) return i;
  return -1;
}

int TFileTransferList::IndexOfSourceFile(std::wstring_view FileName, int MaxCount) const {
  // MaxCount 10 over four lines searches all four, and MaxCount 0 searches none.
  const int last = MaxCount < 0 ? Count() : std::min(MaxCount, Count());
  for (int i = 0; i < last; ++i)
    if (const TFileTransferInfo* info = Record(i); info && SameFileName(info->FSource, FileName)) return i;
  return -1;
}

// A line without record sorts as the sentinel does: time 0, size 0.
void TFileTransferList::SortByDate() {
  // The sort is stable, and lines without record count as time 0, so they come before every line
  // with a positive time stamp.
  std::stable_sort(FLines.begin(), FLines.end(), [](const TLine& A, const TLine& B) {
    return (A.HasRecord ? A.Info.FTimeStamp : 0.0) < (B.HasRecord ? B.Info.FTimeStamp : 0.0);
  });
}

void TFileTransferList::SortBySize() {
  std::stable_sort(FLines.begin(), FLines.end(), [](const TLine& A, const TLine& B) {
    // This sort runs in descending order, so lines without record (size 0) end up behind every
    // line with a positive stored size.
    return (A.HasRecord ? A.Info.FSize : 0) > (B.HasRecord ? B.Info.FSize : 0);
  });
}

void TFileTransferList::RemoveEntry(int Index) {
  // Every later line moves down by one, so line indexes held elsewhere, such as DirIndex values or
  // a TIndexArray, no longer point at the same lines.
  if (Index >= 0 && Index < Count()) FLines.erase(FLines.begin() + Index);
}

TFileTransferInfo* TFileTransferList::Record(int Index) {
  // Shares the const lookup; the cast only restores the non-const access this object already has.
  return const_cast<TFileTransferInfo*>(std::as_const(*this).Record(Index));
}

TFileTransferInfo& TFileTransferList::GetFileTransferInfo(int Index) {
  TFileTransferInfo* info = Record(Index);
  // Every missing record yields the same NoItem, so whatever one caller writes to it is what the
  // next such call reads.
  return info ? *info : NoItem;
}

void TFileTransferList::SetFileType(int Index, TFileType ft) {
  // Lines without record and indexes outside the list are left alone, as in SetSelected.
  if (TFileTransferInfo* info = Record(Index)) info->FType = ft;
}

bool TFileTransferList::GetSelected(int Index) const {
  const TFileTransferInfo* info = Record(Index);
  return info && info->IsSelected;
}

void TFileTransferList::SetSelected(int Index, bool sel) {
  if (TFileTransferInfo* info = Record(Index)) info->IsSelected = sel;
}
