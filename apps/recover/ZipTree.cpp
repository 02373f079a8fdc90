#include "apps/recover/ZipTree.h"

const wchar_t* const TreeImageNames[3] = {L"FolderNotChecked", L"FolderHookChecked", L"FolderHookGrayed"};

TZipTree::TZipTree(TFileTransferList& List) : FList(List) {}

void TZipTree::Build(bool, const std::function<void()>&) {}
void TZipTree::Clear() {}
int TZipTree::FindChildNode(int, const std::wstring&) const { return -1; }
bool TZipTree::ToggleTreeNode(int) { return false; }
void TZipTree::ToggleListItem(int, const TIndexArray&, int) {}
void TZipTree::UpdateNodeState(int) {}
void TZipTree::SelectFolderFiles(int, bool) {}
void TZipTree::SelectSubtree(int, bool) {}
void TZipTree::SelectAllEntries(bool) {}
int TZipTree::FolderSelection(int) const { return 1; }
int TZipTree::SelectCount() const { return 0; }
int64_t TZipTree::SelectSize() const { return 0; }
std::wstring TZipTree::SelectCountText() const { return {}; }
std::wstring TZipTree::NodeInfoText(int) const { return {}; }
int TZipTree::AddNode(int, const std::wstring&) { return -1; }
int TZipTree::AddTreePath(const std::wstring&) { return -1; }
int TZipTree::CompleteCounts(int) { return 0; }
void TZipTree::SetNode(int, int) {}

std::wstring StripNodeCount(const std::wstring& Text) { return Text; }
std::wstring TooManySubdirsText() { return {}; }
