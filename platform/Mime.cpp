#include "platform/Mime.h"

#include <windows.h>
// after windows.h, which defines its types
#include <bcrypt.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <tuple>

#include "platform/Classes.h"
#include "platform/Format.h"
#include "platform/Gettext.h"
#include "platform/SysUtils.h"
#include "platform/TextCodec.h"

EMailHeaderError::EMailHeaderError(std::wstring message, std::wstring field)
    : Exception(std::move(message)), FField(std::move(field)) {}

namespace {

constexpr char kCrLf[] = "\r\n";
// RFC 5322's limit of a line, CR LF not counted.
constexpr size_t kMaxLineOctets = 998;
// The length a header line keeps to wherever a blank lets it fold (RFC 5322
// 2.1.1), CR LF not counted.
constexpr size_t kFoldAt = 78;
// UTF-8 bytes of one encoded word: 52 base64 characters, 64 with the word's
// frame, so that a word fits beside a field name ("User-Agent: ") on the
// first line.
constexpr size_t kWordBytes = 39;
// The longest word that goes out as it is: it fits beside a field name on the
// first line and on any folded line. A longer one (a path, a long run of
// characters without a blank) goes out as encoded words, which can fold.
constexpr size_t kLongestWord = 64;

bool IsPrintableAscii(std::wstring_view text) {
  return std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= 32 && c < 127; });
}

bool HasLineBreak(std::wstring_view text) { return text.find_first_of(L"\r\n") != std::wstring_view::npos; }

std::wstring LowerAscii(std::wstring_view text) {
  std::wstring lower(text);
  for (auto& c : lower)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  return lower;
}

void CheckNoLineBreak(std::wstring_view value, const std::wstring& field) {
  if (HasLineBreak(value)) throw EMailHeaderError(Format(_(L"The field %s holds a line break."), {field}), field);
}

void CheckAddress(const TMailAddress& address, const std::wstring& field) {
  CheckNoLineBreak(address.Name, field);
  const std::wstring& a = address.Address;
  const bool bad = a.empty() || std::any_of(a.begin(), a.end(),
                                            [](wchar_t c) { return c <= 32 || c >= 127 || c == L'<' || c == L'>'; });
  if (bad)
    throw EMailHeaderError(Format(_(L"The field %s holds an address that cannot be used: \"%s\""), {field, a}), field);
  // A server takes no recipient without a domain: it would refuse the
  // address in the middle of the dialogue, and the mail would reach nobody.
  const size_t at = a.rfind(L'@');
  if (at == std::wstring::npos || at == 0 || at + 1 == a.size())
    throw EMailHeaderError(Format(_(L"The field %s holds an address without a domain: \"%s\""), {field, a}), field);
}

// RFC 5322 field names: printable ASCII without blank and colon.
bool IsFieldName(std::wstring_view name) {
  return !name.empty() &&
         std::all_of(name.begin(), name.end(), [](wchar_t c) { return c > 32 && c < 127 && c != L':'; });
}

std::string RandomHex(size_t bytes) {
  std::string raw(bytes, '\0');
  if (BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(raw.data()), static_cast<ULONG>(bytes),
                      BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0)
    throw Exception(_(L"No random numbers for the message's identifiers."));
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned char c : raw) {
    text += kHex[c >> 4];
    text += kHex[c & 15];
  }
  return text;
}

// The encoded words of Text, UTF-8 in base64, cut between characters (a
// surrogate pair stays whole). Each is a token of its own: a reader drops the
// blanks between encoded words, so a line may fold between any two.
std::vector<std::string> EncodedWords(std::wstring_view text) {
  std::vector<std::string> words;
  std::string chunk;
  const auto flush = [&] {
    if (chunk.empty()) return;
    words.push_back("=?UTF-8?B?" + EncodeBase64(chunk) + "?=");
    chunk.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    size_t length = 1;
    if (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size()) length = 2;
    const std::string bytes = ToUtf8(text.substr(i, length));
    if (chunk.size() + bytes.size() > kWordBytes) flush();
    chunk += bytes;
    i += length - 1;
  }
  flush();
  return words;
}

