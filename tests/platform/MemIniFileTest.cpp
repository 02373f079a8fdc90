/*
 * Tests TMemIniFile, which loads a settings file into memory, answers reads and writes from there
 * and changes the file only on UpdateFile. Helpers build the same text as ANSI, UTF-8 with a mark,
 * and UTF-16 in both byte orders. Each test writes those bytes to an output file, constructs the
 * object from it, then compares what it reads or the bytes UpdateFile writes back. kSample with
 * ExpectSample holds the reading rules; the layout strings hold the saved form.
 */
#include "platform/MemIniFile.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "tests/support/TestSupport.h"

namespace {

using test::OutputFile;
using test::ReadBytes;
using test::WriteBytes;
// Utf16 and Ansi give the text's bytes without any mark; Utf8 puts the UTF-8 byte-order mark EF BB
// BF in front.
std::string Utf16(const std::wstring& text, bool bigEndian) { return test::Utf16Bytes(text, bigEndian); }
std::string Ansi(const std::wstring& text) { return test::CodePageBytes(text, CP_ACP); }
std::string Utf8(const std::wstring& text) { return "\xEF\xBB\xBF" + test::CodePageBytes(text, CP_UTF8); }

// Every reading rule at once: text before the first section, comments, blank
// and untrimmed lines, entries without "=", "=" inside a value, the three
// kinds of line end, a section that is only blanks and an empty one.
const std::wstring kSample =
    L"orphan=dropped\r\n"
    L"[ Config ]\r\n"
    L"  Name = M\u00fcller  \r\n"
    L"; comment=ignored\r\n"
    L"\r\n"
    L"Url=a=b\n"
    L"bare line\r"
    L"Empty=\r\n"
    L"[Second]\n"
    L"Count=0x1F\r\n"
    L"[Empty]\r\n";

// Text before the first section is dropped; section names and keys are trimmed and matched
// regardless of case; a value runs from the first "=" on; a line without "=" shows in
// ReadSectionValues but not as a key; "0x1F" reads as 31; a section with no entries still exists.
void ExpectSample(const TMemIniFile& ini) {
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::wstring>{L"Config", L"Second", L"Empty"}));
  EXPECT_EQ(ini.ReadString(L"config", L"NAME", L"-"), L"M\u00fcller");
  EXPECT_EQ(ini.ReadString(L"Config", L"Url", L"-"), L"a=b");
  EXPECT_EQ(ini.ReadString(L"Config", L"Empty", L"-"), L"");
  EXPECT_EQ(ini.ReadString(L"Config", L"orphan", L"-"), L"-");
  EXPECT_EQ(ini.ReadString(L"Config", L"bare line", L"-"), L"-");
  EXPECT_EQ(ini.ReadSection(L"Config"), (std::vector<std::wstring>{L"Name", L"Url", L"Empty"}));
  EXPECT_EQ(ini.ReadSectionValues(L"Config"),
            (std::vector<std::wstring>{L"Name=M\u00fcller", L"Url=a=b", L"bare line", L"Empty="}));
  EXPECT_EQ(ini.ReadInteger(L"SECOND", L"count", 0), 31);
  EXPECT_TRUE(ini.SectionExists(L"empty"));
  EXPECT_FALSE(ini.SectionExists(L"orphan"));
}

// Each file's mark, or lack of one, decides its encoding, and all four give the same content.
TEST(MemIniFile, ReadsTheSameFromEveryEncoding) {
  const struct {
    const wchar_t* Name;
    std::string Bytes;
    TTextEncoding Encoding;
  } cases[] = {
      {L"ansi.ini", Ansi(kSample), TTextEncoding::Ansi},
      {L"utf8.ini", Utf8(kSample), TTextEncoding::Utf8},
      {L"utf16le.ini", Utf16(kSample, false), TTextEncoding::Utf16LE},
      {L"utf16be.ini", Utf16(kSample, true), TTextEncoding::Utf16BE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.Name)));
    WriteBytes(OutputFile(c.Name), c.Bytes);
    TMemIniFile ini(OutputFile(c.Name));
    EXPECT_EQ(ini.Encoding(), c.Encoding);
    ExpectSample(ini);
  }
}

