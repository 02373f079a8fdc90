#include "apps/recover/ZipListing.h"

TZipListing::TZipListing(IRestorePort& Port, TFileTransferList& List) : FPort(Port), FList(List) {}

TZipListing::~TZipListing() = default;

TZipOpenResult TZipListing::OpenZipArchive(const std::wstring&, bool) { return TZipOpenResult::NotListed; }

int TZipListing::CheckZipPassword(const std::wstring&, const std::wstring&) { return 3; }

int TZipListing::ListZipArchive(const std::wstring&, const std::wstring&, int&) { return 0; }

void TZipListing::ListDirectoryArchives(const std::wstring&, const std::wstring&, const std::wstring&, int&) {}

int TZipListing::ReadArchiveDirectory(TZipRead&, const std::wstring&) { return 0; }

void TZipListing::AddError(const std::wstring&, int, const std::wstring&) {}

void SelectNewestEntries(TFileTransferList&) {}
