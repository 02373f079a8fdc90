#include "tests/support/AccessibleName.h"

#include <oleacc.h>

#include "platform/Handles.h"

namespace test {

std::optional<std::wstring> AccessibleName(HWND Wnd) {
  const TComInit com;
  TComPtr<IAccessible> object;
  // The ID through __uuidof: oleacc's import library gives IID_IAccessible as a call stub.
  if (FAILED(AccessibleObjectFromWindow(Wnd, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                        reinterpret_cast<void**>(&object))) ||
      !object)
    return std::nullopt;
  VARIANT self{};
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  TBStr name;
  if (object->get_accName(self, &name) != S_OK) return std::wstring();
  return name.Text();
}

}  // namespace test
