#pragma once
// The message catalogues behind _() and dgettext(): GNU gettext .mo files
// below the program folder,
//
//   <program folder>\locale\<language>\LC_MESSAGES\<domain>.mo
//
// A language code such as "de-DE" is looked for as the folders "de_DE" and
// then "de" (each "-" read as "_", then cut back at the last "_"), per
// domain: the first folder that holds the domain's file wins. Catalogues
// must be UTF-8 (or plain ASCII); a file that is missing, truncated,
// malformed or in another character set is ignored, and the texts of its
// domain stay untranslated.
//
// The language is chosen once at start, before the first window; lookups may
// then run on any thread.
#include <string>
#include <string_view>
#include <vector>

// The domain of the program's own texts.
inline constexpr std::wstring_view DefaultTextDomain = L"default";

// Switches to the catalogues of a language; an empty code, or one that is not
// a plain language code (see IsValidLanguageCode), shows the original texts.
void UseLanguage(std::wstring_view LanguageCode);
// The code last passed to UseLanguage.
std::wstring GetCurrentLanguage();

// A domain that _() searches after the default domain; one already listed is
// not added again.
void AddDomainForResourceString(std::wstring_view Domain);
std::vector<std::wstring> ResourceStringDomains();

// Reads the catalogues of Domain below Folder (Folder\<language>\LC_MESSAGES)
// instead of the program folder's "locale"; an empty Folder undoes that.
// Takes effect at the domain's next lookup.
void bindtextdomain(std::wstring_view Domain, std::wstring_view Folder);

// Whether Code may become part of a file path: 1 to 85 characters, each an
// ASCII letter or digit, "-" or "_".
bool IsValidLanguageCode(std::wstring_view Code);
