// The owners of COM references, apartments, registry keys, BSTRs and
// VARIANTs, and the exception of a failed COM call.
#include "platform/Handles.h"

#include <windows.h>

#include <shlobj.h>
#include <shobjidl.h>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "platform/ComObj.h"
#include "platform/SysUtils.h"

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
// An object that counts its references and knows no interface but IUnknown.
class TCounted : public IUnknown {
public:
  // Release only counts down and never frees, so the objects can live on the stack of the test
  // loop and a case can still read Refs after every owner has ended.
  ULONG Refs = 1;  // the creator's
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    *out = nullptr;
    // Only IUnknown is answered; any other IID gets E_NOINTERFACE with *out left null.
    if (!IsEqualGUID(riid, IID_IUnknown)) return E_NOINTERFACE;
    *out = this;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++Refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --Refs; }
};
#pragma GCC diagnostic pop

// Run drives a and b through TComPtr owners; afterwards the loop compares what each object has
// left with RefsA and RefsB.
struct TComPtrCase {
  const char* What;
  std::function<void(TCounted& A, TCounted& B)> Run;
  ULONG RefsA, RefsB;  // what is left afterwards, the creator's reference included
};

// Most cases first call AddRef to stand for a reference a call would have handed over, so an owner
// that adopts it must give back exactly that one; a count of 1 afterwards means nothing leaked and
// nothing was released twice.
TEST(ComPtr, OwnsOneReferenceEach) {
  const TComPtrCase cases[] = {
      {"owner ends",
       [](TCounted& a, TCounted&) {
         a.AddRef();
         // Construction from a raw pointer adopts the reference without adding one, hence 2 and
         // not 3.
         const TComPtr<IUnknown> p(&a);
         EXPECT_EQ(a.Refs, 2u);
       },
       1, 1},
      {"copy",
       [](TCounted& a, TCounted&) {
         a.AddRef();
         const TComPtr<IUnknown> p(&a);
         const TComPtr<IUnknown> q = p;
         EXPECT_EQ(a.Refs, 3u);
       },
       1, 1},
      {"move",
       [](TCounted& a, TCounted&) {
         a.AddRef();
         TComPtr<IUnknown> p(&a);
         const TComPtr<IUnknown> q = std::move(p);
         // The moved-from pointer tests false and the count stays at 2: the move hands the
         // reference on instead of adding one.
         EXPECT_FALSE(p);
         EXPECT_EQ(a.Refs, 2u);
       },
       1, 1},
      {"assignment releases the old",
       [](TCounted& a, TCounted& b) {
         a.AddRef(), b.AddRef();
         TComPtr<IUnknown> p(&a);
         const TComPtr<IUnknown> q(&b);
         // Assignment adds a reference to b (creator, q and p make 3) and releases the one p held
         // on a (back to 1).
         p = q;
         EXPECT_EQ(a.Refs, 1u);
         EXPECT_EQ(b.Refs, 3u);
       },
       1, 1},
      {"address releases first",
       [](TCounted& a, TCounted& b) {
         a.AddRef();
         TComPtr<IUnknown> p(&a);
         // Taking the address releases what p holds and hands out the emptied slot, so a call
         // filling an out-parameter cannot overwrite a live reference; a is back to 1 at once.
         IUnknown** place = &p;
         EXPECT_EQ(a.Refs, 1u);
         EXPECT_EQ(*place, nullptr);
         *place = &b;  // a call fills it with a reference of its own
         // Stands for the reference the filling call would own; p releases it when the lambda
         // ends, leaving b at 1.
         b.AddRef();
       },
       1, 1},
      {"attach takes over, releasing the old",
       [](TCounted& a, TCounted& b) {
         a.AddRef(), b.AddRef();
         TComPtr<IUnknown> p(&a);
         // Attach adopts b's reference without AddRef and releases the one on a.
         p.Attach(&b);
         EXPECT_EQ(a.Refs, 1u);
         EXPECT_EQ(b.Refs, 2u);
       },
       1, 1},
      {"detach hands the reference on",
       [](TCounted& a, TCounted&) {
         a.AddRef();
         TComPtr<IUnknown> p(&a);
         // Detach returns the pointer without releasing it, so that reference now belongs to the
         // caller; a ends at 2, as the table expects.
         EXPECT_EQ(p.Detach(), &a);
         EXPECT_FALSE(p);
       },
       2, 1},
      {"borrow adds a reference of its own",
       [](TCounted& a, TCounted&) {
         // Borrow adds a reference of its own to a pointer it does not own; given nullptr it
         // yields an empty pointer.
         const auto p = TComPtr<IUnknown>::Borrow(&a);
         EXPECT_EQ(p.Get(), &a);
         EXPECT_EQ(a.Refs, 2u);
         EXPECT_FALSE(TComPtr<IUnknown>::Borrow(nullptr));
       },
       1, 1},
      {"as adds a reference",
       [](TCounted& a, TCounted&) {
         a.AddRef();
         const TComPtr<IUnknown> p(&a);
         // As goes through QueryInterface, which adds a reference; the returned temporary releases
         // it at the end of the full expression, so the count read on the next line is 2.
         EXPECT_EQ(p.As<IUnknown>().Get(), &a);
         EXPECT_EQ(a.Refs, 2u);
       },
       1, 1},
  };
  for (const TComPtrCase& c : cases) {
    SCOPED_TRACE(c.What);
    // Fresh objects for each case, so a count left by one case cannot spill into the next.
    TCounted a, b;
    c.Run(a, b);
    EXPECT_EQ(a.Refs, c.RefsA);
    EXPECT_EQ(b.Refs, c.RefsB);
  }
}

