#include "platform/Accessible.h"

#include <commctrl.h>
#include <oleacc.h>

#include <atomic>
#include <string>
#include <string_view>

#include "platform/Handles.h"

// A COM object is destroyed by its own Release, never through a pointer to
// its interface.
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace {

// The system's object with every call passed on, but the name of the
// control itself where the system's object tells none.
class TNamedAccessible final : public IAccessible {
public:
  TNamedAccessible(HWND Wnd, TComPtr<IAccessible> Inner, std::wstring Name)
      : FWnd(Wnd), FInner(std::move(Inner)), FName(std::move(Name)) {}
  TNamedAccessible(const TNamedAccessible&) = delete;
  TNamedAccessible& operator=(const TNamedAccessible&) = delete;

  // IUnknown. Interfaces beside IAccessible (IEnumVARIANT for the
  // children, IOleWindow for the window) are the system object's.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Iid, void** Object) override {
    if (!Object) return E_POINTER;
    if (Iid == IID_IUnknown || Iid == IID_IDispatch || Iid == __uuidof(IAccessible)) {
      *Object = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    return FInner->QueryInterface(Iid, Object);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++FRefs; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG refs = --FRefs;
    if (refs == 0) delete this;
    return refs;
  }

  // IDispatch
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* Count) override { return FInner->GetTypeInfoCount(Count); }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT Index, LCID Locale, ITypeInfo** Info) override {
    return FInner->GetTypeInfo(Index, Locale, Info);
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID Iid, LPOLESTR* Names, UINT Count, LCID Locale, DISPID* Ids) override {
    return FInner->GetIDsOfNames(Iid, Names, Count, Locale, Ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID Id, REFIID Iid, LCID Locale, WORD Flags, DISPPARAMS* Params, VARIANT* Result,
                                   EXCEPINFO* Exception, UINT* ArgError) override {
    return FInner->Invoke(Id, Iid, Locale, Flags, Params, Result, Exception, ArgError);
  }

  // IAccessible
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT Child, BSTR* Name) override {
    if (!Name) return E_POINTER;
    const HRESULT hr = FInner->get_accName(Child, Name);
    if (!IsSelf(Child) || (SUCCEEDED(hr) && *Name && SysStringLen(*Name) > 0 && !NoNameOnWindows(*Name))) return hr;
    if (SUCCEEDED(hr) && *Name) SysFreeString(*Name);
    *Name = SysAllocStringLen(FName.data(), static_cast<UINT>(FName.size()));
    return *Name ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** Parent) override { return FInner->get_accParent(Parent); }
  HRESULT STDMETHODCALLTYPE get_accChildCount(long* Count) override { return FInner->get_accChildCount(Count); }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT Child, IDispatch** Object) override {
    return FInner->get_accChild(Child, Object);
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT Child, BSTR* Value) override {
    return FInner->get_accValue(Child, Value);
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT Child, BSTR* Text) override {
    return FInner->get_accDescription(Child, Text);
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT Child, VARIANT* Role) override {
    return FInner->get_accRole(Child, Role);
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT Child, VARIANT* State) override {
    return FInner->get_accState(Child, State);
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT Child, BSTR* Help) override { return FInner->get_accHelp(Child, Help); }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* File, VARIANT Child, long* Topic) override {
    return FInner->get_accHelpTopic(File, Child, Topic);
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT Child, BSTR* Shortcut) override {
    return FInner->get_accKeyboardShortcut(Child, Shortcut);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* Child) override { return FInner->get_accFocus(Child); }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* Children) override { return FInner->get_accSelection(Children); }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT Child, BSTR* Action) override {
    return FInner->get_accDefaultAction(Child, Action);
  }
  HRESULT STDMETHODCALLTYPE accSelect(long Flags, VARIANT Child) override { return FInner->accSelect(Flags, Child); }
  HRESULT STDMETHODCALLTYPE accLocation(long* Left, long* Top, long* Width, long* Height, VARIANT Child) override {
    return FInner->accLocation(Left, Top, Width, Height, Child);
  }
  HRESULT STDMETHODCALLTYPE accNavigate(long Direction, VARIANT Start, VARIANT* End) override {
    return FInner->accNavigate(Direction, Start, End);
  }
  HRESULT STDMETHODCALLTYPE accHitTest(long Left, long Top, VARIANT* Child) override {
    return FInner->accHitTest(Left, Top, Child);
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT Child) override { return FInner->accDoDefaultAction(Child); }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT Child, BSTR Name) override { return FInner->put_accName(Child, Name); }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT Child, BSTR Value) override {
    return FInner->put_accValue(Child, Value);
  }

private:
  ~TNamedAccessible() = default;
  static bool IsSelf(const VARIANT& Child) { return Child.vt == VT_I4 && Child.lVal == CHILDID_SELF; }

  // A name the system's object tells where Windows finds none. Windows
  // names an edit, a combo box or a date picker by the label before it, and
  // stops looking at a control that is a tab stop or starts a group. Wine
  // names an edit by the nearest label before it however far back (another
  // control's label), a combo box or date picker by its own text, which is
  // its content (the path it holds, the time it shows), with its first "&"
  // dropped.
  bool NoNameOnWindows(BSTR Name) const {
    wchar_t cls[32] = {};
    RealGetWindowClassW(FWnd, cls, 32);
    if (lstrcmpiW(cls, L"Edit") == 0) {
      for (HWND prev = GetWindow(FWnd, GW_HWNDPREV); prev; prev = GetWindow(prev, GW_HWNDPREV)) {
        RealGetWindowClassW(prev, cls, 32);
        if (lstrcmpiW(cls, L"Static") == 0) return false;
        if (GetWindowLongPtrW(prev, GWL_STYLE) & (WS_TABSTOP | WS_GROUP)) return true;
      }
      return true;
    }
    if (lstrcmpiW(cls, L"ComboBox") != 0 && lstrcmpiW(cls, DATETIMEPICK_CLASSW) != 0) return false;
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(FWnd)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(FWnd, text.data(), static_cast<int>(text.size()))));
    std::wstring plain = text;
    if (const size_t amp = plain.find(L'&'); amp != std::wstring::npos) plain.erase(amp, 1);
    const std::wstring_view name(Name, SysStringLen(Name));
    return name == text || name == plain;
  }

  HWND FWnd;
  TComPtr<IAccessible> FInner;
  std::wstring FName;
  std::atomic<ULONG> FRefs{1};
};

}  // namespace

// The interface's ID through __uuidof: oleacc's import library gives the
// exported IID_IAccessible as a call stub, not as the ID.
LRESULT NamedClientObject(HWND Wnd, WPARAM WParam, const std::wstring& Name) {
  TComPtr<IAccessible> inner;
  if (FAILED(CreateStdAccessibleObject(Wnd, OBJID_CLIENT, __uuidof(IAccessible), reinterpret_cast<void**>(&inner))) ||
      !inner)
    return 0;
  TComPtr<IAccessible> named(new TNamedAccessible(Wnd, std::move(inner), Name));
  const LRESULT result = LresultFromObject(__uuidof(IAccessible), WParam, named.Get());
  return result > 0 ? result : 0;
}
