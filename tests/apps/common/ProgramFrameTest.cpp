// The programs' common frame without a window: the settings table with its
// numbered sections, the switch table and where the settings live.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "apps/common/ProgramSettings.h"
#include "apps/common/ProgramSwitches.h"
#include "apps/common/ProgramSystem.h"
#include "archive/IniFileUtils.h"
#include "platform/MemIniFile.h"
#include "tests/support/TestSupport.h"

namespace {

// Copies each wide code unit into one char; this is only used for trace texts, which are ASCII
// here.
std::string Narrow(const std::wstring& S) { return std::string(S.begin(), S.end()); }

// The defaults are what a missing key must leave in place. kTable gives Count the bounds 1 to 99.
// It gives Level 0 to 2 with TOutOfRange::Default, and maps Recent, which has no key, to its whole
// section.
struct TRecord {
  int Count = 5;
  int Level = 1;
  bool Flag = true;
  std::wstring Name = L"default";
  THistoryTexts Recent;
};
const TSetting<TRecord> kTable[] = {
    {L"Config", L"Count", &TRecord::Count, 1, 99}, {L"Config", L"Level", &TRecord::Level, 0, 2, TOutOfRange::Default},
    {L"Config", L"Flag", &TRecord::Flag},          {L"Config", L"Name", &TRecord::Name},
    {L"Recent", nullptr, &TRecord::Recent},
};

// Deletes any file left by an earlier run, so each test starts from an absent file.
std::wstring FreshFile(const wchar_t* Name) {
  const std::wstring name = test::OutputDir() + L"\\" + Name;
  DeleteFileW(name.c_str());
  return name;
}

TEST(ProgramSettings, MissingKeysKeepTheRecordsValuesAndNumbersKeepTheirBounds) {
  TMemIniFile empty(FreshFile(L"frame-empty.ini"));
  TRecord r;
  r.Name = L"set before reading";
  // An empty file changes nothing, not even a Name set before reading, so missing keys never
  // overwrite a record.
  ReadSettings<TRecord>(empty, kTable, r);
  EXPECT_EQ(r.Count, 5);
  EXPECT_EQ(r.Level, 1);
  EXPECT_TRUE(r.Flag);
  EXPECT_EQ(r.Name, L"set before reading");
  EXPECT_TRUE(r.Recent.empty());

  struct TCase {
    int StoredCount, Count;  // clamped into 1..99
    int StoredLevel, Level;  // outside 0..2: the default 1
  };
  // Count is clamped: 0 and -7 become 1, and 100 becomes 99. Level outside 0 to 2 becomes 1, the
  // value a fresh TRecord holds, so -1, 3 and 7 all read as 1.
  const TCase cases[] = {{0, 1, -1, 1}, {-7, 1, 3, 1}, {1, 1, 0, 0}, {99, 99, 2, 2}, {100, 99, 7, 1}, {42, 42, 1, 1}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.StoredCount) + "/" + std::to_string(c.StoredLevel));
    TMemIniFile ini(FreshFile(L"frame-bounds.ini"));
    ini.WriteInteger(L"Config", L"Count", c.StoredCount);
    ini.WriteInteger(L"Config", L"Level", c.StoredLevel);
    TRecord read;
    ReadSettings<TRecord>(ini, kTable, read);
    EXPECT_EQ(read.Count, c.Count);
    EXPECT_EQ(read.Level, c.Level);
  }
}

