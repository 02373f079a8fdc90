#pragma once
// Zip archives built byte by byte for the reader's tests: entries of every
// kind, and the knobs to make them lie (sizes, ZIP64 values, AES fields,
// extra fields, names), plus the small helpers those tests share.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "archive/AesLib.h"
#include "archive/FileErrors.h"
#include "archive/WriteBehind.h"
#include "archive/ZLibEx.h"
#include "archive/ZipArchive.h"
#include "archive/ZipFormat.h"
#include "files/FileUtils.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace ziptest {

inline const std::string Password = "Secret1";

// One entry as the test builder writes it.
struct TItem {
  TItem(std::string AName, std::string AData, uint16_t AMethod = ZipMethodDeflate, int AAes = 0,
        uint32_t AAttr = FILE_ATTRIBUTE_ARCHIVE, uint16_t AFlag = 0)
      : Name(std::move(AName)), Data(std::move(AData)), Method(AMethod), Aes(AAes), Attr(AAttr), Flag(AFlag) {}
  std::string Name;
  std::string Data;
  uint16_t Method = ZipMethodDeflate;  // the inner method of an AES entry
  int Aes = 0;                         // 0 none, else the AES vendor version
  uint32_t Attr = FILE_ATTRIBUTE_ARCHIVE;
  uint16_t Flag = 0;                   // added to the flags (bit 3 writes a data descriptor)
  std::string Comment;
  bool EncryptName = false;            // stored under its placeholder with field 0x9909
  std::string EncNamePlain;            // the plain text of field 0x9909 as given
  // A ZIP64 field in both headers with these raw values; the first
  // Zip64Sentinels (all of them when -1) of uncompressed size, compressed
  // size and (central) offset say 0xFFFFFFFF.
  std::vector<uint64_t> Zip64;
  int Zip64Sentinels = -1;
  int AesFieldKeyMode = 3;             // the key mode the AES field says (the data use 3)
  int AesFieldMethod = -1;             // the method the AES field says; -1: Method
  std::string ExtraTail;               // raw bytes after the extra fields of both headers
};

struct TBuilt {
  std::string Bytes;
  std::vector<size_t> Central;  // where each central record starts
  size_t DirOffset = 0;
};

inline std::string Deflate(const std::string& data) {
  TMemoryStream out;
  {
    TZCompressionStream z(out, zcDefault, -15);
    z.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
    z.Finish();
  }
  return std::string(out.Data().begin(), out.Data().end());
}

inline std::string Encrypt(const std::string& plain) {
  TEncryption enc(Password, 3, 0x10000);
  TMemoryStream in(std::vector<uint8_t>(plain.begin(), plain.end())), out;
  EXPECT_TRUE(enc.EncryptStream(in, out, false));
  return std::string(out.Data().begin(), out.Data().end());
}

inline void Put(std::string& s, const std::vector<uint8_t>& b) { s.append(b.begin(), b.end()); }
inline void Put32(std::string& s, uint32_t v) {
  uint8_t b[4];
  ZipBytes::Put32(b, v);
  s.append(reinterpret_cast<char*>(b), 4);
}

