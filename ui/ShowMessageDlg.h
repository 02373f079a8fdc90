#pragma once
// The suite's one message box: a small tool window with a type icon, the
// message, an optional title and up to three buttons, shown modally at a
// point on a chosen monitor, and closing itself after a delay when asked.
// Every program shows its errors, information and questions through the
// routines below; each makes a fresh box, shows it and frees it again.
//
// A message may begin with its title and a "|": "Backup|The job is done."
// shows "Backup" as the window title. Without a title the window shows the
// type's title ("Error", "Confirm", ...).
#include <windows.h>

#include <string>

#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "platform/SvgImageList.h"
#include "ui/LmButtons.h"
#include "ui/WinUtils.h"

enum TMsgDialogType {
  mdtInformation,
  mdtWarning,
  mdtError,
  mdtConfirm,
  mdtConfirmError,
  mdtConfirmRetry,
  mdtConfirmCancel,
  mdtConfirmYesNo,
  mdtCustom,  // the text alone, no buttons, closing itself
};

// The button a caller wants as the default one (see Execute).
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore };

class TShowMsgDialog : public TForm {
public:
  TShowMsgDialog();

  // Shows AHint ("title|text" or "text") and returns the modal result;
  // mrNone, without showing anything, for an empty AHint. Delay: seconds
  // until the box closes itself (0: never, except an mdtCustom box, which
  // stays as long as its text takes to read). DefaultButton picks which of
  // the buttons Enter presses; AMonitor is the monitor a centred box goes
  // to. APos is a screen point or DefaultPos / CenterPos (ui/WinUtils.h).
  TModalResult Execute(POINT APos, const std::wstring& AHint, int Delay, TMsgDialogType DlgType,
                       TMsgDlgBtn DefaultButton, TDefaultMonitor AMonitor);

  // The box closes itself: on its timer and at any key.
  bool RunTimer() const { return FRunTimer; }
  TMsgDialogType DlgType() const { return FDlgType; }
  // The text shown, without its title.
  const std::wstring& MessageText() const { return FCaption; }

  // Declared before the controls, which show their pictures.
  TSVGIconImageList imlGlyphs{this, 24};
  TSVGIconImageList imlIcons{this, 32};

  TSVGIconImage imgIcon;
  TStaticText stInfo;
  TLmButton btClose;
  TLmButton btCenter;
  TLmButton btLeft;
  TTimer Timer{5000, false};

private:
  void FormCreate();
  void FormShow();
  void FormKeyDown(WORD& Key, TShiftState Shift);
  void TimerTimer();

  bool FRunTimer = false;
  TMsgDialogType FDlgType = mdtInformation;
  std::wstring FCaption;
};

// How every box reads its text and names itself. The defaults are the
// suite's; the maintenance tools keep the boxes they have always shown.
struct TMessageDialogOptions {
  // A text before the first "|" is the box's title.
  bool TitleBeforeBar = true;
  // A box that closes by itself is titled "Information", whatever its type.
  bool SelfClosingIsInformation = false;
  // The catalogue domain of the box's own texts: its captions, buttons and
  // type titles.
  const wchar_t* Domain = L"dialogs-svg";
};
// Puts Options in place for the boxes shown from now on; the ones before.
TMessageDialogOptions SetMessageDialogOptions(const TMessageDialogOptions& Options);

// The box being shown by the routines below, or null. A box opened while
// another is shown (from a timer, say) is a box of its own; this names the
// newest, and the one before again once it is closed.
extern TShowMsgDialog* ShowMsgDialog;

TModalResult MessageDialogAt(POINT APos, const std::wstring& AHint, int Delay, TMsgDialogType DlgType,
                             TMsgDlgBtn DefaultButton, TDefaultMonitor AMonitor);
TModalResult MessageDialog(const std::wstring& AHint, TMsgDialogType DlgType);
TModalResult ErrorDialog(const std::wstring& AHint, int Delay = 0);
TModalResult ErrorDialogAt(POINT APos, const std::wstring& AHint, TDefaultMonitor AMonitor = dmActiveForm);
TModalResult InfoDialog(const std::wstring& AHint, int Delay = 0);
TModalResult InfoDialogAt(POINT APos, const std::wstring& AHint, TDefaultMonitor AMonitor = dmActiveForm);
// Yes and No; true for Yes.
bool ConfirmDialog(const std::wstring& AHint);
bool ConfirmDialogAt(POINT APos, const std::wstring& AHint, TMsgDlgBtn DefaultButton = mbYes,
                     TDefaultMonitor AMonitor = dmActiveForm);
// Retry and Cancel, neither of them the default; true for Retry. With a
// Delay the box closes itself after that many seconds, answering Cancel.
bool RetryDialog(const std::wstring& AHint, int Delay = 0);
// Yes, No and Cancel: mrYes, mrNo or mrCancel.
TModalResult ConfirmYesNoCancelAt(POINT APos, const std::wstring& AHint, TMsgDlgBtn DefaultButton = mbYes,
                                  TDefaultMonitor AMonitor = dmActiveForm);

// Seconds a box of a run nobody watches stays before it closes itself:
// long enough to be read by somebody who is there, short enough that the
// run goes on when nobody is.
int UnattendedBoxSeconds();
// A test build puts a shorter time in place; 0 gives the suite's own again.
void SetUnattendedBoxSeconds(int Seconds);

// Lets the routines of foundation/CvUtils.h speak through this box: the
// volume routines ask for a missing medium (RetryDialog) and report a drive
// without volume name (an error box at the mouse position), and a help file
// the viewer refuses is reported as an error. A program calls it once at
// start.
void ConnectCvUtilsMessages();
