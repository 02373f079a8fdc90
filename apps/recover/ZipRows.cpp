/*
 * Serves the zip page's file rows from two index arrays over the shared transfer list.
 * ShowFolderFiles fills both arrays with one folder's file lines. ColumnClick and SortFileIndex
 * reorder the shown array, always starting again from the unsorted copy. The text and mark methods
 * reach a row's list line through Line.
 */
#include "apps/recover/ZipRows.h"

#include "foundation/CvUtils.h"
#include "foundation/PathUtils.h"
#include "platform/DateTimeFormat.h"
#include "platform/Gettext.h"

// Indexed by TRowMark, so this order must follow the enum: RowMark's result picks the icon name
// directly.
const wchar_t* const FileViewImageNames[12] = {L"NotCheckedFile",       L"HookCheckedFile",  L"NotCheckedLink",
                                               L"HookCheckedLink",      L"NotCheckedComp",   L"HookCheckedComp",
                                               L"NotCheckedCrypt",      L"HookCheckedCrypt", L"NotCheckedCryptComp",
                                               L"HookCheckedCryptComp", L"NotCheckedFolder", L"HookCheckedFolder"};
const wchar_t* const HeaderImageNames[2] = {L"b-down", L"b-up"};

namespace {

// The plain text comparison: only a to z are folded, every other character
// compares by its code.
int CompareText(std::wstring_view A, std::wstring_view B) {
  // Letters fold to upper case, so characters between 'Z' and 'a', such as '_', sort after every
  // letter: "a_" follows "ab" because '_' is above 'B'.
  const size_t n = A.size() < B.size() ? A.size() : B.size();
  for (size_t i = 0; i < n; ++i) {
    wchar_t a = A[i], b = B[i];
    if (a >= L'a' && a <= L'z') a = static_cast<wchar_t>(a - 32);
    if (b >= L'a' && b <= L'z') b = static_cast<wchar_t>(b - 32);
    if (a != b) return a < b ? -1 : 1;
  }
  return A.size() == B.size() ? 0 : A.size() < B.size() ? -1 : 1;
}

template <typename T>
int Compare(T A, T B) {
  // Only operator< is needed. Values equal by it give 0, so CompareEntries puts neither of them
  // before the other.
  return A < B ? -1 : B < A ? 1 : 0;
}

}  // namespace

TRowMark RowMark(const TFileTransferInfo& Info) {
  // The kind checks run in this order, so a link or folder never gets an encryption mark.
  // Selection then adds 1: an encrypted, compressed, selected file gives 8 + 1 = 9,
  // rmHookCheckedCryptComp.
  int mark = rmNotCheckedFile;
  if (Info.FType == ftLink) {
    mark = rmNotCheckedLink;
  } else if (IsDirType(Info.FType, true)) {
    mark = rmNotCheckedFolder;
  } else if (Info.Encrypted && Info.Compressed) {
    mark = rmNotCheckedCryptComp;
  } else if (Info.Encrypted) {
    mark = rmNotCheckedCrypt;
  } else if (Info.Compressed) {
    mark = rmNotCheckedComp;
  }
  return static_cast<TRowMark>(mark + (Info.IsSelected ? 1 : 0));
}

TZipRows::TZipRows(TFileTransferList& List) : FList(List) {}

void TZipRows::Clear() {
  FLastFileIndex = -1;
  FFileIndex.clear();
  FUFileIndex.clear();
  FReverse = false;
  FMarkedColumn = rcName;
}

void TZipRows::ShowFolderFiles(int Data) {
  Clear();
  if (Data > 0) {
    // Data is the folder line plus 1. The scan therefore starts on the first line after the folder
    // line and stops at the next folder-type line, skipping lines of other types in between.
    for (int i = Data; i < FList.Count(); ++i) {
      const TFileType type = FList.GetFileType(i);
      if (IsDirType(type, true)) break;
      if (IsFileType(type)) FFileIndex.push_back(i);
    }
    FFileIndex.shrink_to_fit();
    // SortFileIndex restarts from this unsorted copy. Until a column is clicked, the rows show in
    // list order.
    FUFileIndex = FFileIndex;
  }
}

int TZipRows::Line(int Row) const { return Row >= 0 && Row < RowCount() ? FFileIndex[static_cast<size_t>(Row)] : -1; }