// Text split at each single blank: joined again with blanks they give the
// text back, a run of blanks included (as empty words).
std::vector<std::wstring_view> SplitAtBlanks(std::wstring_view text) {
  std::vector<std::wstring_view> words;
  for (;;) {
    const size_t blank = text.find(L' ');
    words.push_back(text.substr(0, blank));
    if (blank == std::wstring_view::npos) return words;
    text.remove_prefix(blank + 1);
  }
}

// A word a reader would not show as it was typed unless it is encoded: it
// holds characters a header cannot carry, it looks like an encoded word
// itself (a reader would decode it, RFC 2047 5), or it is too long to fold.
bool MustEncode(std::wstring_view word) {
  return !IsPrintableAscii(word) || word.find(L"=?") != std::wstring_view::npos || word.size() > kLongestWord;
}

// One header field from its tokens, which are joined by single blanks. The
// field folds before a token where the line would pass 78 characters; a token
// never splits, and no folded line holds only blanks. Tokens are short
// (encoded words, plain words within kLongestWord, addresses), so every line
// stays far below the 998 octets a server takes.
std::string FieldLine(std::string_view name, const std::vector<std::string>& tokens) {
  std::string out(name);
  out += ':';
  size_t lineLength = out.size();
  for (const std::string& token : tokens) {
    if (!token.empty() && lineLength + 1 + token.size() > kFoldAt) {
      out += kCrLf;
      lineLength = 0;
    }
    out += ' ';
    out += token;
    lineLength += 1 + token.size();
  }
  return out + kCrLf;
}

// The tokens of an unstructured text (a subject, a header's value): its words
// as they are, and the run from the first to the last word that must be
// encoded as encoded words. The run is encoded whole, its blanks with it, as
// the blanks between two encoded words vanish when they are read.
std::vector<std::string> TextTokens(std::wstring_view text) {
  const std::vector<std::wstring_view> words = SplitAtBlanks(text);
  const auto first = std::find_if(words.begin(), words.end(), MustEncode);
  const auto last = std::find_if(words.rbegin(), words.rend(), MustEncode).base();
  std::vector<std::string> tokens;
  for (auto w = words.begin(); w != first; ++w) tokens.push_back(ToUtf8(*w));
  if (first == words.end()) return tokens;
  const wchar_t* const runEnd = (last - 1)->data() + (last - 1)->size();
  for (std::string& word : EncodedWords(std::wstring_view(first->data(), static_cast<size_t>(runEnd - first->data()))))
    tokens.push_back(std::move(word));
  for (auto w = last; w != words.end(); ++w) tokens.push_back(ToUtf8(*w));
  return tokens;
}

// The characters of an atom (RFC 5322 3.2.3).
bool IsAtomText(wchar_t c) {
  return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') ||
         std::wstring_view(L"!#$%&'*+-/=?^_`{|}~").find(c) != std::wstring_view::npos;
}

// A display name as the tokens of a phrase: atoms as they are; one quoted
// string (each '"' and '\' escaped once) when it holds specials or blanks a
// reader would not give back; encoded words when it holds non-ASCII
// characters, looks like an encoded word, or is too long for a line.
std::vector<std::string> PhraseTokens(std::wstring_view name) {
  if (IsPrintableAscii(name) && name.find(L"=?") == std::wstring_view::npos) {
    const std::vector<std::wstring_view> words = SplitAtBlanks(name);
    const bool atoms = std::all_of(words.begin(), words.end(), [](std::wstring_view word) {
      return !word.empty() && word.size() <= kLongestWord && std::all_of(word.begin(), word.end(), IsAtomText);
    });
    if (atoms) {
      std::vector<std::string> tokens;
      for (std::wstring_view word : words) tokens.push_back(ToUtf8(word));
      return tokens;
    }
    std::string quoted = "\"";
    for (wchar_t c : name) {
      if (c == L'"' || c == L'\\') quoted += '\\';
      quoted += static_cast<char>(c);
    }
    quoted += '"';
    if (quoted.size() <= kLongestWord) return {quoted};
  }
  return EncodedWords(name);
}

