#pragma once
// The HTML help viewer. Its library (hhctrl.ocx) is loaded when help is first
// asked for, so a system without it runs on without help. The raw call goes
// through IHtmlHelp, so a test puts a double in its place.
#include <windows.h>

#include <string>

#include "platform/Exceptions.h"

// The help viewer refused to open a help file.
class EHelpError : public Exception {
public:
  using Exception::Exception;
};

class IHtmlHelp {
public:
  virtual ~IHtmlHelp() = default;
  // Whether the viewer's library could be loaded.
  virtual bool Installed() = 0;
  // HtmlHelpW, with its result.
  virtual HWND HtmlHelpCall(HWND Caller, const wchar_t* File, UINT Command, DWORD_PTR Data) = 0;
};

// The viewer in use: the system's, unless a test put a double in its place.
IHtmlHelp& HtmlHelpViewer();
// Puts a viewer in place (nullptr: the system's again) and returns the one that was.
IHtmlHelp* SetHtmlHelpViewer(IHtmlHelp* Viewer);

// Opens the compiled help file at the page Topic ("page.html", with an
// anchor when wanted), at its start page when Topic is empty. The help
// window belongs to the desktop, not to a form, so it stays when the form
// closes. False when the viewer is not installed; raises EHelpError when the
// viewer cannot open the file.
bool ShowHtmlHelp(const std::wstring& HelpFile, const std::wstring& Topic);
// Closes every help window the program opened; errors are ignored, as at the end of the program.
void CloseHtmlHelp() noexcept;
