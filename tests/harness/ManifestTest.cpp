// The shared manifest takes effect in our programs: common controls 6,
// per-monitor DPI awareness and the Windows version as it is.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Manifest, BindsCommonControls6) {
  // The side-by-side assembly of common controls 6 answers for comctl32.dll.
  HMODULE comctl = LoadLibraryW(L"comctl32.dll");
  ASSERT_NE(comctl, nullptr);
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(comctl, path, MAX_PATH);
  CharLowerBuffW(path, n);
  EXPECT_NE(std::wstring(path, n).find(L"microsoft.windows.common-controls_6595b64144ccf1df_6."), std::wstring::npos)
      << testing::PrintToString(std::wstring(path, n));
  FreeLibrary(comctl);
}

TEST(Manifest, MakesTheProcessPerMonitorDpiAware) {
  EXPECT_EQ(GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext()), DPI_AWARENESS_PER_MONITOR_AWARE);
}

TEST(Manifest, LetsVersionChecksSeeWindows10) {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  ASSERT_TRUE(GetVersionExW(&info));
#pragma GCC diagnostic pop
  EXPECT_GE(info.dwMajorVersion, 10u);
}

}  // namespace
