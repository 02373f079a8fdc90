#pragma once
// The printer the programs print on: the system's printers, the one chosen,
// its orientation, and one print job at a time drawn with GDI on Handle().
// Every spooler call goes through IPrintSpooler, so a test puts a double in
// its place and the job lands on a memory or metafile device context.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Exceptions.h"

enum TPrinterOrientation : uint8_t { poPortrait, poLandscape };

// A printer that cannot be chosen, or a job the spooler refused.
class EPrinter : public Exception {
public:
  using Exception::Exception;
};

// The spooler and GDI calls behind TPrinter, one for one, with the results of
// the Win32 functions they stand for (CreatePrinterDC is CreateDCW on the
// spooler, StartDocument is StartDocW).
class IPrintSpooler {
public:
  virtual ~IPrintSpooler() = default;
  virtual std::vector<std::wstring> PrinterNames() = 0;
  // Empty when the system has no default printer.
  virtual std::wstring DefaultPrinterName() = 0;
  // The printer's current settings: a DEVMODEW with its driver's data
  // behind it; empty when they cannot be read.
  virtual std::vector<BYTE> ReadDevMode(const std::wstring& Printer) = 0;
  virtual HDC CreatePrinterDC(const std::wstring& Printer, const DEVMODEW* Mode) = 0;
  virtual void DeleteDC(HDC DC) = 0;
  virtual int GetDeviceCaps(HDC DC, int Index) = 0;
  virtual int StartDocument(HDC DC, const DOCINFOW& Info) = 0;
  virtual int StartPage(HDC DC) = 0;
  virtual int EndPage(HDC DC) = 0;
  virtual int EndDoc(HDC DC) = 0;
  virtual int AbortDoc(HDC DC) = 0;
};

// The spooler every TPrinter made from now on uses; the system's own unless a
// test put a double in its place.
IPrintSpooler& PrintSpooler();
// Puts a spooler in place (nullptr: the system's again) and returns the one
// that was; the shared Printer() starts anew on it.
IPrintSpooler* SetPrintSpooler(IPrintSpooler* Spooler);

class TPrinter {
public:
  explicit TPrinter(IPrintSpooler& Spooler);
  // A job still running is abandoned.
  ~TPrinter();
  TPrinter(const TPrinter&) = delete;
  TPrinter& operator=(const TPrinter&) = delete;

  // The names of the installed printers, read once; Refresh reads them again.
  const std::vector<std::wstring>& Printers();
  void Refresh();
  // The chosen printer; -1 chooses the default printer, which the getter
  // then reports by its index. Raises EPrinter when there is no printer.
  int PrinterIndex();
  void SetPrinterIndex(int Value);
  // The chosen printer's settings, as the print dialog hands them over.
  const std::vector<BYTE>& DevMode();
  void SetDevMode(const DEVMODEW& Mode, size_t Size);

  TPrinterOrientation Orientation();
  void SetOrientation(TPrinterOrientation Value);
  // The job's name in the spooler's queue.
  std::wstring Title;

  void BeginDoc();
  void NewPage();
  void EndDoc();
  // Throws the job away; Aborted tells so until the next BeginDoc.
  void Abort();
  bool Printing() const { return FPrinting; }
  bool Aborted() const { return FAborted; }
  int PageNumber() const { return FPageNumber; }

  // The chosen printer's device context, made on first use; draw the job on it.
  HDC Handle();
  // The printable area in device pixels.
  int PageWidth() { return DeviceCaps(HORZRES); }
  int PageHeight() { return DeviceCaps(VERTRES); }
  // Any other capability of the device (HORZSIZE, LOGPIXELSY, ...).
  int DeviceCaps(int Index);

private:
  void RequirePrinting() const;
  void RequireIdle() const;
  void LoadDevMode();
  void FreeHandle();
  // Ends a job the spooler failed in and raises the error.
  [[noreturn]] void FailJob(const std::wstring& Message);

  IPrintSpooler& FSpooler;
  std::vector<std::wstring> FPrinters;
  bool FListed = false;
  int FPrinterIndex = -1;
  std::vector<BYTE> FDevMode;
  HDC FHandle = nullptr;
  bool FPrinting = false;
  bool FAborted = false;
  int FPageNumber = 0;
};

// The program's printer, on the current spooler.
TPrinter& Printer();
