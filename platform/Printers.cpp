/*
 * Gives the programs one printer to print on, reached through whichever IPrintSpooler GSpooler
 * holds: the system's spooler, whose methods each call the matching Win32 function, or a test
 * double. TPrinter caches the printer names, the chosen index, the chosen printer's DEVMODE bytes
 * and a device context. Every change of printer or settings frees the device context, so the next
 * Handle() makes it again with the current settings. A job runs BeginDoc, then NewPage between
 * pages, then EndDoc or Abort. When the spooler fails inside a job, FailJob aborts the job, frees
 * the handle and raises EPrinter.
 */
#include "platform/Printers.h"

#include <winspool.h>

#include <algorithm>
#include <cstring>

#include "platform/Gettext.h"
#include "platform/Replaceable.h"
#include "platform/SysUtils.h"

namespace {

class TSystemSpooler : public IPrintSpooler {
public:
  std::vector<std::wstring> PrinterNames() override {
    const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    DWORD needed = 0, count = 0;
    // The first call has no buffer and only reports in needed how many bytes level 4 (names and
    // attributes) takes.
    EnumPrintersW(flags, nullptr, 4, nullptr, 0, &needed, &count);
    std::vector<std::wstring> names;
    // Zero bytes needed means there is no printer or the call failed; both give an empty list.
    if (needed == 0) return names;
    std::vector<BYTE> buffer(needed);
    // The second call fills the buffer and sets count to the number of PRINTER_INFO_4W records at
    // its start.
    if (!EnumPrintersW(flags, nullptr, 4, buffer.data(), needed, &needed, &count)) return names;
    const auto* info = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data());
    for (DWORD i = 0; i < count; ++i)
      if (info[i].pPrinterName) names.emplace_back(info[i].pPrinterName);
    return names;
  }

  std::wstring DefaultPrinterName() override {
    DWORD size = 0;
    // Asked with no buffer, the call reports the length in characters, terminator included; zero
    // means there is no default printer.
    GetDefaultPrinterW(nullptr, &size);
    if (size == 0) return {};
    std::wstring name(size, L'\0');
    if (!GetDefaultPrinterW(name.data(), &size)) return {};
    // The reported length counted the terminating NUL, which is cut off here.
    name.resize(wcsnlen(name.c_str(), name.size()));
    return name;
  }

  std::vector<BYTE> ReadDevMode(const std::wstring& Printer) override {
    // A copy, because OpenPrinterW and DocumentPropertiesW take a non-const name.
    std::wstring name = Printer;
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name.data(), &printer, nullptr)) return {};
    std::vector<BYTE> mode;
    // With no buffers and no mode flags the call returns the size of the full DEVMODE, driver data
    // included, or a negative value on failure.
    const LONG size = DocumentPropertiesW(nullptr, printer, name.data(), nullptr, nullptr, 0);
    // A size below DEVMODEW's, a failure among them, leaves the result empty.
    if (size >= static_cast<LONG>(sizeof(DEVMODEW))) {
      mode.resize(static_cast<size_t>(size));
      if (DocumentPropertiesW(nullptr, printer, name.data(), reinterpret_cast<DEVMODEW*>(mode.data()), nullptr,
                              DM_OUT_BUFFER) != IDOK)
        mode.clear();
    }
    // Reached on every path once OpenPrinterW succeeded, so the printer handle is always closed.
    ClosePrinter(printer);
    return mode;
  }

  HDC CreatePrinterDC(const std::wstring& Printer, const DEVMODEW* Mode) override {
    return ::CreateDCW(L"WINSPOOL", Printer.c_str(), nullptr, Mode);
  }
  void DeleteDC(HDC DC) override { ::DeleteDC(DC); }
  int GetDeviceCaps(HDC DC, int Index) override { return ::GetDeviceCaps(DC, Index); }
  int StartDocument(HDC DC, const DOCINFOW& Info) override { return ::StartDocW(DC, &Info); }
  int StartPage(HDC DC) override { return ::StartPage(DC); }
  int EndPage(HDC DC) override { return ::EndPage(DC); }
  int EndDoc(HDC DC) override { return ::EndDoc(DC); }
  int AbortDoc(HDC DC) override { return ::AbortDoc(DC); }
};