TEST(ProgramSettings, TheSettingsFileKeepsOtherSectionsAndReadsBackWhatWasWritten) {
  const std::wstring name = FreshFile(L"frame-file.ini");
  {
    // A section another part of the program keeps in the same file.
    const auto ini = TUnicodeIniFile::CreateForWrite(name, true);
    // UpdateFile writes this section to disk before WriteSettingsFile opens the same file.
    ini->WriteString(L"Directories", L"Last", L"C:\\kept");
    ini->WriteString(L"Recent", L"9", L"a stale entry beyond the list");
    ini->UpdateFile();
  }
  TRecord w;
  w.Count = 12;
  w.Level = 2;
  w.Flag = false;
  w.Name = L"N\u00e4me = with equals";
  w.Recent = {L"D:\\one", L"E:\\two"};
  // Writes a Name that contains "=" and a non-ASCII letter. Afterwards, both the foreign
  // Directories section and a Unicode section with Program and Version must be present.
  WriteSettingsFile<TRecord>(name, kTable, w);

  const auto ini = TUnicodeIniFile::CreateForRead(name);
  EXPECT_EQ(ini->ReadString(L"Directories", L"Last", L""), L"C:\\kept");
  EXPECT_FALSE(ini->ReadString(L"Unicode", L"Program", L"").empty());
  EXPECT_FALSE(ini->ReadString(L"Unicode", L"Version", L"").empty());
  TRecord r;
  ReadSettings<TRecord>(*ini, kTable, r);
  EXPECT_EQ(r.Count, 12);
  EXPECT_EQ(r.Level, 2);
  EXPECT_FALSE(r.Flag);
  EXPECT_EQ(r.Name, w.Name);
  // The history's section is written anew: the stale key went with it.
  EXPECT_EQ(r.Recent, w.Recent);
}

// The number is zero-padded to Digits. A longer number is kept whole, so 100 with 2 digits gives
// "Task100" and 1000 with 3 gives "Bu1000".
TEST(ProgramSettings, ANumberedNameHasAtLeastItsDigits) {
  const struct {
    const wchar_t* Prefix;
    int N;
    size_t Digits;
    const wchar_t* Name;
  } cases[] = {
      {L"Task", 0, 2, L"Task00"},
      {L"Task", 7, 2, L"Task07"},
      {L"Sched", 12, 2, L"Sched12"},
      {L"Task", 100, 2, L"Task100"},
      {L"Bu", 7, 3, L"Bu007"},
      {L"Bu", 1000, 3, L"Bu1000"},
      {L"", 5, 1, L"5"},
      {L"TaskFile", 3, 2, L"TaskFile03"},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberedName(c.Prefix, c.N, c.Digits), c.Name);
}

// A list kept one record a numbered section, as the launcher's groups and
// the schedules are.
struct TItem {
  std::wstring Name;
  int Size = 3;
  bool On = true;
  uint32_t Mode = 1;
};
// No table sections: every call names the section, so one table serves any numbered section.
const TSetting<TItem> kItem[] = {
    {nullptr, L"Name", &TItem::Name},
    {nullptr, L"Size", &TItem::Size, 0, 9},
    {nullptr, L"On", &TItem::On},
    {nullptr, L"Mode", &TItem::Mode},
};

TEST(ProgramSettings, ANumberedSectionsTableReadsAndWritesTheSectionItIsGiven) {
  const TItem items[] = {{L"first", 1, false, 0}, {L"second = two", 9, true, 0xFFFFFFFF}, {L"", 0, true, 4}};
  TMemIniFile ini(FreshFile(L"frame-numbered.ini"));
  ini.WriteString(L"Config", L"Kept", L"yes");
  // i * 50 gives 0, 50 and 100, so the names are Item00, Item50 and Item100, in the order written,
  // after the existing Config section.
  for (int i = 0; i < 3; ++i) WriteSettings<TItem>(ini, kItem, items[i], NumberedName(L"Item", i * 50));

  EXPECT_EQ(ini.ReadSections(), (std::vector<std::wstring>{L"Config", L"Item00", L"Item50", L"Item100"}));
  // Mode 0xFFFFFFFF is stored as its signed 32-bit value -1, and the bool is stored as 1. The keys
  // follow the table's order.
  EXPECT_EQ(ini.ReadSectionValues(L"Item50"),
            (std::vector<std::wstring>{L"Name=second = two", L"Size=9", L"On=1", L"Mode=-1"}))
      << "the table's order, a number as the file always held it";
  EXPECT_EQ(ini.ReadString(L"Config", L"Kept", L""), L"yes");

  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    TItem read;
    ReadSettings<TItem>(ini, kItem, read, NumberedName(L"Item", i * 50));
    EXPECT_EQ(read.Name, items[i].Name);
    EXPECT_EQ(read.Size, items[i].Size);
    EXPECT_EQ(read.On, items[i].On);
    EXPECT_EQ(read.Mode, items[i].Mode);
  }

  // A section that is missing, or holds a number beyond its bounds, keeps
  // the record's values as a whole table does.
  ini.WriteInteger(L"Item01", L"Size", 12);
  TItem read;
  read.Name = L"before";
  // Item01 holds only Size=12. Name, On and Mode keep the values read had before, and Size is
  // clamped to 9 because it has no TOutOfRange choice.
  ReadSettings<TItem>(ini, kItem, read, NumberedName(L"Item", 1));
  EXPECT_EQ(read.Name, L"before");
  EXPECT_EQ(read.Size, 9);
  EXPECT_TRUE(read.On);
  EXPECT_EQ(read.Mode, 1u);
}

