#include "apps/launch/LaunchGroups.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "apps/common/ProgramSettings.h"
#include "files/XlFileUtils.h"
#include "foundation/PathUtils.h"
#include "platform/Format.h"
#include "platform/Gettext.h"
#include "platform/MemIniFile.h"

namespace {

constexpr wchar_t kGlobal[] = L"Global", kConfig[] = L"Config";
constexpr wchar_t kGroupPrefix[] = L"Task", kTaskFilePrefix[] = L"TaskFile";
constexpr wchar_t kUnticked = L'#';

// A count read from the file, bounded by what the file can hold: a damaged
// count must not make the reader loop for ever.
int BoundedCount(int32_t Count, size_t Limit) {
  return static_cast<int>(std::clamp<int64_t>(Count, 0, static_cast<int64_t>(Limit)));
}

// A group's numbered section, in the file's order; its task files follow.
// Numbers are read as stored, also outside the window's ranges: the
// engine's line says what they mean (a status the window lacks is
// /prompt:delay without /wait:, a start delay below 1 is none). The
// password is the stored form.
using G = TTaskProperties;
const TSetting<G> kGroup[] = {
    {nullptr, L"Description", &G::Desc},
    {nullptr, L"LogDirectory", &G::AltLogDir},
    {nullptr, L"Username", &G::User},
    {nullptr, L"Password", &G::Pwd},
    {nullptr, L"PasswordPrompt", &G::PwdPrompt},
    {nullptr, L"NoSplash", &G::NoSplash},
    {nullptr, L"PlaySound", &G::PlaySound},
    {nullptr, L"Parallel", &G::ParProc},
    {nullptr, L"RunAs", &G::RunAs},
    {nullptr, L"StartDelay", &G::StartDelay},
    {nullptr, L"WaitTime", &G::Delay},
    {nullptr, L"StatusWindow", &G::Status},
};

TTaskProperties ReadGroup(const TMemIniFile& Ini, int N) {
  const std::wstring section = GroupSection(N);
  TTaskProperties group;
  group.PlaySound = true;  // a file without the key asked for the sound
  ReadSettings<G>(Ini, kGroup, group, section);
  if (group.Desc.empty()) group.Desc = section;
  group.Index = N;
  group.Pwd = LaunchPasswordFromStored(group.Pwd);

  const int count = BoundedCount(Ini.ReadInteger(section, L"Count", 0), Ini.ReadSection(section).size());
  for (int j = 0; j < count; ++j) {
    std::wstring file = Ini.ReadString(section, NumberedName(kTaskFilePrefix, j), L"");
    const bool ticked = file.empty() || file.front() != kUnticked;
    if (!ticked) file.erase(0, 1);
    if (file.empty()) continue;
    group.Tasks.push_back({file, ticked, !XlFileExists(file, true)});
  }
  return group;
}

// Stored: the group as the file keeps it (its password stored, its name
// the section's when it has none).
void WriteGroup(TMemIniFile& Ini, int N, const TTaskProperties& Stored) {
  const std::wstring section = GroupSection(N);
  Ini.EraseSection(section);
  WriteSettings<G>(Ini, kGroup, Stored, section);
  Ini.WriteInteger(section, L"Count", static_cast<int32_t>(Stored.Tasks.size()));
  for (size_t j = 0; j < Stored.Tasks.size(); ++j) {
    const TGroupTask& task = Stored.Tasks[j];
    Ini.WriteString(section, NumberedName(kTaskFilePrefix, static_cast<int>(j)),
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

std::wstring GroupSection(int N) { return NumberedName(kGroupPrefix, N); }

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
  std::vector<TTaskProperties> stored = Settings.Groups;
  for (size_t i = 0; i < stored.size(); ++i) {
    TTaskProperties& group = stored[i];
    if (group.Desc.empty()) group.Desc = GroupSection(static_cast<int>(i));
    group.Pwd = StoredLaunchPassword(group.Pwd, Format(_(L"Password of group \"%s\": "), {group.Desc}));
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
  for (int i = 0; i < count; ++i) WriteGroup(Ini, i, stored[static_cast<size_t>(i)]);

  // A deleted group's section would keep its account and password.
  for (const std::wstring& section : Ini.ReadSections())
    if (GroupNumber(section) >= count) Ini.EraseSection(section);
}
