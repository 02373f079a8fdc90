/*
 * Turns a scheduled task's command line into a TEngineOptions and back again. ReadArguments splits
 * the line into arguments with ReadNextArgument, and ParseEngineOptions sorts each one into task
 * files, known switches or the user's own text. BuildEngineOptions and TaskArguments write the
 * model back as a line: task files are kept relative to Options.Path while read and made absolute
 * again when written. The remaining functions feed the settings page: the check of the task files,
 * the file filter, the text of the task box and of a subsequent action.
 */
#include "tasksched/EngineOptions.h"

#include <iterator>

#include "files/XlFileUtils.h"
#include "foundation/CvUtils.h"
#include "foundation/EngineApi.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "platform/Gettext.h"
#include "platform/SysUtils.h"
#include "tasksched/CvActions.h"

namespace {

// A task file or schedule name as one item of the comma-separated list.
std::wstring ListItem(const std::wstring& Name) { return QuoteIfNeeded(Name, L" ,"); }

// A number outside the int range falls back to Default rather than being truncated, e.g.
// 5000000000 gives Default.
int ToInt(int64_t Value, int Default) {
  return Value < INT32_MIN || Value > INT32_MAX ? Default : static_cast<int>(Value);
}

// The value of a valued switch, as far as the words of its row go: the
// first word that the value begins matches (an empty value the first).
template <size_t N>
int MatchWord(const std::wstring& Value, const wchar_t* const (&Words)[N], const int (&Items)[N], int Current) {
  // The order of Words decides ties: the first word the value matches wins, so earlier entries
  // take precedence.
  for (size_t i = 0; i < N; ++i)
    if (MatchOption(Value, Words[i])) return Items[i];
  // No match leaves the field as it was, so an unknown word changes nothing.
  return Current;
}

// S is taken by value because MatchOptionValue leaves only the switch's value in it, which the
// branches then read. True when the switch was one of these, false so the caller tries the flags.
bool ParseValuedSwitch(std::wstring S, TEngineOptions& Options) {
  namespace sw = EngineSwitch;
  namespace w = EngineWord;
  if (MatchOptionValue(S, sw::End)) {
    static constexpr const wchar_t* words[] = {w::Logoff, w::Restart, w::PowerOff, w::Shutdown};
    // PowerOff and Shutdown both map to eaShutdown, so /End:PowerOff is written back by
    // BuildEngineOptions as Shutdown.
    static constexpr int items[] = {eaLogoff, eaRestart, eaShutdown, eaShutdown};
    Options.EndAction = MatchWord(S, words, items, Options.EndAction);
  } else if (MatchOptionValue(S, sw::Suspend)) {
    static constexpr const wchar_t* words[] = {w::Standby, w::Hibernate};
    static constexpr int items[] = {eaStandby, eaHibernate};
    Options.EndAction = MatchWord(S, words, items, Options.EndAction);
  } else if (MatchOptionValue(S, sw::ErrActions)) {
    Options.ActErr = ToInt(ReadNextInt(S, L' ', 0), 0);
  } else if (MatchOptionValue(S, sw::Speed)) {
    static constexpr const wchar_t* words[] = {w::Fast, w::Slow};
    static constexpr int items[] = {tpHighPriority, tpLowPriority};
    Options.Priority = MatchWord(S, words, items, Options.Priority);
  } else if (MatchOptionValue(S, sw::Ini)) {
    Options.IniFile = S;
  } else if (MatchOptionValue(S, sw::Wait)) {
    // A missing or unreadable number gives 5 here, not the struct's default of 3.
    Options.Wait = ToInt(ReadNextInt(S, L' ', 5), 5);
  } else if (MatchOptionValue(S, sw::LogMode)) {
    Options.LogMode = ToInt(ReadNextInt(S, L' ', 0), 0);
  } else if (MatchOptionValue(S, sw::Prompt)) {
    static constexpr const wchar_t* words[] = {w::Wait, w::Delay, w::Error, w::Quiet, w::Silent};
    static constexpr int items[] = {swWaitForPrompt, swCloseAutomatically, swWaitOnErrors, swNotVisible,
                                    swNotVisibleExceptErrors};
    Options.Prompt = MatchWord(S, words, items, Options.Prompt);
  } else {
    return false;
  }
  return true;
}

// Flags that take no value; returns false for anything not listed so the argument ends up in the
// user's text.
bool ParseFlag(const std::wstring& S, TEngineOptions& Options) {
  namespace sw = EngineSwitch;
  if (MatchOption(S, sw::Quiet)) {
    Options.Prompt = swNotVisible;
  } else if (MatchOption(S, sw::Hide)) {
    Options.Hide = true;
  } else if (MatchOption(S, sw::Parallel)) {
    Options.Parallel = true;
  } else if (MatchOption(S, sw::Force) && Options.CvAction != paCorvaneMail) {
    Options.CvAction = paBackup;
  } else if (MatchOption(S, sw::Clean)) {
    Options.CvAction = paCleanup;
  } else if (MatchOption(S, sw::Restore)) {
    Options.CvAction = paRestore;
  } else if (MatchOption(S, sw::Verify)) {
    Options.CvAction = paVerify;
  } else if (MatchOption(S, sw::Mode)) {
    Options.CvAction = paSchedule;
  } else if (!MatchOption(S, sw::Sched)) {
    return false;
  }
  return true;
}

// Every control character counts as a blank, e.g. a tab separates arguments like a space.
bool IsBlank(wchar_t C) { return C <= L' '; }

// The next argument of a command line as it is written there: up to the
// next blank outside double quotes. Quotes may stand anywhere in it, around
// the whole switch ("/x:a b") or around its value only (/x:"a b"); either
// way the argument is one.
std::wstring ReadNextArgument(std::wstring& Line) {
  size_t begin = 0;
  while (begin < Line.size() && IsBlank(Line[begin])) ++begin;
  bool quoted = false;
  size_t end = begin;
  // Example: for  /x:"a b" c  the quote makes the blank inside count as text, so the argument is
  // /x:"a b" and the line left is " c". An unclosed quote takes the rest of the line.
  for (; end < Line.size(); ++end) {
    if (Line[end] == L'"')
      quoted = !quoted;
    else if (!quoted && IsBlank(Line[end]))
      break;
  }
  std::wstring argument = Line.substr(begin, end - begin);
  // Only the argument and the blanks before it are removed; the blank after it stays and is
  // skipped on the next call.
  Line.erase(0, end);
  return argument;
}

// An argument without its quotes: quotes enclose text, and a doubled quote
// inside them stands for one (as QuoteIfNeeded writes it).
std::wstring Unquoted(std::wstring_view Argument) {
  std::wstring text;
  bool quoted = false;
  // Example: "a ""b""" gives a "b": the first quote opens, each doubled quote inside adds one, and
  // the last closes. Outside quotes a doubled quote just toggles twice and adds nothing.
  for (size_t i = 0; i < Argument.size(); ++i) {
    if (Argument[i] != L'"') {
      text += Argument[i];
    } else if (quoted && i + 1 < Argument.size() && Argument[i + 1] == L'"') {
      text += L'"';
      ++i;
    } else {
      quoted = !quoted;
    }
  }
  return text;
}

// The items of Tasks, quotes removed; empty items are left out.
template <typename F>
void ForEachTask(std::wstring Tasks, const F& Do) {
  while (!Tasks.empty()) {
    const std::wstring item = ReadNextQuotedStr(Tasks, L',', L'"');
    if (!item.empty()) Do(item);
  }
}

}  // namespace

