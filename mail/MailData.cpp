/*
 * Reads and writes a task's mail settings as the keys of one ini section, and turns the comma
 * lists of recipients and attachments into their parts and back. ReadMailData collects every key
 * into a fresh record, replaces ordinals outside their ranges with defaults, upgrades two older
 * key combinations, and only then overwrites the caller's record. WriteMailData checks the
 * passwords and the attachment count and encodes both passwords before it erases the section, so a
 * refused record leaves the file object untouched. Passwords are encoded with StoredPasswordKey
 * and stored as text.
 */
#include "mail/MailData.h"

#include <windows.h>

#include <algorithm>

#include "foundation/StringUtils.h"
#include "platform/Format.h"
#include "platform/Gettext.h"
#include "platform/MemIniFile.h"
#include "platform/SysUtils.h"

namespace {

// The keys of the section.
constexpr std::wstring_view kSMTP = L"SMTP", kPort = L"Port", kUsername = L"Username", kPassword = L"Password",
                            kSender = L"Sender", kReplyTo = L"ReplyTo", kRecipients = L"Recipients",
                            kSubject = L"Subject", kUseTLS = L"UseTLS", kAttachLog = L"AttachLog",
                            kSendLog = L"SendLog", kAsZip = L"AsZip", kEncrypt = L"Encrypt",
                            kAttachment = L"Attachment";

// These markers are the first character of a stored recipient piece; SplitRecipients and
// JoinRecipients both depend on them, so changing one changes the stored form.
constexpr wchar_t kOnErrorMark = L'#';
constexpr wchar_t kNeverMark = L'*';

// A stored password is base-85 text: ASCII on both sides.
std::string Narrow(std::wstring_view Text) {
  std::string narrow;
  narrow.reserve(Text.size());
  // Each character becomes exactly one byte; any character at or above 0x80 becomes '?' instead of
  // being dropped.
  for (wchar_t c : Text) narrow += c < 0x80 ? static_cast<char>(c) : '?';
  return narrow;
}

// Each byte becomes the character with the same code value, which matches Narrow for the ASCII
// text the encoder produces.
std::wstring Widen(std::string_view Text) { return std::wstring(Text.begin(), Text.end()); }

// An ordinal as stored, or Default outside 0..Last: a hand-edited or damaged
// file never gives a value the enumeration does not have.
template <typename T>
T ReadOrdinal(const TMemIniFile& IniFile, std::wstring_view Section, std::wstring_view Key, T Last, T Default) {
  const int value = IniFile.ReadInteger(Section, Key, static_cast<int>(Default));
  // For example, a stored -1, or any value above Last, reads as Default.
  return value >= 0 && value <= static_cast<int>(Last) ? static_cast<T>(value) : Default;
}

std::string EncodeStored(std::string_view Ansi) {
  // An empty password is stored as an empty value, which ReadMailData takes as no password,
  // instead of being encoded.
  return Ansi.empty() ? std::string() : EncodePassword(StoredPasswordKey(), Ansi, kMaxMailPasswordLength, false);
}

// The pieces of a comma list cut at the commas outside double quotes, as
// they stand (quotes kept), blanks around them removed.
std::vector<std::wstring> RawPieces(std::wstring_view Text) {
  std::vector<std::wstring> pieces;
  std::wstring piece;
  bool quoted = false;
  for (wchar_t c : Text) {
    // A quote toggles the quoted state and stays in the piece, so the text "C:\a, b.txt", log.txt
    // gives two pieces: the quoted path and log.txt.
    if (c == L'"') quoted = !quoted;
    if (c == L',' && !quoted) {
      pieces.emplace_back(Trim(piece));
      piece.clear();
    } else {
      piece += c;
    }
  }
  // The last piece has no comma after it, so it is added after the loop; empty pieces, as from
  // ",," or a trailing comma, are then removed.
  pieces.emplace_back(Trim(piece));
  std::erase_if(pieces, [](const std::wstring& p) { return p.empty(); });
  return pieces;
}

std::wstring Unquoted(const std::wstring& Piece) {
  // Only a piece of two or more characters that starts with a quote is unquoted; any other piece
  // is returned as it stands. ReadNextQuotedStr gets a copy because it takes a modifiable string.
  if (Piece.size() < 2 || Piece.front() != L'"') return Piece;
  std::wstring rest = Piece;
  return ReadNextQuotedStr(rest, L',', L'"');
}

}  // namespace