TSystemSpooler GSystemSpooler;
TReplaceable<IPrintSpooler> GSpooler(GSystemSpooler);
std::unique_ptr<TPrinter> GPrinter;

// The message with the system's reason for the last failed call, when it gives one.
std::wstring WithReason(const std::wstring& Message) {
  const std::wstring reason = SysErrorMessage(GetLastError());
  return reason.empty() ? Message : Message + L"\r\n" + reason;
}

}  // namespace

IPrintSpooler& PrintSpooler() { return GSpooler.Get(); }

IPrintSpooler* SetPrintSpooler(IPrintSpooler* Spooler) {
  // The shared printer is dropped so Printer() makes a new one on the new spooler; a job it still
  // ran is aborted by its destructor.
  GPrinter.reset();
  return GSpooler.Replace(Spooler);
}

TPrinter& Printer() {
  if (!GPrinter) GPrinter = std::make_unique<TPrinter>(GSpooler.Get());
  return *GPrinter;
}

TPrinter::TPrinter(IPrintSpooler& Spooler) : FSpooler(Spooler) {}

TPrinter::~TPrinter() {
  if (FPrinting) FSpooler.AbortDoc(FHandle);
  FreeHandle();
}

const std::vector<std::wstring>& TPrinter::Printers() {
  if (!FListed) {
    FPrinters = FSpooler.PrinterNames();
    FListed = true;
  }
  return FPrinters;
}

void TPrinter::Refresh() {
  RequireIdle();
  FreeHandle();
  FDevMode.clear();
  FListed = false;
  FPrinterIndex = -1;
}

int TPrinter::PrinterIndex() {
  const auto& printers = Printers();
  if (printers.empty()) throw EPrinter(_(L"No printer is installed."));
  // Index -1 stands for the default printer and is resolved here, on first use.
  if (FPrinterIndex < 0) {
    // Without a default printer the first one serves.
    const auto found = std::find(printers.begin(), printers.end(), FSpooler.DefaultPrinterName());
    // Printers {A, B, C} with default B give 1; an empty or unlisted default gives 0.
    FPrinterIndex = found == printers.end() ? 0 : static_cast<int>(found - printers.begin());
  }
  return FPrinterIndex;
}

void TPrinter::SetPrinterIndex(int Value) {
  RequireIdle();
  if (Value >= static_cast<int>(Printers().size()) || Value < -1)
    throw EPrinter(_(L"There is no printer with this number."));
  // Choosing the same printer again keeps its device context and settings; -1 always resets them.
  if (Value == FPrinterIndex && Value >= 0) return;
  FreeHandle();
  FDevMode.clear();
  FPrinterIndex = Value;
}

void TPrinter::LoadDevMode() {
  if (!FDevMode.empty()) return;
  const std::wstring& name = Printers()[static_cast<size_t>(PrinterIndex())];
  FDevMode = FSpooler.ReadDevMode(name);
  // The bytes are dropped on failure, so the next call reads the settings again.
  if (FDevMode.size() < sizeof(DEVMODEW)) {
    FDevMode.clear();
    throw EPrinter(WithReason(_(L"The settings of the printer could not be read.")));
  }
}

const std::vector<BYTE>& TPrinter::DevMode() {
  LoadDevMode();
  return FDevMode;
}

void TPrinter::SetDevMode(const DEVMODEW& Mode, size_t Size) {
  RequireIdle();
  // The buffer is at least a DEVMODEW and zero-filled: with Size 100, the first 100 bytes come
  // from Mode and the rest stay 0.
  const size_t size = std::max(Size, sizeof(DEVMODEW));
  FreeHandle();
  FDevMode.assign(size, 0);
  std::memcpy(FDevMode.data(), &Mode, std::min(Size, size));
}

