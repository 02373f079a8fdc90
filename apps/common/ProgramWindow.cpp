#include "apps/common/ProgramWindow.h"

#include "apps/common/ProgramSystem.h"
#include "archive/IniFileUtils.h"
#include "foundation/CvUtils.h"
#include "foundation/InitProg.h"
#include "platform/Forms.h"
#include "ui/StyleUtils.h"
#include "ui/WinUtils.h"

void KeepOnMonitor(TForm& Form) {
  if (ProgramSystem().MonitorCount() != 1) return;
  const RECT r{Form.Left(), Form.Top(), Form.Left() + Form.Width(), Form.Top() + Form.Height()};
  const POINT p = FitRectToMonitor(Screen.MonitorFromPoint({r.left, r.top}), r);
  Form.SetBounds(p.x, p.y, Form.Width(), Form.Height());
}

void ApplyProgramStyle(bool UseDarkMode) {
  const bool darkMode = ReadIniBool(CfgFileName, L"Config", L"DarkMode", false);
  SetDarkStyleName(L"Windows10 Dark");
  if (UseDarkMode)
    ApplyDarkMode(true);
  else if (darkMode)
    FollowSystemDarkMode();
}

void ProgramKeyDown(WORD& Key, TShiftState Shift, const wchar_t* HelpTopic) {
  if (Key != VK_F1 || Shift != 0) return;
  ShowHelpTopic(HelpTopic);
  Key = 0;
}
