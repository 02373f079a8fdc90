// The targets of the restore program's files: gz, gze and enc files, zip
// archives (read, and listed as the zip page lists them, and previewed and
// scanned as folders of backups) and the AES stream inside them.
#include <windows.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "apps/recover/DirPreview.h"
#include "apps/recover/RestorePort.h"
#include "apps/recover/RestoreRun.h"
#include "apps/recover/RestoreSchedule.h"
#include "apps/recover/TextFilter.h"
#include "apps/recover/ZipListing.h"
#include "apps/recover/ZipRows.h"
#include "apps/recover/ZipTree.h"
#include "archive/AesLib.h"
#include "archive/DecryptThread.h"
#include "archive/EncFiles.h"
#include "archive/FileErrors.h"
#include "archive/GzFiles.h"
#include "archive/GzipThreads.h"
#include "archive/ZipRead.h"
#include "archive/ZipThreads.h"
#include "files/XlFileUtils.h"
#include "platform/Threads.h"
#include "tools/fuzz/Mutator.h"
#include "tools/fuzz/Targets.h"

namespace {

// Small against the restore program's 512 KiB, so that inputs of a few KiB
// already cross buffer boundaries.
constexpr int BufferSize = 4096;

// As the restore runs a file of a backup folder. Given the source it opened
// (Source, with its Data), what fits one buffer (DataSize: what the worker
// writes at most, as far as the headers tell) runs on this thread, the
// rest on the worker's.
void RunWorker(TCopyThread& Worker, std::unique_ptr<TFileStream> Source, const TFileData& Data, int64_t DataSize) {
  Worker.SetCopyCreationTime(true);
  Worker.SetOverwrite(true);
  Worker.SetResetArchiveBit(true);
  if (Worker.TakeSource(std::move(Source), Data, DataSize)) {
    Worker.RunHere();
    return;
  }
  Worker.Start();
  WaitForThreadPumping(Worker);
}

// The input's file, just written, opened as the restore opens its sources;
// a failure is the fuzzer's own fault, not one of the code under test.
std::unique_ptr<TFileStream> OpenSource(const std::wstring& Path, TFileData& Data) {
  DWORD error = 0;
  std::unique_ptr<TFileStream> source = OpenSourceFile(Path, Data, error);
  if (!source) throw std::runtime_error("the input file could not be opened: error " + std::to_string(error));
  return source;
}

// The zip page's user: the fixed password at the first prompt, Cancel at
// any later one (a wrong password is asked for again and again), Yes to
// every question.
class TListingPort : public IRestorePort {
public:
  bool ConfirmYesNo(const std::wstring&, bool) override { return true; }
  void ShowError(const std::wstring&) override {}
  void ShowProgress(int) override {}
  TPasswordAnswer AskPassword(const std::wstring&, bool, std::string& Pwd) override {
    if (FAsked) return TPasswordAnswer::Cancel;
    FAsked = true;
    Pwd = fuzz::Password;
    return TPasswordAnswer::Ok;
  }
  void ShowCurrentFile(const std::wstring&) override {}
  void ShowCount(const std::wstring&) override {}
  bool ShowSummary(const std::wstring&, bool) override { return false; }
  void ShowErrorSummary(const std::wstring&, const std::vector<std::wstring>&) override {}
  void ShowRestoreLog() override {}
  void RunStateChanged(TRunState) override {}

private:
  bool FAsked = false;
};

// The preview dialog's user.
class TPreviewPort : public TListingPort {
public:
  void ShowPreview(const std::wstring&, const std::wstring&, const std::wstring&, TPreviewOptions Options,
                   const TPreviewList& List) override {
    fuzz::ShowPreviewList(Options, List);
  }
};

// A file of the folder the restore preview reads: a name, sanitized to one
// a backup folder can hold, and the bytes.
struct TPreviewFile {
  std::wstring Name;
  bool InSubfolder = false;
  std::string_view Data;
};

// The input as files: pieces split at "\0file\0", each a name line and the
// file's bytes. A name beginning "sub/" puts the file one folder down.
std::vector<TPreviewFile> PreviewFiles(std::string_view Input) {
  constexpr std::string_view marker("\0file\0", 6);
  std::vector<TPreviewFile> files;
  for (size_t start = 0; start <= Input.size() && files.size() < 16;) {
    const size_t end = std::min(Input.find(marker, start), Input.size());
    std::string_view piece = Input.substr(start, end - start);
    start = end + marker.size();
    const size_t eol = std::min(piece.find('\n'), piece.size());
    std::string_view name = piece.substr(0, std::min<size_t>(eol, 64));
    TPreviewFile file;
    file.Data = piece.substr(std::min(eol + 1, piece.size()));
    if (name.substr(0, 4) == "sub/") {
      file.InSubfolder = true;
      name.remove_prefix(4);
    }
    // The number keeps names apart and never lets one be only dots.
    file.Name = L"f" + std::to_wstring(files.size());
    for (const char c : name) {
      const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                         std::string_view("._-+~#$%&()[]{}=,;' ").find(c) != std::string_view::npos;
      file.Name += plain ? static_cast<wchar_t>(c) : L'_';
    }
    // Windows drops a trailing dot or blank, so no backup can hold one.
    while (file.Name.back() == L'.' || file.Name.back() == L' ') file.Name.back() = L'_';
    files.push_back(std::move(file));
  }
  return files;
}

// The page after a listing: the tree built, every folder's rows made and
// sorted by each column both ways with the texts they are drawn with, and
// every node selected and deselected.
void ShowListing(TFileTransferList& List, bool EmptyDirs, const std::wstring& Target) {
  TZipTree tree(List);
  tree.Build(EmptyDirs);
  TZipRows rows(List);
  for (int node = 0; node < tree.Count(); ++node) {
    tree.NodeInfoText(node);
    rows.ShowFolderFiles(tree.Node(node).Data);
    for (const int column : {rcName, rcDate, rcSize, rcSize}) {
      if (!rows.ColumnClick(column)) break;
      for (int row = 0; row < rows.RowCount(); ++row) {
        rows.NameText(row);
        rows.TimeText(row);
        rows.SizeText(row);
        rows.Mark(row);
        rows.HintText(row, Target);
        rows.RowInfoText(row);
      }
    }
    if (rows.RowCount() > 0) tree.ToggleListItem(node, rows.FileIndex(), 0);
    tree.ToggleTreeNode(node);
  }
  tree.SelectAllEntries(true);
  tree.SelectCountText();
}

}  // namespace

