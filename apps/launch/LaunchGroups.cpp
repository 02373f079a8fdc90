#include "apps/launch/LaunchGroups.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "files/XlFileUtils.h"
#include "foundation/PathUtils.h"
#include "platform/Format.h"
#include "platform/Gettext.h"
#include "platform/MemIniFile.h"

namespace {

constexpr wchar_t kGlobal[] = L"Global", kConfig[] = L"Config";
constexpr wchar_t kGroupPrefix[] = L"Task", kTaskFilePrefix[] = L"TaskFile";
constexpr wchar_t kUnticked = L'#';

std::wstring Numbered(std::wstring_view Prefix, int N) {
  std::wstring digits = std::to_wstring(N);
  if (digits.size() < 2) digits.insert(0, 1, L'0');
  return std::wstring(Prefix) + digits;
}

// A count read from the file, bounded by what the file can hold: a damaged
// count must not make the reader loop for ever.
int BoundedCount(int32_t Count, size_t Limit) {
  return static_cast<int>(std::clamp<int64_t>(Count, 0, static_cast<int64_t>(Limit)));
}

TTaskProperties ReadGroup(const TMemIniFile& Ini, int N) {
  const std::wstring section = GroupSection(N);
  std::wstring desc = Ini.ReadString(section, L"Description", L"");
  TTaskProperties group(desc.empty() ? section : std::move(desc));
  group.Index = N;
  group.AltLogDir = Ini.ReadString(section, L"LogDirectory", L"");
  group.User = Ini.ReadString(section, L"Username", L"");
  group.Pwd = LaunchPasswordFromStored(Ini.ReadString(section, L"Password", L""));
  group.PwdPrompt = Ini.ReadBool(section, L"PasswordPrompt", true);
  group.NoSplash = Ini.ReadBool(section, L"NoSplash", false);
  group.PlaySound = Ini.ReadBool(section, L"PlaySound", true);
  group.ParProc = Ini.ReadBool(section, L"Parallel", false);
  group.RunAs = Ini.ReadBool(section, L"RunAs", false);
  // As stored, also outside the window's ranges: the engine's line says
  // what they mean (a status the window lacks is /prompt:delay without
  // /wait:, a start delay below 1 is none).
  group.StartDelay = Ini.ReadInteger(section, L"StartDelay", 0);
  group.Delay = Ini.ReadInteger(section, L"WaitTime", 5);
  group.Status = static_cast<uint32_t>(Ini.ReadInteger(section, L"StatusWindow", gsCloseAutomatically));

  const int count = BoundedCount(Ini.ReadInteger(section, L"Count", 0), Ini.ReadSection(section).size());
  for (int j = 0; j < count; ++j) {
    std::wstring file = Ini.ReadString(section, Numbered(kTaskFilePrefix, j), L"");
    const bool ticked = file.empty() || file.front() != kUnticked;
    if (!ticked) file.erase(0, 1);
    if (file.empty()) continue;
    group.Tasks.push_back({file, ticked, !XlFileExists(file, true)});
  }
  return group;
}

void WriteGroup(TMemIniFile& Ini, int N, const TTaskProperties& Group, const std::wstring& StoredPwd) {
  const std::wstring section = GroupSection(N);
  Ini.EraseSection(section);
  Ini.WriteString(section, L"Description", Group.Desc.empty() ? section : Group.Desc);
  Ini.WriteString(section, L"LogDirectory", Group.AltLogDir);
  Ini.WriteString(section, L"Username", Group.User);
  Ini.WriteString(section, L"Password", StoredPwd);
  Ini.WriteBool(section, L"PasswordPrompt", Group.PwdPrompt);
  Ini.WriteBool(section, L"NoSplash", Group.NoSplash);
  Ini.WriteBool(section, L"PlaySound", Group.PlaySound);
  Ini.WriteBool(section, L"Parallel", Group.ParProc);
  Ini.WriteBool(section, L"RunAs", Group.RunAs);
  Ini.WriteInteger(section, L"StartDelay", Group.StartDelay);
  Ini.WriteInteger(section, L"WaitTime", Group.Delay);
  Ini.WriteInteger(section, L"StatusWindow", static_cast<int32_t>(Group.Status));
  Ini.WriteInteger(section, L"Count", static_cast<int32_t>(Group.Tasks.size()));
  for (size_t j = 0; j < Group.Tasks.size(); ++j) {
    const TGroupTask& task = Group.Tasks[j];
    Ini.WriteString(section, Numbered(kTaskFilePrefix, static_cast<int>(j)),
                    task.Enabled ? task.FileName : kUnticked + task.FileName);
  }
}

// The group number of a section the reader takes for a group ("Task07",
// "task100"); -1 for any other section.
int GroupNumber(const std::wstring& Section) {
  constexpr size_t prefix = std::size(kGroupPrefix) - 1;
  constexpr size_t maxDigits = 9;
  if (Section.size() <= prefix || Section.size() > prefix + maxDigits) return -1;
  if (CompareStringOrdinal(Section.c_str(), prefix, kGroupPrefix, prefix, TRUE) != CSTR_EQUAL) return -1;
  if (!std::all_of(Section.begin() + prefix, Section.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; }))
    return -1;
  const int n = std::stoi(Section.substr(prefix));
  return CompareStringOrdinal(Section.c_str(), -1, GroupSection(n).c_str(), -1, TRUE) == CSTR_EQUAL ? n : -1;
}

}  // namespace

