// Icon sets and the built-in icons: the choice of the icon style, which
// pictures an archive replaces (and that a damaged or unreadable archive
// replaces none and stops nothing), the archives the build makes for every
// group of names.txt, and a drawable built-in picture for every name.
#include <windows.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/InitProg.h"
#include "platform/MemZip.h"
#include "platform/Svg.h"
#include "platform/SvgImageList.h"
#include "tests/support/TestSupport.h"
#include "ui/Icons.h"
#include "ui/ImageLoader.h"

namespace {

// --- fixtures ------------------------------------------------------------------------

// A fresh folder of this test program's scratch space.
std::wstring Folder(const std::wstring& Name) {
  // An existing folder makes CreateDirectoryW fail, and that result is ignored, so the folder is
  // kept and emptied below. The returned path ends in a backslash so callers can append file
  // names.
  const std::wstring dir = test::OutputFile(Name) + L"\\";
  CreateDirectoryW(dir.c_str(), nullptr);
  WIN32_FIND_DATAW found;
  const HANDLE find = FindFirstFileW((dir + L"*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring path = dir + found.cFileName;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveDirectoryW(path.c_str());  // only the empty ones the tests make
      else
        DeleteFileW(path.c_str());
    } while (FindNextFileW(find, &found));
    FindClose(find);
  }
  return dir;
}

// Little-endian fields: value and width in bytes.
void PutFields(std::string& Out, std::initializer_list<std::pair<uint32_t, int>> Fields) {
  // Each value is written low byte first across width bytes. For example, {0x1234, 2} appends 0x34
  // then 0x12.
  for (const auto& [value, width] : Fields)
    for (int i = 0; i < width; ++i) Out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// An archive of stored entries (name, contents), as any zip tool writes it.
std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& Entries) {
  // body collects each local header followed by its name and data; dir collects the central
  // directory entries, which are written after body.
  std::string body, dir;
  for (const auto& [name, data] : Entries) {
    // zlib's crc32 seeded with 0 gives the standard CRC-32 of the contents that the zip format
    // stores.
    const auto crc =
        static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    const auto size = static_cast<uint32_t>(data.size()), nameLen = static_cast<uint32_t>(name.size());
    // The offset of this entry's local header within body; the central entry records it.
    const auto offset = static_cast<uint32_t>(body.size());
    // The 30-byte local file header: signature, version needed, flags, method 0 (stored), time and
    // date, CRC, then the compressed and uncompressed sizes, which are equal because nothing is
    // compressed, then name length and extra-field length.
    PutFields(body,
              {{0x04034B50, 4}, {20, 2}, {0, 2}, {0, 2}, {0, 4}, {crc, 4}, {size, 4}, {size, 4}, {nameLen, 2}, {0, 2}});
    body += name + data;
    // The 46-byte central directory entry repeats the local fields and adds version made by,
    // comment length, disk number, attributes and the local header offset.
    PutFields(dir, {{0x02014B50, 4},
                    {20, 2},
                    {20, 2},
                    {0, 2},
                    {0, 2},
                    {0, 4},
                    {crc, 4},
                    {size, 4},
                    {size, 4},
                    {nameLen, 2},
                    {0, 2},
                    {0, 2},
                    {0, 2},
                    {0, 2},
                    {0x20, 4},
                    {offset, 4}});
    dir += name;
  }
  // The end record's two entry counts are equal because there is one disk. The directory's offset
  // is body.size(), since dir directly follows body.
  const auto count = static_cast<uint32_t>(Entries.size());
  std::string out = body + dir;
  PutFields(out, {{0x06054B50, 4},
                  {0, 2},
                  {0, 2},
                  {count, 2},
                  {count, 2},
                  {static_cast<uint32_t>(dir.size()), 4},
                  {static_cast<uint32_t>(body.size()), 4},
                  {0, 2}});
  // For a single entry "ok.svg" with n bytes of data, this is 30 + 6 + n bytes of body, then 46 +
  // 6 of directory, then the 22-byte end record.
  return out;
}

// A picture unlike every designed icon: a magenta square.
const std::string kMagenta =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 8 8\"><rect width=\"8\" height=\"8\" "
    "fill=\"#FF00FF\"/></svg>";

// A Corvane.cfg as the programs write it (UTF-16 with byte-order mark).
void WriteCfg(const std::wstring& Path, const std::wstring& ConfigLines) {
  // The given lines are wrapped in a [Config] section and ended with CRLF.
  test::WriteBytes(Path, test::Utf16Bytes(L"[Config]\r\n" + ConfigLines + L"\r\n", false));
}

// A dialog's list as designed; Pixels() draws at 24 px.
struct TDesignedList {
  // The icons go in as ok, cancel and close, so the tests read them as indices 0, 1 and 2.
  TDesignedList() { AddIcons(List, {L"ok", L"cancel", L"close"}); }
  TSVGIconImageList List{24};
  // The rendered pixels of each icon, so a test can compare the list before and after an archive
  // is applied.
  std::vector<std::vector<uint32_t>> Pictures() {
    std::vector<std::vector<uint32_t>> out;
    for (int i = 0; i < List.Count(); ++i) out.push_back(List.Pixels(i));
    return out;
  }
};

// Rendered at the same 24 px as TDesignedList::Pixels, so the two compare pixel for pixel.
std::vector<uint32_t> MagentaAt24() { return TSvgPicture::Parse(kMagenta).Render(24, 24); }

// names.txt: each icon name with its groups.
std::map<std::wstring, std::set<std::wstring>> IconNames() {
  std::map<std::wstring, std::set<std::wstring>> names;
  const std::wstring text = test::ReadUtf8File(test::Env(L"CORVANE_ICON_NAMES"));
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    std::wstring line = text.substr(start, end - start);
    start = end + 1;
    // Drops a trailing CR so that files with CRLF line ends parse the same way.
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    if (line.empty() || line[0] == L'#') continue;
    // A line is name TAB groups, optionally followed by TAB and more text, which is ignored. A
    // line with no tab is skipped.
    const size_t tab1 = line.find(L'\t'), tab2 = line.find(L'\t', tab1 + 1);
    if (tab1 == std::wstring::npos) continue;
    std::wstring groups = line.substr(tab1 + 1, tab2 == std::wstring::npos ? std::wstring::npos : tab2 - tab1 - 1);
    auto& set = names[line.substr(0, tab1)];
    // The <= bound also takes the piece after the last comma. For "a,b": the first comma is at 1,
    // giving "a" and from = 2; no further comma, so min gives 3, giving "b" and from = 4, which
    // ends the loop.
    for (size_t from = 0; from <= groups.size();) {
      const size_t comma = std::min(groups.find(L',', from), groups.size());
      set.insert(groups.substr(from, comma - from));
      from = comma + 1;
    }
  }
  return names;
}

