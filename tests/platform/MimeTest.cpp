// The mail library's codecs and message builder: base64, quoted-printable,
// header words, the DATA block, SASL answers, and the refusal of header
// values that would smuggle in lines of their own.
#include "platform/Mime.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Sasl.h"
#include "platform/SmtpClient.h"
#include "platform/TextCodec.h"
#include "tests/support/TestSupport.h"

namespace {

// Undoes quoted-printable, so the tests compare what a reader gets back.
std::string DecodeQp(const std::string& text) {
  // An "=" followed by CRLF is a soft line break and is dropped. Otherwise the two hex digits
  // after "=" give one byte, so "=C3" becomes 0xC3. The i += 2 and the loop's ++i step past all
  // three characters. Every other character is copied as it is.
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '=') {
      out += text[i];
      continue;
    }
    if (text.compare(i + 1, 2, "\r\n") == 0) {
      i += 2;
      continue;
    }
    out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
    i += 2;
  }
  return out;
}

// Splits on CRLF only, dropping it, so a lone CR or LF stays inside a line. A trailing piece
// without CRLF is kept, but text ending in CRLF yields no empty last line. For example, "a\r\nb"
// gives "a" and "b", while "a\r\n" gives only "a".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// The value of a header (unfolded) in a built message, or "" when missing.
std::string Header(const std::string& message, const std::string& name) {
  // Only the head before the first empty line is searched.
  const std::string head = message.substr(0, message.find("\r\n\r\n"));
  std::string value;
  bool in = false;
  for (const auto& line : Lines(head)) {
    // A line starting with a blank or tab continues the header, and its leading blank is kept in
    // the value.
    if (in && (line.starts_with(" ") || line.starts_with("\t"))) {
      value += line;
      continue;
    }
    in = line.size() > name.size() && line.compare(0, name.size() + 1, name + ":") == 0;
    // Once a non-empty value has been read, the next unrelated line ends the search.
    if (in)
      value = line.substr(name.size() + 2);
    else if (!value.empty())
      break;
  }
  return value;
}

// Joins RFC 2047 words "=?UTF-8?B?...?=" back into text.
std::string DecodeWords(const std::string& value) {
  // Only the "=?UTF-8?B?" form is recognised; 10 is its length. Whitespace between two encoded
  // words is dropped, while other text is kept. So "=?UTF-8?B?w4Q=?= =?UTF-8?B?cmdlcg==?=" reads
  // back as "Ärger".
  std::string out;
  size_t pos = 0;
  bool lastWasWord = false;
  while (pos < value.size()) {
    const size_t start = value.find("=?UTF-8?B?", pos);
    std::string between = value.substr(pos, start == std::string::npos ? std::string::npos : start - pos);
    // Whitespace is skipped only when it follows a word and nothing but whitespace lies before the
    // next one.
    if (!(lastWasWord && between.find_first_not_of(" \t\r\n") == std::string::npos)) out += between;
    if (start == std::string::npos) break;
    const size_t end = value.find("?=", start + 10);
    out += DecodeBase64(value.substr(start + 10, end - start - 10));
    pos = end + 2;
    lastWasWord = true;
  }
  return out;
}

TEST(Base64Test, EncodesTheRfcVectorsAndDecodesThemBack) {
  // The RFC 4648 vectors cover both padding lengths. The last case holds a zero byte and high
  // bytes, and its 3 bytes make 4 characters with no padding.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\0\xff\x80", 3), "AP+A"},
  };
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(EncodeBase64(plain), encoded);
    EXPECT_EQ(DecodeBase64(encoded), plain) << encoded;
  }
}

TEST(Base64Test, RefusesTextOutsideItsAlphabetOrLength) {
  // The inputs are, in order: a length that is not a multiple of 4, data after padding, padding
  // first, three padding characters, a character outside the alphabet, and a blank inside.
  for (const char* text : {"Zg=", "Zg=a", "=Zg=", "Z===", "Zm9v!A==", "Zm 9"})
    EXPECT_THROW(DecodeBase64(text), EConvertError) << text;
}

