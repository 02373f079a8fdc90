// The viewer's text files: the encoding detected or given, line breaks,
// files that cannot be read or are too large, and the text written back in
// the encoding it came in through a file that replaces the old one only
// when complete.
#include "ui/TextFileCodec.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/Exceptions.h"
#include "platform/Handles.h"
#include "tests/support/TestSupport.h"

namespace {

// Prints a wide string through gtest's own printer, so a failure message shows the text readably.
std::string Text(const std::wstring& S) { return testing::PrintToString(S); }

// Holds non-ASCII letters and CR LF endings, so each case checks the decoded characters and the
// line breaks together.
const std::wstring kUmlauts = L"Gr\u00FC\u00DFe \u00C4rger\r\nZeile 2\r\n";

TEST(TextFileCodecTest, TheEncodingIsDetectedOrTakenFromTheCodePage) {
  // Undetected text falls back to the system ANSI code page. Its number differs between machines,
  // so it is read at run time.
  const UINT ansi = GetACP();
  struct TCase {
    const char* Name;
    std::string Bytes;
    UINT CodePage;
    bool Ok;
    std::wstring Text;
    TFileEncoding Used;
  };
  // A CodePage of 0 asks DecodeText to detect the encoding. Any other value is used as given; that
  // encoding's own mark is dropped when present and reported in Bom.
  const TCase cases[] = {
      {"UTF-16LE with its mark", test::Utf16Bytes(kUmlauts, false), 0, true, kUmlauts, {1200, true}},
      {"UTF-8 with its mark", "\xEF\xBB\xBF" + test::CodePageBytes(kUmlauts, CP_UTF8), 0, true, kUmlauts,
       {CP_UTF8, true}},
      {"UTF-8 without a mark, with umlauts", test::CodePageBytes(kUmlauts, CP_UTF8), 0, true, kUmlauts,
       {CP_UTF8, false}},
      {"pure ASCII: the ANSI code page", "Line 1\r\nLine 2", 0, true, L"Line 1\r\nLine 2", {ansi, false}},
      {"bytes no UTF-8 can hold: ANSI", test::CodePageBytes(kUmlauts, 1252), 0, true, kUmlauts, {ansi, false}},
      {"an empty file", "", 0, true, L"", {ansi, false}},
      {"UTF-8 chosen, with invalid bytes", test::CodePageBytes(kUmlauts, 1252), CP_UTF8, false, L"", {CP_UTF8, false}},
      {"UTF-8 chosen skips its mark", "\xEF\xBB\xBFok", CP_UTF8, true, L"ok", {CP_UTF8, true}},
      {"1200 chosen without a mark", test::Utf16Bytes(L"ok", false).substr(2), 1200, true, L"ok", {1200, false}},
      {"1201 chosen skips its own mark", test::Utf16Bytes(L"ok", true), 1201, true, L"ok", {1201, true}},
      {"an odd number of UTF-16 bytes", std::string("\xFF\xFE" "o\0k", 5), 1200, false, L"", {1200, true}},
      {"another code page keeps a UTF-8 mark as text", "\xEF\xBB\xBFok", 1252, true, L"\u00EF\u00BB\u00BFok",
       {1252, false}},
      {"LF and CR become CR LF", "a\nb\rc\r\nd\n", 0, true, L"a\r\nb\r\nc\r\nd\r\n", {ansi, false}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Text starts out non-empty, so the failing cases prove that DecodeText clears it rather than
    // leaving it as it was.
    std::wstring text = L"before";
    TFileEncoding used{};
    // A failure returns false but still reports the encoding it tried; the odd-length UTF-16 case,
    // for example, keeps Bom true.
    EXPECT_EQ(DecodeText(c.Bytes, c.CodePage, text, used), c.Ok);
    EXPECT_EQ(text, c.Text) << Text(text);
    EXPECT_EQ(used.CodePage, c.Used.CodePage);
    EXPECT_EQ(used.Bom, c.Used.Bom);
  }
}

// Only 1200 has a fixed name. 65001 must merely start with its number and 1252 must have some
// name, since those names come from the system. An unknown page gives an empty string.
TEST(TextFileCodecTest, TheStatusNamesTheCodePage) {
  EXPECT_EQ(CodePageName(1200), L"1200 (UTF-16)");
  EXPECT_EQ(CodePageName(65001).rfind(L"65001", 0), 0u) << Text(CodePageName(65001));
  EXPECT_NE(CodePageName(1252), L"");
  EXPECT_EQ(CodePageName(12345), L"");
}

TEST(TextFileCodecTest, ReadingReportsTheSystemsReasonAndRefusesFilesAbove2GiB) {
  std::string bytes = "stale";
  // ReadTextFileBytes returns the Windows error code, 0 on success, and empties the buffer on
  // failure, so the earlier "stale" must be gone.
  EXPECT_EQ(ReadTextFileBytes(test::OutputFile(L"missing.log"), bytes), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(bytes.empty());

  const std::wstring small = test::OutputFile(L"small.log");
  test::WriteBytes(small, "abc\r\n");
  EXPECT_EQ(ReadTextFileBytes(small, bytes), 0u);
  EXPECT_EQ(bytes, "abc\r\n");

  // A sparse file one byte past the limit: no data is written.
  const std::wstring big = test::OutputFile(L"big.log");
  {
    // Opened with no sharing. The inner block ends before the read, so the writer's handle is out
    // of scope by then.
    THandle file(CreateFileW(big.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file.Valid());
    LARGE_INTEGER size{};
    // One byte over kMaxTextFileSize; the size is set by moving the file pointer and cutting the
    // file there.
    size.QuadPart = kMaxTextFileSize + 1;
    ASSERT_TRUE(SetFilePointerEx(file.Get(), size, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(file.Get()));
  }
  // The size alone decides the refusal. It is reported as ERROR_FILE_TOO_LARGE, with an empty
  // buffer.
  EXPECT_EQ(ReadTextFileBytes(big, bytes), static_cast<DWORD>(ERROR_FILE_TOO_LARGE));
  EXPECT_TRUE(bytes.empty());
  DeleteFileW(big.c_str());
}

TEST(TextFileCodecTest, SavingWritesTheEncodingItWasReadInAndReplacesTheFileOnlyWhenComplete) {
  struct TCase {
    const char* Name;
    TFileEncoding Encoding;
    std::string Bytes;
  };
  // Both characters exist in code page 1252 as well as in Unicode, so every case can hold the
  // whole text.
  const std::wstring text = L"\u00C4 \u20AC\r\n";
  const TCase cases[] = {
      {"UTF-16LE with its mark", {1200, true}, test::Utf16Bytes(text, false)},
      {"UTF-16BE without a mark", {1201, false}, test::Utf16Bytes(text, true).substr(2)},
      {"UTF-8 with its mark", {CP_UTF8, true}, "\xEF\xBB\xBF" + test::CodePageBytes(text, CP_UTF8)},
      {"UTF-8 without a mark", {CP_UTF8, false}, test::CodePageBytes(text, CP_UTF8)},
      {"code page 1252", {1252, false}, test::CodePageBytes(text, 1252)},
  };
  const std::wstring name = test::OutputFile(L"saved.log");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Old contents are written first, so each case shows that the file was replaced rather than
    // newly created.
    test::WriteBytes(name, "old contents");
    SaveTextFile(name, text, c.Encoding);
    EXPECT_EQ(test::ReadBytes(name), c.Bytes);
    // What was written reads back as the same text in the same encoding.
    std::wstring back;
    TFileEncoding used{};
    // Decoding with the code page the text was saved in must give back the original characters and
    // line breaks.
    EXPECT_TRUE(DecodeText(test::ReadBytes(name), c.Encoding.CodePage, back, used));
    EXPECT_EQ(back, text);
  }

  // A file that cannot be replaced (another program holds it open) stays
  // as it was, and no temporary file is left.
  test::WriteBytes(name, "old contents");
  {
    // Share mode 0 makes any other open of the file fail while held is alive, so the replacement
    // cannot happen.
    THandle held(CreateFileW(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held.Valid());
    EXPECT_THROW(SaveTextFile(name, text, {CP_UTF8, false}), EWriteError);
  }
  EXPECT_EQ(test::ReadBytes(name), "old contents");
  const std::wstring missingDir = test::OutputFile(L"no-such-folder\\saved.log");
  // A folder that does not exist makes the save fail before anything is written.
  EXPECT_THROW(SaveTextFile(missingDir, text, {CP_UTF8, false}), EWriteError);
  int files = 0;
  // Only the file itself may carry the saved.log prefix. A temporary file left by either failed
  // save would raise the count above one.
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(test::OutputDir())))
    if (entry.path().filename().wstring().starts_with(L"saved.log")) ++files;
  EXPECT_EQ(files, 1);
}

}  // namespace