namespace fuzz {

// The header as the restore list reads it, then the file restored as the
// restore program restores it: by its header's name into the target folder,
// with the password when the header says it is encrypted; a file that is no
// gz file is taken as an enc file.
void GzHeader(const uint8_t* Data, size_t Size, const std::wstring& Folder) {
  TMemoryStream memory(std::vector<uint8_t>(Data, Data + Size));
  TGzFileInfo info;
  ReadGzInfo(memory, info);

  const bool gz = Size >= 2 && Data[0] == 0x1F && Data[1] == 0x8B;
  const bool gze = gz && Size >= 4 && (Data[3] & 0x20) != 0;
  const std::wstring source = WriteInput(Folder, gz ? (gze ? L"in.gze" : L"in.gz") : L"in.enc", Data, Size);
  const std::wstring target = Folder + L"target\\";
  XlForceDirectories(target);
  TEncryption crypt(Password, 0, BufferSize);
  TFileData data;
  std::unique_ptr<TFileStream> stream = OpenSource(source, data);
  const bool packed = gz && ReadGzInfo(*stream, info);
  std::unique_ptr<TCopyThread> worker;
  // Decrypted data are never longer than the file.
  int64_t most = static_cast<int64_t>(Size);
  if (packed) {
    auto gunzip = std::make_unique<TGUnZipThread>(source, target + info.Filename, info.Encrypted ? &crypt : nullptr,
                                                  true, BufferSize, tpNormal);
    gunzip->SetHeader(info);
    if (!info.Encrypted) most = std::max(info.USize, most);
    worker = std::move(gunzip);
  } else {
    stream->SetPosition(0);
    worker = std::make_unique<TDecryptThread>(source, target + L"in", &crypt, true, BufferSize, tpNormal);
  }
  RunWorker(*worker, std::move(stream), data, most);
}

// The restore program's look into a zip file (single packed file, encrypted
// names), then the archive listed and every entry extracted under its path,
// as the zip page does; a single packed file also through its own worker.
void ZipDir(const uint8_t* Data, size_t Size, const std::wstring& Folder) {
  const std::wstring source = WriteInput(Folder, L"in.zip", Data, Size);
  const std::wstring target = Folder + L"target\\";
  XlForceDirectories(target);
  int keyMode = 0;
  ZipHasEncryptedNames(source, keyMode);
  TGzFileInfo single;
  const bool packed = ReadSingleZipInfo(source, single) == 0;
  {
    TZipRead zip(source, Password, 0, BufferSize);
    try {
      zip.ReadDirectory(nullptr);
    } catch (const EZipError& E) {
      // A name that could not be decrypted leaves the list for another try.
      if (ResultReason(E.ZipError) != rsDecryptionFailed) throw;
    }
    const auto& entries = zip.Directory();
    for (size_t i = 0; i < entries.size(); ++i) {
      std::wstring dest;
      if (!ZipEntryDestination(target, entries[i].Name, dest)) continue;
      try {
        if (entries[i].Header->IsDir) {
          XlForceDirectories(dest);
          continue;
        }
        const size_t slash = dest.find_last_of(L'\\');
        if (slash != std::wstring::npos) XlForceDirectories(dest.substr(0, slash));
        zip.ExtractToFile(static_cast<int>(i), dest, true);
      } catch (const EZipError&) {
        // The next entry, as the restore program goes on.
      }
    }
  }
  if (packed) {
    TEncryption crypt(Password, 0, BufferSize);
    TUnZipThread worker(source, target + L"single", &crypt, true, BufferSize, tpNormal);
    TFileData data;
    std::unique_ptr<TFileStream> stream = OpenSource(source, data);
    RunWorker(worker, std::move(stream), data, std::max(single.USize, single.CSize));
  }
}

// The restore program's zip page over the input, in one of its two views,
// which the input's hash chooses (so a saved input replays the same way):
// the input as a single archive, or as the archive of a root folder of
// archives per folder, with the input's first half two folders further
// down below a folder without an archive. The listing then shown as the
// page shows it. One view per input: listing an archive of encrypted names
// derives a key per name, and most of an input's time went into listing it
// again.
void ZipListing(const uint8_t* Data, size_t Size, const std::wstring& Folder) {
  const std::wstring root = Folder + L"root\\", deeper = root + L"sub\\deeper\\";
  const bool dirMode = (FuzzHash(Data, Size) & 1) != 0;
  XlForceDirectories(dirMode ? deeper : root);
  const std::wstring archive = WriteInput(root, L"in.zip", Data, Size);
  if (dirMode) WriteInput(deeper, L"in.zip", Data, Size / 2);
  TListingPort port;
  TFileTransferList list;
  TZipListing listing(port, list);
  listing.SetBufferSize(BufferSize);
  if (listing.OpenZipArchive(archive, dirMode) == TZipOpenResult::Listed)
    ShowListing(list, listing.EmptyDirs(), Folder + L"target\\");
}

// CorvaneRecover's looks into a folder of backups before a restore: the
// input's files (PreviewFiles) go into two backup sets, alternately. Then
// the whole-directory preview of the first set (gz, gze, zip and enc files
// shown under their restored names, security copies by a rule chosen by the
// input's size), the preview of each zip file as a zip source, also of the
// folder "sub" inside it, and the schedule's scan and preview over both
// sets; each preview list as the dialog shows it. Last, for each file,
// the headers the restore reads before it restores it: the gz header, the
// single packed file of a zip, the enc header.
void RestorePreview(const uint8_t* Data, size_t Size, const std::wstring& Folder) {
  const std::wstring base = Folder + L"backup\\";
  const std::wstring sets[] = {base + L"set1\\", base + L"set2\\"};
  for (const std::wstring& set : sets) XlForceDirectories(set + L"sub");
  const std::vector<TPreviewFile> files = PreviewFiles(std::string_view(reinterpret_cast<const char*>(Data), Size));
  std::vector<std::wstring> paths;
  for (size_t i = 0; i < files.size(); ++i) {
    const TPreviewFile& file = files[i];
    paths.push_back(WriteInput(sets[i % 2] + (file.InSubfolder ? L"sub\\" : L""), file.Name,
                               reinterpret_cast<const uint8_t*>(file.Data.data()), file.Data.size()));
  }

  TPreviewPort port;
  TTextFilter filter(true, true);
  TRestoreOptions options;
  options.GzUnpack = options.ZipUnpack = options.Decrypt = true;
  options.BakMode = static_cast<int>(Size % 3);
  options.BakDate = 73051;  // 2100-01-01: every file of the run is older
  options.SchedRestoreDate = options.BakDate;
  options.SchedSetMask = L"set*";
  options.Target = Folder + L"target\\";
  options.Source = sets[0];
  PreviewDirectory(port, options, filter);
  for (const std::wstring& path : paths) {
    if (!IsZipFile(path)) continue;
    for (const wchar_t* inside : {L"", L"\\sub"}) {
      options.Source = path + inside;
      PreviewDirectory(port, options, filter);
    }
  }
  options.Source = base;
  {
    TRestoreRun run(port, Folder + L"restore.log");
    RestoreFromSchedule(run, options, filter, true);
  }
  for (const std::wstring& path : paths) {
    TGzFileInfo info;
    if (IsGzFile(path) || IsGzeFile(path)) {
      ReadGzFileInfo(path, info);
    } else if (IsZipFile(path)) {
      ReadSingleZipInfo(path, info);
    } else if (IsEncFile(path)) {
      TFileStream stream(path, fmOpenRead | fmShareDenyWrite);
      uint8_t keyMode = 0;
      TEncHeader header;
      ReadEncSignature(stream, keyMode, header);
    }
  }
}

// The AES stream read in every key mode and with buffers that split it in
// every way: the first byte chooses both, the rest is the stream.
void AesStream(const uint8_t* Data, size_t Size, const std::wstring&) {
  if (Size == 0) return;
  static const int buffers[] = {1, 13, 4096, 0x80000};
  TEncryption crypt(Password, 1 + Data[0] % 3, buffers[(Data[0] >> 2) & 3]);
  TMemoryStream source(std::vector<uint8_t>(Data + 1, Data + Size)), dest;
  crypt.DecryptStreamEx(source, &dest, source.Size(), false, nullptr);
}

}  // namespace fuzz