inline TBuilt BuildZip(const std::vector<TItem>& items, const std::string& comment = {}) {
  TBuilt built;
  std::string& out = built.Bytes;
  std::vector<TZipCentralRecord> records;
  std::vector<std::string> names, extras;
  uint32_t position = 0;
  for (const TItem& item : items) {
    ++position;
    const uint32_t crc = Crc32(0, reinterpret_cast<const uint8_t*>(item.Data.data()), item.Data.size());
    std::string data = item.Method == ZipMethodDeflate ? Deflate(item.Data) : item.Data;
    std::vector<uint8_t> extra;
    uint16_t flag = item.Flag;
    uint16_t method = item.Method;
    int sentinels = item.Zip64Sentinels < 0 ? static_cast<int>(item.Zip64.size()) : item.Zip64Sentinels;
    if (!item.Zip64.empty()) {
      ZipBytes::Append16(extra, ZipExtraZip64);
      ZipBytes::Append16(extra, static_cast<uint16_t>(8 * item.Zip64.size()));
      for (const uint64_t v : item.Zip64) ZipBytes::Append64(extra, v);
    }
    if (item.Aes != 0) {
      data = Encrypt(data);
      TPKExtraEncField field;
      field.Version = static_cast<uint16_t>(item.Aes);
      field.KeyMode = static_cast<uint8_t>(item.AesFieldKeyMode);
      field.Method = static_cast<uint16_t>(item.AesFieldMethod < 0 ? item.Method : item.AesFieldMethod);
      AppendAesField(extra, field);
      flag |= ZipFlagEncrypted;
      method = ZipMethodAes;
    }
    std::string name = item.Name;
    if (item.EncryptName || !item.EncNamePlain.empty()) {
      const std::vector<uint8_t> plain =
          item.EncNamePlain.empty()
              ? ZipEncNamePlainText(item.Name, [] { return static_cast<uint32_t>(std::rand()); })
              : std::vector<uint8_t>(item.EncNamePlain.begin(), item.EncNamePlain.end());
      const std::string block = Encrypt(std::string(plain.begin(), plain.end()));
      AppendEncNameField(extra, reinterpret_cast<const uint8_t*>(block.data()), block.size());
      name = ZipPlaceholderName(position);
      flag |= ZipFlagEncryptedName;
    }
    extra.insert(extra.end(), item.ExtraTail.begin(), item.ExtraTail.end());
    TZipCentralRecord rec;
    rec.Flag = flag;
    rec.Method = method;
    rec.TimeStamp = 0x5A8C7000;  // 2025-04-12 14:00
    rec.Crc = item.Aes == 2 ? 0 : crc;
    rec.CSize = static_cast<uint32_t>(data.size());
    rec.USize = static_cast<uint32_t>(item.Data.size());
    rec.NameLength = static_cast<uint16_t>(name.size());
    rec.ExtraLength = static_cast<uint16_t>(extra.size());
    rec.CommentLength = static_cast<uint16_t>(item.Comment.size());
    rec.ExternalAttr = item.Attr;
    rec.LocalOffset = static_cast<uint32_t>(out.size());
    if (sentinels >= 1) rec.USize = ZipMax32;
    if (sentinels >= 2) rec.CSize = ZipMax32;
    if (sentinels >= 3) rec.LocalOffset = ZipMax32;
    TZipLocalHeader local;
    local.Flag = flag;
    local.Method = method;
    local.TimeStamp = rec.TimeStamp;
    const bool descriptor = (flag & ZipFlagDataDescriptor) != 0;
    local.Crc = descriptor ? 0 : rec.Crc;
    local.CSize = descriptor ? 0 : rec.CSize;
    local.USize = descriptor ? 0 : rec.USize;
    local.NameLength = rec.NameLength;
    local.ExtraLength = rec.ExtraLength;
    std::vector<uint8_t> lb(TZipLocalHeader::Size);
    local.Encode(lb.data());
    Put(out, lb);
    out += name;
    Put(out, extra);
    out += data;
    if (descriptor) {
      Put32(out, 0x08074B50);
      Put32(out, rec.Crc);
      Put32(out, rec.CSize);
      Put32(out, rec.USize);
    }
    records.push_back(rec);
    names.push_back(name);
    extras.emplace_back(extra.begin(), extra.end());
  }
  built.DirOffset = out.size();
  for (size_t i = 0; i < records.size(); ++i) {
    built.Central.push_back(out.size());
    std::vector<uint8_t> cb(TZipCentralRecord::Size);
    records[i].Encode(cb.data());
    Put(out, cb);
    out += names[i] + extras[i] + items[i].Comment;
  }
  TZipEndRecord end;
  end.DiskEntries = end.TotalEntries = static_cast<uint16_t>(records.size());
  end.DirSize = static_cast<uint32_t>(out.size() - built.DirOffset);
  end.DirOffset = static_cast<uint32_t>(built.DirOffset);
  end.CommentLength = static_cast<uint16_t>(comment.size());
  std::vector<uint8_t> eb(TZipEndRecord::Size);
  end.Encode(eb.data());
  Put(out, eb);
  out += comment;
  return built;
}

inline void Patch32(std::string& s, size_t at, uint32_t v) { ZipBytes::Put32(reinterpret_cast<uint8_t*>(&s[at]), v); }
inline void Patch16(std::string& s, size_t at, uint16_t v) { ZipBytes::Put16(reinterpret_cast<uint8_t*>(&s[at]), v); }

// A folder of its own for each case under the folder of its group, emptied
// of what an earlier run left.
inline std::wstring CaseDir(const std::wstring& group, const std::wstring& name) {
  CreateDirectoryW(test::OutputFile(group).c_str(), nullptr);
  const std::wstring dir = test::OutputFile(group + L"\\" + name);
  DeleteDirTree(dir, true);
  CreateDirectoryW(dir.c_str(), nullptr);
  return dir + L"\\";
}

inline std::vector<std::wstring> FilesIn(const std::wstring& dir) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW fd;
  const HANDLE h = FindFirstFileW((dir + L"*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring n = fd.cFileName;
    if (n != L"." && n != L"..") names.push_back(n);
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  return names;
}

inline std::wstring WriteArchive(const std::wstring& dir, const std::string& bytes) {
  const std::wstring path = dir + L"a.zip";
  test::WriteBytes(path, bytes);
  return path;
}

// The ZipError of an operation, 0 when it succeeded.
inline int ZipErrorOf(const std::function<void()>& op) {
  try {
    op();
  } catch (const EZipError& E) {
    return E.ZipError;
  }
  return 0;
}

// The ZipError of a failure for Reason.
constexpr int ZipFailure(TResultReason Reason) { return ResultCode(sevError, Reason, opZip); }

}  // namespace ziptest