// --- the icon style -------------------------------------------------------------------

TEST(ImageLoader, IconStyleFromSwitchSettingsFileOrProgramFolder) {
  // Per the cases, the switch name may be shortened to any prefix of "design", written in any
  // case, and start with / or -. A value starting with p or n picks style 1 or 0. Any other value
  // gives 0, even when the file says 1, while an empty value lets the file decide. The program
  // folder's file counts only when the settings file is missing.
  const std::wstring dir = Folder(L"style");
  const std::wstring cfg = dir + L"Corvane.cfg", prgCfg = dir + L"program\\Corvane.cfg";
  CreateDirectoryW((dir + L"program").c_str(), nullptr);
  const std::wstring none = L"<none>";  // no such file
  const struct {
    std::vector<std::wstring> Args;
    std::wstring Cfg, PrgCfg;  // the files' [Config] lines, or none
    int Style;
  } cases[] = {
      {{}, none, none, 0},
      {{L"/design:plain"}, none, none, 1},
      {{L"-d:p"}, none, none, 1},
      {{L"/DESIGN:PLAIN"}, none, none, 1},
      {{L"/des:Pl"}, none, none, 1},
      {{L"/design:n"}, L"IconStyle=1", none, 0},
      {{L"/design:none"}, L"IconStyle=1", none, 0},
      {{L"/design:xyz"}, L"IconStyle=1", none, 0},
      {{L"/design:plainer"}, L"IconStyle=1", none, 0},
      {{L"/design:"}, L"IconStyle=1", none, 1},           // empty value: the file decides
      {{L"/design:plain", L"/design:n"}, none, none, 0},  // the last one wins
      {{L"-design:none", L"/d:plain", L"x.txt"}, none, none, 1},
      {{L"/designs:plain"}, L"IconStyle=0", none, 0},  // not the switch
      {{L"/:plain"}, none, none, 0},                   // no switch name at all
      {{L"design:plain"}, none, none, 0},              // not a switch
      {{L"/lang:de", L"/d:p"}, none, none, 1},
      {{}, L"IconStyle=1", none, 1},
      {{}, L"DarkMode=1", L"IconStyle=1", 0},  // settings file without the key
      {{}, L"IconStyle=7", none, 0},           // no such style
      {{}, L"IconStyle=-1", none, 0},
      {{}, L"IconStyle=plain", none, 0},
      {{}, none, L"IconStyle=1", 1},  // program folder's file
      {{}, none, L"IconStyle=9", 0},
  };
  for (const auto& c : cases) {
    // Both files are deleted on each pass so no case inherits the previous one's files.
    DeleteFileW(cfg.c_str());
    DeleteFileW(prgCfg.c_str());
    if (c.Cfg != none) WriteCfg(cfg, c.Cfg);
    if (c.PrgCfg != none) WriteCfg(prgCfg, c.PrgCfg);
    std::wstring shown;
    // Joins the arguments only for the failure message.
    for (const auto& a : c.Args) shown += a + L" ";
    EXPECT_EQ(ImageLoaderDetail::GetIconStyle(c.Args, cfg, prgCfg), c.Style)
        << testing::PrintToString(shown) << " cfg " << testing::PrintToString(c.Cfg) << " program folder "
        << testing::PrintToString(c.PrgCfg);
  }

  // Without the seam: the settings file the program settled at start.
  const std::wstring saved = CfgFileName;
  DeleteFileW(prgCfg.c_str());
  WriteCfg(cfg, L"IconStyle=1");
  CfgFileName = cfg;
  EXPECT_EQ(GetIconStyle(std::vector<std::wstring>{}), 1);
  EXPECT_EQ(GetIconStyle({L"-d:n"}), 0);
  CfgFileName = saved;
}

