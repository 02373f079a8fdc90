#include "platform/Catalog.h"

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "platform/CommandLine.h"
#include "platform/Gettext.h"
#include "platform/TextCodec.h"

namespace {

// Far above any real catalogue; a bigger file is not read into memory.
constexpr uint64_t MaxCatalogSize = 64ull << 20;

// The texts of one .mo file, keyed by the UTF-8 original. Never changed once
// loaded, so lookups share it without a lock.
struct TCatalog {
  std::unordered_map<std::string, std::wstring> Texts;
};
using TCatalogPtr = std::shared_ptr<const TCatalog>;

std::wstring ProgramFolder() {
  const std::wstring exe = ParamStr(0);
  return exe.substr(0, exe.rfind(L'\\') + 1);
}

bool ReadWholeFile(const std::wstring& path, std::string& bytes) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  struct TCloser {
    HANDLE H;
    ~TCloser() { CloseHandle(H); }
  } closer{h};
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(h, &size) || size.QuadPart < 0 || static_cast<uint64_t>(size.QuadPart) > MaxCatalogSize)
    return false;
  bytes.resize(static_cast<size_t>(size.QuadPart));
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD got = 0;
    if (!ReadFile(h, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &got, nullptr)) return false;
    if (got == 0) return false;  // the file shrank under us
    done += got;
  }
  return true;
}

// The layout of a GNU .mo file: a header of 32-bit words (magic, revision,
// count, offset of the originals' table, offset of the translations' table,
// hash size, hash offset), the two tables of (length, offset) pairs and the
// NUL-terminated strings. Every offset and length comes from the file, so each
// is checked against its size before it is used; any fault rejects the file.
class TMoReader {
public:
  explicit TMoReader(const std::string& bytes) : FBytes(bytes) {}

  bool Read(TCatalog& catalog) {
    if (FBytes.size() < 28) return false;
    const uint32_t magic = Word(0, false);
    if (magic == 0x950412DEu)
      FSwap = false;
    else if (magic == 0xDE120495u)
      FSwap = true;
    else
      return false;
    if ((Word(4, FSwap) >> 16) > 1) return false;  // a major revision we do not know
    const uint64_t count = Word(8, FSwap);
    const uint64_t originals = Word(12, FSwap);
    const uint64_t translations = Word(16, FSwap);
    if (!Fits(originals, count * 8) || !Fits(translations, count * 8)) return false;

    bool charsetKnown = false;
    for (uint64_t i = 0; i < count; ++i) {
      std::string_view original, translation;
      if (!String(originals + i * 8, original) || !String(translations + i * 8, translation)) return false;
      if (original.empty()) {
        if (!AcceptHeader(translation)) return false;
        charsetKnown = true;
        continue;
      }
      // Plural entries: the singular is the key, the first form the text.
      original = original.substr(0, original.find('\0'));
      translation = translation.substr(0, translation.find('\0'));
      if (translation.empty()) continue;
      catalog.Texts.emplace(std::string(original), FromUtf8(translation));
    }
    // Without a header the bytes' character set is unknown: only plain ASCII is safe.
    if (!charsetKnown)
      for (const auto& [original, text] : catalog.Texts)
        for (wchar_t c : text)
          if (c > 0x7F) return false;
    return true;
  }

private:
  uint32_t Word(uint64_t pos, bool swap) const {
    const auto* p = reinterpret_cast<const unsigned char*>(FBytes.data() + pos);
    uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    return swap ? (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24) : v;
  }

  bool Fits(uint64_t pos, uint64_t length) const {
    return pos <= FBytes.size() && length <= FBytes.size() - pos;
  }

  // One table entry: the string it points to, which must end in a NUL inside the file.
  bool String(uint64_t entry, std::string_view& s) const {
    const uint64_t length = Word(entry, FSwap);
    const uint64_t offset = Word(entry + 4, FSwap);
    if (!Fits(offset, length + 1) || FBytes[offset + length] != '\0') return false;
    s = std::string_view(FBytes).substr(offset, length);
    return true;
  }

  static bool AcceptHeader(std::string_view header) {
    const size_t pos = header.find("charset=");
    if (pos == std::string_view::npos) return true;  // msgfmt always writes it; without it assume UTF-8
    std::string_view charset = header.substr(pos + 8);
    charset = charset.substr(0, charset.find_first_of(" ;\r\n"));
    std::string name(charset);
    for (auto& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return name == "UTF-8" || name == "UTF8" || name == "ASCII" || name == "US-ASCII";
  }

  const std::string& FBytes;
  bool FSwap = false;
};

TCatalogPtr LoadCatalog(const std::wstring& path) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) return nullptr;
  auto catalog = std::make_shared<TCatalog>();
  if (!TMoReader(bytes).Read(*catalog)) return nullptr;
  return catalog;
}

