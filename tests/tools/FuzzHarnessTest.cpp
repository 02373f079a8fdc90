// The fuzzer itself, run as a program over targets with planted faults
// (FuzzPlantedTargets.cpp): every kind of fault ends the run and leaves the
// input under its hash, --replay reproduces it, a length that is not
// checked is found by mutation, and nothing of the fuzzer stays behind.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tools/fuzz/Mutator.h"

namespace {

std::wstring Planted() { return test::Env(L"CORVANE_FUZZ_PLANTED"); }

std::vector<std::wstring> FilesIn(const std::wstring& Folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW fd;
  const HANDLE find = FindFirstFileW((Folder + L"*").c_str(), &fd);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(fd.cFileName);
  } while (FindNextFileW(find, &fd));
  FindClose(find);
  return names;
}

// A fresh case folder with a corpus of these seeds.
std::wstring CaseFolder(const std::wstring& Name, const std::vector<std::string>& Seeds) {
  const std::wstring folder = test::OutputFile(Name) + L"\\";
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring corpus = folder + L"corpus\\";
  CreateDirectoryW(corpus.c_str(), nullptr);
  for (const wchar_t* target : {L"planted", L"length", L"filelength", L"streamlength"}) {
    CreateDirectoryW((corpus + target).c_str(), nullptr);
    for (size_t i = 0; i < Seeds.size(); ++i)
      test::WriteBytes(corpus + target + L"\\seed" + std::to_wstring(i), Seeds[i]);
  }
  return folder;
}

// The wait for a fuzzer run that ends on a fault: a minute, far beyond
// what one takes on a busy machine, unless a row needs a shorter one.
constexpr DWORD FuzzWait = 60000;

long Fuzz(const std::wstring& Folder, const std::wstring& Args, DWORD Wait = FuzzWait) {
  return test::RunAndWait(
      L"\"" + Planted() + L"\" " + Args + L" --corpus \"" + Folder + L"corpus\" --crashes \"" + Folder + L"crashes\"",
      Wait);
}

std::wstring Named(const std::string& Kind, const std::string& Input) {
  return std::wstring(Kind.begin(), Kind.end()) + L"-" +
         FuzzHashText(FuzzHash(reinterpret_cast<const uint8_t*>(Input.data()), Input.size()));
}

TEST(FuzzHarness, EveryFaultIsSavedUnderItsHashAndReplayed) {
  // A block is told by the clock's bound, lowered to 5 s, and the test
  // waits 25 s for it: far more than the lowered bound takes on a busy
  // machine, far less than the fuzzer's default minute, so a fuzzer that
  // ignored the lowered bound runs past the wait. The processor's hang
  // keeps the clock's minute and is told by its processor time alone.
  const std::wstring clock = L" --clock-limit 5";
  constexpr DWORD clockWait = 25000;
  const struct {
    const wchar_t* Name;
    std::string Input;
    std::string Kind;
    std::wstring Options = L"";
    DWORD Wait = FuzzWait;
  } cases[] = {
      {L"overread", "OVER one byte past the input", "crash"},
      {L"hang", "HANG for ever", "hang"},
      {L"block", "BLOCK for ever, taking no processor time", "hang", clock, clockWait},
      {L"foreign exception", "THROW something not ours", "exception"},
      {L"write outside", "ESCAPE one folder up", "escape"},
      {L"temporary file left", "TEMP file left behind", "escape"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Name);
    // The harmless seed runs first, so the fault is the second input.
    const std::wstring folder = CaseFolder(c.Name, {"OURS is no fault", c.Input});
    EXPECT_EQ(Fuzz(folder, L"planted --seconds 30" + c.Options, c.Wait), 1);
    const std::vector<std::wstring> saved = FilesIn(folder + L"crashes\\");
    ASSERT_EQ(saved, std::vector<std::wstring>{Named(c.Kind, c.Input)});
    EXPECT_EQ(test::ReadBytes(folder + L"crashes\\" + saved[0]), c.Input);
    // Replayed, it ends the same way.
    EXPECT_EQ(test::RunAndWait(L"\"" + Planted() + L"\" planted --replay \"" + folder + L"crashes\\" + saved[0] +
                                   L"\" --crashes \"" + folder + L"replay\"" + c.Options,
                               c.Wait),
              1);
    EXPECT_EQ(FilesIn(folder + L"replay\\"), saved);
  }
}

