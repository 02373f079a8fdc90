/*
 * Gives the program a help viewer that, on first use, loads the system's HTML Help library and
 * looks up its wide-character entry point, falling back to "not installed" when either step fails.
 * A replaceable global starts out holding this system viewer. ShowHtmlHelp and CloseHtmlHelp
 * always go through whichever viewer that global holds at the time of the call.
 */
#include "platform/Help.h"

#include <htmlhelp.h>

#include "platform/Gettext.h"
#include "platform/Replaceable.h"

namespace {

class TSystemHtmlHelp : public IHtmlHelp {
public:
  bool Installed() override { return Function() != nullptr; }

  HWND HtmlHelpCall(HWND Caller, const wchar_t* File, UINT Command, DWORD_PTR Data) override {
    const auto function = Function();
    return function ? function(Caller, File, Command, Data) : nullptr;
  }

private:
  using THtmlHelpW = HWND(WINAPI*)(HWND, LPCWSTR, UINT, DWORD_PTR);

  // Loaded once and kept: help windows live in the library until the program ends.
  THtmlHelpW Function() {
    if (!FLoaded) {
      // Set before the attempt, so a failed load is not retried on every later call.
      FLoaded = true;
      if (HMODULE library = LoadLibraryExW(L"hhctrl.ocx", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32))
        FFunction = reinterpret_cast<THtmlHelpW>(reinterpret_cast<void*>(GetProcAddress(library, "HtmlHelpW")));
    }
    return FFunction;
  }

  bool FLoaded = false;
  THtmlHelpW FFunction = nullptr;
};

TSystemHtmlHelp GSystemHtmlHelp;
TReplaceable<IHtmlHelp> GHtmlHelp(GSystemHtmlHelp);

}  // namespace

IHtmlHelp& HtmlHelpViewer() { return GHtmlHelp.Get(); }

IHtmlHelp* SetHtmlHelpViewer(IHtmlHelp* Viewer) { return GHtmlHelp.Replace(Viewer); }

bool ShowHtmlHelp(const std::wstring& HelpFile, const std::wstring& Topic) {
  IHtmlHelp& viewer = HtmlHelpViewer();
  if (!viewer.Installed()) return false;
  // Example: "app.chm" with topic "page.html" becomes "app.chm::/page.html"; an empty topic opens
  // the file's start page.
  const std::wstring target = Topic.empty() ? HelpFile : HelpFile + L"::/" + Topic;
  if (!viewer.HtmlHelpCall(GetDesktopWindow(), target.c_str(), HH_DISPLAY_TOPIC, 0))
    throw EHelpError(_(L"The help file could not be opened:") + L"\r\n" + target);
  return true;
}

void CloseHtmlHelp() noexcept {
  try {
    IHtmlHelp& viewer = HtmlHelpViewer();
    // A null window and file with HH_CLOSE_ALL closes every help window the process opened.
    if (viewer.Installed()) viewer.HtmlHelpCall(nullptr, nullptr, HH_CLOSE_ALL, 0);
  } catch (...) {
    // The program is ending; nothing is left to tell.
  }
}