// A list of mailboxes as tokens: "Name <local@domain>," each.
std::vector<std::string> MailboxTokens(const std::vector<TMailAddress>& addresses) {
  std::vector<std::string> tokens;
  for (size_t i = 0; i < addresses.size(); ++i) {
    if (!addresses[i].Name.empty())
      for (std::string& token : PhraseTokens(addresses[i].Name)) tokens.push_back(std::move(token));
    tokens.push_back("<" + ToUtf8(addresses[i].Address) + ">" + (i + 1 < addresses.size() ? "," : ""));
  }
  return tokens;
}

// Extra header fields that hold addresses: written as mailbox lists, their
// names encoded as phrases, so a reader parses them as addresses.
bool IsAddressField(std::wstring_view name) {
  const std::wstring lower = LowerAscii(name);
  return lower == L"from" || lower == L"sender" || lower == L"reply-to" || lower == L"to" || lower == L"cc" ||
         lower == L"bcc";
}

std::string DateHeaderValue() {
  SYSTEMTIME t;
  GetSystemTime(&t);
  static constexpr std::array<const char*, 7> kDays{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr std::array<const char*, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char text[64];
  wsprintfA(text, "%s, %d %s %04d %02d:%02d:%02d +0000", kDays[t.wDayOfWeek % 7], t.wDay, kMonths[(t.wMonth + 11) % 12],
            t.wYear, t.wHour, t.wMinute, t.wSecond);
  return text;
}

std::string MessageIdValue(const TMailAddress& from) {
  std::string domain = "corvane.invalid";
  if (const auto at = from.Address.rfind(L'@'); at != std::wstring::npos && at + 1 < from.Address.size())
    domain = ToUtf8(from.Address.substr(at + 1));
  return "<" + RandomHex(16) + "@" + domain + ">";
}

// The body text in its charset, lines ended by CR LF.
std::string EncodeText(const std::vector<std::wstring>& lines, std::wstring_view charset) {
  const bool latin1 = LowerAscii(charset) == L"iso-8859-1";
  std::string out;
  for (const auto& line : lines) {
    std::wstring_view rest = line;
    for (;;) {
      const size_t end = rest.find_first_of(L"\r\n");
      const std::wstring_view piece = rest.substr(0, end);
      if (latin1) {
        for (wchar_t c : piece) out += c < 256 ? static_cast<char>(c) : '?';
      } else {
        out += ToUtf8(piece);
      }
      out += kCrLf;
      if (end == std::wstring_view::npos) break;
      // CR LF inside a line is one break, not two.
      rest = rest.substr(end + (rest.substr(end, 2) == L"\r\n" ? 2 : 1));
    }
  }
  return out;
}

struct TTextShape {
  bool Ascii = true;
  bool LinesFit = true;  // every line within 998 octets
  bool OnlyCrLf = true;  // no lone CR or LF, no NUL
};

TTextShape ShapeOf(std::string_view data) {
  TTextShape shape;
  size_t lineLength = 0;
  for (size_t i = 0; i < data.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(data[i]);
    if (c >= 128) shape.Ascii = false;
    if (c == 0) shape.OnlyCrLf = false;
    if (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n') {
      ++i;
      lineLength = 0;
      continue;
    }
    if (c == '\r' || c == '\n') shape.OnlyCrLf = false;
    if (++lineLength > kMaxLineOctets) shape.LinesFit = false;
  }
  return shape;
}

// Text as it goes out: unencoded when it may, quoted-printable otherwise.
// Returns the transfer encoding and the encoded data.
std::pair<std::string, std::string> EncodeTextData(const std::string& data, bool allow8Bit) {
  const TTextShape shape = ShapeOf(data);
  if (shape.OnlyCrLf && shape.LinesFit && shape.Ascii) return {"7bit", data};
  if (shape.OnlyCrLf && shape.LinesFit && allow8Bit) return {"8bit", data};
  return {"quoted-printable", EncodeQuotedPrintable(data)};
}

std::string Base64Lines(std::string_view data) {
  const std::string encoded = EncodeBase64(data);
  std::string out;
  for (size_t i = 0; i < encoded.size(); i += 76) out += encoded.substr(i, 76) + kCrLf;
  return out;
}

std::string TextPart(const TMimeTextPart& part, bool allow8Bit) {
  const auto [encoding, data] = EncodeTextData(EncodeText(part.Lines, part.Charset), allow8Bit);
  return "Content-Type: " + ToUtf8(part.ContentType) + "; charset=" + ToUtf8(part.Charset) + kCrLf +
         "Content-Transfer-Encoding: " + encoding + kCrLf + kCrLf + data;
}

std::string Multipart(const std::string& subtype, const std::vector<std::string>& parts) {
  const std::string boundary = "=_corvane_" + RandomHex(12);
  std::string out = "Content-Type: multipart/" + subtype + ";\r\n boundary=\"" + boundary + "\"" + kCrLf + kCrLf;
  out += "This is a multi-part message in MIME format.\r\n";
  for (const auto& part : parts) out += "\r\n--" + boundary + kCrLf + part;
  out += "\r\n--" + boundary + "--" + kCrLf;
  return out;
}

std::string BodyPart(const TMimeMessage& message, bool allow8Bit) {
  if (message.Texts.empty()) return TextPart(TMimeTextPart{}, allow8Bit);
  if (message.Texts.size() == 1) return TextPart(message.Texts.front(), allow8Bit);
  std::vector<std::string> parts;
  for (const auto& text : message.Texts) parts.push_back(TextPart(text, allow8Bit));
  return Multipart("alternative", parts);
}

std::string ReadWholeFile(const std::wstring& path) {
  TFileStream file(path, fmOpenRead | fmShareDenyWrite);
  const int64_t size = file.Size();
  // A mail goes through memory whole; what no server takes is refused here.
  if (size > (int64_t{1} << 31)) throw EFOpenError(Format(_(L"The file %s is too large to be sent."), {path}));
  std::string data(static_cast<size_t>(size), '\0');
  if (size > 0) file.ReadBuffer(data.data(), size);
  return data;
}

std::wstring FileNameOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/:");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// The filename parameter: quoted when it is plain ASCII, RFC 2231 otherwise
// (UTF-8, percent-encoded, in numbered pieces that keep lines short).
std::string FileNameParameter(const std::wstring& name) {
  const bool plain = IsPrintableAscii(name) && name.find_first_of(L"\"\\") == std::wstring::npos && name.size() < 60;
  if (plain) return "filename=\"" + ToUtf8(name) + "\"";
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::vector<std::string> pieces(1);
  for (const unsigned char c : ToUtf8(name)) {
    std::string token;
    if (std::isalnum(c) || std::string_view("!#$&+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos)
      token = static_cast<char>(c);
    else
      token = {'%', kHex[c >> 4], kHex[c & 15]};
    if (pieces.back().size() + token.size() > 60) pieces.emplace_back();
    pieces.back() += token;
  }
  std::string out;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) out += ";\r\n ";
    out += "filename*" + std::to_string(i) + "*=" + (i == 0 ? "utf-8''" : "") + pieces[i];
  }
  return out;
}

// Whether the bytes are UTF-8 (RFC 3629): no overlong forms, no surrogates,
// nothing past U+10FFFF.
bool IsUtf8(std::string_view data) {
  for (size_t i = 0; i < data.size();) {
    const unsigned char c = static_cast<unsigned char>(data[i]);
    size_t length = 0;
    uint32_t min = 0;
    uint32_t code = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      length = 2, min = 0x80, code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3, min = 0x800, code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4, min = 0x10000, code = c & 0x07;
    } else {
      return false;
    }
    if (i + length > data.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(data[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

// The MIME name of the system's ANSI code page, in which Windows programs
// write text files that are neither UTF-8 nor UTF-16.
std::string AnsiCharset() {
  static constexpr std::pair<UINT, const char*> kNames[] = {
      {874, "windows-874"},   {932, "shift_jis"},     {936, "gbk"},           {949, "ks_c_5601-1987"},
      {950, "big5"},          {1250, "windows-1250"}, {1251, "windows-1251"}, {1252, "windows-1252"},
      {1253, "windows-1253"}, {1254, "windows-1254"}, {1255, "windows-1255"}, {1256, "windows-1256"},
      {1257, "windows-1257"}, {1258, "windows-1258"}, {20127, "us-ascii"},    {28591, "iso-8859-1"},
      {65001, "utf-8"},
  };
  const UINT codePage = GetACP();
  for (const auto& [page, name] : kNames)
    if (page == codePage) return name;
  return "windows-" + std::to_string(codePage);
}

bool IsUtf16(std::string_view data) { return data.starts_with("\xFF\xFE") || data.starts_with("\xFE\xFF"); }

bool HasCharset(std::wstring_view type) { return LowerAscii(type).find(L"charset=") != std::wstring::npos; }

// A text attachment's type with the character set of its bytes, which are
// sent as they are: UTF-16 by its byte order mark, else UTF-8 when the bytes
// are valid UTF-8 (with or without a mark), else the ANSI code page. Pure
// ASCII names none. Without it, a reader takes the bytes for US-ASCII.
std::string TextTypeWithCharset(const std::wstring& type, std::string_view data) {
  std::string text = ToUtf8(type);
  if (HasCharset(type)) return text;
  if (IsUtf16(data)) return text + "; charset=utf-16";
  if (ShapeOf(data).Ascii) return text;
  return text + "; charset=" + (IsUtf8(data) ? std::string("utf-8") : AnsiCharset());
}

std::string AttachmentPart(const TMimeAttachment& attachment, bool allow8Bit) {
  const std::string data = ReadWholeFile(attachment.Path);
  const std::wstring name = FileNameOf(attachment.Path);
  const std::wstring type = attachment.ContentType.empty() ? MimeTypeFromFileName(name) : attachment.ContentType;
  if (HasLineBreak(type))
    throw EMailHeaderError(Format(_(L"The field %s holds a line break."), {std::wstring(L"Content-Type")}),
                           L"Content-Type");
  const std::wstring lowerType = LowerAscii(type);
  const std::string contentType = lowerType.starts_with(L"text/") ? TextTypeWithCharset(type, data) : ToUtf8(type);
  std::string encoding;
  std::string body;
  // Plain text goes as text where it can; UTF-16 holds NUL bytes, which lines
  // of text are not meant for.
  if (lowerType.starts_with(L"text/plain") && !IsUtf16(data)) {
    std::tie(encoding, body) = EncodeTextData(data, allow8Bit);
  } else {
    encoding = "base64";
    body = Base64Lines(data);
  }
  if (!body.empty() && !body.ends_with(kCrLf)) body += kCrLf;
  return "Content-Type: " + contentType + kCrLf + "Content-Transfer-Encoding: " + encoding + kCrLf +
         "Content-Disposition: attachment;\r\n " + FileNameParameter(name) + kCrLf + kCrLf + body;
}

bool HasExtraHeader(const TMimeMessage& message, std::wstring_view name) {
  const std::wstring lower = LowerAscii(name);
  return std::any_of(message.ExtraHeaders.begin(), message.ExtraHeaders.end(),
                     [&](const auto& header) { return LowerAscii(header.first) == lower; });
}

}  // namespace

TMailAddress ParseMailAddress(std::wstring_view Text) {
  const std::wstring_view entry = Trim(Text);
  // The last "<" outside quoted strings opens the address when ">" ends the entry.
  size_t open = std::wstring_view::npos;
  bool quoted = false;
  for (size_t i = 0; i < entry.size(); ++i) {
    if (quoted && entry[i] == L'\\') {
      ++i;
    } else if (entry[i] == L'"') {
      quoted = !quoted;
    } else if (!quoted && entry[i] == L'<') {
      open = i;
    }
  }
  if (open == std::wstring_view::npos || entry.back() != L'>') return {L"", std::wstring(entry)};
  // The name: quoted strings unquoted, the rest as it stands.
  const std::wstring_view phrase = Trim(entry.substr(0, open));
  std::wstring name;
  quoted = false;
  for (size_t i = 0; i < phrase.size(); ++i) {
    if (quoted && phrase[i] == L'\\' && i + 1 < phrase.size()) {
      name += phrase[++i];
    } else if (phrase[i] == L'"') {
      quoted = !quoted;
    } else {
      name += phrase[i];
    }
  }
  return {name, std::wstring(Trim(entry.substr(open + 1, entry.size() - open - 2)))};
}

std::vector<TMailAddress> ParseMailAddressList(std::wstring_view Text) {
  std::vector<TMailAddress> addresses;
  const auto add = [&](std::wstring_view entry) {
    if (!Trim(entry).empty()) addresses.push_back(ParseMailAddress(entry));
  };
  bool quoted = false;
  bool angled = false;
  size_t start = 0;
  for (size_t i = 0; i < Text.size(); ++i) {
    const wchar_t c = Text[i];
    if (quoted && c == L'\\') {
      ++i;
    } else if (c == L'"' && !angled) {
      quoted = !quoted;
    } else if (!quoted && (c == L'<' || c == L'>')) {
      angled = c == L'<';
    } else if (c == L',' && !quoted && !angled) {
      add(Text.substr(start, i - start));
      start = i + 1;
    }
  }
  add(Text.substr(std::min(start, Text.size())));
  return addresses;
}

std::vector<TMailAddress> ParseMailAddresses(const std::vector<std::wstring>& Entries) {
  std::vector<TMailAddress> addresses;
  for (const std::wstring& entry : Entries) addresses.push_back(ParseMailAddress(entry));
  return addresses;
}

void CheckMimeMessage(const TMimeMessage& Message) {
  CheckAddress(Message.From, L"From");
  for (const auto& [list, field] : {std::pair{&Message.To, L"To"}, {&Message.Cc, L"Cc"}, {&Message.Bcc, L"Bcc"}})
    for (const auto& address : *list) CheckAddress(address, field);
  CheckNoLineBreak(Message.Subject, L"Subject");
  for (const auto& [name, value] : Message.ExtraHeaders) {
    if (!IsFieldName(name)) throw EMailHeaderError(Format(_(L"\"%s\" is no header field name."), {name}), name);
    CheckNoLineBreak(value, name);
    if (!IsAddressField(name)) continue;
    const std::vector<TMailAddress> addresses = ParseMailAddressList(value);
    if (addresses.empty())
      throw EMailHeaderError(Format(_(L"The field %s holds an address that cannot be used: \"%s\""), {name, value}),
                             name);
    for (const auto& address : addresses) CheckAddress(address, name);
  }
  for (const auto& attachment : Message.Attachments) CheckNoLineBreak(attachment.ContentType, L"Content-Type");
}

std::string BuildMimeMessage(const TMimeMessage& Message, const TMimeOptions& Options) {
  CheckMimeMessage(Message);
  std::string out;
  if (!HasExtraHeader(Message, L"Date")) out += FieldLine("Date", {DateHeaderValue()});
  out += FieldLine("From", MailboxTokens({Message.From}));
  if (!Message.To.empty()) out += FieldLine("To", MailboxTokens(Message.To));
  if (!Message.Cc.empty()) out += FieldLine("Cc", MailboxTokens(Message.Cc));
  out += FieldLine("Subject", TextTokens(Message.Subject));
  if (!HasExtraHeader(Message, L"Message-ID")) out += FieldLine("Message-ID", {MessageIdValue(Message.From)});
  if (Message.Priority != mpNormal) {
    static constexpr std::array<const char*, 5> kPriorities{"1 (Highest)", "2 (High)", "3 (Normal)", "4 (Low)",
                                                            "5 (Lowest)"};
    out += FieldLine("X-Priority", {kPriorities[static_cast<size_t>(Message.Priority) % kPriorities.size()]});
  }
  for (const auto& [name, value] : Message.ExtraHeaders) {
    const std::string field = ToUtf8(name);
    out += FieldLine(field, IsAddressField(name) ? MailboxTokens(ParseMailAddressList(value)) : TextTokens(value));
  }
  out += "MIME-Version: 1.0\r\n";

  const std::string body = BodyPart(Message, Options.Allow8Bit);
  if (Message.Attachments.empty()) return out + body;
  std::vector<std::string> parts{body};
  for (const auto& attachment : Message.Attachments) parts.push_back(AttachmentPart(attachment, Options.Allow8Bit));
  return out + Multipart("mixed", parts);
}

std::wstring MimeTypeFromFileName(std::wstring_view FileName) {
  static constexpr std::array<std::pair<const wchar_t*, const wchar_t*>, 24> kTypes{{
      {L"txt", L"text/plain"},
      {L"log", L"text/plain"},
      {L"ini", L"text/plain"},
      {L"csv", L"text/csv"},
      {L"htm", L"text/html"},
      {L"html", L"text/html"},
      {L"xml", L"text/xml"},
      {L"rtf", L"application/rtf"},
      {L"pdf", L"application/pdf"},
      {L"zip", L"application/zip"},
      {L"gz", L"application/gzip"},
      {L"7z", L"application/x-7z-compressed"},
      {L"json", L"application/json"},
      {L"doc", L"application/msword"},
      {L"xls", L"application/vnd.ms-excel"},
      {L"docx", L"application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
      {L"xlsx", L"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {L"jpg", L"image/jpeg"},
      {L"jpeg", L"image/jpeg"},
      {L"png", L"image/png"},
      {L"gif", L"image/gif"},
      {L"bmp", L"image/bmp"},
      {L"svg", L"image/svg+xml"},
      {L"ico", L"image/x-icon"},
  }};
  const size_t dot = FileName.find_last_of(L".\\/:");
  if (dot == std::wstring_view::npos || FileName[dot] != L'.') return L"application/octet-stream";
  const std::wstring extension = LowerAscii(FileName.substr(dot + 1));
  for (const auto& [ext, type] : kTypes)
    if (extension == ext) return type;
  return L"application/octet-stream";
}

std::string EncodeBase64(std::string_view Data) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((Data.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < Data.size(); i += 3) {
    const uint32_t v = (static_cast<unsigned char>(Data[i]) << 16) | (static_cast<unsigned char>(Data[i + 1]) << 8) |
                       static_cast<unsigned char>(Data[i + 2]);
    out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], kAlphabet[v & 63]};
  }
  if (i + 1 == Data.size()) {
    const uint32_t v = static_cast<unsigned char>(Data[i]) << 16;
    out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == Data.size()) {
    const uint32_t v = (static_cast<unsigned char>(Data[i]) << 16) | (static_cast<unsigned char>(Data[i + 1]) << 8);
    out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], '='};
  }
  return out;
}

std::string DecodeBase64(std::string_view Text) {
  const auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  if (Text.size() % 4 != 0) throw EConvertError(_(L"The base64 text has a wrong length."));
  std::string out;
  for (size_t i = 0; i < Text.size(); i += 4) {
    const bool last = i + 4 == Text.size();
    const int padding = last ? (Text[i + 3] == '=') + (Text[i + 2] == '=' && Text[i + 3] == '=') : 0;
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
      const int d = k >= 4 - padding ? 0 : value(Text[i + static_cast<size_t>(k)]);
      if (d < 0) throw EConvertError(_(L"The base64 text holds a character outside its alphabet."));
      v = (v << 6) | static_cast<uint32_t>(d);
    }
    out += static_cast<char>(v >> 16);
    if (padding < 2) out += static_cast<char>((v >> 8) & 255);
    if (padding < 1) out += static_cast<char>(v & 255);
  }
  return out;
}

std::string EncodeQuotedPrintable(std::string_view Text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  size_t column = 0;
  const auto put = [&](std::string_view token) {
    // A soft break keeps the line, "=" included, within 76 characters.
    if (column + token.size() > 75) {
      out += "=\r\n";
      column = 0;
    }
    out += token;
    column += token.size();
  };
  for (size_t i = 0; i < Text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(Text[i]);
    if (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') {
      out += kCrLf;
      column = 0;
      ++i;
      continue;
    }
    const bool atLineEnd = i + 1 == Text.size() || (Text[i + 1] == '\r' && i + 2 < Text.size() && Text[i + 2] == '\n');
    const bool literal = (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !atLineEnd);
    // A "." starting a line is left to dot-stuffing; "From " is not our concern.
    if (literal) {
      const char ch = static_cast<char>(c);
      put(std::string_view(&ch, 1));
    } else {
      const char token[3] = {'=', kHex[c >> 4], kHex[c & 15]};
      put(std::string_view(token, 3));
    }
  }
  return out;
}
