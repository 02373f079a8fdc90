#pragma once
// CorvaneRemove's window: stops the engine, removes what the suite left in
// the user's profile and hands over to the setup's uninstaller. The steps
// without the window are in UninstallSteps and EngineStop.
#include <windows.h>

#include <functional>
#include <string>

#include "platform/Forms.h"
#include "platform/Handles.h"
#include "platform/StdCtrls.h"
#include "platform/SvgImageList.h"
#include "ui/LmButtons.h"

class TMainForm : public TForm {
public:
  TMainForm();

  // Told the program's exit code when the window closes: 0 after
  // "Uninstall" or when there is nothing to uninstall with, 1 when the user
  // left in any other way.
  std::function<void(int ExitCode)> OnExitCode;

  // Declared before the buttons that show its pictures.
  TSVGIconImageList imlGlyphs{this, 24};

  TLabel laTitle;
  TCheckBox cbDelTasks;
  TCheckBox cbDelSettings;
  TLmButton UninstBtn;
  TLmButton CancelBtn;

  std::wstring UserPath, AppPath, CvPath, JobDir, UnInstPath;

private:
  void FormCreate();
  void FormShow();
  void FormClose();
  void UninstBtnClick();
  void CancelBtnClick();
  void DeleteTree(const std::wstring& Dir);

  // The engine's mutex, held while nothing runs so that no engine starts
  // behind our back.
  THandle FMutex;
  int FExitCode = 1;
};
