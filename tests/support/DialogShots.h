#pragma once
// What the dialog tests share: the German language as a program switches to
// it at start, a monitor of any DPI, and the pictures of a dialog in both
// styles at 96 and 144 dpi in English and German.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "foundation/LangUtils.h"
#include "platform/Catalog.h"
#include "platform/Forms.h"
#include "platform/Themes.h"
#include "tests/support/TestSupport.h"

namespace test {

// The /lang:de switch read at start, with the shared modules' domain added as
// the programs add it; UseLanguage(L"") ends it.
inline void UseGerman() {
  const std::wstring folder = OutputDir() + L"\\cfg";
  std::filesystem::create_directories(std::filesystem::path(folder));
  InitLanguage(folder, L"Corvane.cfg", {L"Units"}, {L"/lang:de"});
}

// Every monitor at one DPI while it lives (Wine gives every monitor the prefix's).
class TMonitorDpiScope : public IMonitorDpi {
public:
  explicit TMonitorDpiScope(int Dpi) : FDpi(Dpi), FPrevious(SetMonitorDpi(this)) {}
  ~TMonitorDpiScope() override { SetMonitorDpi(FPrevious); }
  TMonitorDpiScope(const TMonitorDpiScope&) = delete;
  TMonitorDpiScope& operator=(const TMonitorDpiScope&) = delete;
  int PixelsPerInch(HMONITOR) override { return FDpi; }

private:
  int FDpi;
  IMonitorDpi* FPrevious;
};

// Lets the screen settle and saves it; true when a picture was saved.
inline bool SettleAndSave(const std::wstring& Name) {
  for (int i = 0; i < 5; ++i) {
    Application.ProcessMessages();
    Sleep(10);
  }
  return !SaveScreenshot(Name).empty();
}

// Runs Show once for every language, style and DPI, with the monitor at
// that DPI; Show gets the picture's name ("<Base>-<style>-<dpi>-<lang>";
// an empty Base gives the ending that several pictures of one look share)
// and whether German is on. The default style and English remain.
inline void ForEachLook(const std::wstring& Base,
                        const std::function<void(const std::wstring& Name, int Dpi, bool German)>& Show) {
  for (const bool german : {false, true}) {
    if (german) UseGerman();
    for (const std::wstring style : {L"Windows", L"Windows10 Dark"}) {
      const bool dark = style != L"Windows";
      EXPECT_TRUE(TStyleManager::TrySetStyle(style, false)) << testing::PrintToString(style);
      for (const int dpi : {96, 144}) {
        TMonitorDpiScope monitor(dpi);
        Show(Base + (dark ? L"-dark-" : L"-default-") + std::to_wstring(dpi) + (german ? L"-de" : L"-en"), dpi, german);
      }
    }
  }
  TStyleManager::TrySetStyle(L"Windows", false);
  UseLanguage(L"");
}

}  // namespace test