// The maintenance tools' choice: "style" and ImageStyle, and nothing from
// the program folder.
TEST(ImageLoader, WithTheMaintenanceOptionsTheStyleSwitchAndImageStyleChoose) {
  const std::wstring dir = Folder(L"style-maint");
  const std::wstring cfg = dir + L"Corvane.cfg", prgCfg = dir + L"program.cfg", none = dir + L"none.cfg";
  WriteCfg(cfg, L"ImageStyle=1\r\nIconStyle=0");
  WriteCfg(prgCfg, L"ImageStyle=1");
  const struct {
    std::vector<std::wstring> Args;
    std::wstring Cfg;
    int Style;
  } cases[] = {
      {{}, cfg, 1}, {{L"/style:none"}, cfg, 0}, {{L"/s:p"}, none, 1}, {{L"/design:none"}, cfg, 1}, {{}, none, 0},
  };
  // SetIconStyleOptions returns the options in force before it, and they are restored after the
  // loop. Under these options "/design:none" is not the switch, so the file's ImageStyle=1 stands.
  // With the settings file missing, the program file's ImageStyle=1 is ignored and the result is
  // 0.
  const TIconStyleOptions before =
      SetIconStyleOptions({.Switch = L"style", .Key = L"ImageStyle", .ProgramFolderFile = false});
  for (const auto& c : cases)
    EXPECT_EQ(ImageLoaderDetail::GetIconStyle(c.Args, c.Cfg, prgCfg), c.Style)
        << testing::PrintToString(c.Args) << " " << testing::PrintToString(c.Cfg);
  SetIconStyleOptions(before);
  // Back under the restored options, the same file is read through IconStyle, which is 0.
  EXPECT_EQ(ImageLoaderDetail::GetIconStyle({}, cfg, prgCfg), 0);
}

