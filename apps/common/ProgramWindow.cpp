/*
 * Helpers for a main window's start. FixedMainWindowArgs gives the form's arguments, and
 * StartMainWindow prepares the form once its controls exist, hooking F1 and DPI changes.
 * KeepOnMonitor pulls a restored place back onto a single monitor, and ApplyProgramStyle picks the
 * style. ProgramKeyDown serves both StartMainWindow's handler and windows with their own key
 * handler.
 */
#include "apps/common/ProgramWindow.h"

#include "apps/common/ProgramSystem.h"
#include "archive/IniFileUtils.h"
#include "foundation/BuConsts.h"
#include "foundation/CvUtils.h"
#include "foundation/InitProg.h"
#include "foundation/LangUtils.h"
#include "platform/Forms.h"
#include "platform/SvgImageList.h"
#include "platform/Translate.h"
#include "ui/StyleUtils.h"
#include "ui/WinUtils.h"

TFormArgs FixedMainWindowArgs(const wchar_t* Caption, int ClientWidth, int ClientHeight, int Left, int Top) {
  return {.Caption = Caption,
          .ClientWidth = ClientWidth,
          .ClientHeight = ClientHeight,
          .BorderStyle = bsSingle,
          .BorderIcons = biSystemMenu | biMinimize,
          .Position = poDesigned,
          .KeyPreview = true,
          .Left = Left,
          .Top = Top};
}

void StartMainWindow(TForm& Form, const wchar_t* HelpTopic, std::function<void(int NewDPI)> ScaleControls) {
  TranslateComponent(Form);
  InitFormatSettings(LangId);
  for (TSVGIconImageList* list : Form.ImageLists()) list->DPIChanged(Form.PixelsPerInch());
  if (ScreenReaderActive) SetReadOnlyTabStops(Form, true);
  if (HelpTopic)
    Form.OnKeyDown = [HelpTopic](TControl*, WORD& Key, TShiftState Shift) { ProgramKeyDown(Key, Shift, HelpTopic); };
  // Without ScaleControls the form's DPI handler is left untouched. With it, the controls are
  // fitted once at the current DPI, and the function is moved into a handler that replaces any
  // earlier one.
  if (!ScaleControls) return;
  ScaleControls(Form.PixelsPerInch());
  Form.OnAfterMonitorDpiChanged = [Scale = std::move(ScaleControls)](TControl*, int, int NewDPI) { Scale(NewDPI); };
}

void KeepOnMonitor(TForm& Form) {
  // With two or more monitors, or a count of zero, the stored place is kept as it is.
  if (ProgramSystem().MonitorCount() != 1) return;
  const RECT r{Form.Left(), Form.Top(), Form.Left() + Form.Width(), Form.Top() + Form.Height()};
  // The rect is fitted to the monitor holding the window's top-left corner; only the returned
  // point is used, so the size stays.
  const POINT p = FitRectToMonitor(Screen.MonitorFromPoint({r.left, r.top}), r);
  Form.SetBounds(p.x, p.y, Form.Width(), Form.Height());
}

void ApplyProgramStyle(bool UseDarkMode) {
  const bool darkMode = ReadIniBool(CfgFileName, L"Config", L"DarkMode", false);
  // The dark style's name is set first, so either branch below applies that style.
  SetDarkStyleName(L"Windows10 Dark");
  if (UseDarkMode)
    ApplyDarkMode(true);
  else if (darkMode)
    FollowSystemDarkMode();
}

void ProgramKeyDown(WORD& Key, TShiftState Shift, const wchar_t* HelpTopic) {
  // Only a plain F1 counts: with Shift, Ctrl or Alt held, Shift is nonzero and Key passes on
  // unchanged.
  if (Key != VK_F1 || Shift != 0) return;
  ShowHelpTopic(HelpTopic);
  // A Key of 0 tells the later handlers that F1 has been dealt with.
  Key = 0;
}
