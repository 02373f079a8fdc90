/*
 * Selects the halt variants of the maintenance code, then runs the program with a THauptForm as
 * main form, ignoring the command line.
 */
#include "apps/halt/HaltProgram.h"

#include "apps/common/ProgramStart.h"
#include "apps/halt/CvHaltMain.h"
#include "apps/remove/MaintenanceStart.h"

int RunCorvaneHalt() {
  SelectMaintenanceVariants(mtHalt);
  return RunProgram(
      {.Title = L"Corvane", .IconSets = {}, .MainForm = [](const std::vector<std::wstring>&) -> std::unique_ptr<TForm> {
         return std::make_unique<THauptForm>();
       }});
}