// The token is unquoted first, so "/x:a b" and /x:"a b" are recognized alike; an empty token such
// as "" is ignored.
void ParseEngineOptions(const std::wstring& Argument, TEngineOptions& Options, std::wstring& TaskList,
                        std::wstring& Extra) {
  const std::wstring token = Unquoted(Argument);
  if (token.empty()) return;
  if (token[0] != L'/' && token[0] != L'-') {
    if (!TaskList.empty()) TaskList += L',';
    // Stored relative to Options.Path and quoted by ListItem when it holds a blank or comma, so
    // the list stays splittable.
    TaskList += ListItem(MakeRelativePath(Options.Path, token));
    return;
  }
  std::wstring s = token.substr(1);
  // Valued switches are tried before flags.
  if (ParseValuedSwitch(s, Options) || ParseFlag(s, Options)) return;
  // A copy, because MatchOptionValue changes the string it tests.
  std::wstring value = s;
  // BuildEngineOptions writes /StartApp itself for backup and mail tasks, so dropping it here
  // keeps it from piling up in the user's text at each read and write.
  if (MatchOptionValue(value, EngineSwitch::StartApp)) return;
  // The user's own switch goes back exactly as it was written, quotes and
  // all: the program it is meant for reads it, not we.
  Extra += L' ' + Argument;
}

