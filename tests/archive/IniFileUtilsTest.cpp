/*
 * Tests the Unicode INI file class and the one-shot value readers against real files. Each test
 * writes raw bytes in a chosen encoding, opens the file for reading or writing, and compares the
 * bytes that end up on disk. A write-mode object rewrites the whole file as UTF-16LE with a
 * [Unicode] section recording the encoding, and only UpdateFile on such an object touches the
 * disk. Lookups ignore the case of section and key names and trim values. Integer reads accept hex
 * forms and fall back to the default on anything unparsable or out of range.
 */
#include "archive/IniFileUtils.h"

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
// Wraps the shared helper so expected file contents can be written as wide text; the little-endian
// default is the form every saved file is compared against.
std::string Utf16(const std::wstring& text, bool bigEndian = false) { return test::Utf16Bytes(text, bigEndian); }
using test::CodePageBytes;

// Holds blanks around the Name value and after Count, and no blank line after the last section.
// kOldAsWritten is what a save makes of it: values trimmed ("Name=Straße") and a blank line after
// every section. The non-ASCII character shows whether each encoding is decoded correctly.
const std::wstring kOld = L"[Config]\r\nName = Stra\u00dfe \r\nCount=12   \r\n\r\n[Dir000]\r\nPath=C:\\Daten\r\n";
const std::wstring kOldAsWritten = L"[Config]\r\nName=Stra\u00dfe\r\nCount=12\r\n\r\n[Dir000]\r\nPath=C:\\Daten\r\n\r\n";

// A file that does not exist yet still gets the [Unicode] section with its Encoding key on save,
// even when no entries were written.
TEST(UnicodeIniFile, ANewFileHoldsOnlyTheUnicodeSection) {
  const std::wstring name = OutputFile(L"new.ini");
  DeleteFileW(name.c_str());
  TUnicodeIniFile::CreateForWrite(name, false)->UpdateFile();
  EXPECT_EQ(ReadBytes(name), Utf16(L"[Unicode]\r\nEncoding=UTF-16LE\r\n\r\n"));
}

// Each case stores the same content in one encoding: ANSI, UTF-8 with its byte-order mark, and
// UTF-16 in both byte orders. After the reads, the file is rewritten and must come out byte for
// byte as UTF-16LE, with the program info appended to a new [Unicode] section at the end.
TEST(UnicodeIniFile, EveryEncodingIsReadAndRewrittenAsUtf16LE) {
  const struct {
    const wchar_t* Name;
    std::string Bytes;
  } cases[] = {
      {L"ansi.ini", CodePageBytes(kOld, CP_ACP)},
      {L"utf8.ini", "\xEF\xBB\xBF" + CodePageBytes(kOld, CP_UTF8)},
      {L"utf16le.ini", Utf16(kOld)},
      {L"utf16be.ini", Utf16(kOld, true)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.Name)));
    const std::wstring name = OutputFile(c.Name);
    WriteBytes(name, c.Bytes);

    auto reader = TUnicodeIniFile::CreateForRead(name);
    // Lower-case "config" and "name" still find [Config] and Name, so lookups ignore case.
    EXPECT_EQ(reader->ReadString(L"config", L"name", L""), L"Stra\u00dfe");
    EXPECT_EQ(reader->ReadInt64(L"Config", L"Count", 0), 12);  // trimmed on reading
    EXPECT_EQ(reader->ReadString(L"Dir000", L"Path", L""), L"C:\\Daten");

    auto writer = TUnicodeIniFile::CreateForWrite(name, false);
    // As the expected bytes show, WriteProgramInfo entries land in the [Unicode] section after the
    // Encoding key, in the order written.
    writer->WriteProgramInfo(L"Program", L"CorvaneMail");
    writer->WriteProgramInfo(L"Version", L"6.1.0");
    writer->UpdateFile();
    EXPECT_EQ(ReadBytes(name),
              Utf16(kOldAsWritten + L"[Unicode]\r\nEncoding=UTF-16LE\r\nProgram=CorvaneMail\r\nVersion=6.1.0\r\n\r\n"));
  }
}

