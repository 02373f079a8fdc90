#pragma once
// Translation of forms: a form translates its texts (captions, cue texts,
// items, and whatever else its controls offer) in a text domain once it is
// built, and keeps the original texts, so it can be translated again after
// the language changed; with no language chosen it shows the originals.
// Texts a program sets later go through _() or dgettext() where it sets
// them.
#include <string_view>

#include "platform/Catalog.h"
#include "platform/Controls.h"

// Translates Root and every control on it in Domain.
void TranslateComponent(TControl& Root, std::wstring_view Domain = DefaultTextDomain);
// Translates Root and its controls again in the current language, each in
// the domain it was first translated in (controls added since in Root's).
void RetranslateComponent(TControl& Root);
