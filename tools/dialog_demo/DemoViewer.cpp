// dialog_demo viewer FILE: the log viewer, modal, with every button and the
// engine log's markers.
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/Gettext.h"
#include "tools/dialog_demo/DialogDemo.h"
#include "ui/ShowMemo.h"

namespace {

std::vector<std::wstring> RunViewer(const std::vector<std::wstring>& Args) {
  if (Args.size() != 1) throw Exception(L"usage: viewer FILE");
  TPrinterSettings settings;
  settings.Init();
  // The viewer's own hints for the jumps, as the engine log's caller gives them.
  ShowLogFile(L"Show log file", Args[0], dgettext(L"dialogs-svg", L"Go to previous section"),
              dgettext(L"dialogs-svg", L"Go to next section"), L"Corvane -",
              dgettext(L"dialogs-svg", L"Go to previous error"), dgettext(L"dialogs-svg", L"Go to next error"),
              L"  *** ", L"Log files|*.log|all|*.*", DefaultPos, 0, stModal, sbAll, settings, 0);
  return {L"closed", Args[0]};
}

const TDemoRegistration Viewer(L"viewer", RunViewer);

}  // namespace
