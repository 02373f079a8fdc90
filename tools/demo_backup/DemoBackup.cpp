/*
 * Builds a demonstration backup folder from generated contents, and lets a restore of it be
 * checked. Fixed-seed prose, incompressible noise and mail texts are written to a staging folder
 * inside the backup folder. They are then turned into gz, gze, enc, single-file zip and multi-file
 * zip backups, plus plain text files, each dated by a given age. While WriteDemoBackup writes each
 * backup, it adds a line to a manifest: the SHA-256 of the content that a restore should give
 * back, followed by its relative name. The manifest is written last, through a temporary file and
 * a rename. FileSha256 hashes any file the same way, so that restored files can be compared
 * against those lines.
 */
#include "tools/demo_backup/DemoBackup.h"

#include <windows.h>

#include <openssl/evp.h>

#include <cstdint>
#include <ctime>
#include <memory>

#include "archive/AesLib.h"
#include "archive/GzipThreads.h"
#include "archive/ZipWrite.h"
#include "platform/Classes.h"
#include "platform/Exceptions.h"
#include "platform/Handles.h"
#include "platform/TextCodec.h"
#include "platform/Threads.h"

namespace {

// 524,288 bytes, the buffer size handed to every encryption, gzip and zip writer in this file.
constexpr int kBufSize = 0x80000;
// AES-256, as the engine encrypts by default.
constexpr int kKeyMode = 3;

// --- Contents ------------------------------------------------------------------

// A fixed pseudo-random sequence: the same demo every time.
class TSequence {
public:
  explicit TSequence(uint32_t Seed) : FState(Seed) {}
  // A linear congruential step modulo 2^32; the low 8 bits are dropped, so each value has at most
  // 24 bits.
  uint32_t Next() {
    FState = FState * 1664525u + 1013904223u;
    return FState >> 8;
  }

private:
  uint32_t FState;
};

// Text that reads like a document and compresses like one.
std::string Prose(size_t Size, uint32_t Seed, const std::string& Title) {
  static const char* const kWords[] = {"backup",  "quarterly", "report", "the", "customer", "restored", "archive",
                                       "project", "meeting",   "of",     "and", "figures",  "schedule", "folder",
                                       "review",  "budget",    "in",     "to",  "results",  "next",     "week"};
  TSequence random(Seed);
  std::string text = Title + "\r\n\r\n";
  size_t sentence = 0;
  // The length test runs before each word, so the text overshoots by up to one word plus its
  // punctuation and is then cut to exactly Size bytes, possibly mid-word; the title and its blank
  // line count toward Size.
  while (text.size() < Size) {
    std::string word = kWords[random.Next() % std::size(kWords)];
    if (sentence == 0) word[0] = static_cast<char>(word[0] - 'a' + 'A');
    text += word;
    // The limit is drawn again at each word, so a sentence ends after its 7th word one time in ten
    // and always by its 16th; one ending in five starts a new line.
    if (++sentence > 6 + random.Next() % 10) {
      text += random.Next() % 5 == 0 ? ".\r\n" : ". ";
      sentence = 0;
    } else {
      text += ' ';
    }
  }
  text.resize(Size);
  return text;
}

// Bytes that do not compress, as a picture's.
std::string Noise(size_t Size, uint32_t Seed) {
  TSequence random(Seed);
  std::string bytes(Size, '\0');
  // A JPEG's start and end markers around it.
  for (char& b : bytes) b = static_cast<char>(random.Next());
  // Size must be at least 2, because the last two bytes are written by index.
  bytes[0] = '\xFF', bytes[1] = '\xD8', bytes[Size - 2] = '\xFF', bytes[Size - 1] = '\xD9';
  return bytes;
}

std::string Mail(const std::string& From, const std::string& Subject, const std::string& Date, uint32_t Seed) {
  // The body is 2500 to 3499 bytes, set by the seed: seed 5 gives 2505 bytes, and the body starts
  // with the greeting used as Prose's title.
  return "From: " + From + "\r\nTo: office@example.com\r\nSubject: " + Subject + "\r\nDate: " + Date +
         "\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" + Prose(2500 + Seed % 1000, Seed, "Hello,");
}

// --- Files ---------------------------------------------------------------------

std::wstring Join(const std::wstring& Dir, const std::wstring& Name) { return Dir + L"\\" + Name; }

void Fail(const std::wstring& What, const std::wstring& Name, DWORD Code) {
  // The Win32 error code is carried into the message, because callers pass GetLastError before
  // anything else can change it.
  throw Exception(What + L" " + Name + L" (error " + std::to_wstring(Code) + L")");
}

void MakeDir(const std::wstring& Dir) {
  // A folder that already exists is accepted, so a second run into the same Dir does not fail.
  if (!CreateDirectoryW(Dir.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
    Fail(L"Cannot create the folder", Dir, GetLastError());
}

void WriteFileBytes(const std::wstring& Name, const std::string& Bytes) {
  // A read-only attribute left from an earlier run would make CREATE_ALWAYS fail, so the
  // attributes are reset first; this call's own failure, for instance on a missing file, is
  // ignored.
  SetFileAttributesW(Name.c_str(), FILE_ATTRIBUTE_NORMAL);
  const THandle file(
      CreateFileW(Name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) Fail(L"Cannot create", Name, GetLastError());
  DWORD written = 0;
  // A short write is treated as a failure just like a failed call.
  if (!WriteFile(file.Get(), Bytes.data(), static_cast<DWORD>(Bytes.size()), &written, nullptr) ||
      written != Bytes.size())
    Fail(L"Cannot write", Name, GetLastError());
}

std::string ReadFileBytes(const std::wstring& Name) {
  const THandle file(CreateFileW(Name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file.Valid()) Fail(L"Cannot open", Name, GetLastError());
  std::string bytes;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  return bytes;
}

// The last-write time Days days before now.
void SetAge(const std::wstring& Name, int Days) {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER t{};
  t.LowPart = now.dwLowDateTime, t.HighPart = now.dwHighDateTime;
  // FILETIME counts 100-ns ticks, so one day is 864,000,000,000 ticks, and Days 30 moves the time
  // back by 2.592e13 ticks.
  t.QuadPart -= static_cast<uint64_t>(Days) * 24 * 3600 * 10000000ull;
  const FILETIME time{t.LowPart, t.HighPart};
  const THandle file(CreateFileW(Name.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  // Only the last-write time changes; the null pointers leave creation and access times as they
  // are.
  if (!file.Valid() || !SetFileTime(file.Get(), nullptr, nullptr, &time)) Fail(L"Cannot date", Name, GetLastError());
}

void RemoveTree(const std::wstring& Dir) {
  WIN32_FIND_DATAW data{};
  const HANDLE find = FindFirstFileW(Join(Dir, L"*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(Join(Dir, name));
      } else {
        // Read-only files cannot be deleted, so their attributes are cleared first; failures are
        // ignored, so leftovers only make the final RemoveDirectoryW fail quietly.
        SetFileAttributesW(Join(Dir, name).c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(Join(Dir, name).c_str());
      }
    } while (FindNextFileW(find, &data));
    FindClose(find);
  }
  RemoveDirectoryW(Dir.c_str());
}

// --- Writers -------------------------------------------------------------------

// A gz file, or with a password a gze file, of Source under the name Name.
void Gzip(const std::wstring& Source, const std::wstring& Dest, const std::wstring& Name, TEncryption* Crypt) {
  TGZipThread worker(Source, Dest, Crypt, true, kBufSize, tpNormal);
  worker.SetFilename(Name);
  worker.SetOverwrite(true);
  worker.Start();
  // Compression runs on the worker thread, and this call blocks until the worker is done; the
  // worker's nonzero error code becomes the reported code.
  WaitForThreadPumping(worker);
  if (worker.ErrorCode() != 0) Fail(L"Cannot compress into", Dest, static_cast<DWORD>(worker.ErrorCode()));
}

// An enc file with the long header: signature, key mode, time and attributes.
void Encrypt(const std::string& Plain, const std::wstring& Dest, const std::string& Password) {
  TEncryption crypt(Password, kKeyMode, kBufSize);
  TMemoryStream source(std::vector<uint8_t>(Plain.begin(), Plain.end())), sealed;
  if (!crypt.EncryptStream(source, sealed, false)) Fail(L"Cannot encrypt", Dest, 0);
  std::string bytes = "LME";
  // The fourth byte carries the key mode shifted left by three on top of a fixed base.
  bytes += static_cast<char>(0x42 + (kKeyMode << 3) + 1);
  const auto time = static_cast<uint32_t>(std::time(nullptr));
  // The current time in seconds, truncated to 32 bits, stored low byte first.
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>(time >> (8 * i));
  // The attributes take two bytes, low byte first; only the archive bit is set.
  bytes += static_cast<char>(FILE_ATTRIBUTE_ARCHIVE), bytes += '\0';
  bytes.append(sealed.Data().begin(), sealed.Data().end());
  WriteFileBytes(Dest, bytes);
}

uint32_t Get32(const std::string& Bytes, size_t Pos) {
  uint32_t value = 0;
  // Reads four bytes at Pos as a little-endian value, so bytes 50 4B 03 04 give 0x04034B50;
  // callers check the bounds first.
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(Bytes[Pos + static_cast<size_t>(i)]);
  return value;
}

// The engine marks a zip file of one packed file with flag bit 7 in the
// entry's headers; our writer leaves that to it.
void MarkSinglePackedFile(const std::wstring& Zip) {
  std::string bytes = ReadFileBytes(Zip);
  // The last end-of-central-directory record is taken; 30, 22 and 46 are the fixed sizes of a
  // local header, that record and a central header.
  const size_t end = bytes.rfind(std::string("PK\x05\x06", 4));
  if (bytes.size() < 30 || Get32(bytes, 0) != 0x04034B50 || end == std::string::npos || end + 22 > bytes.size())
    Fail(L"Not a zip file of one entry:", Zip, 0);
  // Offset 16 of the end record holds the offset of the central directory; only its first entry is
  // patched, which is why the file must hold just one entry.
  const size_t central = Get32(bytes, end + 16);
  if (central + 46 > bytes.size() || Get32(bytes, central) != 0x02014B50) Fail(L"No central directory in", Zip, 0);
  // Offset 6 of the local header and offset 8 of the central header are the low byte of the
  // general-purpose flags, where 0x80 is bit 7.
  bytes[6] = static_cast<char>(bytes[6] | 0x80);
  bytes[central + 8] = static_cast<char>(bytes[central + 8] | 0x80);
  WriteFileBytes(Zip, bytes);
}

// One line of the manifest.
std::string ManifestLine(const std::string& Content, std::wstring Name) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!EVP_Digest(Content.data(), Content.size(), digest, &length, EVP_sha256(), nullptr))
    throw Exception(L"SHA-256 failed");
  static const char kHex[] = "0123456789abcdef";
  std::string line;
  // Two lowercase hex digits per digest byte, high nibble first: 64 characters for SHA-256.
  for (unsigned int i = 0; i < length; ++i) line += {kHex[digest[i] >> 4], kHex[digest[i] & 15]};
  for (wchar_t& c : Name)
    if (c == L'\\') c = L'/';
  // Backslashes become forward slashes, and the name is encoded as UTF-8 after two spaces.
  return line + "  " + ToUtf8(Name) + "\n";
}

}  // namespace

// Every backup WriteDemoBackup creates, relative to its Dir; the manifest is not listed.
std::vector<std::wstring> DemoBackupFiles() {
  return {L"report.docx.gz", L"photo.jpg.gze", L"notes.txt.enc",         L"letter.odt.zip",
          L"mail.zip",       L"readme.txt",    L"older\\report.docx.gz", L"older\\readme.txt"};
}

void WriteDemoBackup(const std::wstring& Dir, const std::string& Password) {
  MakeDir(Dir);
  MakeDir(Join(Dir, L"older"));
  const std::wstring stage = Join(Dir, L"~demo-staging");
  // Leftovers of an earlier run that failed part-way are removed, so the staging folder starts
  // empty.
  RemoveTree(stage);
  MakeDir(stage);
  std::string manifest;
  try {
    TEncryption crypt(Password, kKeyMode, kBufSize);
    // A file compressed (and encrypted with Crypt) from Content, Days old.
    const auto packed = [&](const std::wstring& Name, const std::string& Content, const std::wstring& Backup,
                            TEncryption* Crypt, int Days) {
      const std::wstring source = Join(stage, Name);
      WriteFileBytes(source, Content);
      // The source is dated before compressing and the backup after it, so both carry the same
      // age.
      SetAge(source, Days);
      Gzip(source, Join(Dir, Backup), Name, Crypt);
      SetAge(Join(Dir, Backup), Days);
    };

    const std::string report = Prose(96 * 1024, 1, "Quarterly report");
    packed(L"report.docx", report, L"report.docx.gz", nullptr, 1);
    manifest += ManifestLine(report, L"report.docx");

    const std::string photo = Noise(180 * 1024, 2);
    packed(L"photo.jpg", photo, L"photo.jpg.gze", &crypt, 1);
    manifest += ManifestLine(photo, L"photo.jpg");

    const std::string notes = Prose(6 * 1024, 3, "Notes");
    Encrypt(notes, Join(Dir, L"notes.txt.enc"), Password);
    manifest += ManifestLine(notes, L"notes.txt");

    const std::string letter = Prose(40 * 1024, 4, "Dear Ms Miller,");
    WriteFileBytes(Join(stage, L"letter.odt"), letter);
    {
      // The inner block ends the writer's lifetime before the file is read back and patched.
      TZipWrite zip(Join(Dir, L"letter.odt.zip"), stage, "", 0, kBufSize);
      zip.AddFile(Join(stage, L"letter.odt"), L"letter.odt", true);
      zip.WriteDirectory();
    }
    MarkSinglePackedFile(Join(Dir, L"letter.odt.zip"));
    manifest += ManifestLine(letter, L"letter.odt");

    // Mails in two folders and an empty one.
    const std::wstring mail = Join(stage, L"mail");
    // The empty string makes the mail folder itself first, so its subfolders can be created;
    // drafts stays empty and enters the archive only as a folder entry.
    for (const wchar_t* folder : {L"", L"\\inbox", L"\\sent", L"\\drafts"}) MakeDir(mail + folder);
    WriteFileBytes(mail + L"\\inbox\\2024-03-04 Offer.eml",
                   Mail("sales@example.com", "Offer", "Mon, 4 Mar 2024 09:12:00 +0100", 5));
    WriteFileBytes(mail + L"\\inbox\\2024-03-06 Re Offer.eml",
                   Mail("sales@example.com", "Re: Offer", "Wed, 6 Mar 2024 14:40:00 +0100", 6));
    WriteFileBytes(mail + L"\\sent\\2024-03-05 Order.eml",
                   Mail("office@example.com", "Order", "Tue, 5 Mar 2024 11:02:00 +0100", 7));
    {
      TZipWrite zip(Join(Dir, L"mail.zip"), mail, "", 0, kBufSize);
      zip.AddDir(mail + L"\\inbox");
      zip.AddFile(mail + L"\\inbox\\2024-03-04 Offer.eml", true);
      zip.AddFile(mail + L"\\inbox\\2024-03-06 Re Offer.eml", true);
      zip.AddDir(mail + L"\\sent");
      zip.AddFile(mail + L"\\sent\\2024-03-05 Order.eml", true);
      zip.AddDir(mail + L"\\drafts");
      zip.WriteDirectory();
    }
    // Unlike the other lines, this one holds the hash of the archive file itself, under the
    // archive's own name.
    manifest += ManifestLine(ReadFileBytes(Join(Dir, L"mail.zip")), L"mail.zip");

    const std::string readme =
        "This folder is a backup made by Corvane.\r\n\r\n"
        "report.docx.gz is compressed, photo.jpg.gze compressed and encrypted,\r\n"
        "notes.txt.enc encrypted, letter.odt.zip a single packed file and mail.zip\r\n"
        "an archive of several mails. Restore them with CorvaneRecover.\r\n";
    WriteFileBytes(Join(Dir, L"readme.txt"), readme);
    manifest += ManifestLine(readme, L"readme.txt");

    // Older copies, a month old.
    const std::string oldReport = Prose(80 * 1024, 8, "Quarterly report (draft)");
    // The same staged name is reused, which overwrites the earlier report.docx; only the backup
    // name and the 30-day age differ.
    packed(L"report.docx", oldReport, L"older\\report.docx.gz", nullptr, 30);
    manifest += ManifestLine(oldReport, L"older\\report.docx");
    const std::string oldReadme = "This folder is a backup made by Corvane.\r\n";
    WriteFileBytes(Join(Dir, L"older\\readme.txt"), oldReadme);
    SetAge(Join(Dir, L"older\\readme.txt"), 30);
    manifest += ManifestLine(oldReadme, L"older\\readme.txt");
  } catch (...) {
    // On any failure, the staging folder is removed and the error passes on; the manifest is left
    // untouched.
    RemoveTree(stage);
    throw;
  }
  RemoveTree(stage);

  // The manifest replaces an old one only when written completely.
  const std::wstring name = Join(Dir, kDemoManifest), temp = name + L".tmp";
  WriteFileBytes(temp, manifest);
  if (!MoveFileExW(temp.c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    // The code is saved before DeleteFileW, which would overwrite the last error.
    const DWORD code = GetLastError();
    DeleteFileW(temp.c_str());
    Fail(L"Cannot write", name, code);
  }
}

std::string FileSha256(const std::wstring& FileName) {
  // An empty name gives a line whose first 64 characters are the hex digest.
  const std::string line = ManifestLine(ReadFileBytes(FileName), L"");
  return line.substr(0, 64);
}