TEST(QuotedPrintableTest, KeepsLinesShortAndDecodesToTheSameBytes) {
  // The cases are: a 200-character line that must be soft-broken, blanks and tabs before a line
  // end that must be encoded, a literal "=", UTF-8 bytes, lone LF and CR, and 80 high bytes that
  // each become three characters.
  const std::string cases[] = {
      "plain line\r\n",
      std::string(200, 'a') + "\r\nnext\r\n",
      "trailing blank \r\ntab\t\r\n",
      "equals = sign and \xc3\xa4\xc3\xb6\xc3\xbc\r\n",
      "lone\nline feed and lone\rreturn",
      std::string(80, '\xe4'),
  };
  for (const auto& text : cases) {
    const std::string encoded = EncodeQuotedPrintable(text);
    EXPECT_EQ(DecodeQp(encoded), text);
    // Raw CR or LF inside a line would fail the printable check. So lone line ends must be encoded
    // to round-trip.
    for (const auto& line : Lines(encoded)) {
      EXPECT_LE(line.size(), 76u) << line;
      EXPECT_TRUE(line.empty() || (line.back() != ' ' && line.back() != '\t')) << line;
      for (unsigned char c : line) EXPECT_TRUE(c >= 32 && c < 127) << line;
    }
  }
}

// Each case becomes the subject of a built message. The subject must be all ASCII, decode back to
// the text's UTF-8, and keep every header line within 78 characters.
TEST(HeaderTextTest, EncodesNonAsciiRunsAsWordsThatReadBack) {
  const std::wstring cases[] = {
      L"Plain ASCII stays",
      L"Sicherung fertig: Jörg Müller",
      L"Ärger",
      L"日本語のテスト with a long tail of text that goes past one encoded word easily",
      std::wstring(L"emoji \U0001F600 inside"),
      // What a reader would decode is encoded itself, so it shows as typed.
      L"=?UTF-8?B?SGFsbG8=?= Bericht",
      // A word too long for any line goes out as encoded words, which fold.
      std::wstring(1100, L'x'),
      L"before " + std::wstring(300, L'ä') + L" after",
      L"runs  of   blanks stay",
  };
  // The message built with the text as its subject.
  const auto built = [](const std::wstring& Text) {
    TMimeMessage m;
    m.From.Address = L"a@example.org";
    m.Subject = Text;
    return BuildMimeMessage(m, {});
  };
  for (const auto& text : cases) {
    const std::string message = built(text);
    const std::string subject = Header(message, "Subject");
    for (unsigned char c : subject) EXPECT_TRUE(c < 128) << subject;
    // DecodeWords drops whitespace between two encoded words. So any blank needed between encoded
    // runs must sit inside a word for this to pass.
    EXPECT_EQ(DecodeWords(subject), ToUtf8(text)) << subject;
    for (const auto& line : Lines(message.substr(0, message.find("\r\n\r\n")))) EXPECT_LE(line.size(), 78u) << line;
  }
  // Text that needs no encoding goes out unchanged.
  EXPECT_EQ(Header(built(L"Plain ASCII stays"), "Subject"), "Plain ASCII stays");
  const std::string lookAlike = Header(built(L"=?UTF-8?B?SGFsbG8=?= Bericht"), "Subject");
  EXPECT_TRUE(lookAlike.ends_with("?= Bericht")) << lookAlike;
  // The look-alike text is itself encoded, so its base64 part does not appear as typed, and only
  // the plain " Bericht" follows the last word.
  EXPECT_EQ(lookAlike.find("SGFsbG8"), std::string::npos) << lookAlike;
}