// In the first case, an existing Encoding=UTF-8 entry is kept as text even though the bytes are
// written as UTF-16LE. In the second, a lower-case [unicode] header is reused as it stands, and
// the missing Encoding key is appended after Program.
TEST(UnicodeIniFile, KeepsARecordedEncodingButWritesUtf16LE) {
  const std::wstring name = OutputFile(L"recorded.ini");
  for (const auto& [before, after] : {
           std::pair<std::string, std::wstring>{CodePageBytes(L"[Unicode]\r\nEncoding=UTF-8\r\n", CP_ACP),
                                                L"[Unicode]\r\nEncoding=UTF-8\r\n\r\n"},
           {CodePageBytes(L"[unicode]\r\nProgram=X\r\n", CP_ACP), L"[unicode]\r\nProgram=X\r\nEncoding=UTF-16LE\r\n\r\n"},
       }) {
    WriteBytes(name, before);
    TUnicodeIniFile::CreateForWrite(name, false)->UpdateFile();
    EXPECT_EQ(ReadBytes(name), Utf16(after));
  }
}

// With the clear flag, the file's existing entries are dropped on opening. Only [Unicode] remains,
// its Encoding reset to UTF-16LE, and sections written afterwards follow it.
TEST(UnicodeIniFile, ClearEntriesStartsWithTheUnicodeSection) {
  const std::wstring name = OutputFile(L"cleared.ini");
  WriteBytes(name, Utf16(kOld + L"[Unicode]\r\nEncoding=UTF-8\r\n"));
  auto ini = TUnicodeIniFile::CreateForWrite(name, true);
  EXPECT_EQ(ini->ReadSections(), std::vector<std::wstring>{L"Unicode"});
  ini->WriteString(L"Global", L"Name", L"x");
  ini->UpdateFile();
  EXPECT_EQ(ReadBytes(name), Utf16(L"[Unicode]\r\nEncoding=UTF-16LE\r\n\r\n[Global]\r\nName=x\r\n\r\n"));
}

// Each case overwrites the same key in memory; the empty file name gives an object that is never
// saved. Hex is read with a 0x, 0X or $ prefix. A bare "0x", empty text, a word, and a value one
// past INT64_MAX all yield the default -7. The writes at the end check that WriteInt64 stores
// plain decimal text, including values beyond 32 bits.
TEST(UnicodeIniFile, Int64Values) {
  const struct {
    const wchar_t* Text;
    int64_t Value;  // read with default -7
  } cases[] = {
      {L"0x1F", 31},
      {L"0X1F", 31},
      {L"$1F", 31},
      {L"0x", -7},
      {L"", -7},
      {L"true", -7},
      {L"-12", -12},
      {L"9223372036854775807", INT64_MAX},
      {L"-9223372036854775808", INT64_MIN},
      {L"9223372036854775808", -7},
  };
  auto ini = TUnicodeIniFile::CreateForRead(L"");
  for (const auto& c : cases) {
    ini->WriteString(L"N", L"V", c.Text);
    EXPECT_EQ(ini->ReadInt64(L"N", L"V", -7), c.Value) << testing::PrintToString(std::wstring(c.Text));
  }
  ini->WriteInt64(L"N", L"V", 31);
  EXPECT_EQ(ini->ReadString(L"N", L"V", L""), L"31");
  ini->WriteInt64(L"N", L"V", -5000000000);
  EXPECT_EQ(ini->ReadString(L"N", L"V", L""), L"-5000000000");
}

// Erasing a section's values keeps its header followed by a blank line. The name matches
// regardless of case, and erasing a missing section is ignored without an error.
TEST(UnicodeIniFile, EraseSectionValuesKeepsTheHeader) {
  const std::wstring name = OutputFile(L"erase.ini");
  WriteBytes(name, Utf16(kOld));
  auto ini = TUnicodeIniFile::CreateForWrite(name, false);
  ini->EraseSectionValues(L"config");
  ini->EraseSectionValues(L"Missing");
  ini->UpdateFile();
  EXPECT_EQ(ReadBytes(name),
            Utf16(L"[Config]\r\n\r\n[Dir000]\r\nPath=C:\\Daten\r\n\r\n[Unicode]\r\nEncoding=UTF-16LE\r\n\r\n"));
}