TEST(ImageLoader, AnUnreadableSettingsFileCountsAsMissing) {
  const std::wstring dir = Folder(L"style-locked");
  const std::wstring cfg = dir + L"Corvane.cfg", prgCfg = dir + L"program.cfg";
  WriteCfg(cfg, L"IconStyle=0");
  WriteCfg(prgCfg, L"IconStyle=1");
  // A share mode of 0 keeps any other opening of the file out, so GetIconStyle falls back to the
  // program file's 1. Once the handle is closed, the settings file's 0 wins again.
  const HANDLE lock = CreateFileW(cfg.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ImageLoaderDetail::GetIconStyle({}, cfg, prgCfg), 1);
  CloseHandle(lock);
  EXPECT_EQ(ImageLoaderDetail::GetIconStyle({}, cfg, prgCfg), 0);
}

// A relative folder is resolved under PrgPath, a trailing backslash is not doubled, and the name
// is group-style.zip. For example, "images", /design:plain and "dialogs" give
// PrgPath\images\dialogs-plain.zip.
TEST(ImageLoader, ArchiveNameFollowsFolderGroupAndStyle) {
  const std::wstring dir = Folder(L"names");
  const struct {
    std::wstring Folder, Switch, Group, Expected;
  } cases[] = {
      {L"images", L"/design:plain", L"dialogs", PrgPath + L"images\\dialogs-plain.zip"},
      {L"images\\", L"/design:none", L"default", PrgPath + L"images\\default-none.zip"},
      {dir + L"sets", L"/d:p", L"status", dir + L"sets\\status-plain.zip"},
  };
  for (const auto& c : cases) {
    LoadIconSets(c.Folder, {}, {c.Switch});
    EXPECT_EQ(IconZipName(c.Group), c.Expected);
  }
}

// --- the archives of a program ------------------------------------------------------

TEST(ImageLoader, CollectionKeepsTheFirstArchiveOfAGroup) {
  const std::wstring dir = Folder(L"collection");
  test::WriteBytes(dir + L"first.zip", StoredZip({{"ok.svg", kMagenta}}));
  test::WriteBytes(dir + L"second.zip", StoredZip({{"cancel.svg", kMagenta}}));
  test::WriteBytes(dir + L"empty.zip", "");

  // A missing file adds nothing and returns null. The second "Dialogs" is still added and counted,
  // but lookups are case-insensitive and reach the first archive: it has ok.svg and lacks
  // cancel.svg. An empty file gets an entry whose ZipFile is null, and looking up its group gives
  // null.
  TZipImageCollection images;
  EXPECT_EQ(images.AddZipImages(L"missing", dir + L"missing.zip"), nullptr);
  EXPECT_EQ(images.Count(), 0);
  ASSERT_NE(images.AddZipImages(L"dialogs", dir + L"first.zip"), nullptr);
  ASSERT_NE(images.AddZipImages(L"Dialogs", dir + L"second.zip"), nullptr);
  TZipImages* empty = images.AddZipImages(L"status", dir + L"empty.zip");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->ZipFile, nullptr);
  EXPECT_EQ(images.Count(), 3);

  const TMemZip* zip = images.GetZipFile(L"DIALOGS");
  ASSERT_NE(zip, nullptr);
  EXPECT_EQ(zip->IndexOf(L"ok.svg"), 0);
  EXPECT_EQ(zip->IndexOf(L"cancel.svg"), -1);
  EXPECT_EQ(images.GetZipFile(L"status"), nullptr);
  EXPECT_EQ(images.GetZipFile(L"default"), nullptr);
}

