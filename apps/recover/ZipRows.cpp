#include "apps/recover/ZipRows.h"

const wchar_t* const FileViewImageNames[12] = {L"NotCheckedFile",       L"HookCheckedFile",  L"NotCheckedLink",
                                               L"HookCheckedLink",      L"NotCheckedComp",   L"HookCheckedComp",
                                               L"NotCheckedCrypt",      L"HookCheckedCrypt", L"NotCheckedCryptComp",
                                               L"HookCheckedCryptComp", L"NotCheckedFolder", L"HookCheckedFolder"};
const wchar_t* const HeaderImageNames[2] = {L"b-down", L"b-up"};

TRowMark RowMark(const TFileTransferInfo&) { return rmNotCheckedFile; }

TZipRows::TZipRows(TFileTransferList& List) : FList(List) {}

void TZipRows::ShowFolderFiles(int) {}
void TZipRows::Clear() {}
int TZipRows::Line(int) const { return -1; }
bool TZipRows::ColumnClick(int) { return false; }
void TZipRows::SortFileIndex(int) {}
bool TZipRows::CompareEntries(int, int) const { return false; }
std::wstring TZipRows::NameText(int) const { return {}; }
std::wstring TZipRows::TimeText(int) const { return {}; }
std::wstring TZipRows::SizeText(int) const { return {}; }
TRowMark TZipRows::Mark(int) const { return rmNotCheckedFile; }
std::wstring TZipRows::HintText(int, const std::wstring&) const { return {}; }
std::wstring TZipRows::RowInfoText(int) const { return {}; }
bool TZipRows::MouseOverLine(int) { return false; }
void TZipRows::QuickSortIndex(int, int) {}