TEST(MemIniFile, WritesBackInTheEncodingItWasReadIn) {
  // Saved layout: sections in their first order under their first-read names, entries as Key=Value
  // with CRLF, a blank line after each section; comments, blank lines and text before the first
  // section are gone, Added=1 joins its existing section, and the new section goes last.
  const std::wstring layout =
      L"[Config]\r\nName=M\u00fcller\r\nUrl=a=b\r\nbare line\r\nEmpty=\r\nAdded=1\r\n\r\n"
      L"[Second]\r\nCount=0x1F\r\n\r\n[Empty]\r\n\r\n[New]\r\nKey=Value\r\n\r\n";
  const struct {
    const wchar_t* Name;
    std::string (*Encode)(const std::wstring&);
  } cases[] = {
      {L"back-ansi.ini", Ansi},
      {L"back-utf8.ini", Utf8},
      {L"back-le.ini", [](const std::wstring& t) { return Utf16(t, false); }},
      {L"back-be.ini", [](const std::wstring& t) { return Utf16(t, true); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.Name)));
    WriteBytes(OutputFile(c.Name), c.Encode(kSample));
    TMemIniFile ini(OutputFile(c.Name));
    ini.WriteBool(L"config", L"Added", true);
    ini.WriteString(L"New", L"Key", L"Value");
    // UpdateFile writes the whole file in the encoding the file was read in.
    ini.UpdateFile();
    EXPECT_EQ(ReadBytes(OutputFile(c.Name)), c.Encode(layout));
  }

  // A chosen encoding wins over the one read.
  TMemIniFile ini(OutputFile(L"back-ansi.ini"));
  // SetEncoding overrides the encoding read from the file for the next save.
  ini.SetEncoding(TTextEncoding::Utf16LE);
  ini.UpdateFile();
  EXPECT_EQ(ReadBytes(OutputFile(L"back-ansi.ini")), Utf16(layout, false));
}

TEST(MemIniFile, ReadsUtf8WithoutMarkWhereTheCallerSaysSo) {
  const std::string plain = test::CodePageBytes(kSample, CP_UTF8);
  const std::wstring layout =
      L"[Config]\r\nName=M\u00fcller\r\nUrl=a=b\r\nbare line\r\nEmpty=\r\nAdded=1\r\n\r\n"
      L"[Second]\r\nCount=0x1F\r\n\r\n[Empty]\r\n\r\n";
  const std::wstring name = OutputFile(L"utf8-no-bom.ini");

  // Read as ANSI by default: the two bytes of the umlaut arrive as two characters.
  WriteBytes(name, plain);
  // With no mark and no choice the file is read as ANSI, so the two UTF-8 bytes of the umlaut
  // become two characters.
  EXPECT_NE(TMemIniFile(name).ReadString(L"Config", L"Name", L""), L"M\u00fcller");

  // Utf8 and Utf8NoBom both read it as UTF-8 and write it back without a mark.
  for (TTextEncoding noBom : {TTextEncoding::Utf8, TTextEncoding::Utf8NoBom}) {
    WriteBytes(name, plain);
    // The second argument is the encoding for a file with no mark; Utf8 given here is reported as
    // Utf8NoBom, and the save writes no mark.
    TMemIniFile ini(name, noBom);
    EXPECT_EQ(ini.Encoding(), TTextEncoding::Utf8NoBom);
    ExpectSample(ini);
    ini.WriteBool(L"config", L"Added", true);
    ini.UpdateFile();
    EXPECT_EQ(ReadBytes(name), test::CodePageBytes(layout, CP_UTF8));
  }

  // A byte-order mark still wins; Ansi as the choice is the one-argument form.
  const struct {
    std::string Bytes;
    TTextEncoding NoBom, Encoding;
  } marked[] = {
      {Utf8(kSample), TTextEncoding::Utf8NoBom, TTextEncoding::Utf8},
      {Utf16(kSample, false), TTextEncoding::Utf8NoBom, TTextEncoding::Utf16LE},
      {Utf16(kSample, true), TTextEncoding::Utf8NoBom, TTextEncoding::Utf16BE},
      {Ansi(kSample), TTextEncoding::Ansi, TTextEncoding::Ansi},
  };
  // A mark decides over the chosen encoding.
  for (const auto& c : marked) {
    WriteBytes(name, c.Bytes);
    TMemIniFile ini(name, c.NoBom);
    EXPECT_EQ(ini.Encoding(), c.Encoding);
    ExpectSample(ini);
  }

  // A missing file takes the chosen encoding for its first save.
  const std::wstring fresh = OutputFile(L"utf8-no-bom-new.ini");
  DeleteFileW(fresh.c_str());
  // A missing file takes the chosen encoding; the save writes the umlaut as UTF-8 bytes with no
  // mark.
  TMemIniFile ini(fresh, TTextEncoding::Utf8NoBom);
  EXPECT_EQ(ini.Encoding(), TTextEncoding::Utf8NoBom);
  ini.WriteString(L"A", L"k", L"\u00fc");
  ini.UpdateFile();
  EXPECT_EQ(ReadBytes(fresh), "[A]\r\nk=\xC3\xBC\r\n\r\n");
}

