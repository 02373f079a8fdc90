#pragma once
// The suite's designed icons, compiled into every program (the SVG files of
// ui/icons/default, turned into a source file at build time). Forms fill
// their image lists from here; an icon set may then replace single pictures
// by name (ImageLoader).
#include <initializer_list>
#include <span>
#include <string_view>

#include "platform/SvgImageList.h"

// The SVG text of the icon of that name (compared without regard to case),
// or an empty view for a name we have no icon for.
std::string_view BuiltinIcon(std::wstring_view Name);

// Adds the named icons to List in the order given. A name without an icon
// is a mistake in the form's code, not a condition of the user's machine:
// std::invalid_argument, and nothing of the list is added.
void AddIcons(TSVGIconImageList& List, std::initializer_list<const wchar_t*> Names);

namespace IconsDetail {
struct TBuiltinIcon {
  std::wstring_view Name;
  std::string_view Svg;
};
// Every built-in icon, sorted by name; defined in the generated source.
std::span<const TBuiltinIcon> BuiltinIconTable();
}  // namespace IconsDetail