TMailData DefaultMailData() { return {}; }

TPasswordCheck CheckMailPassword(std::wstring_view Password, std::string& Ansi) {
  return PasswordToAnsi(Password, kMaxMailPasswordLength, Ansi);
}

void ReadMailData(const TMemIniFile& IniFile, std::wstring_view Section, TMailData& MailData) {
  // The keys are read into a local record, so MailData is replaced only once every key has been
  // read.
  const TMailData defaults = DefaultMailData();
  TMailData data;
  data.SMTP = IniFile.ReadString(Section, kSMTP, L"");
  data.Port = IniFile.ReadInteger(Section, kPort, defaults.Port);
  data.Username = IniFile.ReadString(Section, kUsername, L"");
  const std::wstring password = IniFile.ReadString(Section, kPassword, L"");
  if (!password.empty()) data.Password = PasswordFromAnsi(DecodePassword(StoredPasswordKey(), Narrow(password), false));
  data.Sender = IniFile.ReadString(Section, kSender, L"");
  data.ReplyTo = IniFile.ReadString(Section, kReplyTo, L"");
  data.Recipients = IniFile.ReadString(Section, kRecipients, L"");
  data.Subject = IniFile.ReadString(Section, kSubject, L"");
  data.SecureMode = ReadOrdinal(IniFile, Section, kUseTLS, stImplicit, defaults.SecureMode);
  data.LogMode = ReadOrdinal(IniFile, Section, kAttachLog, mmError, defaults.LogMode);
  const bool sendLog = IniFile.ReadBool(Section, kSendLog, false);
  data.ZipMode = ReadOrdinal(IniFile, Section, kAsZip, zmEncrypt, defaults.ZipMode);
  const std::wstring key = IniFile.ReadString(Section, kEncrypt, L"");
  if (!key.empty()) data.CryptKey = DecodePassword(StoredPasswordKey(), Narrow(key), false);

  // A file with the older SendLog key set upgrades mmNone to mmAlways; an explicit mmError is
  // kept.
  if (sendLog && data.LogMode == mmNone) data.LogMode = mmAlways;
  // Encryption with no zip password falls back to a plain zip.
  if (data.ZipMode == zmEncrypt && data.CryptKey.empty()) data.ZipMode = zmYes;

  std::vector<std::wstring> stored;
  // Only Attachment0 to Attachment9 are read, and gaps are skipped: Attachment0 and Attachment2
  // give a two-item list.
  for (int n = 0; n < kMaxMailAttachments; ++n) {
    std::wstring piece = IniFile.ReadString(Section, std::wstring(kAttachment) + std::to_wstring(n), L"");
    if (!piece.empty()) stored.push_back(std::move(piece));
  }
  for (size_t i = 0; i < stored.size(); ++i) {
    // The pieces keep their quotes, which is the form SplitAttachments expects.
    if (i) data.Attachments += L',';
    data.Attachments += stored[i];
  }
  MailData = std::move(data);
}