// A single entry never splits. An unquoted comma stays in the name, quoted strings lose their
// quotes and backslash escapes, angle brackets inside quotes belong to the name, and a bare word
// with no "<" becomes the address.
TEST(MailAddressTest, OneEntryIsOneMailboxWhateverItsNameHolds) {
  struct TCase {
    const wchar_t* Text;
    TMailAddress Expected;
  };
  const TCase cases[] = {
      {L"a@x.org", {L"", L"a@x.org"}},
      {L"  <a@x.org> ", {L"", L"a@x.org"}},
      {L"Jörg Müller <jm@x.org>", {L"Jörg Müller", L"jm@x.org"}},
      {L"\"Doe, John\" <jd@x.org>", {L"Doe, John", L"jd@x.org"}},
      {L"Doe, John <jd@x.org>", {L"Doe, John", L"jd@x.org"}},
      {L"\"Doe, John \\\"JD\\\"\" <jd@x.org>", {L"Doe, John \"JD\"", L"jd@x.org"}},
      {L"\"\\\"A, B\\\" C\" <ab@x.org>", {L"\"A, B\" C", L"ab@x.org"}},
      {L"\"Back\\\\slash\" <b@x.org>", {L"Back\\slash", L"b@x.org"}},
      {L"\"a <b>\" <c@x.org>", {L"a <b>", L"c@x.org"}},
      {L"Doe", {L"", L"Doe"}},
  };
  for (const TCase& c : cases) {
    const TMailAddress got = ParseMailAddress(c.Text);
    EXPECT_EQ(got.Name, c.Expected.Name) << ToUtf8(c.Text);
    EXPECT_EQ(got.Address, c.Expected.Address) << ToUtf8(c.Text);
  }
}

TEST(MailAddressTest, AListSplitsOnlyOutsideQuotesAndAngleBrackets) {
  struct TCase {
    const wchar_t* Text;
    std::vector<TMailAddress> Expected;
  };
  const TCase cases[] = {
      {L"", {}},
      {L" , ,", {}},
      {L"a@x.org", {{L"", L"a@x.org"}}},
      {L" a@x.org ,b@y.org,", {{L"", L"a@x.org"}, {L"", L"b@y.org"}}},
      {L"<bare@x.org>", {{L"", L"bare@x.org"}}},
      {L"Jörg <j@x.org>, \"Doe, Jane\" <jane@y.org>", {{L"Jörg", L"j@x.org"}, {L"Doe, Jane", L"jane@y.org"}}},
      {L"\"Doe, John \\\"JD\\\"\" <jd@x.org>, ops@x.org", {{L"Doe, John \"JD\"", L"jd@x.org"}, {L"", L"ops@x.org"}}},
      {L"\"\\\"A, B\\\" C\" <ab@x.org>", {{L"\"A, B\" C", L"ab@x.org"}}},
      {L"<odd,but@x.org>, b@y.org", {{L"", L"odd,but@x.org"}, {L"", L"b@y.org"}}},
      // Typed without quotes, a comma is where the list splits.
      {L"Doe, John <jd@x.org>", {{L"", L"Doe"}, {L"John", L"jd@x.org"}}},
  };
  for (const TCase& c : cases) {
    const std::vector<TMailAddress> got = ParseMailAddressList(c.Text);
    ASSERT_EQ(got.size(), c.Expected.size()) << ToUtf8(c.Text);
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].Name, c.Expected[i].Name) << ToUtf8(c.Text);
      EXPECT_EQ(got[i].Address, c.Expected[i].Address) << ToUtf8(c.Text);
    }
  }
}

// Every CRLF, lone LF and lone CR becomes CRLF, and a missing final line end is added. A line that
// starts with "." gets one more. The block ends with ".\r\n", so an empty message gives only that.
// A dot elsewhere in a line, as in "x.y", is left alone.
TEST(SmtpDataBlockTest, NormalisesLineEndsAndStuffsDots) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ".\r\n"},
      {"a\r\nb\r\n", "a\r\nb\r\n.\r\n"},
      {"a\nb", "a\r\nb\r\n.\r\n"},
      {"a\rb\r\n", "a\r\nb\r\n.\r\n"},
      {"a\n\nb\n", "a\r\n\r\nb\r\n.\r\n"},
      {".\r\n.x\r\n..\r\n", "..\r\n..x\r\n...\r\n.\r\n"},
      {"x.y\n.\n", "x.y\r\n..\r\n.\r\n"},
      {".", "..\r\n.\r\n"},
  };
  for (const auto& [message, block] : cases) EXPECT_EQ(SmtpDataBlock(message), block) << message;
}