bool TZipRows::ColumnClick(int Column) {
  if (FFileIndex.empty()) return false;
  // Only a repeat click on the sorted column flips the direction. With FColumn rcName and FReverse
  // false, clicking Name gives true; clicking Date after that gives false.
  FReverse = Column == FColumn && !FReverse;
  FMarkedColumn = Column;
  SortFileIndex(Column);
  return true;
}

void TZipRows::SortFileIndex(int Column) {
  FColumn = Column;
  // Every sort starts from list order, so the result depends only on the column and direction, not
  // on earlier sorts.
  FFileIndex = FUFileIndex;
  if (FFileIndex.size() > 1) QuickSortIndex(0, RowCount() - 1);
}

bool TZipRows::CompareEntries(int A, int B) const {
  const TFileTransferInfo& a = FList.GetFileTransferInfo(A);
  const TFileTransferInfo& b = FList.GetFileTransferInfo(B);
  int r = 0;
  switch (FColumn) {
    case rcName: r = CompareText(FList.Strings(A), FList.Strings(B)); break;
    case rcDate: r = Compare(a.FTimeStamp, b.FTimeStamp); break;
    default: r = Compare(a.USize, b.USize); break;
  }
  return (FReverse ? -r : r) < 0;
}

void TZipRows::QuickSortIndex(int Left, int Right) {
  // The smaller part is sorted by a call, the larger one by the loop, so the
  // depth stays logarithmic whatever the names; the order that results is
  // the same as sorting both parts by calls.
  while (Left < Right) {
    // The pivot is a line number, not a position, so the swaps below cannot move it away during
    // the partition.
    const int pivot = FFileIndex[static_cast<size_t>((Left + Right) / 2)];
    int i = Left, j = Right;
    do {
      while (CompareEntries(FFileIndex[static_cast<size_t>(i)], pivot) && i < Right) ++i;
      while (CompareEntries(pivot, FFileIndex[static_cast<size_t>(j)]) && Left < j) --j;
      if (i <= j) {
        std::swap(FFileIndex[static_cast<size_t>(i)], FFileIndex[static_cast<size_t>(j)]);
        ++i;
        --j;
      }
    } while (i <= j);
    // After the partition, [Left, j] holds entries not after the pivot and [i, Right] entries not
    // before it. A side with one entry or none needs no more work.
    const bool leftSide = Left < j, rightSide = i < Right;
    if (leftSide && rightSide) {
      if (j - Left < Right - i) {
        QuickSortIndex(Left, j);
        Left = i;
      } else {
        QuickSortIndex(i, Right);
        Right = j;
      }
    } else if (leftSide) {
      Right = j;
    } else if (rightSide) {
      Left = i;
    } else {
      break;
    }
  }
}

std::wstring TZipRows::NameText(int Row) const {
  const int line = Line(Row);
  return line >= 0 ? std::wstring(FList.Strings(line)) : std::wstring();
}

std::wstring TZipRows::TimeText(int Row) const {
  const int line = Line(Row);
  if (line < 0) return {};
  const std::wstring text = DisplayDateTime(FList.GetFileTransferInfo(line).FTimeStamp, dtpDateTimeSeconds);
  return text.empty() ? std::wstring(L"???") : text;
}

std::wstring TZipRows::SizeText(int Row) const {
  const int line = Line(Row);
  return line >= 0 ? ::SizeText(FList.GetFileTransferInfo(line).USize, false) : std::wstring();
}

TRowMark TZipRows::Mark(int Row) const {
  const int line = Line(Row);
  return line >= 0 ? RowMark(FList.GetFileTransferInfo(line)) : rmNotCheckedFile;
}

std::wstring TZipRows::HintText(int Row, const std::wstring& Target) const {
  const int line = Line(Row);
  // The check is for ftFile itself, not IsFileType, so a link row gets no hint.
  if (line < 0 || FList.GetFileType(line) != ftFile) return {};
  return _(L"Restore to: ") + JoinPath(Target, FList.GetFileTransferInfo(line).FDest);
}

std::wstring TZipRows::RowInfoText(int Row) const {
  const int line = Line(Row);
  if (line < 0) return {};
  return _(L"File") + L": " + std::wstring(FList.Strings(line)) + L" - " +
         (FList.GetSelected(line) ? _(L"Selected!") : _(L"Not selected!"));
}

bool TZipRows::MouseOverLine(int Line) {
  // A position off the rows returns false without forgetting FLastFileIndex. Coming back to the
  // same line therefore shows the hint at once.
  if (Line < 0) return false;
  if (Line != FLastFileIndex) {
    FLastFileIndex = Line;
    return false;
  }
  return true;
}