// Each name matches by prefix without regard to case, and the first table entry that matches wins.
// A value switch (second field true) must have a colon. Its value is everything after the first
// colon, and it stays empty when nothing matches.
TEST(ProgramSwitches, FirstMatchInTableOrderByPrefixOrByNameAndValue) {
  const TSwitchName names[] = {{L"force"}, {L"ini", true}, {L"dark"}, {L"end", true}, {L"dir"}};
  struct TCase {
    const wchar_t* Text;
    int Index;
    const wchar_t* Value;
  };
  // Examples: "d" is a prefix of both dark and dir, so table order gives dark (2). "di" only fits
  // dir (4). "lang:de" begins no name at all, so it gives -1.
  const TCase cases[] = {
      {L"", 0, L""},  // an empty switch is the first flag
      {L"f", 0, L""},
      {L"FORCE", 0, L""},
      {L"forced", -1, L""},                             // longer than the keyword
      {L"ini:C:\\Cfg\\my.ini", 1, L"C:\\Cfg\\my.ini"},  // split at the first colon
      {L"i:x", 1, L"x"},
      {L"ini", -1, L""},  // a value switch needs its colon
      {L"d", 2, L""},     // dark comes before dir
      {L"di", 4, L""},
      {L"e:", 3, L""},
      {L"End:Lockdown", 3, L"Lockdown"},  // the value as written
      {L"lang:de", -1, L""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Narrow(c.Text));
    std::wstring value;
    EXPECT_EQ(MatchSwitch(c.Text, names, value), c.Index);
    EXPECT_EQ(value, c.Value);
  }
}

// The first choice the text abbreviates wins. "lo" fits lockdown before logoff, so it gives 1, and
// "log" only fits logoff. An empty text picks the first choice.
TEST(ProgramSwitches, AValueNamesTheFirstChoiceItAbbreviates) {
  const std::pair<const wchar_t*, int> cases[] = {{L"", 0},    {L"S", 0},        {L"lo", 1},
                                                  {L"log", 2}, {L"logoffs", -1}, {L"x", -1}};
  for (const auto& [text, index] : cases)
    EXPECT_EQ(MatchKeyword(text, {L"shutdown", L"lockdown", L"logoff"}), index) << Narrow(text);
}

TEST(ProgramSwitches, SwitchesAndPositionalParametersApplyInTheirOrder) {
  struct TStart {
    std::vector<std::wstring> Seen;
  };
  const TSwitch<TStart> table[] = {
      {{L"alpha"}, [](TStart& S, const std::wstring&) { S.Seen.push_back(L"alpha"); }},
      {{L"beta", true}, [](TStart& S, const std::wstring& V) { S.Seen.push_back(L"beta=" + V); }},
  };
  TStart start;
  // "-A" matches alpha with either sign and any case. The empty argument is skipped, and
  // "/unknown" is dropped because no unknown-switch handler is given. Positional arguments reach
  // the callback in their place.
  ReadSwitches<TStart>({L"one", L"-A", L"", L"/unknown", L"/b:x y", L"two"}, table, start,
                       [](TStart& S, const std::wstring& Arg) { S.Seen.push_back(L"[" + Arg + L"]"); });
  EXPECT_EQ(start.Seen, (std::vector<std::wstring>{L"[one]", L"alpha", L"beta=x y", L"[two]"}));
}