TEST(SaslTest, AnswersAsTheMechanismsDefine) {
  // RFC 2195's example; SHA1 with the same inputs from Python's hmac.
  const std::string challenge = "<1896.697170952@postoffice.reston.mci.net>";
  EXPECT_EQ(SaslCramResponse(smCramMd5, "tim", "tanstaaftanstaaf", challenge), "tim b913a602c7eda7a495b4e6e7334d3890");
  EXPECT_EQ(SaslCramResponse(smCramSha1, "tim", "tanstaaftanstaaf", challenge),
            "tim 8cb10ed0a8b764ab0e05125dd6eaa295f19b5943");
  // PLAIN is an empty authorization identity, NUL, the user, NUL, the password: 1 + 4 + 1 + 5 = 11
  // bytes. The blank in the password is kept.
  EXPECT_EQ(SaslPlainMessage("user", "pa ss"), std::string("\0user\0pa ss", 11));
}

// A minimal message that passes CheckMimeMessage; each refusal case spoils exactly one field of
// it.
TMimeMessage ValidMessage() {
  TMimeMessage m;
  m.From = {L"Backup", L"backup@example.org"};
  m.To = {{L"", L"admin@example.org"}};
  m.Subject = L"Report";
  m.Texts = {{L"text/plain", L"utf-8", {L"Hello"}}};
  return m;
}

TEST(MimeCheckTest, RefusesEveryFieldThatWouldBreakTheHeader) {
  struct TCase {
    const char* Name;
    // Captureless lambdas convert to this plain function pointer.
    void (*Spoil)(TMimeMessage&);
    const wchar_t* Field;
  };
  const TCase cases[] = {
      {"CR LF in the subject", [](TMimeMessage& m) { m.Subject = L"Hi\r\nBcc: victim@example.org"; }, L"Subject"},
      {"lone LF in the subject", [](TMimeMessage& m) { m.Subject = L"Hi\nthere"; }, L"Subject"},
      {"line break in the sender's name", [](TMimeMessage& m) { m.From.Name = L"A\rB"; }, L"From"},
      {"blank in the sender's address", [](TMimeMessage& m) { m.From.Address = L"a b@example.org"; }, L"From"},
      {"empty sender address", [](TMimeMessage& m) { m.From.Address.clear(); }, L"From"},
      {"angle bracket in a recipient",
       [](TMimeMessage& m) {
         // An address that closes its angle bracket and starts a new line.
         m.To.push_back({L"", L"x@example.org>\r\nRCPT TO:<y@example.org"});
       },
       L"To"},
      {"\"<\" in a recipient",
       [](TMimeMessage& m) {
         m.To.push_back({L"", L"<x@example.org"});
       },
       L"To"},
      {"a recipient without a domain",
       [](TMimeMessage& m) {
         m.To.push_back({L"Doe", L"Doe"});
       },
       L"To"},
      {"a recipient with an empty domain",
       [](TMimeMessage& m) {
         m.To.push_back({L"", L"doe@"});
       },
       L"To"},
      {"a copy without a local part",
       [](TMimeMessage& m) {
         m.Cc.push_back({L"", L"@example.org"});
       },
       L"Cc"},
      {"a reply-to without a domain",
       [](TMimeMessage& m) {
         m.ExtraHeaders.push_back({L"Reply-To", L"Doe"});
       },
       L"Reply-To"},
      {"a sender field without an address",
       [](TMimeMessage& m) {
         // " , " parses to no mailbox at all, so the Sender header is left without an address.
         m.ExtraHeaders.push_back({L"Sender", L" , "});
       },
       L"Sender"},
      {"non-ASCII in a copy recipient",
       [](TMimeMessage& m) {
         m.Cc.push_back({L"", L"jörg@example.org"});
       },
       L"Cc"},
      {"line break in a blind copy",
       [](TMimeMessage& m) {
         m.Bcc.push_back({L"", L"x@example.org\n"});
       },
       L"Bcc"},
      {"CR LF in an extra header",
       [](TMimeMessage& m) {
         m.ExtraHeaders.push_back({L"X-Mailer", L"a\r\nX-Evil: 1"});
       },
       L"X-Mailer"},
      {"colon in an extra header's name",
       [](TMimeMessage& m) {
         m.ExtraHeaders.push_back({L"X:Y", L"v"});
       },
       L"X:Y"},
      {"blank in an extra header's name",
       [](TMimeMessage& m) {
         m.ExtraHeaders.push_back({L"X Y", L"v"});
       },
       L"X Y"},
  };
  EXPECT_NO_THROW(CheckMimeMessage(ValidMessage()));
  // BuildMimeMessage itself must refuse the message with EMailHeaderError, naming the field in
  // Field() and in the message text. Any other exception type escapes the catch and fails the
  // test.
  for (const auto& c : cases) {
    TMimeMessage m = ValidMessage();
    c.Spoil(m);
    try {
      BuildMimeMessage(m, {});
      ADD_FAILURE() << c.Name << ": not refused";
    } catch (const EMailHeaderError& e) {
      EXPECT_EQ(e.Field(), c.Field) << c.Name;
      EXPECT_NE(e.Message().find(c.Field), std::wstring::npos) << c.Name;
    }
  }
}

