#pragma once
// The name a screen reader tells for a control that the system cannot name:
// a button that shows only its picture has no caption, a list or tree with
// no label before it has nothing the accessibility layer takes a name from.
// Such a control answers WM_GETOBJECT with the system's own accessible
// object for its client area, named by the text given here wherever the
// system's object has no name of its own, as Windows's has none: Wine's may
// name an edit by another control's label further back, a combo box or date
// picker by its content.
#include <windows.h>

#include <string>

// The LRESULT for a WM_GETOBJECT of the window's client area, or 0 when the
// system's object cannot be made (the window then answers as it would).
LRESULT NamedClientObject(HWND Wnd, WPARAM WParam, const std::wstring& Name);
