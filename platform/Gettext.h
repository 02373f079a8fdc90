#pragma once
// The point-of-use lookup of translated texts. Texts are marked with _() so
// the catalogue tools can extract them; the lookup returns the original text
// until a catalogue for the chosen language is loaded.
#include <string>

inline std::wstring _(const wchar_t* msgid) { return msgid; }
