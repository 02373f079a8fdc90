// dialog_demo viewer FILE: the log viewer, modal, with every button and the
// engine log's markers.
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/Gettext.h"
#include "tools/dialog_demo/DialogDemo.h"
#include "ui/ShowMemo.h"

namespace {

std::vector<std::wstring> RunViewer(const std::vector<std::wstring>& Args) {
  if (Args.size() != 1) throw Exception(L"usage: viewer FILE");
  const auto T = [](const wchar_t* Text) { return dgettext(L"dialogs-svg", Text); };
  TPrinterSettings settings;
  settings.Init();
  ShowLogFile(T(L"Show log file"), Args[0], T(L"Previous section"), T(L"Next section"), L"Corvane -",
              T(L"Previous error"), T(L"Next error"), L"  *** ",
              Format(T(L"Log files|*.%s|all|*.*"), {std::wstring(L"log")}), DefaultPos, 0, stModal, sbAll, settings,
              0);
  return {L"closed", Args[0]};
}

const TDemoRegistration Viewer(L"viewer", RunViewer);

}  // namespace
