/*
 * Turns the restore program's command line into its start record. The switches fill a TParsed,
 * which writes the modes straight into the start record and collects the path value and the file
 * arguments. After that, the first file, or failing that the path, decides the page and the
 * source.
 */
#include "apps/recover/RecoverSwitches.h"

#include "apps/common/ProgramSwitches.h"
#include "files/XlFileUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "platform/SysUtils.h"

namespace {

// The switches as they come, before the files decide.
struct TParsed {
  // Switches that set a mode write here directly; only path and the files wait for the decision
  // below.
  TRecoverStart& Start;
  std::wstring PathDir = {};
  bool PathGiven = false;
  std::vector<std::wstring> Files = {};
};

constexpr TSwitch<TParsed> kSwitches[] = {
    {{L"dir"}, [](TParsed& P, const std::wstring&) { P.Start.RMode = rmDirs; }},
    {{L"sched"}, [](TParsed& P, const std::wstring&) { P.Start.RMode = rmSched; }},
    {{L"zip"}, [](TParsed& P, const std::wstring&) { P.Start.ZipMode = true; }},
    {{L"path", true},
     [](TParsed& P, const std::wstring& Value) {
       P.PathDir = Value;
       P.PathGiven = true;
     }},
    {{L"dark"}, [](TParsed& P, const std::wstring&) { P.Start.UseDarkMode = true; }},
};

}  // namespace

void ReadRecoverCommandLine(const std::vector<std::wstring>& Args, TRecoverStart& Start) {
  if (Args.empty()) return;
  // Any argument starts from rmFiles, which dir or sched override.
  Start.RMode = rmFiles;
  TParsed parsed{Start};
  ReadSwitches<TParsed>(Args, kSwitches, parsed, [](TParsed& P, const std::wstring& Arg) {
    // The first file keeps its folder and later ones only their names, because the source folder
    // comes from the first file.
    P.Files.push_back(P.Files.empty() ? Arg : ExtractFileName(Arg));
  });
  const std::vector<std::wstring>& files = parsed.Files;
  const std::wstring& pathDir = parsed.PathDir;
  if (!files.empty()) {
    // The first file decides the page, whatever the switch zip said.
    Start.ZipMode = SameFileName(ExtractExt(files.front()), L"zip");
    std::wstring first = files.front();
    // A first file given relative to path is resolved against that folder.
    if (parsed.PathGiven && !pathDir.empty()) first = MakeCanonicalPath(pathDir, first);
    if (Start.ZipMode) {
      Start.ZipFileMode = true;
      Start.ZipArchive = first;
    } else {
      Start.Source = ExtractFilePath(first);
      // The names are listed only in files mode, the first file's name included.
      if (Start.RMode == rmFiles)
        for (const std::wstring& f : files) Start.FileList.push_back(ExtractFileName(f));
    }
  } else if (parsed.PathGiven && !pathDir.empty() && XlDirectoryExists(pathDir, true)) {
    if (Start.ZipMode) {
      Start.ZipFileMode = true;
      Start.ZipArchive = AddPathDelimiter(pathDir) + L"*.zip";
    } else {
      Start.Source = pathDir;
    }
  }
}
