// The targets of settings files and message catalogues.
#include <windows.h>

#include <memory>
#include <string>

#include "archive/IniFileUtils.h"
#include "platform/Catalog.h"
#include "platform/Gettext.h"
#include "platform/MemIniFile.h"
#include "platform/TextCodec.h"
#include "tools/fuzz/Targets.h"

namespace {

// Every value through every reading routine.
void ReadAll(const TMemIniFile& Ini) {
  for (const std::wstring& section : Ini.ReadSections()) {
    Ini.SectionExists(section);
    Ini.ReadSectionValues(section);
    for (const std::wstring& key : Ini.ReadSection(section)) {
      Ini.ValueExists(section, key);
      Ini.ReadString(section, key, L"");
      Ini.ReadInteger(section, key, 0);
      Ini.ReadBool(section, key, false);
    }
  }
}

void ReadAll(const TUnicodeIniFile& Ini) {
  ReadAll(static_cast<const TMemIniFile&>(Ini));
  for (const std::wstring& section : Ini.ReadSections())
    for (const std::wstring& key : Ini.ReadSection(section)) Ini.ReadInt64(section, key, 0);
}

uint32_t MoWord(const uint8_t* Data, size_t Size, uint64_t Pos, bool Swap) {
  if (Pos > Size || Size - Pos < 4) return 0;
  const uint32_t v = Data[Pos] | (Data[Pos + 1] << 8) | (Data[Pos + 2] << 16) | (uint32_t{Data[Pos + 3]} << 24);
  return Swap ? __builtin_bswap32(v) : v;
}

}  // namespace

namespace fuzz {

// A settings file read by both INI classes (and as UTF-8 without mark, as
// the mail client's files are read), written back in one of the five
// encodings (chosen by the input's size) and as the programs write their
// own files, and read again each time.
void Ini(const uint8_t* Data, size_t Size, const std::wstring& Folder) {
  const std::wstring name = WriteInput(Folder, L"in.ini", Data, Size);
  ReadAll(*TUnicodeIniFile::CreateForRead(name));
  {
    TMemIniFile ini(name);
    ReadAll(ini);
    static const TTextEncoding encodings[] = {TTextEncoding::Ansi, TTextEncoding::Utf8, TTextEncoding::Utf16LE,
                                              TTextEncoding::Utf16BE, TTextEncoding::Utf8NoBom};
    ini.SetEncoding(encodings[Size % 5]);
    ini.UpdateFile();
  }
  ReadAll(TMemIniFile(name));
  ReadAll(TMemIniFile(name, TTextEncoding::Utf8NoBom));
  {
    auto ini = TUnicodeIniFile::CreateForWrite(name, false);
    ini->WriteProgramInfo(L"Program", L"fuzz");
    ini->UpdateFile();
  }
  ReadAll(*TUnicodeIniFile::CreateForRead(name));
}

// A catalogue of the language "de" for a domain of its own, loaded by the
// first lookup; then every original the input's table names is looked up.
void Mo(const uint8_t* Data, size_t Size, const std::wstring& Folder) {
  if (GetCurrentLanguage() != L"de") UseLanguage(L"de");
  CreateDirectoryW((Folder + L"de").c_str(), nullptr);
  CreateDirectoryW((Folder + L"de\\LC_MESSAGES").c_str(), nullptr);
  WriteInput(Folder, L"de\\LC_MESSAGES\\fuzz.mo", Data, Size);
  bindtextdomain(L"fuzz", Folder);
  dgettext(L"fuzz", L"Cancel");
  const bool swap = MoWord(Data, Size, 0, false) == 0xDE120495u;
  const uint32_t count = std::min<uint32_t>(MoWord(Data, Size, 8, swap), 4096);
  const uint32_t table = MoWord(Data, Size, 12, swap);
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t length = MoWord(Data, Size, uint64_t{table} + 8 * i, swap);
    const uint64_t offset = MoWord(Data, Size, uint64_t{table} + 8 * i + 4, swap);
    if (offset > Size || length > Size - offset) continue;
    const std::wstring original = FromUtf8(std::string_view(reinterpret_cast<const char*>(Data + offset), length));
    dgettext(L"fuzz", original);
  }
  // Nothing of the domain stays bound to a folder that is emptied next.
  bindtextdomain(L"fuzz", L"");
}

}  // namespace fuzz
