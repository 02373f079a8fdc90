#pragma once
// The launcher's choice of a program to start under a backup group's
// account: the user's file manager or another program (with a history of
// program lines), the account, and then that account's password.
//
// The main form makes one dialog at start and owns it to its end
// (std::unique_ptr<TAppDialog>); freeing it writes its place, its texts and
// the history back into the section LoadFromIni named.
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "platform/SvgImageList.h"
#include "ui/LmButtons.h"

class TMemIniFile;

// Which of the two programs the dialog was closed for.
enum TAppMode { amFileMgr, amApp };

// The longest password the logon start is given: bytes in the system's ANSI
// code page, as the groups store it.
inline constexpr int kMaxLogonPasswordLength = 64;

// What the dialog keeps in its section of the launcher's settings file.
struct TAppDialogSettings {
  // Top and Left hold a place of the dialog (read, or shown there); without
  // one it opens centred on the main form.
  bool Placed = false;
  int Top = 0, Left = 0, Height = 0, Width = 0;
  std::wstring FileManager = {};
  std::wstring Application = {};
  std::vector<std::wstring> History = {};  // program lines, newest first
};

// Missing keys leave their fields as they are; the history is replaced only
// when the section exists (at most DefaultHistoryCount entries, no
// duplicates). Top or Left read sets Placed.
void ReadAppDialogSettings(const TMemIniFile& Ini, std::wstring_view Section, TAppDialogSettings& Settings);
// The section is not erased: its other keys stay. Top and Left only when
// Placed.
void WriteAppDialogSettings(TMemIniFile& Ini, std::wstring_view Section, const TAppDialogSettings& Settings);

// The program file of a command line: its first field, fields separated by
// blanks, a field in double quotes may hold blanks.
std::wstring CommandLineProgram(const std::wstring& CommandLine);

// Asks for the password of an account in a new-password dialog made for
// this call, at the centre of the main form, without confirmation and with
// the text hidden. A password the logon start cannot be given unchanged
// (longer than kMaxLogonPasswordLength, or with characters outside the ANSI
// code page) is refused while the dialog stays open. True on OK, and only
// then Pwd holds the entry.
bool EnterPassword(const std::wstring& Title, std::wstring& Pwd);

class TAppDialog : public TForm {
public:
  TAppDialog();
  ~TAppDialog() override;

  // Remembers the settings file and section to the program's end and loads
  // the dialog's place, texts and program history from them.
  void LoadFromIni(const std::wstring& AIniName, const std::wstring& ASection);
  // User: the account shown first, on true the one chosen. Pwd: the
  // account's stored password; it is asked for when empty or when the
  // account was changed. App: on true the command line to start. False when
  // the dialog or the password question was cancelled; nothing changes then.
  bool Execute(std::wstring& User, std::wstring& Pwd, std::wstring& App);

  TAppMode Mode() const { return FMode; }
  // The settings as the dialog shows them now.
  TAppDialogSettings Settings() const;

  // Declared before the buttons that show its pictures.
  TSVGIconImageList imlGlyphs{this, 24};

  TLabeledEdit edAccount;
  TLabeledEdit edFileMgr;
  TLmButton bbSelFileMgr;
  TLmButton bbStartFileMgr;
  TLabel laApp;
  TComboBox cbApp;
  TLmButton bbSelApp;
  TLmButton bbStartApp;
  TLmButton CloseBtn;

private:
  void FormCreate();
  void FormShow();
  void FormCloseQuery(bool& CanClose);
  void FormAfterMonitorDpiChanged(int OldDPI, int NewDPI);
  void FormDestroy();
  void bbStartFileMgrClick();
  void bbStartAppClick();
  void bbSelFileMgrClick();
  void bbSelAppClick();

  TAppMode FMode = amFileMgr;
  std::wstring FIniName;
  std::wstring FSection;
  // The designed size at the form's DPI: stored sizes below it are not taken.
  int FDesignWidth = 0;
  int FDesignHeight = 0;
  bool FPlaced = false;
};
