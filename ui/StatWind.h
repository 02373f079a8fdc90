#pragma once
// The status window: a small non-modal window with a status line, an
// information line, a progress bar and an optional Cancel button. A program
// shows it while it works on the UI thread, updates it from its loop and
// polls Stopped; the loop must let messages through for Cancel to act.
#include <windows.h>

#include <string>

#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "platform/SvgImageList.h"
#include "ui/LmButtons.h"
#include "ui/Prgrss.h"

class TStatusWindow : public TForm {
public:
  TStatusWindow();

  // Shows the window at APos (ui/WinUtils.h) with Titel and the status
  // Stat, or updates it in place when it is shown already: then an empty
  // Titel keeps the caption, and neither its place nor the bar's mode
  // changes. AllowBreak shows Cancel. The bar's mode, for a window not
  // shown yet: AInterval > 0 a block that moves by itself every AInterval
  // ms, < 0 a position bar from 0, 0 no bar.
  void ShowStatus(POINT APos, const std::wstring& Titel, const std::wstring& Stat, bool AllowBreak, int AInterval);
  // The two lines, shortened as paths to the bar's width.
  void SetStatus(const std::wstring& Value);
  void SetInfo(const std::wstring& Value);
  // The bar's position, kept within its Min and Max.
  void SetProgress(int Value);

  // Set by Cancel; ShowStatus clears it.
  bool Stopped = false;

  // Declared before the button that shows its pictures.
  TSVGIconImageList imlGlyphs{this, 24};

  TLabel StatusLabel;
  TLabel ProgLabel;
  TNewProgressBar ProgressBar;
  TLmButton btnCancel;

private:
  void FormCreate();
  void FormShow();
  void FormResize();
  void FormAfterMonitorDpiChanged(int OldDPI, int NewDPI);
  void btnCancelClick();
  void SetShortened(TLabel& Label, const std::wstring& Value);
};
