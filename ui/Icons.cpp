#include "ui/Icons.h"

#include <stdexcept>
#include <vector>

#include "foundation/StringUtils.h"

std::string_view BuiltinIcon(std::wstring_view Name) {
  for (const auto& icon : IconsDetail::BuiltinIconTable())
    if (SameFileName(icon.Name, Name)) return icon.Svg;
  return {};
}

void AddIcons(TSVGIconImageList& List, std::initializer_list<const wchar_t*> Names) {
  // All names are checked before the first is added, so a wrong one leaves
  // the list as it was.
  std::vector<std::string_view> pictures;
  pictures.reserve(Names.size());
  for (const wchar_t* name : Names) {
    const std::string_view svg = name ? BuiltinIcon(name) : std::string_view();
    if (svg.empty()) {
      const std::wstring_view shown = name ? std::wstring_view(name) : std::wstring_view(L"(null)");
      std::string narrow(shown.begin(), shown.end());  // icon names are ASCII
      throw std::invalid_argument("no built-in icon named \"" + narrow + "\"");
    }
    pictures.push_back(svg);
  }
  size_t i = 0;
  for (const wchar_t* name : Names) List.SVGIconItems().Add(name, pictures[i++]);
}