// QueryInterface on a real shell object: an interface it has, and one it has not.
TEST(ComPtr, AsAsksTheObject) {
  // CoCreateInstance needs COM on this thread; the shell link is created as an in-process server.
  const TComInit com;
  ASSERT_TRUE(com.Initialized());
  TComPtr<IShellLinkW> link;
  ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&link)), S_OK);
  const TComPtr<IPersistFile> file = link.As<IPersistFile>();
  ASSERT_TRUE(file);
  CLSID cls{};
  EXPECT_EQ(file->GetClassID(&cls), S_OK);
  EXPECT_TRUE(IsEqualCLSID(cls, CLSID_ShellLink));

  // The returning form of As yields an empty pointer on failure; the out-parameter form returns
  // the HRESULT, E_NOINTERFACE from the object or E_POINTER when the pointer is empty and there is
  // nothing to ask.
  EXPECT_FALSE(link.As<IStorage>());
  TComPtr<IStorage> storage;
  EXPECT_EQ(link.As(storage), E_NOINTERFACE);
  EXPECT_FALSE(storage);
  EXPECT_EQ(TComPtr<IShellLinkW>().As(storage), E_POINTER);
}

// What the thread's apartment is, or the error when it has none.
HRESULT ApartmentOf(APTTYPE& Type) {
  // CoGetApartmentType takes both out pointers; only the type is used.
  APTTYPEQUALIFIER qualifier{};
  return CoGetApartmentType(&Type, &qualifier);
}

// COM counts initialization per thread: the first call gets S_OK, a nested call in the same mode
// gets S_FALSE and still takes a count, and a call in the other mode gets RPC_E_CHANGED_MODE and
// takes none, so it is not Initialized yet the thread can still use COM.
TEST(ComInit, NestsAndToleratesAnotherApartment) {
  // On a thread of its own, so that the test thread's COM does not count.
  std::thread([] {
    APTTYPE type{};
    {
      const TComInit outer(COINIT_MULTITHREADED);
      EXPECT_EQ(outer.Result(), S_OK);
      EXPECT_TRUE(outer.Initialized());
      {
        const TComInit same(COINIT_MULTITHREADED);
        EXPECT_EQ(same.Result(), S_FALSE);
        EXPECT_TRUE(same.Initialized());
      }
      {
        const TComInit other(COINIT_APARTMENTTHREADED);
        EXPECT_EQ(other.Result(), RPC_E_CHANGED_MODE);
        EXPECT_FALSE(other.Initialized());
        EXPECT_TRUE(other.Usable());
      }
      // Neither inner scope took the thread's apartment away.
      ASSERT_EQ(ApartmentOf(type), S_OK);
      EXPECT_EQ(type, APTTYPE_MTA);
    }
    // The apartment went with outer: the nested S_FALSE scope gave back only its own count and the
    // mismatched scope gave back none.
    EXPECT_EQ(ApartmentOf(type), CO_E_NOTINITIALIZED);
    // The default mode is single-threaded, as the type checked below shows; APTTYPE_MAINSTA is
    // also accepted.
    const TComInit again;
    EXPECT_EQ(again.Result(), S_OK);
    ASSERT_EQ(ApartmentOf(type), S_OK);
    EXPECT_TRUE(type == APTTYPE_STA || type == APTTYPE_MAINSTA) << type;
  }).join();
}

// Like TComInit, TOleInit opens an apartment only when it gets S_OK; on a thread already in the
// multithreaded apartment it gets RPC_E_CHANGED_MODE and its end leaves that apartment in place.
TEST(OleInit, OwnsTheApartmentItOpened) {
  std::thread([] {
    APTTYPE type{};
    {
      const TOleInit ole;
      EXPECT_EQ(ole.Result(), S_OK);
      EXPECT_TRUE(ole.Initialized());
      ASSERT_EQ(ApartmentOf(type), S_OK);
      EXPECT_TRUE(type == APTTYPE_STA || type == APTTYPE_MAINSTA) << type;
    }
    EXPECT_EQ(ApartmentOf(type), CO_E_NOTINITIALIZED);
    // A thread in the multithreaded apartment keeps it and has nothing to undo.
    const TComInit mta(COINIT_MULTITHREADED);
    {
      const TOleInit ole;
      EXPECT_EQ(ole.Result(), RPC_E_CHANGED_MODE);
      EXPECT_FALSE(ole.Initialized());
    }
    ASSERT_EQ(ApartmentOf(type), S_OK);
    EXPECT_EQ(type, APTTYPE_MTA);
  }).join();
}

