#pragma once
// The clipboard as the programs use it: plain Unicode text in and out. The
// system's clipboard is shared by every program of the desktop, so tests put
// a double in its place with SetClipboard.
#include <windows.h>

#include <string>

#include "platform/Exceptions.h"

// The clipboard could not be opened, read or written.
class EClipboardException : public Exception {
public:
  using Exception::Exception;
};

class TClipboard {
public:
  virtual ~TClipboard() = default;
  // The text on the clipboard (CF_UNICODETEXT, the system converts the
  // other text formats); empty when there is none.
  virtual std::wstring AsText() = 0;
  // Replaces everything on the clipboard by the text.
  virtual void SetAsText(const std::wstring& Value) = 0;
  virtual bool HasFormat(UINT Format) = 0;
};

// The program's clipboard: the system's, unless a test put a double in its place.
TClipboard& Clipboard();
// Puts a clipboard in place (nullptr: the system's again) and returns the one that was.
TClipboard* SetClipboard(TClipboard* Replacement);
