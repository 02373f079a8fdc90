#include "platform/Translate.h"

#include <string>

namespace {

template <typename TVisit>
void ForEachChild(TControl& Control, TVisit Visit) {
  if (auto* container = dynamic_cast<TWinControl*>(&Control))
    for (int i = 0; i < container->ControlCount(); ++i) Visit(*container->Controls(i));
}

// Each control keeps the domain it was translated in; one added since takes
// its parent's.
void Retranslate(TControl& Control, std::wstring_view ParentDomain) {
  const std::wstring domain = Control.TextDomain().empty() ? std::wstring(ParentDomain) : Control.TextDomain();
  Control.TranslateIn(domain);
  ForEachChild(Control, [&](TControl& child) { Retranslate(child, domain); });
}

}  // namespace

void TranslateComponent(TControl& Root, std::wstring_view Domain) {
  Root.TranslateIn(Domain);
  ForEachChild(Root, [&](TControl& child) { TranslateComponent(child, Domain); });
}

void RetranslateComponent(TControl& Root) { Retranslate(Root, DefaultTextDomain); }