// The readme.txt entry is not an icon and changes nothing. No archive in this folder holds
// cancel.svg, so index 1 must stay the same in every case. The default archive is used although
// only dialogs and status are listed.
TEST(ImageLoader, ReplacesOnlyThePicturesTheArchiveHolds) {
  const std::wstring dir = Folder(L"replace");
  test::WriteBytes(dir + L"dialogs-plain.zip", StoredZip({{"ok.svg", kMagenta}, {"readme.txt", "not an icon"}}));
  test::WriteBytes(dir + L"dialogs-none.zip", StoredZip({{"ok.svg", kMagenta}}));
  test::WriteBytes(dir + L"default-plain.zip", StoredZip({{"close.svg", kMagenta}}));
  const std::vector<uint32_t> magenta = MagentaAt24();
  const struct {
    const wchar_t* Switch;
    const wchar_t* Group;  // "*": LoadDefaultIcons
    bool Ok, Close;        // replaced
  } cases[] = {
      {L"/design:none", L"dialogs", false, false},  // the archive of style none is there, and unused
      {L"/design:plain", L"dialogs", true, false},
      {L"/design:plain", L"DIALOGS", true, false},
      {L"/design:plain", L"", false, true},  // no group: the default one
      {L"/design:plain", L"*", false, true},
      {L"/design:plain", L"status", false, false},  // no archive of that group
  };
  for (const auto& c : cases) {
    LoadIconSets(dir, {L"dialogs", L"status"}, {c.Switch});
    TDesignedList designed;
    const auto before = designed.Pictures();
    // "*" marks the case that goes through LoadDefaultIcons instead of a group.
    if (std::wstring(c.Group) == L"*")
      LoadDefaultIcons({&designed.List.SVGIconItems()});
    else
      LoadIcons(c.Group, {&designed.List.SVGIconItems()});
    const auto after = designed.Pictures();
    const std::wstring label = std::wstring(c.Switch) + L" " + c.Group;
    EXPECT_EQ(after[0], c.Ok ? magenta : before[0]) << testing::PrintToString(label);
    EXPECT_EQ(after[1], before[1]) << testing::PrintToString(label);
    EXPECT_EQ(after[2], c.Close ? magenta : before[2]) << testing::PrintToString(label);
  }
}

// A picture that does not parse, or is empty, leaves the designed one; cancel.svg in the same
// archive is still applied. Both lists passed to LoadIcons are served.
TEST(ImageLoader, APictureThatDoesNotParseLeavesTheDesignedOne) {
  const std::wstring dir = Folder(L"broken-picture");
  test::WriteBytes(dir + L"dialogs-plain.zip",
                   StoredZip({{"ok.svg", "<svg><rect"}, {"cancel.svg", kMagenta}, {"close.svg", ""}}));
  LoadIconSets(dir, {L"dialogs"}, {L"/d:plain"});
  TDesignedList designed;
  const auto before = designed.Pictures();
  TDesignedList second;
  LoadIcons(L"dialogs", {&designed.List.SVGIconItems(), &second.List.SVGIconItems()});
  const auto after = designed.Pictures();
  EXPECT_EQ(after[0], before[0]);
  EXPECT_EQ(after[1], MagentaAt24());
  EXPECT_EQ(after[2], before[2]);
  EXPECT_EQ(second.Pictures()[1], MagentaAt24());  // every list given is served
}

