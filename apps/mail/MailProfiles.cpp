/*
 * Reads the mail client's profiles.ini into a TProfileList and writes a moved profile's folder
 * back into it. ReadUserProfiles runs ReadPass as ANSI for a file without byte-order mark, and
 * again as UTF-8 when a name or path looks misread; the list keeps the file in FTbProf and the
 * encoding for writing in FTbEnc. Each item pairs a key, the section's Name, with a TMailProfile
 * whose display name and Default flag Relabel derives from FDefProfile. AdjustUserProfiles writes
 * into the section recorded at reading, so a read must come first.
 */
#include "apps/mail/MailProfiles.h"

#include <windows.h>

#include <climits>
#include <utility>

#include "files/XlFileUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "platform/Format.h"
#include "platform/Gettext.h"

namespace {

constexpr wchar_t kDefaultKey[] = L"default-release";
constexpr wchar_t kProfilesIni[] = L"profiles.ini";
constexpr wchar_t kInstallsIni[] = L"installs.ini";
// Sections beyond Profile9 are never read.
constexpr int kProfileSections = 10;  // Profile0 to Profile9

bool SameKey(std::wstring_view A, std::wstring_view B) { return SameFileName(A, B); }

// A Name value as a key: a missing or empty Name is "default-release".
std::wstring KeyOf(const TMemIniFile& Ini, const std::wstring& Section) {
  std::wstring name = Ini.ReadString(Section, L"Name", L"");
  return name.empty() ? std::wstring(kDefaultKey) : name;
}

bool IsDelimiter(wchar_t C) { return C == L'\\' || C == L'/'; }

// Path without trailing delimiters, but a drive's root ("C:\") kept whole.
std::wstring WithoutTrailingDelimiter(std::wstring_view Path) {
  size_t n = Path.size();
  while (n > 0 && IsDelimiter(Path[n - 1])) --n;
  // E.g. "C:\" trims to "C:" and gets its backslash back, while "C:\Mail\" becomes "C:\Mail"; a
  // bare "C:" stays as it is.
  if (n == 2 && Path[1] == L':' && Path.size() > 2) ++n;
  return std::wstring(Path.substr(0, n));
}

// The text as the bytes the ANSI code page gives it, one character per byte:
// the bytes a file without byte-order mark held where it was read as ANSI.
std::wstring AnsiBytes(std::wstring_view Text) {
  // Empty text, and text too long for the int lengths of WideCharToMultiByte, gives an empty
  // result.
  if (Text.empty() || Text.size() > INT_MAX / 4) return {};
  const int len = static_cast<int>(Text.size());
  const int n = WideCharToMultiByte(CP_ACP, 0, Text.data(), len, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string bytes(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, Text.data(), len, bytes.data(), n, nullptr, nullptr);
  std::wstring chars;
  chars.reserve(bytes.size());
  for (char c : bytes) chars.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
  return chars;
}

// Whether every section name, key and value is ASCII, which reads the same
// as ANSI and as UTF-8.
bool IsAscii(const TMemIniFile& Ini) {
  const auto ascii = [](std::wstring_view Text) {
    for (wchar_t c : Text)
      if (c > 0x7F) return false;
    return true;
  };
  for (const std::wstring& section : Ini.ReadSections()) {
    if (!ascii(section)) return false;
    for (const std::wstring& line : Ini.ReadSectionValues(section))
      if (!ascii(line)) return false;
  }
  return true;
}

// The installation's default profile path from installs.ini, read as the
// pass reads profiles.ini; empty when the file or the section is missing or
// the file cannot be read.
std::wstring InstallDefault(const std::wstring& FileName, const std::wstring& Id, TTextEncoding NoBomEncoding) {
  if (Id.empty() || !XlFileExists(FileName, true)) return {};
  try {
    return TMemIniFile(FileName, NoBomEncoding).ReadString(Id, L"Default", L"");
  } catch (const EFOpenError&) {
    // Only a file that cannot be opened counts as missing here; other exceptions reach the caller.
    return {};
  }
}

}  // namespace

TMailProfile::TMailProfile(std::wstring AProfileName, std::wstring APath, std::wstring AFull, bool ARelative,
                           bool ADefault, std::wstring ASection)
    : ProfileName(std::move(AProfileName)),
      Path(std::move(APath)),
      FullPath(std::move(AFull)),
      Default(ADefault),
      Relative(ARelative),
      Section(std::move(ASection)) {}

// True at any lead byte (top bits 11) directly followed by a continuation byte (top bits 10); e.g.
// C3 A9, the UTF-8 bytes of é, read as ANSI give two such characters.
bool LooksLikeUtf8(std::wstring_view Text) {
  for (size_t i = 0; i + 1 < Text.size(); ++i)
    if ((Text[i] & 0xC0) == 0xC0 && (Text[i + 1] & 0xC0) == 0x80) return true;
  return false;
}

int TProfileList::IndexOf(std::wstring_view AProfile) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (SameKey(FItems[i].Key, AProfile)) return static_cast<int>(i);
  return -1;
}