// The first block changes and saves a read-mode object. The second changes a write-mode object but
// drops it without UpdateFile. Neither may alter the file, so saving is never triggered by
// destruction or by a read-mode UpdateFile.
TEST(UnicodeIniFile, OnlyAnExplicitSaveOfAWritableObjectWrites) {
  const std::wstring name = OutputFile(L"untouched.ini");
  const std::string old = CodePageBytes(kOld, CP_ACP);
  WriteBytes(name, old);
  {
    auto reader = TUnicodeIniFile::CreateForRead(name);
    reader->WriteString(L"Config", L"Name", L"changed");
    reader->UpdateFile();
  }
  {
    // Abandoned, as when the code filling it raised.
    auto writer = TUnicodeIniFile::CreateForWrite(name, true);
    writer->WriteString(L"Config", L"Name", L"changed");
  }
  EXPECT_EQ(ReadBytes(name), old);
}

// Two ways for the save to fail: a file with the read-only attribute, and a path in a folder that
// does not exist. Both raise EWriteError naming the quoted path. The read-only file keeps its old
// bytes, and no file appears in the missing folder.
TEST(UnicodeIniFile, AFailedSaveRaisesAndKeepsTheOldFile) {
  const std::wstring readOnly = OutputFile(L"read-only.ini");
  const std::string old = Utf16(L"[Config]\r\nName=old\r\n\r\n[Unicode]\r\nEncoding=UTF-16LE\r\n\r\n");
  WriteBytes(readOnly, old);
  ASSERT_TRUE(SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));

  for (const std::wstring& name : {readOnly, OutputFile(L"no-such-folder\\settings.ini")}) {
    SCOPED_TRACE(testing::PrintToString(name));
    auto ini = TUnicodeIniFile::CreateForWrite(name, false);
    ini->WriteString(L"Config", L"Name", L"new");
    try {
      ini->UpdateFile();
      ADD_FAILURE() << "no exception";
    } catch (const EWriteError& e) {
      EXPECT_EQ(e.Message(), L"Error writing to \"" + name + L"\"");
    }
  }
  EXPECT_EQ(ReadBytes(readOnly), old);
  // ReadBytes reports a file that does not exist as "<missing>".
  EXPECT_EQ(ReadBytes(OutputFile(L"no-such-folder\\settings.ini")), "<missing>");
  // Clears the attribute so that later runs can write the file again.
  SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// ReadIniInteger and ReadIniBool each open the file for one value. Per the cases, non-zero
// integers such as 1 or hex 0x10 read as true and 0 reads as false. Text that is no integer
// ("true"), a missing key and a missing file all give the caller's default in both readers; the
// section name "CONFIG" matches regardless of case.
TEST(IniFileUtils, SingleValueReaders) {
  const std::wstring name = OutputFile(L"single.ini");
  const std::string content = CodePageBytes(L"[Config]\r\nDarkMode=1\r\nOff=0\r\nHex=0x10\r\nWord=true\r\n", CP_ACP);
  WriteBytes(name, content);
  const std::wstring missing = OutputFile(L"no-such.cfg");
  const struct {
    std::wstring File;
    const wchar_t* Ident;
    int32_t Integer;  // default -1
    bool BoolWithFalse, BoolWithTrue;
  } cases[] = {
      {name, L"darkmode", 1, true, true},  {name, L"Off", 0, false, false},
      {name, L"Hex", 16, true, true},      {name, L"Word", -1, false, true},
      {name, L"Missing", -1, false, true}, {missing, L"DarkMode", -1, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.Ident)));
    EXPECT_EQ(ReadIniInteger(c.File, L"CONFIG", c.Ident, -1), c.Integer);
    EXPECT_EQ(ReadIniBool(c.File, L"Config", c.Ident, false), c.BoolWithFalse);
    EXPECT_EQ(ReadIniBool(c.File, L"Config", c.Ident, true), c.BoolWithTrue);
  }
  EXPECT_EQ(ReadBytes(name), content);  // never written

  // A file held open without sharing counts as missing.
  HANDLE h = CreateFileW(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // While the file is held without sharing, both readers fall back to their defaults, 5 and true.
  EXPECT_EQ(ReadIniInteger(name, L"Config", L"DarkMode", 5), 5);
  EXPECT_TRUE(ReadIniBool(name, L"Config", L"DarkMode", true));
  CloseHandle(h);
}

}  // namespace
