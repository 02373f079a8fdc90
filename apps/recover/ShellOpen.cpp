/*
 * Decides whether opening a file would run code, judged by its extension, and writes or removes
 * the per-user association of the packed and encrypted extensions with this program. The
 * association creates keys below Root\Software\Classes: one per extension naming the class, plus
 * the class key with its icon and open command. Removal deletes an extension's default value only
 * where it names the class, then deletes the whole class key. Both tell the shell afterwards, so
 * it refreshes the icons and open handlers it has already read.
 */
#include "apps/recover/ShellOpen.h"

#include <shlobj.h>

#include <array>

#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "platform/Handles.h"

namespace {

constexpr std::array<const wchar_t*, 14> kCodeTypes = {L"exe", L"com", L"bat", L"cmd", L"scr", L"pif", L"lnk",
                                                       L"msi", L"js",  L"vbs", L"wsf", L"ps1", L"hta", L"cpl"};

const std::wstring kClasses = L"Software\\Classes\\";

// When creation fails, the key is closed, so callers see it through Valid() and pass over it.
TRegKey CreateKey(HKEY Root, const std::wstring& Path) {
  TRegKey key;
  if (RegCreateKeyExW(Root, Path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    key.Close();
  return key;
}

bool SetDefault(HKEY Key, const std::wstring& Value) {
  // The byte count includes the terminating null: "abc" is written as 4 wide characters, 8 bytes.
  const auto bytes = static_cast<DWORD>((Value.size() + 1) * sizeof(wchar_t));
  return RegSetValueExW(Key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(Value.c_str()), bytes) == ERROR_SUCCESS;
}

// The key's default value; empty when it has none or it is no text.
std::wstring DefaultValue(HKEY Key) {
  // Values that are not REG_SZ, empty, or above 64 KiB are refused before any buffer is allocated.
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(Key, nullptr, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ ||
      size < sizeof(wchar_t) || size > 64 * 1024)
    return {};
  std::wstring text(size / sizeof(wchar_t), L'\0');
  if (RegQueryValueExW(Key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) != ERROR_SUCCESS)
    return {};
  // The stored size counts the terminating null, so the text is cut at its first null character.
  text.resize(wcsnlen(text.c_str(), text.size()));
  return text;
}

}  // namespace

const wchar_t* const RecoverFileClass = L"CorvaneRecover";
const wchar_t* const RecoverExtensions[3] = {L".gz", L".gze", L".enc"};

// Compares the lower-cased extension without its dot against the list, so "Setup.EXE" counts as
// code.
bool RunsCode(const std::wstring& FileName) {
  const std::wstring ext = LowerCase(ExtractExt(FileName));
  for (const wchar_t* type : kCodeTypes)
    if (ext == type) return true;
  return false;
}

bool AssociateRecoverFiles(HKEY Root, const std::wstring& ProgramFile) {
  bool written = true;
  for (const wchar_t* ext : RecoverExtensions) {
    const TRegKey key = CreateKey(Root, kClasses + ext);
    // The write is placed before "&& written", so every key is still attempted after an earlier
    // failure.
    written = key.Valid() && SetDefault(key.Get(), RecoverFileClass) && written;
  }
  const std::wstring classKey = kClasses + RecoverFileClass;
  if (const TRegKey key = CreateKey(Root, classKey); key.Valid()) {
    written = SetDefault(key.Get(), RecoverFileClass) && written;
    const TRegKey icon = CreateKey(Root, classKey + L"\\DefaultIcon");
    written = icon.Valid() && SetDefault(icon.Get(), ProgramFile) && written;
    // Quoted, so a program folder with blanks still names the program.
    const TRegKey command = CreateKey(Root, classKey + L"\\shell\\open\\command");
    written = command.Valid() && SetDefault(command.Get(), L"\"" + ProgramFile + L"\" \"%1\"") && written;
  } else {
    written = false;
  }
  SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
  return written;
}

void RemoveRecoverAssociation(HKEY Root) {
  for (const wchar_t* ext : RecoverExtensions) {
    TRegKey key;
    if (RegOpenKeyExW(Root, (kClasses + ext).c_str(), 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS) continue;
    // The case of the comparison is ignored, so a value stored in other letter case still counts
    // as this program's class.
    if (LowerCase(DefaultValue(key.Get())) == LowerCase(RecoverFileClass)) RegDeleteValueW(key.Get(), nullptr);
  }
  RegDeleteTreeW(Root, (kClasses + RecoverFileClass).c_str());
  SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
}