TEST(ProgramSwitches, UnknownSwitchesArePassedOnWholeWhenTheCallerAsks) {
  struct TStart {
    std::vector<std::wstring> Seen;
  };
  const TSwitch<TStart> table[] = {
      {{L"alpha"}, [](TStart& S, const std::wstring&) { S.Seen.push_back(L"alpha"); }},
      {{L"beta", true}, [](TStart& S, const std::wstring& V) { S.Seen.push_back(L"beta=" + V); }},
  };
  const struct {
    const char* Name;
    std::vector<std::wstring> Args;
    std::vector<std::wstring> Seen;
  } cases[] = {
      {"a switch of the table is no unknown one", {L"/a", L"-BETA:1"}, {L"alpha", L"beta=1"}},
      {"unknown, with its sign and its value", {L"/x:a b", L"-y"}, {L"?/x:a b", L"?-y"}},
      {"longer than a name", {L"/alphas"}, {L"?/alphas"}},
      {"a value switch without its colon", {L"/beta"}, {L"?/beta"}},
      {"the order given, among positional ones",
       {L"one", L"/z", L"/a", L"", L"two", L"/b:"},
       {L"[one]", L"?/z", L"alpha", L"[two]", L"beta="}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TStart start;
    // The last handler receives an unknown switch whole, sign and value included, as does a value
    // switch without its colon or a name that is too long. The arguments keep their order among
    // the positional ones.
    ReadSwitches<TStart>(
        c.Args, table, start, [](TStart& S, const std::wstring& Arg) { S.Seen.push_back(L"[" + Arg + L"]"); },
        [](TStart& S, const std::wstring& Arg) { S.Seen.push_back(L"?" + Arg); });
    EXPECT_EQ(start.Seen, c.Seen);
  }
}

// An optional minus and then digits are read as int64_t, so 4294967296 stays intact. Trailing text
// is ignored, and a value without a leading number gives the fallback 5.
TEST(ProgramSwitches, ASwitchValuesLeadingNumber) {
  const struct {
    const wchar_t* Value;
    int64_t Number;
  } cases[] = {{L"12", 12}, {L"3 more", 3}, {L"-2", -2}, {L"4294967296", 4294967296}, {L"soon", 5}, {L"", 5}};
  for (const auto& c : cases) EXPECT_EQ(LeadingNumber(c.Value, 5), c.Number) << Narrow(c.Value);
}

// The program folder on a USB stick keeps the settings beside the program.
class TUsbDouble : public IProgramSystem {
public:
  // IsUsbDrive answers with Usb for any path, so a test decides where the program folder seems to
  // live.
  bool Usb = false;
  bool IsUsbDrive(const std::wstring&) override { return Usb; }
  int MonitorCount() override { return 1; }
};

TEST(ProgramSettings, SettingsFolderFollowsTheProgramFolderOnUsb) {
  TUsbDouble usb;
  IProgramSystem* previous = SetProgramSystem(&usb);
  const std::wstring app = test::OutputDir() + L"\\appdata\\Corvane6\\";
  const std::wstring prog = test::OutputDir() + L"\\stick";
  usb.Usb = true;
  EXPECT_EQ(ProgramSettingsFolder(app, prog), prog + L"\\");
  usb.Usb = false;
  // With an empty application folder, the program folder is used even when it is not on a USB
  // drive.
  EXPECT_EQ(ProgramSettingsFolder(L"", prog), prog + L"\\");
  // Off the stick the IniPath setting, by default the application folder.
  const std::wstring folder = ProgramSettingsFolder(app, prog);
  EXPECT_NE(folder, prog + L"\\");
  EXPECT_EQ(folder.back(), L'\\');
  // Puts the previous system back, so later tests see real drives.
  SetProgramSystem(previous);
}

}  // namespace