TEST(FuzzHarness, OurExceptionsAndFilesInTheRunFolderAreNoFault) {
  const std::wstring folder = CaseFolder(L"no fault", {"OURS is no fault", "WRITE inside the run folder"});
  EXPECT_EQ(Fuzz(folder, L"planted --seconds 2"), 0);
  EXPECT_TRUE(FilesIn(folder + L"crashes\\").empty());
  EXPECT_EQ(
      test::RunAndWait(L"\"" + Planted() + L"\" planted --replay \"" + folder + L"corpus\\planted\\seed1\"", 60000), 0);
}

// Within the time a target has in CI: in memory, and read through the
// files of the run folder, by the system's calls and by our file stream.
TEST(FuzzHarness, FindsALengthThatIsNotChecked) {
  for (const wchar_t* target : {L"length", L"filelength", L"streamlength"}) {
    SCOPED_TRACE(testing::Message() << target);
    // A sound record: its length names the bytes after the field.
    const std::wstring folder = CaseFolder(target, {std::string("\x08\0\0\0", 4) + "12345678"});
    EXPECT_EQ(Fuzz(folder, std::wstring(target) + L" --seconds " + test::Env(L"CORVANE_FUZZ_SECONDS")), 1);
    const std::vector<std::wstring> saved = FilesIn(folder + L"crashes\\");
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].substr(0, 6), L"crash-");
  }
}

TEST(FuzzHarness, LeavesNothingInTheTemporaryFolder) {
  const std::wstring folder = CaseFolder(L"temp", {"WRITE inside", "OVER the end", "HANG"});
  const std::wstring temp = folder + L"temp\\";
  CreateDirectoryW(temp.c_str(), nullptr);
  // The fuzzer takes its folder from the temporary folder it inherits.
  struct TTempScope {
    std::wstring Tmp = test::Env(L"TMP"), Temp = test::Env(L"TEMP");
    explicit TTempScope(const std::wstring& Folder) {
      SetEnvironmentVariableW(L"TMP", Folder.c_str());
      SetEnvironmentVariableW(L"TEMP", Folder.c_str());
    }
    ~TTempScope() {
      SetEnvironmentVariableW(L"TMP", Tmp.empty() ? nullptr : Tmp.c_str());
      SetEnvironmentVariableW(L"TEMP", Temp.empty() ? nullptr : Temp.c_str());
    }
  } scope(temp);
  // Ended by the end of its time, by a crash and by a hang.
  EXPECT_EQ(Fuzz(CaseFolder(L"temp-timed", {"WRITE inside"}), L"planted --seconds 1"), 0);
  EXPECT_EQ(test::RunAndWait(L"\"" + Planted() + L"\" planted --replay \"" + folder +
                                 L"corpus\\planted\\seed1\" --crashes \"" + folder + L"crashes\"",
                             60000),
            1);
  EXPECT_EQ(test::RunAndWait(L"\"" + Planted() + L"\" planted --replay \"" + folder +
                                 L"corpus\\planted\\seed2\" --crashes \"" + folder + L"crashes\"",
                             60000),
            1);
  std::vector<std::wstring> left;
  WIN32_FIND_DATAW fd;
  const HANDLE find = FindFirstFileW((temp + L"*").c_str(), &fd);
  if (find != INVALID_HANDLE_VALUE) {
    do
      if (fd.cFileName[0] != L'.') left.push_back(fd.cFileName);
    while (FindNextFileW(find, &fd));
    FindClose(find);
  }
  EXPECT_TRUE(left.empty()) << testing::PrintToString(left);
}

}  // namespace
