#pragma once
// The point-of-use lookup of translated texts. The catalogue tools extract
// every text marked with _() or dgettext(), so write the text as one string
// literal inside the call (adjacent literals are not joined by the tools).
//
// _() looks in the default domain, then in the domains added for resource
// strings (AddDomainForResourceString in platform/Catalog.h), in the order
// they were added; dgettext() looks in the one domain it names. Both return
// the original text when the current language has no translation for it.
// Lookups may run on any thread once the language has been chosen.
#include <string>
#include <string_view>

std::wstring _(std::wstring_view MsgId);
std::wstring dgettext(std::wstring_view Domain, std::wstring_view MsgId);

// Marks a text for the catalogues without translating it here: a form's
// design texts, which the form's translation (platform/Translate.h) looks
// up later in the form's domain. N_ puts the text where _() would (the
// program's or the shared modules' domain), DN_ into the domain it names.
constexpr const wchar_t* N_(const wchar_t* MsgId) { return MsgId; }
constexpr const wchar_t* DN_(const wchar_t* /*Domain*/, const wchar_t* MsgId) { return MsgId; }