TEST(ImageLoader, DamagedOrUnreadableArchivesAreNoIconSet) {
  const std::wstring dir = Folder(L"damaged");
  const std::string good = StoredZip({{"ok.svg", kMagenta}, {"cancel.svg", kMagenta}});
  std::string badCrc = good;
  // Offset 36 is the 30-byte local header plus the 6 bytes of "ok.svg", which is the first byte of
  // that entry's contents. Changing it makes the stored CRC no longer match.
  badCrc[30 + 6] ^= 0x55;  // a byte of the first entry's contents
  std::string random(4096, '\0');
  // A fixed seed makes the "random" bytes the same on every run.
  uint32_t seed = 12345;
  for (char& ch : random) {
    seed = seed * 1103515245 + 12345;
    ch = static_cast<char>(seed >> 16);
  }
  const std::wstring zip = dir + L"dialogs-plain.zip";
  const struct {
    const char* Name;
    std::string Bytes;
  } cases[] = {
      {"random bytes", random},
      {"truncated", good.substr(0, good.size() / 2)},
      {"end record cut", good.substr(0, good.size() - 5)},
      {"damaged entry", badCrc},
      {"text file", "<svg>this is not an archive</svg>"},
  };
  // The folder holds no default archive, so a count of 0 means the damaged dialogs archive was not
  // taken. The designed pictures must also stay untouched.
  for (const auto& c : cases) {
    test::WriteBytes(zip, c.Bytes);
    ASSERT_NO_THROW(LoadIconSets(dir, {L"dialogs"}, {L"/design:plain"})) << c.Name;
    EXPECT_EQ(ZipImageCollection.Count(), 0) << c.Name;
    TDesignedList designed;
    const auto before = designed.Pictures();
    LoadIcons(L"dialogs", {&designed.List.SVGIconItems()});
    EXPECT_EQ(designed.Pictures(), before) << c.Name;
  }

  // Held open by another program without sharing: unreadable.
  test::WriteBytes(zip, good);
  const HANDLE lock = CreateFileW(zip.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  ASSERT_NO_THROW(LoadIconSets(dir, {L"dialogs"}, {L"/design:plain"}));
  EXPECT_EQ(ZipImageCollection.Count(), 0);
  CloseHandle(lock);

  // A folder of the archive's name.
  DeleteFileW(zip.c_str());
  // A folder with the archive's exact name must also be read as no icon set.
  ASSERT_TRUE(CreateDirectoryW(zip.c_str(), nullptr));
  ASSERT_NO_THROW(LoadIconSets(dir, {L"dialogs"}, {L"/design:plain"}));
  EXPECT_EQ(ZipImageCollection.Count(), 0);
  RemoveDirectoryW(zip.c_str());

  // And the same archive intact is used: the cases above failed for their damage.
  test::WriteBytes(zip, good);
  // The intact archive is loaded, showing that each case above was refused for its damage and not
  // for its name or place.
  LoadIconSets(dir, {L"dialogs"}, {L"/design:plain"});
  EXPECT_EQ(ZipImageCollection.Count(), 1);
  TDesignedList designed;
  LoadIcons(L"dialogs", {&designed.List.SVGIconItems()});
  EXPECT_EQ(designed.Pictures()[0], MagentaAt24());
}

TEST(ImageLoader, LoadingAgainReplacesTheArchivesReadBefore) {
  const std::wstring dir = Folder(L"reload");
  test::WriteBytes(dir + L"default-plain.zip", StoredZip({{"ok.svg", kMagenta}}));
  test::WriteBytes(dir + L"dialogs-plain.zip", StoredZip({{"ok.svg", kMagenta}}));
  LoadIconSets(dir, {L"dialogs"}, {L"/d:p"});
  EXPECT_EQ(ZipImageCollection.Count(), 2);
  DeleteFileW((dir + L"dialogs-plain.zip").c_str());
  LoadIconSets(dir, {L"dialogs"}, {L"/d:p"});
  // After the second load only the default archive remains, and nothing answers for dialogs.
  EXPECT_EQ(ZipImageCollection.Count(), 1);
  EXPECT_EQ(ZipImageCollection.GetZipFile(L"dialogs"), nullptr);
}

// --- what the build makes -------------------------------------------------------------

TEST(ImageLoader, BuiltArchivesHoldExactlyTheirGroupsIcons) {
  // The map is inverted into group → the set of "name.svg" entries its archive must hold, and
  // exactly three groups are expected.
  const auto names = IconNames();
  ASSERT_FALSE(names.empty());
  std::map<std::wstring, std::set<std::wstring>> groups;
  for (const auto& [name, of] : names)
    for (const auto& group : of) groups[group].insert(name + L".svg");
  ASSERT_EQ(groups.size(), 3u);

  const std::wstring dir = test::Env(L"CORVANE_ICON_SETS") + L"\\";
  for (const auto& [group, expected] : groups) {
    SCOPED_TRACE(testing::PrintToString(group));
    // Each group's plain archive must list exactly the expected entries, every entry must parse,
    // and no archive is built for style none.
    const TMemZip zip = TMemZip::FromFile(dir + group + L"-plain.zip");
    std::set<std::wstring> entries;
    for (int i = 0; i < zip.Count(); ++i) {
      entries.insert(zip.Name(i));
      TMemoryStream stream;
      zip.Extract(i, stream);
      const std::string svg(stream.Data().begin(), stream.Data().end());
      EXPECT_NO_THROW(TSvgPicture::Parse(svg)) << testing::PrintToString(zip.Name(i));
    }
    EXPECT_EQ(entries, expected);
    EXPECT_FALSE(test::Exists(dir + group + L"-none.zip"));
  }
}

TEST(ImageLoader, EveryNamedIconIsBuiltInAndDraws) {
  const auto names = IconNames();
  ASSERT_FALSE(names.empty());
  for (const auto& [name, groups] : names) {
    const std::string_view svg = BuiltinIcon(name);
    ASSERT_FALSE(svg.empty()) << testing::PrintToString(name);
    TSvgPicture picture;
    ASSERT_NO_THROW(picture = TSvgPicture::Parse(svg)) << testing::PrintToString(name);
    const std::vector<uint32_t> pixels = picture.Render(24, 24);
    // The top byte of each pixel is taken as its alpha. The picture must be at least half opaque
    // on 24 * 24 / 20 = 28 of its 576 pixels.
    const auto drawn = std::count_if(pixels.begin(), pixels.end(), [](uint32_t p) { return (p >> 24) > 0x80; });
    EXPECT_GE(drawn, 24 * 24 / 20) << testing::PrintToString(name);
  }
  // Built-in lookup ignores case; an unknown name and an empty name both give an empty view.
  EXPECT_EQ(BuiltinIcon(L"OK"), BuiltinIcon(L"ok"));
  EXPECT_TRUE(BuiltinIcon(L"no-such-icon").empty());
  EXPECT_TRUE(BuiltinIcon(L"").empty());
}

TEST(ImageLoader, AddIconsInOrderAndRefusesUnknownNames) {
  TSVGIconImageList list;
  // Names are appended in the order given.
  AddIcons(list, {L"cancel", L"ok", L"b-up"});
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.SVGIconItems()[0].IconName, L"cancel");
  EXPECT_EQ(list.SVGIconItems()[1].IconName, L"ok");
  EXPECT_EQ(list.SVGIconItems()[2].IconName, L"b-up");
  // A call with an unknown name throws and adds none of its names, not even "close", which comes
  // before the unknown one.
  EXPECT_THROW(AddIcons(list, {L"close", L"no-such-icon"}), std::invalid_argument);
  EXPECT_EQ(list.Count(), 3);  // nothing of a refused call added
}

}  // namespace