TEST(MemIniFile, ChangesInMemory) {
  TMemIniFile ini(OutputFile(L"never-written.ini"));
  EXPECT_TRUE(ini.ReadSections().empty());
  ini.WriteString(L"A", L"Key", L"1");
  ini.WriteString(L"B", L"Key", L"2");
  ini.WriteString(L"a", L"KEY", L"3");  // same section and key, other case
  ini.WriteInteger(L"A", L"Int", -42);
  // The third write replaced the value in place and kept the key as first written.
  EXPECT_EQ(ini.ReadSectionValues(L"A"), (std::vector<std::wstring>{L"Key=3", L"Int=-42"}));
  EXPECT_TRUE(ini.ValueExists(L"a", L"int"));
  ini.DeleteKey(L"A", L"int");
  EXPECT_FALSE(ini.ValueExists(L"A", L"Int"));
  ini.EraseSection(L"b");
  EXPECT_EQ(ini.ReadSections(), std::vector<std::wstring>{L"A"});
  ini.Clear();
  EXPECT_FALSE(ini.SectionExists(L"A"));
  // Nothing is written before UpdateFile, so the file is still absent.
  EXPECT_EQ(ReadBytes(OutputFile(L"never-written.ini")), "<missing>");
}

TEST(MemIniFile, NumbersAndBooleans) {
  // Integers: decimal, and hex after 0x, 0X or $, with $FFFFFFFF wrapping to -1 in 32 bits; a
  // value out of 32-bit range, a bare prefix, empty text or trailing characters give the default
  // 7. ReadBool gives false for 0 and true for other numbers; text that is no number gives the
  // default, true.
  const struct {
    const wchar_t* Text;
    int32_t Integer;  // read with default 7
    bool Bool;        // read with default true
  } cases[] = {
      {L"12", 12, true},           {L"-5", -5, true},         {L"0", 0, false},
      {L"0x1F", 31, true},         {L"0X1f", 31, true},       {L"$1F", 31, true},
      {L"$FFFFFFFF", -1, true},    {L"2147483647", 2147483647, true},
      {L"-2147483648", INT32_MIN, true},
      {L"2147483648", 7, true},    {L"$100000000", 7, true},  {L"0x", 7, true},
      {L"$", 7, true},             {L"", 7, true},            {L"true", 7, true},
      {L"12abc", 7, true},         {L"1.5", 7, true},
  };
  // An empty name gives an object with no file behind it.
  TMemIniFile ini(L"");
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.Text)));
    ini.WriteString(L"N", L"V", c.Text);
    EXPECT_EQ(ini.ReadInteger(L"N", L"V", 7), c.Integer);
    EXPECT_EQ(ini.ReadBool(L"N", L"V", true), c.Bool);
  }
  EXPECT_FALSE(ini.ReadBool(L"N", L"Missing", false));
  ini.WriteBool(L"N", L"B", false);
  // WriteBool writes false as 0.
  EXPECT_EQ(ini.ReadString(L"N", L"B", L""), L"0");
}

