#pragma once
// Translation of forms: a form translates its texts (captions, hints, cue
// texts, items, column titles and the captions of its pop-up menus) in a
// text domain once it is built, and keeps the original texts, so it can be
// translated again after the language changed; with no language chosen it
// shows the originals. Texts a program sets later go through _() or
// dgettext() where it sets them.
#include <string_view>

#include "platform/Catalog.h"
#include "platform/Controls.h"

class TPopupMenu;

// Translates Root, every control on it and, for a form, its menus in Domain.
void TranslateComponent(TControl& Root, std::wstring_view Domain = DefaultTextDomain);
void TranslateComponent(TPopupMenu& Menu, std::wstring_view Domain = DefaultTextDomain);
// Translates Root and its controls (and menus) again in the current
// language, each in the domain it was first translated in (controls added
// since in their parent's).
void RetranslateComponent(TControl& Root);
