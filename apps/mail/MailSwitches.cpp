/*
 * Turns the program's arguments into a TMailStart: kSwitches pairs each switch name with a handler
 * that writes its value into a field, and ReadMailCommandLine hands this table to ReadSwitches
 * together with a callback for arguments that are no switch. MailIniName then turns the /ini value
 * into a full settings-file path.
 */
#include "apps/mail/MailSwitches.h"

#include "apps/common/ProgramEndAction.h"
#include "apps/common/ProgramSwitches.h"
#include "apps/mail/EngineLine.h"
#include "foundation/EngineApi.h"
#include "foundation/LangUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "platform/SysUtils.h"

namespace {

// The entries carrying true are exactly those whose handlers read the value V; /force and /dark
// only set a flag.
constexpr TSwitch<TMailStart> kSwitches[] = {
    {{L"force"}, [](TMailStart& S, const std::wstring&) { S.Force = true; }},
    {{L"ini", true},
     [](TMailStart& S, const std::wstring& V) {
       S.IniName = V;
       S.IniGiven = true;
     }},
    {{L"taskdir", true}, [](TMailStart& S, const std::wstring& V) { S.JobDir = V; }},
    {{L"backupdir", true}, [](TMailStart& S, const std::wstring& V) { S.BuDir = V; }},
    {{L"logmode", true},
     [](TMailStart& S, const std::wstring& V) { S.LogMode = static_cast<int>(LeadingNumber(V, 0)); }},
    {{L"logdir", true}, [](TMailStart& S, const std::wstring& V) { S.LogDir = AddPathDelimiter(V); }},
    {{L"dark"}, [](TMailStart& S, const std::wstring&) { S.UseDarkMode = true; }},
    {{L"exclude", true}, [](TMailStart& S, const std::wstring& V) { S.ExcludedDirs = V; }},
    {{L"end", true}, [](TMailStart& S, const std::wstring& V) { ReadEndSwitch(V, S.LogOffMode, S.LockScreen); }},
    {{L"suspend", true}, [](TMailStart& S, const std::wstring& V) { ReadSuspendSwitch(V, S.SuspendMode); }},
    {{L"wait", true},
     [](TMailStart& S, const std::wstring& V) { S.WaitDelay = static_cast<int>(LeadingNumber(V, 5)); }},
    {{L"prompt", true},
     [](TMailStart& S, const std::wstring& V) {
       constexpr int kModes[] = {spWait, spQuiet, spError, spSilent};
       // kModes must stay in the order of this keyword list, because the match's position indexes
       // it: a match at position 1 (Quiet) gives spQuiet, and no match (a negative index) gives
       // spDelay.
       const int index = MatchKeyword(V, {EngineWord::Wait, EngineWord::Quiet, EngineWord::Error, EngineWord::Silent});
       S.StatusPrompt = index < 0 ? spDelay : kModes[index];
     }},
};

}  // namespace

void ReadMailCommandLine(const std::vector<std::wstring>& Args, TMailStart& Start) {
  // Only the first parameter that is no switch names the profile.
  ReadSwitches<TMailStart>(Args, kSwitches, Start, [](TMailStart& S, const std::wstring& Arg) {
    // Because it tests for empty, a profile already set in Start before the call also keeps every
    // argument from replacing it.
    if (S.MailProfile.empty()) S.MailProfile = Arg;
  });
}

std::wstring MailIniName(const std::wstring& Given, const std::wstring& Folder, const std::wstring& ProgramName) {
  if (IsAbsolutePath(Given)) {
    if (Given.back() == L'\\' || ExtractExt(Given).empty()) return AddPathDelimiter(Given) + ProgramName + L".ini";
    return Given;
  }
  if (Given.find(L'\\') == std::wstring::npos) return MakeFullFileName(Folder, Given, L".ini");
  const bool hasIni = LowerCase(ExtractExt(Given)) == L"ini";
  // sub\my gives sub\my.ini, while sub\my.cfg still gets the suffix and gives sub\my.cfg.ini.
  return ExpandFileName(hasIni ? Given : Given + L".ini");
}
