#include "platform/Clipbrd.h"

#include <cstring>

#include "platform/Gettext.h"
#include "platform/Replaceable.h"
#include "platform/SysUtils.h"

namespace {

// The clipboard's owner while our text is on it: a clipboard opened without a
// window cannot be written (EmptyClipboard leaves it without an owner).
HWND OwnerWindow() {
  static HWND owner = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  return owner;
}

// The clipboard is open while the object lives. Another program may hold it
// for a moment, so opening tries again for a short while.
class TOpenClipboard {
public:
  TOpenClipboard() {
    for (int attempt = 0; attempt < 10; ++attempt) {
      if (OpenClipboard(OwnerWindow())) return;
      Sleep(10);
    }
    throw EClipboardException(_(L"The clipboard could not be opened.") + L"\r\n" + SysErrorMessage(GetLastError()));
  }
  ~TOpenClipboard() { CloseClipboard(); }
  TOpenClipboard(const TOpenClipboard&) = delete;
  TOpenClipboard& operator=(const TOpenClipboard&) = delete;
};

// Global memory that is freed unless the clipboard took it.
class TGlobalText {
public:
  explicit TGlobalText(const std::wstring& Text)
      : FMemory(GlobalAlloc(GMEM_MOVEABLE, (Text.size() + 1) * sizeof(wchar_t))) {
    if (!FMemory) throw EClipboardException(_(L"There is not enough memory for the clipboard."));
    auto* target = static_cast<wchar_t*>(GlobalLock(FMemory));
    std::memcpy(target, Text.c_str(), (Text.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(FMemory);
  }
  ~TGlobalText() {
    if (FMemory) GlobalFree(FMemory);
  }
  TGlobalText(const TGlobalText&) = delete;
  TGlobalText& operator=(const TGlobalText&) = delete;
  HGLOBAL Release() {
    HGLOBAL memory = FMemory;
    FMemory = nullptr;
    return memory;
  }
  HGLOBAL Get() const { return FMemory; }

private:
  HGLOBAL FMemory;
};

class TSystemClipboard : public TClipboard {
public:
  std::wstring AsText() override {
    TOpenClipboard open;
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    if (!data) return {};
    const auto* text = static_cast<const wchar_t*>(GlobalLock(data));
    if (!text) return {};
    // Another program's data need not end in a null: stay inside its block.
    std::wstring result(text, wcsnlen(text, GlobalSize(data) / sizeof(wchar_t)));
    GlobalUnlock(data);
    return result;
  }

  void SetAsText(const std::wstring& Value) override {
    TGlobalText memory(Value);
    TOpenClipboard open;
    if (!EmptyClipboard() || !SetClipboardData(CF_UNICODETEXT, memory.Get()))
      throw EClipboardException(_(L"The text could not be put on the clipboard.") + L"\r\n" +
                                SysErrorMessage(GetLastError()));
    // Now the system's.
    memory.Release();
  }

  bool HasFormat(UINT Format) override { return IsClipboardFormatAvailable(Format) != 0; }
};

TSystemClipboard GSystemClipboard;
TReplaceable<TClipboard> GClipboard(GSystemClipboard);

}  // namespace

TClipboard& Clipboard() { return GClipboard.Get(); }

TClipboard* SetClipboard(TClipboard* Replacement) { return GClipboard.Replace(Replacement); }