void WriteMailData(TMemIniFile& IniFile, std::wstring_view Section, const TMailData& MailData) {
  // Everything that can be refused is checked before the section goes.
  std::string password;
  if (const TPasswordCheck check = CheckMailPassword(MailData.Password, password); check != pcOk)
    throw EMailDataError(_(L"Mail password: ") + PasswordCheckText(check, kMaxMailPasswordLength));
  if (MailData.CryptKey.size() > static_cast<size_t>(kMaxMailPasswordLength))
    throw EMailDataError(_(L"Zip password: ") + PasswordCheckText(pcTooLong, kMaxMailPasswordLength));
  // The count uses the same split as the stored keys, so a quoted path that holds a comma counts
  // once.
  const std::vector<std::wstring> attachments = RawPieces(MailData.Attachments);
  if (attachments.size() > static_cast<size_t>(kMaxMailAttachments))
    throw EMailDataError(
        Format(_(L"Too many attachments: %u (at most %u)"),
               {static_cast<unsigned>(attachments.size()), static_cast<unsigned>(kMaxMailAttachments)}));
  // Encoding happens before EraseSection, so nothing is erased unless every check has passed.
  const std::wstring storedPassword = Widen(EncodeStored(password));
  const std::wstring storedKey = Widen(EncodeStored(MailData.CryptKey));
  // Once encoded, the plain ANSI password bytes are overwritten.
  SecureZeroMemory(password.data(), password.size());

  IniFile.EraseSection(Section);
  IniFile.WriteString(Section, kSMTP, MailData.SMTP);
  IniFile.WriteInteger(Section, kPort, MailData.Port);
  IniFile.WriteString(Section, kUsername, MailData.Username);
  IniFile.WriteString(Section, kPassword, storedPassword);
  IniFile.WriteString(Section, kSender, MailData.Sender);
  IniFile.WriteString(Section, kReplyTo, MailData.ReplyTo);
  IniFile.WriteString(Section, kRecipients, MailData.Recipients);
  IniFile.WriteString(Section, kSubject, MailData.Subject);
  IniFile.WriteInteger(Section, kUseTLS, MailData.SecureMode);
  IniFile.WriteInteger(Section, kAttachLog, MailData.LogMode);
  IniFile.DeleteKey(Section, kSendLog);
  IniFile.WriteInteger(Section, kAsZip, MailData.ZipMode);
  IniFile.WriteString(Section, kEncrypt, storedKey);
  // Keys are numbered from 0 without gaps, in list order.
  for (size_t n = 0; n < attachments.size(); ++n)
    IniFile.WriteString(Section, std::wstring(kAttachment) + std::to_wstring(n), attachments[n]);
}

std::vector<TMailRecipient> SplitRecipients(std::wstring_view Text) {
  std::vector<TMailRecipient> recipients;
  std::wstring rest(Text);
  while (!rest.empty()) {
    // Recipients are cut at every comma, without regard to quotes, unlike attachments.
    std::wstring piece = ReadNextStr(rest, L',');
    if (piece.empty()) continue;
    TMailRecipient recipient{piece, rmAlways};
    if (piece.front() == kOnErrorMark || piece.front() == kNeverMark) {
      recipient.Mark = piece.front() == kOnErrorMark ? rmOnError : rmNever;
      recipient.Address = piece.substr(1);
    }
    recipients.push_back(std::move(recipient));
  }
  return recipients;
}

std::wstring JoinRecipients(const std::vector<TMailRecipient>& Recipients) {
  std::wstring text;
  for (const TMailRecipient& recipient : Recipients) {
    if (!text.empty()) text += L',';
    // Marks are written back in front of the address, so JoinRecipients reverses SplitRecipients.
    if (recipient.Mark == rmOnError) text += kOnErrorMark;
    if (recipient.Mark == rmNever) text += kNeverMark;
    text += recipient.Address;
  }
  return text;
}

std::vector<std::wstring> SplitAttachments(std::wstring_view Text) {
  std::vector<std::wstring> paths;
  for (const std::wstring& piece : RawPieces(Text)) {
    std::wstring path = Unquoted(piece);
    if (!path.empty()) paths.push_back(std::move(path));
  }
  return paths;
}

std::wstring JoinAttachments(const std::vector<std::wstring>& Paths) {
  std::wstring text;
  for (const std::wstring& path : Paths) {
    // Empty paths are skipped so that they cannot produce empty pieces between commas.
    if (path.empty()) continue;
    if (!text.empty()) text += L',';
    // A path containing a blank, comma or quote is quoted, so RawPieces keeps it in one piece.
    text += QuoteIfNeeded(path, L" ,\"");
  }
  return text;
}

int AddAttachments(std::vector<std::wstring>& List, const std::vector<std::wstring>& Paths) {
  int leftOut = 0;
  for (const std::wstring& path : Paths) {
    // For example, with 9 entries in List and 3 paths, one path is added and 2 is returned.
    if (static_cast<int>(List.size()) < kMaxMailAttachments)
      List.push_back(path);
    else
      ++leftOut;
  }
  return leftOut;
}

std::wstring AttachmentLimitText() {
  return Format(_(L"The maximum number of attachments is %u!"), {static_cast<unsigned>(kMaxMailAttachments)});
}

std::wstring AttachmentsLeftOutText(int Added, int Chosen) {
  return Format(
      _(L"Only %u of the %u chosen files were attached: the maximum number of attachments is %u!"),
      {static_cast<unsigned>(Added), static_cast<unsigned>(Chosen), static_cast<unsigned>(kMaxMailAttachments)});
}