void ClearSwitches(TEngineOptions& Options) {
  TEngineOptions none;
  none.CvAction = Options.CvAction;
  none.Path = Options.Path;
  none.WorkDir = Options.WorkDir;
  none.Hide = false;
  // -1 selects no item, so BuildEngineOptions writes no prompt switch until the line sets one.
  none.Prompt = -1;
  Options = none;
}

void ReadArguments(const std::wstring& AArgs, TEngineOptions& Options) {
  std::wstring args = AArgs, tasks, extra;
  while (!args.empty()) ParseEngineOptions(ReadNextArgument(args), Options, tasks, extra);
  Options.Tasks = tasks;
  // Trimmed so that the leading blank ParseEngineOptions puts before each extra switch does not
  // stay at the start.
  Options.UserOptions = std::wstring(Trim(extra));
}

std::wstring BuildEngineOptions(const TEngineOptions& Options, bool WithIni) {
  namespace sw = EngineSwitch;
  namespace w = EngineWord;
  std::wstring line;
  // Only the actions listed here write an action switch.
  switch (Options.CvAction) {
    case paBackup:
    case paCorvaneMail: line = FormatSwitch(sw::Force) + FormatSwitchValue(sw::StartApp, w::Scheduler); break;
    case paRestore: line = FormatSwitch(sw::Restore); break;
    case paCleanup: line = FormatSwitch(sw::Clean); break;
    case paVerify: line = FormatSwitch(sw::Verify); break;
    case paSchedule:
    // No action switch for these; the line just begins with a blank like the others.
    case paStarter: line = L" "; break;
  }
  if (Options.Hide) line += FormatSwitch(sw::Hide);
  if (Options.Parallel) line += FormatSwitch(sw::Parallel);
  // Indexed by TStatusWindow, so the order must follow that enum: swNotVisible (2) writes Quiet
  // and swWaitOnErrors (3) writes Error, matching ParseValuedSwitch.
  static constexpr const wchar_t* prompts[] = {w::Wait, w::Delay, w::Quiet, w::Error, w::Silent};
  if (Options.Prompt >= 0 && Options.Prompt < static_cast<int>(std::size(prompts)))
    line += FormatSwitchValue(sw::Prompt, prompts[Options.Prompt]);
  // The wait time is written only for prompt modes that use it, even though Wait always holds a
  // value.
  if (WaitEnabled(Options.Prompt)) line += FormatSwitchInt(sw::Wait, Options.Wait);
  if (Options.ActErr > 0) line += FormatSwitchInt(sw::ErrActions, Options.ActErr);
  // Normal priority, the zero value, writes no switch.
  if (Options.Priority == tpLowPriority) line += FormatSwitchValue(sw::Speed, w::Slow);
  if (Options.Priority == tpHighPriority) line += FormatSwitchValue(sw::Speed, w::Fast);
  if (WithIni && !Options.IniFile.empty()) line += FormatSwitchValue(sw::Ini, Options.IniFile);
  // LogMode 0 ("As in task") and anything outside 1 to 3 write nothing.
  if (Options.LogMode >= 1 && Options.LogMode <= 3) line += FormatSwitchInt(sw::LogMode, Options.LogMode);
  switch (Options.EndAction) {
    case eaStandby: line += FormatSwitchValue(sw::Suspend, w::Standby); break;
    case eaHibernate: line += FormatSwitchValue(sw::Suspend, w::Hibernate); break;
    case eaLogoff: line += FormatSwitchValue(sw::End, w::Logoff); break;
    case eaShutdown: line += FormatSwitchValue(sw::End, w::Shutdown); break;
    case eaRestart: line += FormatSwitchValue(sw::End, w::Restart); break;
    // eaNone and unknown values write nothing.
    default: break;
  }
  return line;
}

