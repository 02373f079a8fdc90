#pragma once
// The message the mail client sends, built in MIME form: RFC 5322 headers
// with Date and Message-ID, text parts and file attachments (RFC 2045), words
// of non-ASCII text in headers (RFC 2047) and attachment names (RFC 2231).
// Header values are checked before anything is built, so a line break smuggled
// into a subject or an address never becomes a header of its own.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Exceptions.h"

// A header value that would break the message: Field names it ("Subject",
// "To", an extra header's name).
class EMailHeaderError : public Exception {
public:
  EMailHeaderError(std::wstring message, std::wstring field);
  const std::wstring& Field() const noexcept { return FField; }

private:
  std::wstring FField;
};

struct TMailAddress {
  std::wstring Name;     // display name, may be empty
  std::wstring Address;  // local@domain
};

enum TMessagePriority { mpHighest, mpHigh, mpNormal, mpLow, mpLowest };

// One text part: its type ("text/plain", "text/html"), the charset its lines
// go out in ("utf-8", or "iso-8859-1" where characters outside it become
// "?"), and the lines.
struct TMimeTextPart {
  std::wstring ContentType = L"text/plain";
  std::wstring Charset = L"utf-8";
  std::vector<std::wstring> Lines;
};

// A file sent along. An empty ContentType takes the type of the file name's
// extension (MimeTypeFromFileName).
struct TMimeAttachment {
  std::wstring Path;
  std::wstring ContentType;
};

struct TMimeMessage {
  TMailAddress From;
  std::vector<TMailAddress> To, Cc, Bcc;  // Bcc goes into the envelope only
  std::wstring Subject;
  TMessagePriority Priority = mpNormal;
  // Further header fields in order; a "Date" or "Message-ID" among them takes
  // the place of the one the builder would make.
  std::vector<std::pair<std::wstring, std::wstring>> ExtraHeaders;
  // One part is the body; several are alternatives of one another (the
  // simplest first); none gives an empty text/plain body.
  std::vector<TMimeTextPart> Texts;
  std::vector<TMimeAttachment> Attachments;
};

struct TMimeOptions {
  // The server takes 8bit bodies (8BITMIME): text whose lines all fit into
  // 998 octets goes out unencoded; otherwise quoted-printable.
  bool Allow8Bit = false;
};

// One mailbox as a user types it: "local@domain", "<local@domain>",
// "Name <local@domain>" or "\"Doe, John\" <local@domain>". Whatever stands
// before the last "<" outside quotes is the name, commas included, its quoted
// strings unquoted (\" and \\ read as the characters). Blanks around the
// entry, the name and the address are dropped. Nothing is refused here:
// CheckMimeMessage does that.
TMailAddress ParseMailAddress(std::wstring_view Text);
// A comma-separated list of mailboxes as a user types it, split only at
// commas outside quoted strings and angle brackets; empty entries are dropped.
std::vector<TMailAddress> ParseMailAddressList(std::wstring_view Text);
// The entries of a list kept one by one (a dialog's list box, a stored list):
// each entry is one mailbox, so a comma in a name never splits it.
std::vector<TMailAddress> ParseMailAddresses(const std::vector<std::wstring>& Entries);

// Raises EMailHeaderError for the first field holding CR or LF, an address
// with blanks, "<", ">", non-ASCII characters or without a domain ("@" with
// text on both sides), or an extra header name that is no RFC 5322 field
// name. Extra headers that hold addresses (Sender, Reply-To and the like) are
// checked as address lists. Send and build call it first.
void CheckMimeMessage(const TMimeMessage& Message);

// The whole message, lines ended by CR LF, ready for DATA before
// dot-stuffing. Every header line keeps within 78 characters where a blank
// lets it fold; a word that cannot fold, or that a reader would take for an
// encoded word, goes out as encoded words, so a reader shows each text as it
// was given. A text attachment names the character set of its bytes. Reads
// the attachments (EFOpenError when one cannot be read) and raises
// EMailHeaderError as CheckMimeMessage does.
std::string BuildMimeMessage(const TMimeMessage& Message, const TMimeOptions& Options);

// The MIME type of a file name's extension ("report.pdf": "application/pdf");
// "application/octet-stream" for an unknown one.
std::wstring MimeTypeFromFileName(std::wstring_view FileName);

// The codecs of the builder, also used by the SMTP dialogue.
std::string EncodeBase64(std::string_view Data);
// Raises EConvertError for characters outside the alphabet or a bad length.
std::string DecodeBase64(std::string_view Text);
// Quoted-printable of text whose lines end in CR LF (RFC 2045 6.7): soft line
// breaks keep every line within 76 characters.
std::string EncodeQuotedPrintable(std::string_view Text);