TEST(MemIniFile, MissingFilesAndFoldersGiveEmptyObjects) {
  // A missing file, a file in a missing folder and a folder used as the file name each give an
  // empty object, with no exception.
  for (const std::wstring& name : {OutputFile(L"no-such.ini"), OutputFile(L"no-such-dir\\x.ini"), test::OutputDir()}) {
    TMemIniFile ini(name);
    EXPECT_TRUE(ini.ReadSections().empty());
  }
}

TEST(MemIniFile, UnreadableFilesRaiseOpenError) {
  // Held open without sharing by someone else.
  const std::wstring locked = OutputFile(L"locked.ini");
  WriteBytes(locked, "[A]\r\nx=1\r\n");
  // Share mode 0 keeps the file open exclusively, so the constructor's open fails with
  // EFOpenError.
  HANDLE h = CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_THROW(TMemIniFile{locked}, EFOpenError);
  CloseHandle(h);

  // Far beyond any settings file; sparse, so it costs no disk space.
  const std::wstring huge = OutputFile(L"huge.ini");
  h = CreateFileW(huge.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  LARGE_INTEGER size;
  // 5 << 30 bytes is more than a 32-bit size holds; SetEndOfFile sets that length without writing
  // any data.
  size.QuadPart = 5ll << 30;
  SetFilePointerEx(h, size, nullptr, FILE_BEGIN);
  SetEndOfFile(h);
  CloseHandle(h);
  try {
    TMemIniFile ini(huge);
    ADD_FAILURE() << "no exception";
  } catch (const EFOpenError& e) {
    // The message names the file.
    EXPECT_NE(e.Message().find(huge), std::wstring::npos);
  }
  DeleteFileW(huge.c_str());
}

TEST(MemIniFile, MalformedInputIsReadSafely) {
  // A UTF-16 file with an odd trailing byte ends in U+FFFD; invalid UTF-8 bytes become U+FFFD; a
  // mark alone gives no entries; a zero byte stays inside the value, length 3; lines with stray
  // brackets give no [A] k.
  const struct {
    const wchar_t* Name;
    std::string Bytes;
    std::wstring Value;  // of [A] k
  } cases[] = {
      {L"odd-utf16.ini", Utf16(L"[A]\r\nk=v", false) + "x", L"v\xFFFD"},  // cut-off last character
      {L"bad-utf8.ini", "\xEF\xBB\xBF[A]\nk=\xC3(\xFF", L"\xFFFD(\xFFFD"},
      {L"bom-only.ini", "\xFF\xFE", L"-"},
      {L"zero-byte.ini", std::string("[A]\nk=a\0b\n", 10), std::wstring(L"a\0b", 3)},
      {L"brackets.ini", "[\n]\n[A\nk=1\n[A]]\nk=2\n", L"-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.Name)));
    WriteBytes(OutputFile(c.Name), c.Bytes);
    TMemIniFile ini(OutputFile(c.Name));
    EXPECT_EQ(ini.ReadString(L"A", L"k", L"-"), c.Value);
  }
  // Every byte value, twice over, as a file.
  std::string noise;
  // 151 is odd, so multiplying by it modulo 256 reorders all 256 byte values; 512 steps give each
  // value twice.
  for (int i = 0; i < 512; ++i) noise.push_back(static_cast<char>((i * 151) & 0xFF));
  // The noise is read with no mark, with the UTF-16 little-endian mark and with the big-endian
  // one; none of them may throw.
  for (const std::string& prefix : {std::string(), std::string("\xFF\xFE"), std::string("\xFE\xFF")}) {
    WriteBytes(OutputFile(L"noise.ini"), prefix + noise);
    EXPECT_NO_THROW(TMemIniFile{OutputFile(L"noise.ini")}.ReadSections());
  }
}

TEST(MemIniFile, LineBreaksInsideValuesCannotAddEntries) {
  const std::wstring name = OutputFile(L"injection.ini");
  DeleteFileW(name.c_str());
  {
    TMemIniFile ini(name);
    // Each CR and each LF in a value is saved as one space, so the value cannot start a section or
    // an entry: it reads back as "one  [B]  Evil=1".
    ini.WriteString(L"A", L"Note", L"one\r\n[B]\r\nEvil=1");
    ini.UpdateFile();
  }
  TMemIniFile ini(name);
  EXPECT_EQ(ini.ReadSections(), std::vector<std::wstring>{L"A"});
  EXPECT_EQ(ini.ReadString(L"A", L"Note", L""), L"one  [B]  Evil=1");
}

TEST(MemIniFile, FailedSaveKeepsTheOldFile) {
  const std::string old = Utf16(L"[Old]\r\nKey=1\r\n\r\n", false);
  const std::wstring readOnly = OutputFile(L"read-only.ini");
  WriteBytes(readOnly, old);
  // A read-only file, a file held open by another handle and a path in a missing folder must each
  // make UpdateFile raise EWriteError.
  ASSERT_TRUE(SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));

  const std::wstring inUse = OutputFile(L"in-use.ini");
  WriteBytes(inUse, old);
  // The other handle shares read and write but not delete.
  HANDLE h = CreateFileW(inUse.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);

  for (const std::wstring& name : {readOnly, inUse, OutputFile(L"no-such-dir\\new.ini")}) {
    SCOPED_TRACE(testing::PrintToString(name));
    TMemIniFile ini(name);
    ini.WriteString(L"Old", L"Key", L"2");
    try {
      ini.UpdateFile();
      ADD_FAILURE() << "no exception";
    } catch (const EWriteError& e) {
      // The message is "Error writing to" followed by the quoted path.
      EXPECT_EQ(e.Message(), L"Error writing to \"" + name + L"\"");
    }
    // Where a file existed, its old bytes are still there.
    if (name != OutputFile(L"no-such-dir\\new.ini")) {
      EXPECT_EQ(ReadBytes(name), old);
    }
  }
  CloseHandle(h);
  SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);

  // No temporary file is left behind.
  WIN32_FIND_DATAW fd;
  // A failed save leaves no *.tmp file in the output folder.
  HANDLE find = FindFirstFileW((test::OutputDir() + L"\\*.tmp").c_str(), &fd);
  EXPECT_EQ(find, INVALID_HANDLE_VALUE) << testing::PrintToString(std::wstring(fd.cFileName));
  if (find != INVALID_HANDLE_VALUE) FindClose(find);
}

TEST(MemIniFile, SavingKeepsAHiddenFileHidden) {
  const std::wstring name = OutputFile(L"hidden.ini");
  WriteBytes(name, "[A]\r\n");
  ASSERT_TRUE(SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_HIDDEN));
  TMemIniFile ini(name);
  ini.WriteString(L"A", L"k", L"v");
  ini.UpdateFile();
  EXPECT_EQ(ReadBytes(name), "[A]\r\nk=v\r\n\r\n");
  // The hidden attribute survives the save.
  EXPECT_TRUE(GetFileAttributesW(name.c_str()) & FILE_ATTRIBUTE_HIDDEN);
  SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