std::wstring TaskArguments(const TEngineOptions& Options) {
  std::wstring line;
  if (Options.CvAction == paSchedule) {
    // The schedule name is read quote-aware: a name holding a comma stays whole.
    std::wstring tasks = Options.Tasks;
    // Only the first item counts as the schedule name; any further items are not written.
    line = ListItem(ReadNextQuotedStr(tasks, L',', L'"'));
  } else {
    ForEachTask(Options.Tasks,
                [&](const std::wstring& Item) { line += ListItem(MakeAbsolutePath(Options.Path, Item)) + L' '; });
  }
  line += BuildEngineOptions(Options, true);
  if (!Options.UserOptions.empty()) line += L' ' + Options.UserOptions;
  return line;
}

std::wstring TaskFilesError(const TEngineOptions& Options) {
  if (Trim(Options.Tasks).empty()) return _(L"No tasks specified!");
  // Schedule names and mail tasks are not files, so nothing is checked on disk for them.
  if (Options.CvAction == paSchedule || Options.CvAction == paCorvaneMail) return {};
  std::wstring error;
  ForEachTask(Options.Tasks, [&](const std::wstring& Item) {
    // Only the first missing file is reported; later items are skipped once error is set.
    if (!error.empty()) return;
    const std::wstring file =
        IsFullPath(Item) ? Item : MakeFullFileName(Options.Path, Item, TaskFileExt[Options.CvAction]);
    if (!XlFileExists(file, true)) error = _(L"File not found:") + std::wstring(L"\r\n") + file;
  });
  return error;
}

std::wstring TaskFileFilter(TCvAction Action) {
  std::wstring name;
  switch (Action) {
    case paRestore: name = _(L"Restore tasks"); break;
    case paCleanup: name = _(L"Cleanup tasks"); break;
    case paVerify: name = _(L"Verify tasks"); break;
    default: name = _(L"Backup tasks"); break;
  }
  // Example: paVerify gives "Verify tasks|*.vfj"; an action with an empty extension gives the
  // pattern "*".
  return name + L"|*" + TaskFileExt[Action];
}

std::wstring TaskFilesText(const std::wstring& Tasks, std::wstring& Hint) {
  int count = 0;
  const std::wstring lines = SplitToLines(Tasks, L',', L'"', count);
  // A single task is shown as written and gets no hint; e.g. a,b,c shows "3 selected tasks" with
  // one name per line as hint.
  if (count < 2) {
    Hint.clear();
    return Tasks;
  }
  Hint = lines;
  return SafeFormat(_(L"%u selected tasks"), {count});
}

std::wstring EndActionText(int EndAction) {
  static constexpr const wchar_t* texts[] = {N_(L"None"),   N_(L"Standby"),  N_(L"Hibernate"),
                                             N_(L"Logoff"), N_(L"Shutdown"), N_(L"Restart")};
  static_assert(std::size(texts) == eaRestart + 1);
  // N_ only marks the texts for translation; _() translates at call time. A value outside eaNone
  // to eaRestart gives an empty string.
  return EndAction >= 0 && EndAction <= eaRestart ? _(texts[EndAction]) : std::wstring();
}
