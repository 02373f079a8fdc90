/*
 * Builds desktop shortcuts whose target is the running executable (ParamStr(0)). Failure comes
 * back as text for the user instead of an exception.
 */
#include "apps/common/ProgramShortcut.h"

#include <windows.h>

#include "foundation/ExtSysUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/WinShell.h"
#include "platform/CommandLine.h"
#include "platform/Gettext.h"

std::wstring DesktopLink(const std::wstring& Name) { return AddPathDelimiter(GetDesktopFolder()) + Name + L".lnk"; }

std::wstring CreateProgramShortcut(const std::wstring& Link, const std::wstring& Arguments, const std::wstring& WorkDir,
                                   const std::wstring& Description, bool RunAs) {
  const HRESULT result = CreateShortcut(Link, ParamStr(0), Arguments, WorkDir, Description, RunAs);
  // The HRESULT's bits are passed as a system error code for its message.
  if (FAILED(result))
    return _(L"Error creating desktop shortcut!") + L"\r\n" + SystemErrorMessage(static_cast<uint32_t>(result));
  // The desktop is refreshed only after a shortcut was made.
  RefreshDesktop();
  return {};
}