TPrinterOrientation TPrinter::Orientation() {
  LoadDevMode();
  const auto* mode = reinterpret_cast<const DEVMODEW*>(FDevMode.data());
  return (mode->dmFields & DM_ORIENTATION) && mode->dmOrientation == DMORIENT_LANDSCAPE ? poLandscape : poPortrait;
}

void TPrinter::SetOrientation(TPrinterOrientation Value) {
  RequireIdle();
  LoadDevMode();
  auto* mode = reinterpret_cast<DEVMODEW*>(FDevMode.data());
  mode->dmFields |= DM_ORIENTATION;
  mode->dmOrientation = Value == poLandscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  // The device context carries the settings it was made with.
  FreeHandle();
}

HDC TPrinter::Handle() {
  if (FHandle) return FHandle;
  LoadDevMode();
  const std::wstring& name = Printers()[static_cast<size_t>(PrinterIndex())];
  FHandle = FSpooler.CreatePrinterDC(name, reinterpret_cast<const DEVMODEW*>(FDevMode.data()));
  if (!FHandle) throw EPrinter(WithReason(_(L"The printer could not be opened.")));
  return FHandle;
}

int TPrinter::DeviceCaps(int Index) { return FSpooler.GetDeviceCaps(Handle(), Index); }

void TPrinter::RequirePrinting() const {
  if (!FPrinting) throw EPrinter(_(L"No print job is in progress."));
}

void TPrinter::RequireIdle() const {
  if (FPrinting) throw EPrinter(_(L"A print job is in progress."));
}

void TPrinter::FreeHandle() {
  if (FHandle) FSpooler.DeleteDC(FHandle);
  FHandle = nullptr;
}

void TPrinter::FailJob(const std::wstring& Message) {
  // The system's reason is read before AbortDoc and DeleteDC can replace the last error.
  const std::wstring message = WithReason(Message);
  FSpooler.AbortDoc(FHandle);
  FPrinting = false;
  FAborted = true;
  FreeHandle();
  throw EPrinter(message);
}

void TPrinter::BeginDoc() {
  RequireIdle();
  const HDC dc = Handle();
  DOCINFOW info{};
  info.cbSize = sizeof(info);
  info.lpszDocName = Title.c_str();
  FAborted = false;
  FPageNumber = 0;
  // StartDocW returns a job number above zero on success; on failure no job exists yet, so nothing
  // is aborted.
  if (FSpooler.StartDocument(dc, info) <= 0) {
    const std::wstring message = WithReason(_(L"The print job could not be started."));
    FreeHandle();
    throw EPrinter(message);
  }
  FPrinting = true;
  // The first page starts at once, so drawing can begin right after BeginDoc.
  if (FSpooler.StartPage(dc) <= 0) FailJob(_(L"A page could not be started."));
  FPageNumber = 1;
}

void TPrinter::NewPage() {
  RequirePrinting();
  if (FSpooler.EndPage(FHandle) <= 0) FailJob(_(L"A page could not be printed."));
  if (FSpooler.StartPage(FHandle) <= 0) FailJob(_(L"A page could not be started."));
  ++FPageNumber;
}

void TPrinter::EndDoc() {
  RequirePrinting();
  // The open page is ended before the document, as StartPage in BeginDoc or NewPage left one open.
  if (FSpooler.EndPage(FHandle) <= 0) FailJob(_(L"A page could not be printed."));
  if (FSpooler.EndDoc(FHandle) <= 0) FailJob(_(L"The print job could not be finished."));
  FPrinting = false;
  // The next job starts on a fresh device context.
  FreeHandle();
}

void TPrinter::Abort() {
  RequirePrinting();
  FSpooler.AbortDoc(FHandle);
  FPrinting = false;
  FAborted = true;
  FreeHandle();
}
