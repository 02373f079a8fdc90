/*
 * Starts CorvaneRemove: the maintenance variants are selected first, then RunProgram shows a
 * TMainForm whose OnExitCode writes into exitCode, and that value is returned after RunProgram.
 */
#include "apps/remove/RemoveProgram.h"

#include "apps/common/ProgramStart.h"
#include "apps/remove/MaintenanceStart.h"
#include "apps/remove/UninstallMain.h"
#include "platform/Gettext.h"

int RunCorvaneRemove() {
  SelectMaintenanceVariants(mtRemove);
  int exitCode = 0;
  RunProgram({.Title = N_(L"Uninstall Corvane"),
              .MainForm = [&exitCode](const std::vector<std::wstring>&) -> std::unique_ptr<TForm> {
                auto form = std::make_unique<TMainForm>();
                form->OnExitCode = [&exitCode](int Code) { exitCode = Code; };
                return form;
              }});
  return exitCode;
}