// The build must add Date and a Message-ID in the sender's domain. Names with quotes or umlauts go
// out as encoded words, and a name with a comma is quoted. An empty name gives a bare <address>.
TEST(MimeBuildTest, HeadersCarryDateIdAndEncodedNames) {
  TMimeMessage m = ValidMessage();
  m.From.Name = L"Jörg \"JJ\" Müller";
  m.To = {{L"Admin, Team", L"admin@example.org"}, {L"", L"ops@example.org"}};
  m.Bcc = {{L"", L"hidden@example.org"}};
  m.Subject = L"Sicherung: Größe";
  m.ExtraHeaders = {{L"User-Agent", L"Corvane"}, {L"Reply-To", L"Jörg <reply@example.org>"}};
  const std::string built = BuildMimeMessage(m, {});
  EXPECT_FALSE(Header(built, "Date").empty());
  EXPECT_TRUE(Header(built, "Message-ID").ends_with("@example.org>")) << Header(built, "Message-ID");
  EXPECT_EQ(DecodeWords(Header(built, "Subject")), ToUtf8(m.Subject));
  EXPECT_EQ(DecodeWords(Header(built, "From")), ToUtf8(L"Jörg \"JJ\" Müller <backup@example.org>"));
  EXPECT_EQ(Header(built, "To"), "\"Admin, Team\" <admin@example.org>, <ops@example.org>");
  EXPECT_EQ(Header(built, "Bcc"), "");
  // Bcc recipients appear nowhere in the built text, not even as a header.
  EXPECT_EQ(built.find("hidden@example.org"), std::string::npos);
  EXPECT_EQ(Header(built, "User-Agent"), "Corvane");
  EXPECT_EQ(DecodeWords(Header(built, "Reply-To")), ToUtf8(L"Jörg <reply@example.org>"));
  // Every byte of the built message, header and body, must be ASCII.
  for (unsigned char c : built) EXPECT_LT(c, 128) << "a header or body byte is not ASCII";

  // A Date and a Message-ID given among the extra headers take the place of the generated ones.
  // find equal to rfind shows that each occurs once.
  m.ExtraHeaders.push_back({L"Date", L"Mon, 1 Jan 2024 00:00:00 +0000"});
  m.ExtraHeaders.push_back({L"Message-ID", L"<fixed@example.org>"});
  const std::string own = BuildMimeMessage(m, {});
  EXPECT_EQ(Header(own, "Date"), "Mon, 1 Jan 2024 00:00:00 +0000");
  EXPECT_EQ(own.find("Date:"), own.rfind("Date:")) << "a second Date header";
  EXPECT_EQ(own.find("Message-ID:"), own.rfind("Message-ID:"));
}