TTaskProperties::TTaskProperties(std::wstring ADesc) : Desc(std::move(ADesc)) { Reset(); }

void TTaskProperties::Reset() {
  User.clear();
  Pwd.clear();
  AltLogDir.clear();
  PwdPrompt = true;
  NoSplash = false;
  PlaySound = false;
  ParProc = false;
  RunAs = false;
  Status = gsCloseAutomatically;
  Delay = 5;
  StartDelay = 0;
  Tasks.clear();
}

int TTaskProperties::AddTask(const std::wstring& AFilename, bool AEnabled) {
  Tasks.push_back({AFilename, AEnabled, false});
  return static_cast<int>(Tasks.size()) - 1;
}

void TTaskProperties::RemoveTask(int AIndex) {
  if (AIndex < 0 || static_cast<size_t>(AIndex) >= Tasks.size()) throw std::out_of_range("RemoveTask");
  Tasks.erase(Tasks.begin() + AIndex);
}

std::wstring GroupSection(int N) { return Numbered(kGroupPrefix, N); }

void ReadLaunchSettings(const TMemIniFile& Ini, TLaunchSettings& Settings) {
  Settings.Top = Ini.ReadInteger(kConfig, L"Top", Settings.Top);
  Settings.Left = Ini.ReadInteger(kConfig, L"Left", Settings.Left);
  ReadLaunchMailData(Ini, Settings.Mail);
  if (Settings.LastTask.empty()) Settings.LastTask = Ini.ReadString(kConfig, L"LastTask", L"");
  Settings.LastDir = Ini.ReadString(kConfig, L"LastDir", ExtractFilePath(Settings.LastTask));

  const int count = BoundedCount(Ini.ReadInteger(kConfig, L"TaskCount", 0), Ini.ReadSections().size());
  Settings.Groups.clear();
  for (int i = 0; i < count; ++i) Settings.Groups.push_back(ReadGroup(Ini, i));
}

void WriteLaunchSettings(TMemIniFile& Ini, const TLaunchSettings& Settings) {
  // Everything that can be refused comes first, so a refusal leaves Ini as it was.
  std::vector<std::wstring> passwords;
  for (size_t i = 0; i < Settings.Groups.size(); ++i) {
    const TTaskProperties& group = Settings.Groups[i];
    const std::wstring name = group.Desc.empty() ? GroupSection(static_cast<int>(i)) : group.Desc;
    passwords.push_back(StoredLaunchPassword(group.Pwd, Format(_(L"Password of group \"%s\": "), {name})));
  }
  {
    TMemIniFile probe(L"");
    WriteLaunchMailData(probe, Settings.Mail);
  }

  Ini.EraseSection(kGlobal);
  Ini.WriteInteger(kConfig, L"Top", Settings.Top);
  Ini.WriteInteger(kConfig, L"Left", Settings.Left);
  Ini.WriteInteger(kConfig, L"Height", Settings.Height);
  Ini.WriteInteger(kConfig, L"Width", Settings.Width);
  WriteLaunchMailData(Ini, Settings.Mail);
  Ini.WriteString(kConfig, L"LastTask", Settings.LastTask);
  Ini.WriteString(kConfig, L"LastDir", Settings.LastDir);
  const int count = static_cast<int>(Settings.Groups.size());
  Ini.WriteInteger(kConfig, L"TaskCount", count);
  for (int i = 0; i < count; ++i)
    WriteGroup(Ini, i, Settings.Groups[static_cast<size_t>(i)], passwords[static_cast<size_t>(i)]);

  // A deleted group's section would keep its account and password.
  for (const std::wstring& section : Ini.ReadSections())
    if (GroupNumber(section) >= count) Ini.EraseSection(section);
}
