/*
 * Holds the process-wide settings and format values declared in BuConsts.h, with start values set
 * during static initialisation. It also holds the routines that set the display and picker date
 * formats from a locale. InitFormatSettings fills SuiteFormatSettings, calls SetLocaleDateFormats,
 * and then replaces only the picker's date order with the user's. The pattern and mask of
 * time-stamped backup names change only through SetFileDateFormat.
 */
#include "foundation/BuConsts.h"

#include "foundation/StringUtils.h"
#include "foundation/SystemInfo.h"
#include "foundation/WinApiUtils.h"

TCvSettings EngineSettings;
std::wstring SettingsFolder;
std::wstring EngineIniName;
std::wstring CurrentUserName;
TFormatSettings SuiteFormatSettings = DefaultFormatSettings();
bool ScreenReaderActive = IsScreenReaderActive();
bool IsProgram64Bit = Is64BitProcess();
std::wstring DispDateFormat = L"yyyy-mm-dd";
std::wstring DispTimeFormat = L"hh:nn";
std::wstring PickerDateFormat = L"yyyy-MM-dd";
std::wstring PickerTimeFormat = L"HH:mm";
// Starts with entry 0 of FileDateFormats, which matches the default FileDateFormat of 0 in
// TCvSecCopySettings.
std::wstring FileDateFmt(FileDateFormats[0].Fmt);
std::wstring FileDateMask(FileDateFormats[0].Mask);

namespace {

// A numeric locale value, or Default when it cannot be read or is no number.
int LocaleInteger(uint32_t locale, LCTYPE type, int defaultValue) {
  wchar_t buf[16];
  // GetLocaleInfoW counts the terminating null in n. So n <= 1 means nothing usable: 0 on failure
  // or when the value does not fit the 16 characters, 1 for an empty value. Only the n - 1
  // characters before the null are parsed.
  const int n = GetLocaleInfoW(locale, type, buf, 16);
  int64_t value = 0;
  if (n <= 1 || !TryStrToInt64(std::wstring_view(buf, static_cast<size_t>(n - 1)), value)) return defaultValue;
  return static_cast<int>(value);
}

// The picker's pattern of a locale's date order (LOCALE_IDATE).
std::wstring PickerDateOrder(uint32_t locale) {
  // The default 2 gives an unreadable order the year-first pattern. For example, a locale whose
  // LOCALE_IDATE reads 1 gets dd.MM.yyyy.
  switch (LocaleInteger(locale, LOCALE_IDATE, 2)) {
    case 0: return L"MM/dd/yyyy";
    case 1: return L"dd.MM.yyyy";
    default: return L"yyyy-MM-dd";
  }
}

}  // namespace

void TCvSecCopySettings::SetFileDateFormat(int Index) {
  // FileDateFmt and FileDateMask are process-wide, so the last successful call on any settings
  // object decides the pattern of backup names.
  if (Index < 0 || Index >= static_cast<int>(FileDateFormats.size())) return;
  FileDateFormat = Index;
  FileDateFmt = FileDateFormats[static_cast<size_t>(Index)].Fmt;
  FileDateMask = FileDateFormats[static_cast<size_t>(Index)].Mask;
}

void SetLocaleDateFormats(uint32_t Locale) {
  // A locale value of 0 gives the am/pm form. 1, or an unreadable value through the default 1,
  // gives the 24-hour form.
  DispTimeFormat = LocaleInteger(Locale, LOCALE_ITIME, 1) != 0 ? L"hh:nn" : L"hh:nn am/pm";
  PickerTimeFormat = L"HH:mm";
  PickerDateFormat = PickerDateOrder(Locale);
  // Logs and reports take the picker's pattern unchanged, so they show the locale's date order
  // too.
  DispDateFormat = PickerDateFormat;
}

void InitFormatSettings(uint32_t LangId) {
  const uint32_t locale = LangId != 0 ? LangId : LOCALE_USER_DEFAULT;
  SuiteFormatSettings = LocaleFormatSettings(locale);
  // This call also sets PickerDateFormat, so the override below has to come after it or the
  // program language's order would stay.
  SetLocaleDateFormats(locale);
  // The pickers show dates as every form does (DisplayDateTime): in the
  // user's regional order, whatever the program's language.
  PickerDateFormat = PickerDateOrder(LOCALE_USER_DEFAULT);
}

void TPrinterSettings::Init() {
  PrtName.clear();
  Margins = {200, 150, 100, 150};
  FontName = L"Courier New";
  FontSize = 10;
  FontStyle = 0;
  Orientation = poPortrait;
}