TEST(MimeBuildTest, BodyGoesOutUnencodedOnlyWhereItMay) {
  struct TCase {
    const char* Name;
    std::wstring Line;
    bool Allow8Bit;
    const char* Encoding;
  };
  // 998 octets is the longest line that may go out unencoded; a line of 999 octets needs
  // quoted-printable even when 8-bit is allowed. Umlauts need quoted-printable only without
  // 8BITMIME.
  const TCase cases[] = {
      {"ASCII", L"just text", false, "7bit"},
      {"umlauts, server without 8BITMIME", L"Grüße", false, "quoted-printable"},
      {"umlauts, server with 8BITMIME", L"Grüße", true, "8bit"},
      {"998 octets", std::wstring(998, L'x'), false, "7bit"},
      {"999 octets with 8BITMIME", std::wstring(999, L'x'), true, "quoted-printable"},
      {"2000 octets", std::wstring(2000, L'y'), true, "quoted-printable"},
  };
  for (const auto& c : cases) {
    TMimeMessage m = ValidMessage();
    // The lines "." and ".x" must come out of the build unchanged.
    m.Texts = {{L"text/plain", L"utf-8", {L"first", c.Line, L".", L".x"}}};
    const std::string built = BuildMimeMessage(m, {.Allow8Bit = c.Allow8Bit});
    EXPECT_EQ(Header(built, "Content-Transfer-Encoding"), c.Encoding) << c.Name;
    // The message is single-part, so the body is everything after the first empty line.
    std::string body = built.substr(built.find("\r\n\r\n") + 4);
    if (std::string(c.Encoding) == "quoted-printable") body = DecodeQp(body);
    // The body lines are joined with CRLF and end with one.
    EXPECT_EQ(body, ToUtf8(L"first\r\n" + c.Line + L"\r\n.\r\n.x\r\n")) << c.Name;
  }
}

TEST(MimeBuildTest, AttachmentsCarryTheirBytesTypesAndNames) {
  // The explicit length of 10 keeps the leading zero byte and the bytes after it.
  const std::string bytes = std::string(
                                "\0\x01\x02"
                                "binary\xff",
                                10) +
                            std::string(300, 'z');
  // The blanks and the umlaut in the file name must come out percent-encoded as UTF-8 in the RFC
  // 2231 parameter.
  const std::wstring binary = test::OutputFile(L"Bericht März 2024.bin");
  const std::wstring text = test::OutputFile(L"notes.txt");
  test::WriteBytes(binary, bytes);
  test::WriteBytes(text, "line one\r\nline two\r\n");
  TMimeMessage m = ValidMessage();
  m.Attachments = {{binary, L"application/octet-stream"}, {text, L""}};
  const std::string built = BuildMimeMessage(m, {});
  EXPECT_NE(Header(built, "Content-Type").find("multipart/mixed"), std::string::npos);
  // The binary: base64 of its bytes, its name in RFC 2231 form.
  EXPECT_NE(built.find("filename*0*=utf-8''Bericht%20M%C3%A4rz%202024.bin"), std::string::npos) << built;
  std::string base64;
  {
    // The base64 body starts after the empty line following the filename parameter. Its lines are
    // joined up to the next empty line.
    const size_t start = built.find("\r\n\r\n", built.find("filename*0*")) + 4;
    for (const auto& line : Lines(built.substr(start))) {
      if (line.empty()) break;
      base64 += line;
    }
  }
  EXPECT_EQ(DecodeBase64(base64), bytes);
  // The text file: its type from the extension, sent as text.
  EXPECT_NE(built.find("Content-Type: text/plain\r\nContent-Transfer-Encoding: 7bit\r\n"
                       "Content-Disposition: attachment;\r\n filename=\"notes.txt\"\r\n\r\nline one\r\nline two\r\n"),
            std::string::npos)
      << built;

  m.Attachments = {{test::OutputFile(L"missing.bin"), L""}};
  // An attachment file that cannot be opened fails the build with EFOpenError.
  EXPECT_THROW(BuildMimeMessage(m, {}), EFOpenError);
}