// The folders a language code is looked for in, most specific first:
// "de-DE" gives "de_DE" and "de".
std::vector<std::wstring> LanguageFolders(std::wstring_view code) {
  std::vector<std::wstring> folders;
  std::wstring name(code);
  for (auto& c : name)
    if (c == L'-') c = L'_';
  while (!name.empty()) {
    folders.push_back(name);
    const size_t cut = name.rfind(L'_');
    if (cut == std::wstring::npos) break;
    name.resize(cut);
  }
  return folders;
}

struct TState {
  std::shared_mutex Lock;
  std::wstring Language;
  std::vector<std::wstring> ResourceDomains;
  std::map<std::wstring, std::wstring> Bindings;
  // Loaded catalogues; a domain without usable catalogue maps to null, so the
  // files are looked for once per language.
  std::map<std::wstring, TCatalogPtr> Catalogs;
};

TState& State() {
  static TState state;
  return state;
}

std::wstring BaseFolder(const TState& s, const std::wstring& domain) {
  auto it = s.Bindings.find(domain);
  if (it != s.Bindings.end()) {
    std::wstring folder = it->second;
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
    return folder;
  }
  return ProgramFolder() + L"locale\\";
}

// Caller holds the lock exclusively.
TCatalogPtr LoadDomain(TState& s, const std::wstring& domain) {
  if (s.Language.empty() || !IsValidLanguageCode(s.Language)) return nullptr;
  const std::wstring base = BaseFolder(s, domain);
  for (const auto& folder : LanguageFolders(s.Language)) {
    const std::wstring path = base + folder + L"\\LC_MESSAGES\\" + domain + L".mo";
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) continue;
    // The first file found decides, even when it turns out broken: a damaged
    // de_DE catalogue should not quietly show the texts of de.
    return LoadCatalog(path);
  }
  return nullptr;
}

TCatalogPtr Catalog(const std::wstring& domain) {
  TState& s = State();
  {
    std::shared_lock lock(s.Lock);
    auto it = s.Catalogs.find(domain);
    if (it != s.Catalogs.end()) return it->second;
  }
  std::unique_lock lock(s.Lock);
  auto it = s.Catalogs.find(domain);
  if (it != s.Catalogs.end()) return it->second;
  TCatalogPtr catalog = LoadDomain(s, domain);
  s.Catalogs.emplace(domain, catalog);
  return catalog;
}

bool Translate(const std::wstring& domain, const std::string& key, std::wstring& text) {
  TCatalogPtr catalog = Catalog(domain);
  if (!catalog) return false;
  auto it = catalog->Texts.find(key);
  if (it == catalog->Texts.end()) return false;
  text = it->second;
  return true;
}

}  // namespace

bool IsValidLanguageCode(std::wstring_view Code) {
  if (Code.empty() || Code.size() > LOCALE_NAME_MAX_LENGTH) return false;
  for (wchar_t c : Code)
    if (!((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'-' ||
          c == L'_'))
      return false;
  return true;
}

void UseLanguage(std::wstring_view LanguageCode) {
  TState& s = State();
  std::unique_lock lock(s.Lock);
  s.Language = LanguageCode;
  s.Catalogs.clear();
}

std::wstring GetCurrentLanguage() {
  TState& s = State();
  std::shared_lock lock(s.Lock);
  return s.Language;
}

void AddDomainForResourceString(std::wstring_view Domain) {
  TState& s = State();
  std::unique_lock lock(s.Lock);
  for (const auto& d : s.ResourceDomains)
    if (d == Domain) return;
  s.ResourceDomains.emplace_back(Domain);
}

std::vector<std::wstring> ResourceStringDomains() {
  TState& s = State();
  std::shared_lock lock(s.Lock);
  return s.ResourceDomains;
}

void bindtextdomain(std::wstring_view Domain, std::wstring_view Folder) {
  TState& s = State();
  std::unique_lock lock(s.Lock);
  const std::wstring domain(Domain);
  if (Folder.empty())
    s.Bindings.erase(domain);
  else
    s.Bindings[domain] = std::wstring(Folder);
  s.Catalogs.erase(domain);
}

std::wstring dgettext(std::wstring_view Domain, std::wstring_view MsgId) {
  if (MsgId.empty()) return {};  // the empty original is the catalogue's header
  std::wstring text;
  if (Translate(std::wstring(Domain), ToUtf8(MsgId), text)) return text;
  return std::wstring(MsgId);
}

std::wstring _(std::wstring_view MsgId) {
  if (MsgId.empty()) return {};
  const std::string key = ToUtf8(MsgId);
  std::wstring text;
  if (Translate(std::wstring(DefaultTextDomain), key, text)) return text;
  for (const auto& domain : ResourceStringDomains())
    if (Translate(domain, key, text)) return text;
  return std::wstring(MsgId);
}