TEST(RegKey, ClosesItsKey) {
  // The test creates this key under HKEY_CURRENT_USER and deletes it at the end.
  const wchar_t* const name = L"Software\\Corvane\\HandlesTest";
  HKEY raw = nullptr;
  {
    TRegKey key;
    // Taking the address of the TRegKey hands the API the slot to fill, as with TComPtr.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_TRUE(key.Valid());
    raw = key.Get();
    // After the move only moved owns raw, so the handle is closed once, when moved ends with the
    // scope.
    TRegKey moved = std::move(key);
    EXPECT_FALSE(key.Valid());
    EXPECT_EQ(moved.Get(), raw);
    EXPECT_EQ(RegQueryInfoKeyW(raw, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr),
              ERROR_SUCCESS);
  }
  // The scope has ended, so the handle is closed and querying it fails with ERROR_INVALID_HANDLE.
  EXPECT_EQ(RegQueryInfoKeyW(raw, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_INVALID_HANDLE);
  // Detached, the key stays open for the caller.
  TRegKey key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, name, 0, KEY_READ, &key), ERROR_SUCCESS);
  raw = key.Detach();
  EXPECT_FALSE(key.Valid());
  EXPECT_EQ(RegQueryInfoKeyW(raw, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  // A temporary adopts the detached handle and closes it, then the key is deleted so the test
  // leaves nothing in the registry.
  TRegKey(raw).Close();
  RegDeleteKeyW(HKEY_CURRENT_USER, name);
}

TEST(BStr, KeepsTheWholeText) {
  // Length 3 with a null inside: the BSTR is built from the string's length, not up to the first
  // null, and Text gives all three characters back.
  const std::wstring text(L"a\0b", 3);
  TBStr s(text);
  EXPECT_EQ(SysStringLen(s.Get()), 3u);
  EXPECT_EQ(s.Text(), text);
  TBStr moved = std::move(s);
  // The moved-from owner holds null, and Text reads that as empty text.
  EXPECT_EQ(s.Get(), nullptr);
  EXPECT_EQ(s.Text(), L"");
  EXPECT_EQ(moved.Text(), text);
  // As with TComPtr, the address hands out an emptied slot, so the old text is freed and not
  // overwritten.
  BSTR* place = &moved;  // frees the text before a call fills it
  EXPECT_EQ(*place, nullptr);
  *place = SysAllocString(L"filled");
  EXPECT_EQ(moved.Text(), L"filled");
  // An empty wstring gives empty text.
  EXPECT_EQ(TBStr(std::wstring()).Text(), L"");
}

TEST(Variant, OwnsWhatItHolds) {
  // A wstring becomes a VT_BSTR that the variant owns.
  TVariant text(std::wstring(L"value"));
  ASSERT_EQ(text.Get().vt, VT_BSTR);
  EXPECT_STREQ(text.Get().bstrVal, L"value");
  TVariant moved = std::move(text);
  // The moved-from variant is VT_EMPTY, so only moved clears the BSTR.
  EXPECT_EQ(text.Get().vt, VT_EMPTY);
  EXPECT_EQ(moved.Get().vt, VT_BSTR);
  // Taking the address clears the variant, freeing its BSTR, and hands out the VARIANT for a call
  // to fill.
  VARIANT* place = &moved;  // cleared before a call fills it
  EXPECT_EQ(place->vt, VT_EMPTY);
  // A LONG is stored as VT_I4.
  const TVariant number(LONG{42});
  EXPECT_EQ(number.Get().vt, VT_I4);
  EXPECT_EQ(number.Get().lVal, 42);
}

// Wine has texts for the codes that wrap Win32 errors, few for COM's own.
TEST(OleSysError, TellsTheCode) {
  // SystemText marks codes whose message must match SysErrorMessage; for the other the message is
  // the code in lower-case hexadecimal with eight digits.
  const struct {
    HRESULT Code;
    bool SystemText;
  } cases[] = {
      {E_ACCESSDENIED, true},
      {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), true},
      {static_cast<HRESULT>(0x8004FE21), false},  // no such code
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Code);
    try {
      // A failure code throws EOleSysError carrying the code, so reaching the next line is itself
      // a failure.
      OleCheck(c.Code);
      ADD_FAILURE() << "no exception";
    } catch (const EOleSysError& e) {
      EXPECT_EQ(e.ErrorCode(), c.Code);
      if (c.SystemText) {
        EXPECT_FALSE(e.Message().empty());
        EXPECT_EQ(e.Message(), SysErrorMessage(static_cast<uint32_t>(c.Code)));
      } else {
        EXPECT_EQ(e.Message(), L"Error code = 0x8004fe21");
      }
    }
  }
  // Success codes, S_FALSE included, are returned as they are without throwing.
  EXPECT_EQ(OleCheck(S_OK), S_OK);
  EXPECT_EQ(OleCheck(S_FALSE), S_FALSE);
}

}  // namespace
