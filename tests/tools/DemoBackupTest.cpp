// The demo backup folder, written by its program and restored file by file
// with the workers as the restore program picks them (gz and gze unpacked
// under the header's name, enc decrypted, a zip file of one packed file
// unpacked, anything else copied); every restored file must match the
// manifest.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "archive/AesLib.h"
#include "archive/DecryptThread.h"
#include "archive/GzFiles.h"
#include "archive/GzipThreads.h"
#include "archive/ZipRead.h"
#include "archive/ZipThreads.h"
#include "platform/TextCodec.h"
#include "platform/Threads.h"
#include "tests/support/TestSupport.h"
#include "tools/demo_backup/DemoBackup.h"

namespace {

constexpr int kBufSize = 0x80000;

std::wstring Program() { return L"\"" + test::Env(L"CORVANE_DEMO_BACKUP") + L"\""; }

bool EndsWith(const std::wstring& Name, const std::wstring& Ext) {
  return Name.size() >= Ext.size() &&
         CompareStringOrdinal(Name.c_str() + Name.size() - Ext.size(), static_cast<int>(Ext.size()), Ext.c_str(),
                              static_cast<int>(Ext.size()), TRUE) == CSTR_EQUAL;
}

// Restores one backed-up file into Target; the restored name (relative, as
// the backup's) or an empty text with the failure recorded.
std::wstring Restore(const std::wstring& Backup, const std::wstring& Relative, const std::wstring& Target,
                     TEncryption& Crypt) {
  const std::wstring source = Backup + L"\\" + Relative;
  const size_t slash = Relative.find_last_of(L'\\');
  const std::wstring folder = slash == std::wstring::npos ? std::wstring() : Relative.substr(0, slash + 1);
  const std::wstring name = Relative.substr(folder.size());
  CreateDirectoryW((Target + L"\\" + folder).c_str(), nullptr);
  std::unique_ptr<TCopyThread> worker;
  std::wstring restored;
  if (EndsWith(name, L".gz") || EndsWith(name, L".gze")) {
    TGzFileInfo info;
    EXPECT_TRUE(ReadGzFileInfo(source, info)) << testing::PrintToString(Relative);
    restored = folder + info.Filename;
    worker = std::make_unique<TGUnZipThread>(source, Target + L"\\" + restored, info.Encrypted ? &Crypt : nullptr, true,
                                             kBufSize, tpNormal);
  } else if (EndsWith(name, L".enc")) {
    restored = folder + name.substr(0, name.size() - 4);
    worker = std::make_unique<TDecryptThread>(source, Target + L"\\" + restored, &Crypt, true, kBufSize, tpNormal);
  } else if (TGzFileInfo info; EndsWith(name, L".zip") && ReadSingleZipInfo(source, info) == 0) {
    restored = folder + info.Filename;
    worker = std::make_unique<TUnZipThread>(source, Target + L"\\" + restored, nullptr, true, kBufSize, tpNormal);
  } else {
    restored = Relative;
    worker = std::make_unique<TCopyThread>(source, Target + L"\\" + restored, true, kBufSize, tpNormal);
  }
  worker->SetOverwrite(true);
  worker->Start();
  WaitForThreadPumping(*worker);
  EXPECT_EQ(worker->ErrorCode(), 0) << testing::PrintToString(Relative) << " " << ToUtf8(worker->SysErrorMsg());
  return worker->ErrorCode() == 0 ? restored : std::wstring();
}

// The manifest's lines: relative path ("/" between folders) to hash.
std::map<std::wstring, std::string> ReadManifest(const std::wstring& Name) {
  std::map<std::wstring, std::string> lines;
  std::istringstream in(test::ReadBytes(Name));
  std::string line;
  while (std::getline(in, line)) {
    EXPECT_EQ(line.find('\r'), std::string::npos);
    EXPECT_GT(line.size(), 66u);
    EXPECT_EQ(line.substr(64, 2), "  ");
    lines[FromUtf8(line.substr(66))] = line.substr(0, 64);
  }
  return lines;
}

TEST(DemoBackup, EveryRestoredFileMatchesTheManifest) {
  const std::wstring backup = test::OutputDir() + L"\\demo\\backup";
  const std::wstring target = test::OutputDir() + L"\\demo\\restored";
  CreateDirectoryW((test::OutputDir() + L"\\demo").c_str(), nullptr);
  CreateDirectoryW(target.c_str(), nullptr);
  // Twice: a second run replaces the folder's files.
  for (int run = 0; run < 2; ++run) ASSERT_EQ(test::RunAndWait(Program() + L" \"" + backup + L"\" \"demo pass\""), 0);

  const auto manifest = ReadManifest(backup + L"\\" + kDemoManifest);
  EXPECT_EQ(manifest.size(), DemoBackupFiles().size());
  TEncryption crypt("demo pass", 0, kBufSize);
  for (const std::wstring& file : DemoBackupFiles()) {
    SCOPED_TRACE(ToUtf8(file));
    std::wstring restored = Restore(backup, file, target, crypt);
    ASSERT_FALSE(restored.empty());
    const std::string hash = FileSha256(target + L"\\" + restored);
    for (wchar_t& c : restored)
      if (c == L'\\') c = L'/';
    ASSERT_EQ(manifest.count(restored), 1u) << ToUtf8(restored);
    EXPECT_EQ(manifest.at(restored), hash);
  }

  // What the restore program tells apart: one packed file, an archive of
  // several entries with a folder.
  TGzFileInfo info;
  EXPECT_EQ(ReadSingleZipInfo(backup + L"\\letter.odt.zip", info), 0);
  EXPECT_EQ(info.Filename, L"letter.odt");
  EXPECT_EQ(ReadSingleZipInfo(backup + L"\\mail.zip", info), 1);
  {
    TZipRead mail(backup + L"\\mail.zip", "", 0, kBufSize);
    mail.ReadDirectory(nullptr);
    int folders = 0, files = 0;
    for (const auto& entry : mail.Directory()) ++(entry.Header->IsDir ? folders : files);
    EXPECT_GE(folders, 1);
    EXPECT_GE(files, 2);
  }
  // Sizes as a demo wants them: a few KiB to a few hundred.
  for (const std::wstring& file : DemoBackupFiles()) {
    const size_t size = test::ReadBytes(backup + L"\\" + file).size();
    EXPECT_TRUE(size > 32 && size < 512 * 1024) << ToUtf8(file) << " " << size;
  }
  // The encrypted files need the password.
  TEncryption wrong("not it", 0, kBufSize);
  TGUnZipThread worker(backup + L"\\photo.jpg.gze", target + L"\\wrong.jpg", &wrong, true, kBufSize, tpNormal);
  worker.Start();
  WaitForThreadPumping(worker);
  EXPECT_NE(worker.ErrorCode(), 0);
  EXPECT_FALSE(test::Exists(target + L"\\wrong.jpg"));
}

TEST(DemoBackup, WrongArgumentsWriteNothing) {
  const std::wstring dir = test::OutputDir() + L"\\demo-none";
  EXPECT_EQ(test::RunAndWait(Program()), 2);
  EXPECT_EQ(test::RunAndWait(Program() + L" \"" + dir + L"\""), 2);
  EXPECT_EQ(test::RunAndWait(Program() + L" \"" + dir + L"\" \"\""), 2);
  EXPECT_FALSE(test::Exists(dir));
}

}  // namespace
