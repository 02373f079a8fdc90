#include "platform/Translate.h"

#include <string>

#include "platform/Forms.h"
#include "platform/Menus.h"

namespace {

// A control, its menus when it is a form, then its children, each in the
// domain Choose gives it.
template <typename TChoose>
void Walk(TControl& Control, std::wstring_view ParentDomain, TChoose Choose) {
  const std::wstring domain = Choose(Control.TextDomain(), ParentDomain);
  Control.TranslateIn(domain);
  if (auto* form = dynamic_cast<TForm*>(&Control))
    for (TPopupMenu* menu : form->Menus()) menu->TranslateIn(Choose(menu->TextDomain(), domain));
  if (auto* container = dynamic_cast<TWinControl*>(&Control))
    for (int i = 0; i < container->ControlCount(); ++i) Walk(*container->Controls(i), domain, Choose);
}

}  // namespace

void TranslateComponent(TControl& Root, std::wstring_view Domain) {
  Walk(Root, Domain, [](const std::wstring& /*Own*/, std::wstring_view Given) { return std::wstring(Given); });
}

void TranslateComponent(TPopupMenu& Menu, std::wstring_view Domain) { Menu.TranslateIn(Domain); }

void RetranslateComponent(TControl& Root) {
  // Each keeps the domain it was translated in; one added since takes its parent's.
  Walk(Root, DefaultTextDomain, [](const std::wstring& Own, std::wstring_view Parent) {
    return Own.empty() ? std::wstring(Parent) : Own;
  });
}