std::wstring TProfileList::DisplayName(std::wstring_view Key) const {
  return SameKey(Key, FDefProfile) ? _(L"Default user") : std::wstring(Key);
}

void TProfileList::Relabel() {
  for (auto& item : FItems) {
    // Every change to FDefProfile needs this pass, since items store the flag and display name
    // rather than computing them.
    item.Profile.Default = SameKey(item.Key, FDefProfile);
    item.Profile.ProfileName = DisplayName(item.Key);
  }
}

int TProfileList::AddProfile(const std::wstring& AProfile, const std::wstring& APath, const std::wstring& AFull,
                             bool ARelative, bool ADefault, const std::wstring& ASection) {
  FItems.push_back(TItem{AProfile, TMailProfile(AProfile, APath, AFull, ARelative, ADefault, ASection)});
  // Only the first profile added as default sets FDefProfile; ReadPass always passes false and
  // settles the default afterwards.
  if (FDefProfile.empty() && ADefault) FDefProfile = AProfile;
  Relabel();
  return Count() - 1;
}

std::wstring TProfileList::GetProfileName(std::wstring_view AProfile) const {
  const int i = IndexOf(AProfile);
  return i < 0 ? std::wstring(AProfile) : DisplayName(FItems[static_cast<size_t>(i)].Key);
}

std::wstring TProfileList::GetPathName(std::wstring_view AProfile) const {
  const int i = IndexOf(AProfile);
  if (i < 0) return {};
  const TMailProfile& p = FItems[static_cast<size_t>(i)].Profile;
  // E.g. a relative Path "Profiles/ab.default" shows as "<Thunderbird>/Profiles/ab.default"; an
  // absolute one shows unchanged.
  return p.Relative ? L"<Thunderbird>/" + p.Path : p.Path;
}

std::wstring TProfileList::GetFullPath(std::wstring_view AProfile) const {
  const int i = IndexOf(AProfile);
  return i < 0 ? std::wstring() : FItems[static_cast<size_t>(i)].Profile.FullPath;
}

void TProfileList::SetDefault(const std::wstring& AProfile) {
  FDefProfile = AProfile;
  Relabel();
}

std::wstring TProfileList::DefaultProfile() {
  std::wstring result;
  if (FItems.size() == 1) {
    result = FItems.front().Key;
  } else if (!FItems.empty()) {
    // Choice order: the stored default, a key "default-release", a key "default", a profile folder
    // whose extension matches "default-release", and else the first item.
    int i = IndexOf(FDefProfile);
    if (i < 0) i = IndexOf(kDefaultKey);
    if (i < 0) i = IndexOf(L"default");
    for (size_t n = 0; i < 0 && n < FItems.size(); ++n)
      if (SameKey(ExtractExt(WithoutTrailingDelimiter(FItems[n].Profile.FullPath)), kDefaultKey))
        i = static_cast<int>(n);
    result = FItems[static_cast<size_t>(i < 0 ? 0 : i)].Key;
  }
  SetDefault(result);
  return result;
}

void TProfileList::SetDefaultFromPath(const std::wstring& APath) {
  // Both sides get the same delimiters, so a path from installs.ini matches a Path value whichever
  // slash it was written with.
  const std::wstring wanted = ReplaceSlashes(APath);
  for (const auto& item : FItems)
    if (IsSameDir(ReplaceSlashes(item.Profile.Path), wanted)) {
      SetDefault(item.Key);
      return;
    }
}

