// The engine options of a scheduled task: command lines read into the
// model token by token, the switches built from it, the arguments a saved
// task gets, and the task-file test of the forward button.
#include "tasksched/EngineOptions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/TestSupport.h"

namespace {

// What differs from the page's defaults after reading a line.
struct TReadCase {
  // Name is passed to SCOPED_TRACE, so any failing comparison in the loop reports the case it came
  // from.
  const char* Name;
  // Action becomes the CvAction of both the read and the expected model before reading, so cases
  // whose outcome depends on the action, such as /force, can start from paRestore or paCorvaneMail
  // instead of paBackup.
  TCvAction Action;
  // Args is the whole command line, handed to ReadArguments in a single call.
  const wchar_t* Args;
  // Expect edits a copy of the defaults into the state the line must produce; an empty lambda
  // means the line must leave every compared field as it was.
  std::function<void(TEngineOptions&)> Expect;
};

// Both sides of each comparison start here, so only fields a case touches can differ. The folder
// set here is what ReadArguments strips from task files below it: C:\Jobs\sub\a.buj is read as
// sub\a.buj, while D:\Other\r.buj stays whole.
TEngineOptions Defaults(TCvAction Action) {
  TEngineOptions options;
  options.CvAction = Action;
  options.Path = L"C:\\Jobs\\";
  return options;
}

// Each case reads one line into default options and compares every field the reader may set
// against defaults edited by the case.
TEST(EngineOptions, EachSwitchIsReadIntoTheModel) {
  // The table shows that known switches go into their own fields, unknown ones are gathered into
  // UserOptions in their written form, and task files are turned into a comma-separated list
  // relative to Path.
  const TReadCase cases[] = {
      {"/end:sh shuts down", paBackup, L"/end:sh", [](TEngineOptions& O) { O.EndAction = eaShutdown; }},
      {"/end:po is power off, shown as shutdown", paBackup, L"/end:po",
       [](TEngineOptions& O) { O.EndAction = eaShutdown; }},
      {"/end: without a value logs off", paBackup, L"/end:", [](TEngineOptions& O) { O.EndAction = eaLogoff; }},
      {"/end:re restarts", paBackup, L"/end:re", [](TEngineOptions& O) { O.EndAction = eaRestart; }},
      {"/end with an unknown word changes nothing", paBackup, L"/end:later", [](TEngineOptions&) {}},
      {"/suspend:hi hibernates", paBackup, L"/suspend:hi", [](TEngineOptions& O) { O.EndAction = eaHibernate; }},
      {"/suspend: stands by", paBackup, L"/suspend:", [](TEngineOptions& O) { O.EndAction = eaStandby; }},
      {"/prompt:error with a wait", paBackup, L"/prompt:error /wait:10",
       [](TEngineOptions& O) {
         // /prompt:error and /wait:10 set two fields, so the expectation sets both.
         O.Prompt = swWaitOnErrors;
         O.Wait = 10;
       }},
      {"/prompt: waits for the prompt", paBackup, L"/prompt:", [](TEngineOptions& O) { O.Prompt = swWaitForPrompt; }},
      {"/prompt:q is not visible", paBackup, L"/prompt:q", [](TEngineOptions& O) { O.Prompt = swNotVisible; }},
      {"/prompt:s(ilent) shows only errors", paBackup, L"/pr:s",
       [](TEngineOptions& O) { O.Prompt = swNotVisibleExceptErrors; }},
      {"/wait:x is 5 seconds", paBackup, L"/wait:x", [](TEngineOptions& O) { O.Wait = 5; }},
      {"/q is the quiet flag", paBackup, L"/q", [](TEngineOptions& O) { O.Prompt = swNotVisible; }},
      {"/hide:1 and /silent go to the user's text unchanged", paBackup, L"/hide:1 /silent",
       [](TEngineOptions& O) { O.UserOptions = L"/hide:1 /silent"; }},
      {"-parallel", paBackup, L"-parallel", [](TEngineOptions& O) { O.Parallel = true; }},
      {"/p is parallel", paBackup, L"/p", [](TEngineOptions& O) { O.Parallel = true; }},
      {"/startapp and /sched vanish", paBackup, L"/startapp:corvaneschedule /sched", [](TEngineOptions&) {}},
      {"/s is the ignored sched flag", paBackup, L"/s", [](TEngineOptions&) {}},
      {"/restore", paBackup, L"/restore", [](TEngineOptions& O) { O.CvAction = paRestore; }},
      {"/r is restore", paBackup, L"/r", [](TEngineOptions& O) { O.CvAction = paRestore; }},
      {"/clean", paBackup, L"/clean", [](TEngineOptions& O) { O.CvAction = paCleanup; }},
      {"/verify", paBackup, L"/verify", [](TEngineOptions& O) { O.CvAction = paVerify; }},
      {"/mode is a schedule", paBackup, L"/mo", [](TEngineOptions& O) { O.CvAction = paSchedule; }},
      {"/force makes a backup", paRestore, L"/force", [](TEngineOptions& O) { O.CvAction = paBackup; }},
      {"/force keeps a mail backup and is the user's", paCorvaneMail, L"/force",
       [](TEngineOptions& O) { O.UserOptions = L"/force"; }},
      {"/erractions", paBackup, L"/erractions:6", [](TEngineOptions& O) { O.ActErr = 6; }},
      {"/erractions:x is none", paBackup, L"/erractions:6 /erractions:x", [](TEngineOptions&) {}},
      {"/speed:fast", paBackup, L"/speed:fast", [](TEngineOptions& O) { O.Priority = tpHighPriority; }},
      {"/speed:sl", paBackup, L"/speed:sl", [](TEngineOptions& O) { O.Priority = tpLowPriority; }},
      {"/logmode:2", paBackup, L"/logmode:2", [](TEngineOptions& O) { O.LogMode = 2; }},
      {"/logmode:x is as in the task", paBackup, L"/logmode:3 /logmode:x", [](TEngineOptions&) {}},
      {"an ini path with blanks", paBackup, L"\"/ini:C:\\My Files\\a.ini\"",
       [](TEngineOptions& O) { O.IniFile = L"C:\\My Files\\a.ini"; }},
      {"an unknown switch with a blank stays one token", paBackup, L"\"/x:a b\" -y",
       [](TEngineOptions& O) { O.UserOptions = L"\"/x:a b\" -y"; }},
      {"quotes inside a switch keep it whole and as written", paBackup, L"C:\\Jobs\\a.buj /x:\"a b\" /logx:1",
       [](TEngineOptions& O) {
         O.Tasks = L"a.buj";
         O.UserOptions = L"/x:\"a b\" /logx:1";
       }},
      {"and beside a schedule's name", paSchedule, L"Daily /x:\"a b\"  /y:\"c \"\"d\"\" e\"",
       [](TEngineOptions& O) {
         // For paSchedule the first word is taken as the schedule's name. The two blanks between
         // the user switches become one, and the doubled quotes inside the quoted value stay
         // doubled.
         O.Tasks = L"Daily";
         O.UserOptions = L"/x:\"a b\" /y:\"c \"\"d\"\" e\"";
       }},
      {"a known switch with its value quoted", paBackup, L"/ini:\"C:\\My Files\\a.ini\" /end:\"sh\"",
       [](TEngineOptions& O) {
         // A known switch loses the quotes around its value: the ini path is kept with its blank
         // but without quotes, and a quoted "sh" maps to shutdown as an unquoted /end:sh does.
         O.IniFile = L"C:\\My Files\\a.ini";
         O.EndAction = eaShutdown;
       }},
      {"a task file quoted in part", paBackup, L"C:\\\"My Jobs\"\\a.buj",
       [](TEngineOptions& O) { O.Tasks = L"\"C:\\My Jobs\\a.buj\""; }},
      {"a task file below the folder is shown relative", paBackup, L"C:\\Jobs\\sub\\a.buj",
       [](TEngineOptions& O) { O.Tasks = L"sub\\a.buj"; }},
      {"one outside is kept whole", paBackup, L"D:\\Other\\r.buj C:\\jobs\\b.buj",
       [](TEngineOptions& O) { O.Tasks = L"D:\\Other\\r.buj,b.buj"; }},
      {"a task file with a blank or a comma is quoted in the list", paBackup,
       L"\"C:\\Jobs\\a b.buj\" \"C:\\Jobs\\c,d.buj\"", [](TEngineOptions& O) { O.Tasks = L"\"a b.buj\",\"c,d.buj\""; }},
  };
  // Each case gets fresh models, so nothing read by one case carries into the next.
  for (const TReadCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Both copies come from the same defaults, so every field a case does not name is equal by
    // construction.
    TEngineOptions read = Defaults(c.Action), expected = Defaults(c.Action);
    ReadArguments(c.Args, read);
    c.Expect(expected);
    // Fields are compared one by one rather than as a whole; Path is left out of the comparisons.
    EXPECT_EQ(read.CvAction, expected.CvAction);
    EXPECT_EQ(read.Tasks, expected.Tasks);
    EXPECT_EQ(read.ActErr, expected.ActErr);
    EXPECT_EQ(read.Hide, expected.Hide);
    EXPECT_EQ(read.Parallel, expected.Parallel);
    EXPECT_EQ(read.Prompt, expected.Prompt);
    EXPECT_EQ(read.Wait, expected.Wait);
    EXPECT_EQ(read.EndAction, expected.EndAction);
    EXPECT_EQ(read.LogMode, expected.LogMode);
    EXPECT_EQ(read.Priority, expected.Priority);
    EXPECT_EQ(read.IniFile, expected.IniFile);
    EXPECT_EQ(read.UserOptions, expected.UserOptions);
  }
}

// Reading a line replaces Tasks and UserOptions, but any switch the line does not name keeps its
// earlier value.
TEST(EngineOptions, AReadLineReplacesTheTaskListAndTheUserTextOnly) {
  TEngineOptions options = Defaults(paBackup);
  options.Tasks = L"old.buj";
  options.UserOptions = L"/old";
  options.Parallel = true;
  // Leading, trailing and repeated blanks are dropped, so the task and the user text come out
  // without them.
  ReadArguments(L"  new.buj   /x  ", options);
  EXPECT_EQ(options.Tasks, L"new.buj");
  EXPECT_EQ(options.UserOptions, L"/x");
  // Parallel was set before reading and the line does not mention it, so it is still set.
  EXPECT_TRUE(options.Parallel);
}

// TaskArguments writes the task files with Path in front, two blanks, and then the switches in a
// fixed order; each written line must read back into a model that writes the same line again.
TEST(EngineOptions, TheSavedArguments) {
  struct TCase {
    const char* Name;
    std::function<void(TEngineOptions&)> Set;
    const wchar_t* Arguments;
  };
  // A backup gets /force /startapp:scheduler after the files, a schedule gets neither, and the
  // other actions get their own action switch in that place.
  const TCase cases[] = {
      {"two backup tasks with the defaults", [](TEngineOptions& O) { O.Tasks = L"a.buj,b.buj"; },
       L"C:\\Jobs\\a.buj C:\\Jobs\\b.buj  /force /startapp:scheduler /hide /prompt:delay /wait:3"},
      {"an alternating schedule",
       [](TEngineOptions& O) {
         // A schedule's task is a name rather than a file, so no folder is put in front of it.
         O.CvAction = paSchedule;
         O.Tasks = L"Daily";
       },
       L"Daily  /hide /prompt:delay /wait:3"},
      {"a schedule name with a comma stays whole",
       [](TEngineOptions& O) {
         // Only the first item of a schedule's list is written: the quoted name with its comma,
         // with "other" left out.
         O.CvAction = paSchedule;
         O.Tasks = L"\"Mon,Fri\",other";
       },
       L"\"Mon,Fri\"  /hide /prompt:delay /wait:3"},
      {"every switch in its order",
       [](TEngineOptions& O) {
         // A quoted item has the folder put inside its quotes, an item with its own drive is
         // written as it stands, and /ini: is quoted whole because its path has a blank.
         O.CvAction = paRestore;
         O.Tasks = L"\"a b.rsj\",D:\\r.rsj";
         O.Parallel = true;
         O.Prompt = swWaitOnErrors;
         O.Wait = 10;
         O.ActErr = 6;
         O.Priority = tpLowPriority;
         O.IniFile = L"C:\\My Files\\a.ini";
         O.LogMode = 3;
         O.EndAction = eaShutdown;
         O.UserOptions = L"\"/x:a b\"";
       },
       L"\"C:\\Jobs\\a b.rsj\" D:\\r.rsj  /restore /hide /parallel /prompt:error /wait:10 /erractions:6 /speed:slow "
       L"\"/ini:C:\\My Files\\a.ini\" /logmode:3 /end:shutdown \"/x:a b\""},
      {"no wait without its status window, no item writes nothing",
       [](TEngineOptions& O) {
         // With Hide off and no prompt item (-1), /hide, /prompt and /wait are all left out,
         // because the wait is written only together with a prompt that shows the status window.
         O.CvAction = paCleanup;
         O.Tasks = L"c.cuj";
         O.Hide = false;
         O.Prompt = -1;
         O.Priority = tpHighPriority;
         O.EndAction = eaHibernate;
       },
       L"C:\\Jobs\\c.cuj  /clean /speed:fast /suspend:hibernate"},
      {"the error actions stay when the subsequent action is None",
       [](TEngineOptions& O) {
         // swWaitForPrompt writes /prompt:wait with no /wait, and /erractions:6 is written even
         // though the end action is eaNone.
         O.CvAction = paVerify;
         O.Tasks = L"v.vfj";
         O.Prompt = swWaitForPrompt;
         O.ActErr = 6;
         O.EndAction = eaNone;
       },
       L"C:\\Jobs\\v.vfj  /verify /hide /prompt:wait /erractions:6"},
      {"standby, logoff, restart and the quiet window",
       [](TEngineOptions& O) {
         // swNotVisible writes /prompt:quiet, again without a /wait.
         O.Tasks = L"a.buj";
         O.Prompt = swNotVisible;
         O.EndAction = eaStandby;
       },
       L"C:\\Jobs\\a.buj  /force /startapp:scheduler /hide /prompt:quiet /suspend:standby"},
      {"an empty item of the list is left out",
       [](TEngineOptions& O) {
         // The empty items left by the trailing commas are skipped, and swNotVisibleExceptErrors
         // writes /prompt:silent.
         O.Tasks = L"a.buj,,";
         O.Prompt = swNotVisibleExceptErrors;
         O.EndAction = eaRestart;
       },
       L"C:\\Jobs\\a.buj  /force /startapp:scheduler /hide /prompt:silent /end:restart"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Every case starts from the backup defaults, and Set may change the action.
    TEngineOptions options = Defaults(paBackup);
    c.Set(options);
    const std::wstring arguments = TaskArguments(options);
    EXPECT_EQ(arguments, c.Arguments);
    // Read back, the line is written again byte for byte.
    TEngineOptions again = Defaults(options.CvAction);
    again.Hide = false;
    again.Prompt = -1;
    ReadArguments(arguments, again);
    // The action must come back from the line as well, for example paRestore from /restore.
    EXPECT_EQ(again.CvAction, options.CvAction);
    // Reading and writing again must give the exact same text.
    EXPECT_EQ(TaskArguments(again), arguments);
  }
}

// A stored task's command line read over nothing set (as the wizard reads
// it) and written again: every switch the user typed and every one left
// out comes back as it was.
TEST(EngineOptions, AStoredCommandLineIsWrittenBackAsItWas) {
  // Each line is a stored task's command line, read into a cleared model as the wizard does, so it
  // must be written back exactly as it was.
  const struct {
    const char* Name;
    TCvAction Action;
    const wchar_t* Line;
  } cases[] = {
      {"a backup saved without /hide", paBackup, L"C:\\Jobs\\a.buj  /force /startapp:scheduler /prompt:delay /wait:3"},
      {"nothing but the task file", paBackup, L"C:\\Jobs\\a.buj  /force /startapp:scheduler"},
      {"a user switch with quotes inside beside another", paBackup,
       L"C:\\Jobs\\a.buj  /force /startapp:scheduler /hide /prompt:delay /wait:3 /x:\"a b\" /logx:1"},
      {"the same for CorvaneSchedule's action", paSchedule, L"Daily  /hide /prompt:quiet /x:\"a b\" /logx:1"},
      {"CorvaneSchedule without any switch but the user's", paSchedule, L"\"Mon,Fri\"  /x:\"a b\" -y \"/z:c d\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TEngineOptions stored = Defaults(c.Action);
    // Parallel and EndAction stand in for values left from an earlier task; ClearSwitches has to
    // reset them.
    stored.Parallel = true;  // whatever was shown before
    stored.EndAction = eaRestart;
    // ClearSwitches resets the switches but keeps the action and the folder, as the next two
    // checks require.
    ClearSwitches(stored);
    EXPECT_EQ(stored.CvAction, c.Action);
    EXPECT_EQ(stored.Path, L"C:\\Jobs\\");
    ReadArguments(c.Line, stored);
    // The line holding nothing but the task file comes back without /hide, /prompt or /wait, so a
    // cleared model writes none of them.
    EXPECT_EQ(TaskArguments(stored), c.Line);
  }
  // A new task's line gets the defaults for what it leaves out.
  TEngineOptions fresh = Defaults(paBackup);
  ReadArguments(L"C:\\Jobs\\a.buj /x:\"a b\"", fresh);
  EXPECT_EQ(TaskArguments(fresh),
            L"C:\\Jobs\\a.buj  /force /startapp:scheduler /hide /prompt:delay /wait:3 /x:\"a b\"");
}

// BuildEngineOptions gives only the switch part, starting with a blank, and its second argument
// decides whether /ini: is added at the end.
TEST(EngineOptions, TheFixedParametersLeaveTheIniOut) {
  TEngineOptions options = Defaults(paBackup);
  options.IniFile = L"C:\\a.ini";
  EXPECT_EQ(BuildEngineOptions(options, false), L" /force /startapp:scheduler /hide /prompt:delay /wait:3");
  EXPECT_EQ(BuildEngineOptions(options, true),
            L" /force /startapp:scheduler /hide /prompt:delay /wait:3 /ini:C:\\a.ini");
  // paStarter writes no action switches, and with Hide off and no prompt the result is one blank.
  options.CvAction = paStarter;
  options.Hide = false;
  options.Prompt = -1;
  EXPECT_EQ(BuildEngineOptions(options, false), L" ");
}

// TaskFilesError returns an empty text when every task can be used, or else the message the
// forward button shows.
TEST(EngineOptions, TheForwardButtonTestsTheTaskFiles) {
  // The check looks at the disk, so real files are made in the test's output folder.
  const std::wstring dir = test::OutputDir() + L"\\jobs\\";
  std::filesystem::create_directories(std::filesystem::path(dir));
  // These two writes create a.buj and r.rsj in dir; every other name in the cases does not exist
  // there.
  test::WriteBytes(dir + L"a.buj", "[Global]");
  test::WriteBytes(dir + L"r.rsj", "[Global]");
  struct TCase {
    const char* Name;
    TCvAction Action;
    std::wstring Tasks;
    std::wstring Error;
  };
  // A bare name gets the folder and the action's extension, blanks alone count as no tasks, the
  // message names the missing file with its full path, and schedule names and mail profiles are
  // not looked up on disk.
  const TCase cases[] = {
      {"no tasks", paBackup, L"", L"No tasks specified!"},
      {"only blanks", paBackup, L"  ", L"No tasks specified!"},
      {"no tasks for a schedule either", paSchedule, L"", L"No tasks specified!"},
      {"present, the extension added", paBackup, L"a", L""},
      {"present, by full path", paBackup, dir + L"a.buj", L""},
      {"the second is missing", paBackup, L"a.buj,b", L"File not found:\r\n" + dir + L"b.buj"},
      {"the action's extension", paRestore, L"r", L""},
      {"another action's extension is not found", paCleanup, L"r", L"File not found:\r\n" + dir + L"r.cuj"},
      {"a missing full path", paBackup, L"\"" + dir + L"x y.buj\"", L"File not found:\r\n" + dir + L"x y.buj"},
      {"a schedule's name is no file", paSchedule, L"Daily", L""},
      {"nor is a mail profile", paCorvaneMail, L"Default User", L""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TEngineOptions options;
    options.CvAction = c.Action;
    options.Path = dir;
    options.Tasks = c.Tasks;
    EXPECT_EQ(TaskFilesError(options), c.Error);
  }
}

// TaskFilesText gives the text of the task box and fills the hint: one task shows itself and
// empties the hint; three or more show a count, and the hint lists each name without quotes, one
// per CRLF-separated line.
TEST(EngineOptions, TheTaskBoxCountsTwoOrMoreTasks) {
  std::wstring hint = L"old";
  EXPECT_EQ(TaskFilesText(L"a.buj", hint), L"a.buj");
  EXPECT_EQ(hint, L"");
  EXPECT_EQ(TaskFilesText(L"\"a b.buj\",c.buj,d.buj", hint), L"3 selected tasks");
  EXPECT_EQ(hint, L"a b.buj\r\nc.buj\r\nd.buj");
}

}  // namespace