// A text attachment names the character set of its bytes, which go out as
// they are; a reader without it would take them for US-ASCII.
TEST(MimeBuildTest, TextAttachmentsNameTheCharsetOfTheirBytes) {
  struct TCase {
    const char* Name;
    std::string Bytes;
    const wchar_t* Type;
    const char* ContentType;
    const char* Encoding;
  };
  const std::string umlauts =
      "Gr\xC3\xBC\xC3\x9F"
      "e\r\n";
  // The cases are: ASCII with no charset, UTF-8 with or without a byte order mark, and UTF-16 with
  // either byte order mark. Bytes that are no valid UTF-8 fall back to the ANSI code page. A
  // charset given in the type is kept, and HTML names its charset too.
  const TCase cases[] = {
      {"ASCII", "plain\r\n", L"", "text/plain", "7bit"},
      {"UTF-8", umlauts, L"", "text/plain; charset=utf-8", "quoted-printable"},
      {"UTF-8 with a byte order mark", "\xEF\xBB\xBF" + umlauts, L"", "text/plain; charset=utf-8", "quoted-printable"},
      {"UTF-16LE with a byte order mark", std::string("\xFF\xFEG\0r\0\xFC\0\r\0\n\0", 12), L"",
       "text/plain; charset=utf-16", "base64"},
      {"UTF-16BE with a byte order mark", std::string("\xFE\xFF\0G\0\xFC", 6), L"", "text/plain; charset=utf-16",
       "base64"},
      {"a lone surrogate in UTF-8 form is no UTF-8", "\xED\xA0\x80\r\n", L"", nullptr, "quoted-printable"},
      {"windows-1252",
       "Gr\xFC\xDF"
       "e\r\n",
       L"", nullptr, "quoted-printable"},
      {"a charset given stays",
       "Gr\xFC\xDF"
       "e\r\n",
       L"text/plain; charset=iso-8859-15", "text/plain; charset=iso-8859-15", "quoted-printable"},
      {"HTML names its charset too", umlauts, L"text/html", "text/html; charset=utf-8", "base64"},
  };
  // A null ContentType in a case stands for this expected value: GetACP returning 1252 gives
  // "text/plain; charset=windows-1252".
  const std::string ansi = "text/plain; charset=windows-" + std::to_string(GetACP());
  for (const TCase& c : cases) {
    const std::wstring file = test::OutputFile(L"attached.txt");
    test::WriteBytes(file, c.Bytes);
    TMimeMessage m = ValidMessage();
    m.Attachments = {{file, c.Type}};
    const std::string built = BuildMimeMessage(m, {});
    const size_t part = built.find("Content-Disposition: attachment");
    ASSERT_NE(part, std::string::npos) << c.Name;
    // Searching back from the disposition finds the attachment part's own Content-Type line.
    const std::string head = built.substr(built.rfind("Content-Type: ", part));
    EXPECT_TRUE(head.starts_with(std::string("Content-Type: ") + (c.ContentType ? c.ContentType : ansi) + "\r\n"))
        << c.Name << ": " << head.substr(0, 60);
    EXPECT_TRUE(head.find(std::string("Content-Transfer-Encoding: ") + c.Encoding + "\r\n") < head.find("\r\n\r\n"))
        << c.Name;
    std::string body;
    // The body runs up to the boundary line starting "--". Base64 lines are joined directly, while
    // other lines get their CRLF back.
    for (const auto& line : Lines(head.substr(head.find("\r\n\r\n") + 4))) {
      if (line.starts_with("--")) break;
      body += line + (std::string(c.Encoding) == "base64" ? "" : "\r\n");
    }
    if (std::string(c.Encoding) == "base64") body = DecodeBase64(body);
    if (std::string(c.Encoding) == "quoted-printable") body = DecodeQp(body);
    // Only the first Bytes.size() bytes are compared, since rebuilding the lines can add a CRLF
    // after bytes that did not end with one.
    EXPECT_EQ(body.substr(0, c.Bytes.size()), c.Bytes) << c.Name << ": the bytes go out as they are";
  }
}

TEST(MimeTypeTest, FollowsTheExtension) {
  // The extension is matched regardless of case, and a dot in a folder name does not count. A
  // missing or unknown extension gives application/octet-stream.
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"log.TXT", L"text/plain"},
      {L"C:\\a.b\\report.pdf", L"application/pdf"},
      {L"C:\\a.b\\noext", L"application/octet-stream"},
      {L"archive.zip", L"application/zip"},
      {L"x.unknownext", L"application/octet-stream"},
      {L"pic.JPeg", L"image/jpeg"},
  };
  for (const auto& [name, type] : cases) EXPECT_EQ(MimeTypeFromFileName(name), type) << name;
}

}  // namespace
