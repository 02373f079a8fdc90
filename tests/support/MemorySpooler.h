#pragma once
// The printer double of the tests: a print job draws on a memory bitmap of
// the double's page size, so what it drew can be looked at, and the double
// remembers the job. Tests derive from it for what they look at more closely.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/Printers.h"

namespace test {

class TMemorySpooler : public IPrintSpooler {
public:
  std::wstring DocName;
  short Orientation = 0;  // asked for by the last device context made
  int Pages = 0;          // pages ended

  std::vector<std::wstring> PrinterNames() override { return {L"Office Laser"}; }
  std::wstring DefaultPrinterName() override { return L"Office Laser"; }
  std::vector<BYTE> ReadDevMode(const std::wstring&) override {
    std::vector<BYTE> data(sizeof(DEVMODEW), 0);
    reinterpret_cast<DEVMODEW*>(data.data())->dmSize = sizeof(DEVMODEW);
    return data;
  }
  HDC CreatePrinterDC(const std::wstring&, const DEVMODEW* Mode) override {
    Orientation = Mode ? Mode->dmOrientation : 0;
    const HDC screen = GetDC(nullptr);
    const HDC dc = CreateCompatibleDC(screen);
    FBitmap = CreateCompatibleBitmap(screen, PageWidth(), PageHeight());
    ReleaseDC(nullptr, screen);
    FOld = SelectObject(dc, FBitmap);
    return dc;
  }
  void DeleteDC(HDC DC) override {
    SelectObject(DC, FOld);
    DeleteObject(FBitmap);
    ::DeleteDC(DC);
  }
  int GetDeviceCaps(HDC DC, int Index) override { return ::GetDeviceCaps(DC, Index); }
  int StartDocument(HDC, const DOCINFOW& Info) override {
    DocName = Info.lpszDocName ? Info.lpszDocName : L"<none>";
    return 1;
  }
  int StartPage(HDC) override { return 1; }
  int EndPage(HDC) override {
    ++Pages;
    return 1;
  }
  int EndDoc(HDC) override { return 1; }
  int AbortDoc(HDC) override { return 1; }

protected:
  // The bitmap's size in pixels, for the orientation asked for.
  virtual int PageWidth() const { return 400; }
  virtual int PageHeight() const { return 560; }

private:
  HBITMAP FBitmap = nullptr;
  HGDIOBJ FOld = nullptr;
};

}  // namespace test