bool TProfileList::ReadPass(const std::wstring& ProfilePath, TTextEncoding NoBomEncoding) {
  TMemIniFile ini(FTbProf, NoBomEncoding);
  std::wstring id;
  for (const std::wstring& section : ini.ReadSections())
    if (section.size() >= 7 && SameKey(std::wstring_view(section).substr(0, 7), L"install")) {
      id = section.substr(7);
      break;
    }
  // installs.ini is read from the same folder and with the same encoding as this pass.
  const std::wstring installDefault = InstallDefault(ProfilePath + kInstallsIni, id, NoBomEncoding);

  // The old list is gone from here on; ReadUserProfiles puts it back if an exception escapes.
  Clear();
  // A file without byte-order mark that is all ASCII is taken as UTF-8, the
  // mail client's own format, so that a path written into it later is one
  // the mail client reads.
  FTbEnc = ini.Encoding() == TTextEncoding::Ansi && IsAscii(ini) ? TTextEncoding::Utf8NoBom : ini.Encoding();
  // Set when a key or path, turned back into the bytes it was read from, shows a UTF-8 sequence;
  // checked only when the file was read as ANSI.
  bool misread = false;
  std::wstring fileDefault;  // the key of the last listed profile with Default=1
  for (int n = 0; n < kProfileSections; ++n) {
    const std::wstring section = L"Profile" + std::to_wstring(n);
    if (!ini.SectionExists(section)) continue;
    const std::wstring key = KeyOf(ini, section);
    const std::wstring path = ini.ReadString(section, L"Path", L"");
    const bool relative = ini.ReadBool(section, L"IsRelative", true);
    const bool isDefault = ini.ReadBool(section, L"Default", false);
    if (ini.Encoding() == TTextEncoding::Ansi && (LooksLikeUtf8(AnsiBytes(key)) || LooksLikeUtf8(AnsiBytes(path))))
      misread = true;
    const std::wstring full = relative ? ProfilePath + ReplaceSlashes(path) : path;
    // Sections with an empty Path, a key NotInList does not accept or a folder that does not exist
    // are left out, and so is their Default=1.
    if (!path.empty() && NotInList(key) && XlDirectoryExists(full, true)) {
      AddProfile(key, path, full, relative, false, section);
      if (isDefault) fileDefault = key;
    }
  }
  // The defaults are not settled for a misread file; ReadUserProfiles reads it again.
  if (misread) return true;

  if (!fileDefault.empty()) FDefProfile = fileDefault;
  // The installation's default overrides profiles.ini's Default=1 when it matches a listed Path;
  // otherwise nothing changes.
  if (!installDefault.empty()) SetDefaultFromPath(installDefault);
  // A default naming no listed profile falls back to the first one.
  if (NotInList(FDefProfile) && !FItems.empty()) FDefProfile = FItems.front().Key;
  Relabel();
  return false;
}

bool TProfileList::ReadUserProfiles(const std::wstring& ProfilePath) {
  const std::wstring dir = AddPathDelimiter(ProfilePath);
  const std::wstring fileName = dir + kProfilesIni;
  if (ProfilePath.empty() || !XlFileExists(fileName, true)) return false;

  // A file that cannot be read, in either pass, leaves everything as it was.
  std::vector<TItem> oldItems = FItems;
  const std::wstring oldTbProf = std::exchange(FTbProf, fileName);
  const std::wstring oldDefProfile = FDefProfile;
  const TTextEncoding oldTbEnc = FTbEnc;
  try {
    if (ReadPass(dir, TTextEncoding::Ansi)) {
      FDefProfile = oldDefProfile;  // not what the mis-read pass made of it
      // What the UTF-8 pass reads stands, even if it also looks misread.
      ReadPass(dir, TTextEncoding::Utf8NoBom);
    }
  } catch (...) {
    FItems = std::move(oldItems);
    FTbProf = oldTbProf;
    FDefProfile = oldDefProfile;
    FTbEnc = oldTbEnc;
    throw;
  }
  return !FItems.empty();
}

std::wstring ProfilePathValue(const std::wstring& ProfilePath, const std::wstring& RootDir, bool& Relative) {
  const std::wstring full = WithoutTrailingDelimiter(RootDir);
  std::wstring path = MakeRelativePath(ProfilePath, full);
  // Relative says whether MakeRelativePath changed the folder; only a relative result gets forward
  // slashes, as profiles.ini writes them.
  Relative = !SameFileName(full, path);
  if (Relative) path = ReplaceChar(path, L'\\', L'/');
  return WithoutTrailingDelimiter(path);
}

std::wstring TProfileList::AdjustUserProfiles(const std::wstring& ProfilePath, const std::wstring& RootDir,
                                              const std::wstring& ProfileName) {
  const int i = IndexOf(ProfileName);
  if (i < 0) return {};
  TItem& item = FItems[static_cast<size_t>(i)];

  TMemIniFile ini(FTbProf, FTbEnc);
  const std::wstring& section = item.Profile.Section;
  // The section recorded at reading must still exist and hold the same Name; otherwise
  // EProfileError is thrown and nothing is written.
  if (section.empty() || !ini.SectionExists(section) || !SameKey(KeyOf(ini, section), item.Key))
    throw EProfileError(Format(_(L"The profile \"%s\" is no longer listed in \"%s\"."), {item.Key, FTbProf}));

  const std::wstring full = WithoutTrailingDelimiter(RootDir);
  bool relative = false;
  const std::wstring path = ProfilePathValue(ProfilePath, RootDir, relative);

  // A section read without Name gets "default-release" written, the key it was listed under.
  ini.WriteString(section, L"Name", item.Key);
  ini.WriteBool(section, L"IsRelative", relative);
  ini.WriteString(section, L"Path", path);
  // The item is updated only after the file was written, so an exception from writing leaves it as
  // it was.
  ini.UpdateFile();

  FTbEnc = ini.Encoding();
  item.Profile.FullPath = full;
  item.Profile.Path = path;
  item.Profile.Relative = relative;
  return GetPathName(ProfileName);
}
