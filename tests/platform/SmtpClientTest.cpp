// The SMTP dialogue against a scripted server put behind the socket seam:
// greeting and EHLO, the TLS rules that keep a mail from going out in clear,
// authentication with the credentials kept out of the log, refused
// recipients and the transfer of the message.
#include "platform/SmtpClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <set>

#include "platform/TextCodec.h"
#include "tests/support/TestSupport.h"

namespace {

// A server that answers line by line from its rules. Tests change the rules
// to play the server they need.
class TScriptedServer : public ISocketConnector {
public:
  // Queued as soon as a stream opens, unless Silent is set; a test can put several lines here to
  // play a reply of many lines.
  std::string Greeting = "220 fake.example.org ESMTP\r\n";
  // Each entry becomes one line of the EHLO reply after the domain line; an empty list gives a
  // single-line reply with no extensions.
  std::vector<std::string> Capabilities{"8BITMIME", "AUTH LOGIN PLAIN CRAM-MD5 CRAM-SHA1", "SIZE 10000000"};
  // Sent as it stands for STARTTLS, so a test can append extra lines or bytes after a 220.
  std::string StartTlsReply = "454 TLS not available\r\n";
  std::string EhloReply;  // when set, answers EHLO instead of the capabilities
  // Addresses without angle brackets; RCPT answers each of them with 550.
  std::set<std::string> RefusedRecipients;
  // PLAIN and LOGIN compare against these; the CRAM steps compare with fixed answers instead and
  // also need the user to be tim.
  std::string User = "tim", Password = "tanstaaftanstaaf";
  std::string CramChallenge = "<1896.697170952@postoffice.reston.mci.net>";
  // Makes the server hang up right after its 354, so the body is lost and no confirmation comes.
  bool CloseInData = false;
  // Leaves out the greeting, so the client's first read finds nothing queued.
  bool Silent = false;

  std::vector<std::string> Lines;  // every line the client sent, DATA excluded
  std::string Data;                // what came after DATA, the final "." included
  // Counts Connect calls, so a test can show that no stream was opened.
  int Connections = 0;

  std::unique_ptr<ISocketStream> Connect(const std::wstring&, int, DWORD) override;

  // The reply to one line of the client; "" for none (data or silence).
  std::string Answer(const std::string& line, bool& close) {
    // In data mode each line, the final dot included, goes to Data with no reply; only the lone
    // "." leaves the mode and confirms the mail with 250.
    if (FInData) {
      Data += line + "\r\n";
      if (line != ".") return "";
      FInData = false;
      return "250 2.0.0 queued\r\n";
    }
    // Recorded before any reply, so the base64 answers inside an AUTH exchange land in Lines too.
    Lines.push_back(line);
    // A pending step means this line answers a 334 challenge rather than being a command.
    if (!FAuthStep.empty()) return AuthStep(line);
    // The verb ends at the first space; for DATA or QUIT find gives npos and substr keeps the
    // whole line.
    const std::string verb = line.substr(0, line.find(' '));
    if (verb == "EHLO") {
      if (!EhloReply.empty()) return EhloReply;
      std::string reply = "250-fake.example.org\r\n";
      // With the default capabilities: 250-fake.example.org, 250-8BITMIME, 250-AUTH ..., 250 SIZE
      // 10000000; only the last line has a space after the code, which ends the reply.
      for (size_t i = 0; i < Capabilities.size(); ++i)
        reply += (i + 1 == Capabilities.size() ? "250 " : "250-") + Capabilities[i] + "\r\n";
      return Capabilities.empty() ? "250 fake.example.org\r\n" : reply;
    }
    if (verb == "HELO") return "250 fake.example.org\r\n";
    if (verb == "STARTTLS") return StartTlsReply;
    if (verb == "AUTH") return AuthStart(line);
    if (verb == "MAIL") return "250 2.1.0 ok\r\n";
    if (verb == "RCPT") {
      // Takes the text between the first '<' and the first '>': RCPT TO:<a@b> gives a@b.
      const std::string address = line.substr(line.find('<') + 1, line.find('>') - line.find('<') - 1);
      return RefusedRecipients.count(address) ? "550 5.1.1 <" + address + ">: unknown user\r\n" : "250 2.1.5 ok\r\n";
    }
    if (verb == "DATA") {
      // The close is set only after the 354 is queued, so the client still reads it and then finds
      // the peer gone.
      if (CloseInData) close = true;
      FInData = true;
      return "354 go ahead\r\n";
    }
    if (verb == "RSET") return "250 ok\r\n";
    if (verb == "QUIT") {
      close = true;
      return "221 bye\r\n";
    }
    return "500 unknown command\r\n";
  }

private:
  std::string AuthStart(const std::string& line) {
    // Takes the word after "AUTH ": "AUTH PLAIN xyz" gives PLAIN, and "AUTH LOGIN", with no second
    // space, gives LOGIN because npos - 5 reaches to the end.
    const std::string mechanism = line.substr(5, line.find(' ', 5) - 5);
    if (mechanism == "PLAIN") {
      // An empty authorization identity, NUL, user, NUL, password; the explicit length of 1 keeps
      // each NUL in the string.
      const std::string expected = std::string("\0", 1) + User + std::string("\0", 1) + Password;
      // The initial response starts at offset 11, right after "AUTH PLAIN ".
      return DecodeBase64(line.substr(11)) == expected ? "235 ok\r\n" : "535 5.7.8 bad credentials\r\n";
    }
    if (mechanism == "LOGIN") {
      FAuthStep = "LOGIN-USER";
      return "334 VXNlcm5hbWU6\r\n";
    }
    // Any other mechanism is handled as CRAM: the challenge goes out base64-encoded, and AuthStep
    // checks the next line under the mechanism's name.
    FAuthStep = mechanism;
    return "334 " + EncodeBase64(CramChallenge) + "\r\n";
  }
  std::string AuthStep(const std::string& line) {
    // The step is cleared on entry, so each answer consumes it; only LOGIN-USER sets a new one,
    // and every other step ends with 235 or 535.
    const std::string step = std::exchange(FAuthStep, "");
    const std::string answer = DecodeBase64(line);
    if (step == "LOGIN-USER") {
      FLoginUser = answer;
      FAuthStep = "LOGIN-PASS";
      return "334 UGFzc3dvcmQ6\r\n";
    }
    bool ok = false;
    if (step == "LOGIN-PASS") ok = FLoginUser == User && answer == Password;
    // RFC 2195's example answer, and the same with SHA1 from Python's hmac.
    if (step == "CRAM-MD5") ok = answer == "tim b913a602c7eda7a495b4e6e7334d3890" && User == "tim";
    if (step == "CRAM-SHA1") ok = answer == "tim 8cb10ed0a8b764ab0e05125dd6eaa295f19b5943" && User == "tim";
    return ok ? "235 2.7.0 ok\r\n" : "535 5.7.8 bad credentials\r\n";
  }

  bool FInData = false;
  std::string FAuthStep, FLoginUser;
};

class TScriptedStream : public ISocketStream {
public:
  // The greeting is queued at once, so the client's first Receive reads it before anything has
  // been sent.
  explicit TScriptedStream(TScriptedServer& server) : FServer(server) {
    if (!server.Silent) FOut = server.Greeting;
  }
  void Send(std::string_view Data) override {
    // Using the stream after Close throws a socket error in both Send and Receive.
    if (FClosed) throw ESocketError(L"closed", 10057);
    if (FPeerClosed) return;  // gone: what is sent now is lost
    FIn += Data;
    // Input is split on CRLF; a partial line stays in FIn until the rest arrives, so a command
    // sent in pieces is answered once.
    for (size_t end; (end = FIn.find("\r\n")) != std::string::npos;) {
      const std::string line = FIn.substr(0, end);
      FIn.erase(0, end + 2);
      bool close = false;
      FOut += FServer.Answer(line, close);
      // Lines that follow the close in the same Send still reach Answer; only later Sends are
      // dropped.
      if (close) FPeerClosed = true;
    }
  }
  size_t Receive(char* Buffer, size_t Size, DWORD) override {
    if (FClosed) throw ESocketError(L"closed", 10057);
    // With nothing queued, a closed peer reads as end of stream (0), and an open one times out
    // with "silence", the text Run then returns.
    if (FOut.empty()) {
      if (FPeerClosed) return 0;
      throw ESocketTimeout(L"silence");
    }
    // Replies come out in pieces no larger than the caller's buffer, so the client's reader has to
    // join them.
    const size_t n = std::min(Size, FOut.size());
    std::copy_n(FOut.begin(), n, Buffer);
    FOut.erase(0, n);
    return n;
  }
  std::string LocalAddress() const override { return "127.0.0.1"; }
  void Close() noexcept override { FClosed = true; }

private:
  TScriptedServer& FServer;
  std::string FIn, FOut;
  bool FPeerClosed = false, FClosed = false;
};

// Each connect gets a fresh stream with its own buffers, while the server's rules, records and
// dialogue state are shared across them.
std::unique_ptr<ISocketStream> TScriptedServer::Connect(const std::wstring&, int, DWORD) {
  ++Connections;
  return std::make_unique<TScriptedStream>(*this);
}

class TRecordingLog : public ISmtpLog {
public:
  std::string All;
  void LogSent(std::string_view Data) override { All += "Sent " + std::string(Data); }
  void LogReceived(std::string_view Data) override { All += "Recv " + std::string(Data); }
  void LogStatus(const std::wstring& Text) override { All += "Stat " + ToUtf8(Text) + "\r\n"; }
};

class SmtpClientTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The scripted server replaces the process-wide connector for each test; TearDown restores the
    // previous one.
    FPrevious = SetSocketConnector(&Server);
    Client.Settings.Host = L"mail.example.org";
    Client.Log = &Log;
  }
  void TearDown() override { SetSocketConnector(FPrevious); }

  static TMimeMessage Message() {
    TMimeMessage m;
    m.From = {L"Backup", L"backup@example.org"};
    m.To = {{L"", L"admin@example.org"}};
    m.Subject = L"Report";
    // The lines "." and "..two" test dot-stuffing: a line starting with a dot gets one more dot,
    // so "." cannot end the data early.
    m.Texts = {{L"text/plain", L"utf-8", {L"first", L".", L"..two", L"last"}}};
    return m;
  }
  bool Sent(const std::string& verb) const {
    return std::any_of(Server.Lines.begin(), Server.Lines.end(),
                       [&](const std::string& line) { return line.starts_with(verb); });
  }
  // The whole send as TmMailer runs it; the error text, or "" on success.
  std::string Run() {
    try {
      Client.Connect();
      if (!Client.Authenticate()) throw ESmtpError(L"Authentication Failed");
      Client.Send(Message());
      Client.Disconnect();
      return "";
    } catch (const Exception& e) {
      Client.Disconnect();
      return ToUtf8(e.Message());
    }
  }

  TScriptedServer Server;
  TRecordingLog Log;
  TSmtpClient Client{TTlsLibrary::Load(test::Env(L"CORVANE_TLS_DLLS")), {}};

private:
  ISocketConnector* FPrevious = nullptr;
};

TEST_F(SmtpClientTest, SendsAMailThroughThePlainDialogue) {
  EXPECT_EQ(Run(), "");
  // The body is ASCII: MAIL needs no BODY parameter.
  const std::vector<std::string> expected{"EHLO [127.0.0.1]", "MAIL FROM:<backup@example.org>",
                                          "RCPT TO:<admin@example.org>", "DATA", "QUIT"};
  EXPECT_EQ(Server.Lines, expected);
  // "." went out as ".." and "..two" as "...two"; the blank line before "first" closes the
  // headers.
  EXPECT_NE(Server.Data.find("\r\n\r\nfirst\r\n..\r\n...two\r\nlast\r\n.\r\n"), std::string::npos) << Server.Data;
  EXPECT_TRUE(Server.Data.ends_with("\r\nlast\r\n.\r\n"));
  EXPECT_FALSE(Client.Connected());
}

TEST_F(SmtpClientTest, MarksEightBitBodiesInMail) {
  TMimeMessage m = Message();
  m.Texts[0].Lines = {L"Grüße"};
  Client.Connect();
  Client.Send(m);
  Client.Disconnect();
  // With 8BITMIME offered, MAIL declares the body and the text goes out unencoded.
  EXPECT_EQ(Server.Lines[1], "MAIL FROM:<backup@example.org> BODY=8BITMIME");
  EXPECT_NE(Server.Data.find("Content-Transfer-Encoding: 8bit"), std::string::npos);

  // Without the extension, the same body goes out as quoted-printable and MAIL carries no BODY
  // parameter.
  Server.Capabilities = {};
  Server.Lines.clear();
  Server.Data.clear();
  Client.Connect();
  Client.Send(m);
  Client.Disconnect();
  EXPECT_EQ(Server.Lines[1], "MAIL FROM:<backup@example.org>");
  EXPECT_NE(Server.Data.find("Content-Transfer-Encoding: quoted-printable"), std::string::npos);
}

TEST_F(SmtpClientTest, GreetsWithADomainOrTheLocalAddressAndFallsBackToHelo) {
  // Configured name and expected EHLO argument: of these names only host.example.org is sent as it
  // is; the others fall back to the local address in brackets.
  const std::pair<const wchar_t*, const char*> names[] = {{L"Test", "[127.0.0.1]"},
                                                          {L"Corvane", "[127.0.0.1]"},
                                                          {L"host.example.org", "host.example.org"},
                                                          {L"bad name.org", "[127.0.0.1]"},
                                                          {L"", "[127.0.0.1]"}};
  for (const auto& [name, sent] : names) {
    Server.Lines.clear();
    Client.Settings.HeloName = name;
    Client.Connect();
    Client.Disconnect();
    EXPECT_EQ(Server.Lines.front(), std::string("EHLO ") + sent);
  }
  // EHLO refused: the client retries with HELO, which is the second recorded line after the failed
  // EHLO.
  Server.EhloReply = "502 5.5.1 EHLO not implemented\r\n";
  Server.Lines.clear();
  EXPECT_EQ(Run(), "");
  EXPECT_EQ(Server.Lines[1], "HELO [127.0.0.1]");
}

TEST_F(SmtpClientTest, ReadsRepliesOfSeveralLines) {
  // Three greeting lines, each but the last with '-' after the code; the client has to read up to
  // the final one before sending EHLO.
  Server.Greeting = "220-fake.example.org first line\r\n220-second\r\n220 ready\r\n";
  Client.Connect();
  EXPECT_TRUE(Client.HasCapability("8BITMIME"));
  // Lowercase "auth" still matches AUTH; the three are the keywords after the domain line.
  EXPECT_TRUE(Client.HasCapability("auth"));
  EXPECT_FALSE(Client.HasCapability("STARTTLS"));
  EXPECT_EQ(Client.Capabilities().size(), 3u);
  Client.Disconnect();
}

TEST_F(SmtpClientTest, RefusesToGoOnInClearWhenTlsIsRequired) {
  struct TCase {
    const char* Name;
    bool Offered;
    std::string Reply;
  };
  // Each case has to stop before authentication: STARTTLS not offered, a 454, or a 220 followed by
  // extra lines or a stray byte.
  const TCase cases[] = {
      {"not offered", false, ""},
      {"refused with 454", true, "454 4.7.0 TLS not available\r\n"},
      {"220 with injected lines", true, "220 go ahead\r\n250 injected\r\n"},
      {"220 with injected bytes", true, "220 go ahead\r\nX"},
  };
  for (const auto& c : cases) {
    Server.Lines.clear();
    Server.Capabilities = {"AUTH PLAIN LOGIN"};
    if (c.Offered) Server.Capabilities.push_back("STARTTLS");
    Server.StartTlsReply = c.Reply;
    Client.Settings.Tls = tmRequired;
    Client.Settings.UserName = L"tim";
    Client.Settings.Password = L"tanstaaftanstaaf";
    EXPECT_THROW(Client.Connect(), ESmtpTlsRequiredError) << c.Name;
    EXPECT_FALSE(Client.Connected()) << c.Name;
    // None of the verbs that carry credentials or the mail went out in clear.
    for (const char* verb : {"AUTH", "MAIL", "RCPT", "DATA"}) EXPECT_FALSE(Sent(verb)) << c.Name << ": " << verb;
  }
}

TEST_F(SmtpClientTest, ExplicitTlsGoesOnInClearOnlyWhenStartTlsIsNotOffered) {
  Client.Settings.Tls = tmExplicit;
  Client.Settings.UserName = L"tim";
  Client.Settings.Password = L"tanstaaftanstaaf";
  // The default capabilities offer no STARTTLS, so explicit mode carries on in clear and
  // authenticates.
  EXPECT_EQ(Run(), "");
  EXPECT_FALSE(Client.TlsActive());
  EXPECT_TRUE(Sent("AUTH"));

  // Offered and then refused: an error, never a fall-back.
  Server.Lines.clear();
  Server.Capabilities.push_back("STARTTLS");
  EXPECT_NE(Run(), "");
  EXPECT_FALSE(Sent("AUTH"));
  EXPECT_FALSE(Sent("MAIL"));
}

TEST_F(SmtpClientTest, AuthenticatesWithEachMechanismAndKeepsCredentialsOutOfTheLog) {
  // Every mechanism runs with the right password and then a wrong one; the log shows the AUTH verb
  // but no form of the credentials.
  for (const TSaslMechanism mechanism : kAllSaslMechanisms) {
    for (const bool right : {true, false}) {
      Log.All.clear();
      Client.Settings.UserName = L"tim";
      Client.Settings.Password = right ? L"tanstaaftanstaaf" : L"wrongpassword";
      Client.Settings.Mechanisms = {mechanism};
      Client.Connect();
      EXPECT_EQ(Client.Authenticate(), right) << SaslMechanismName(mechanism);
      Client.Disconnect();
      EXPECT_NE(Log.All.find("AUTH " + SaslMechanismName(mechanism)), std::string::npos);
      const std::string password = ToUtf8(Client.Settings.Password);
      for (const std::string& secret :
           {password, EncodeBase64(password), EncodeBase64("tim"), EncodeBase64(SaslPlainMessage("tim", password)),
            EncodeBase64(SaslCramResponse(smCramMd5, "tim", password, Server.CramChallenge))})
        EXPECT_EQ(Log.All.find(secret), std::string::npos) << SaslMechanismName(mechanism) << "\n" << Log.All;
    }
  }
}

TEST_F(SmtpClientTest, AuthenticationNeedsBothCredentialsAndAnOfferedMechanism) {
  Client.Settings.UserName = L"tim";
  Client.Connect();
  // With no password, Authenticate reports success without sending AUTH.
  EXPECT_TRUE(Client.Authenticate());
  Client.Disconnect();
  EXPECT_FALSE(Sent("AUTH"));

  // With only GSSAPI offered, Authenticate returns false and sends no AUTH.
  Server.Capabilities = {"AUTH GSSAPI"};
  Client.Settings.Password = L"tanstaaftanstaaf";
  Client.Connect();
  EXPECT_FALSE(Client.Authenticate());
  Client.Disconnect();
  EXPECT_FALSE(Sent("AUTH"));
}

TEST_F(SmtpClientTest, RefusedRecipientsGoToTheHandlerWhichSaysWhetherToGoOn) {
  Server.RefusedRecipients = {"bad@example.org"};
  std::vector<std::wstring> refused;
  bool goOn = true;
  // Gets the address and the reply text without its code; the return value decides whether the
  // send goes on.
  Client.OnFailedRecipient = [&](const std::wstring& address, const std::wstring& text) {
    refused.push_back(address + L"|" + text);
    return goOn;
  };
  TMimeMessage m = Message();
  m.To.push_back({L"", L"bad@example.org"});
  Client.Connect();
  Client.Send(m);
  Client.Disconnect();
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0], L"bad@example.org|5.1.1 <bad@example.org>: unknown user");
  EXPECT_TRUE(Sent("DATA"));

  // Refusing to go on stops the send with a recipient error before DATA.
  goOn = false;
  Server.Lines.clear();
  Client.Connect();
  EXPECT_THROW(Client.Send(m), ESmtpRecipientError);
  Client.Disconnect();
  EXPECT_FALSE(Sent("DATA"));

  // Every recipient refused: nothing to send.
  goOn = true;
  Server.Lines.clear();
  // The only recipient is refused, so nobody is left and the send fails even though the handler
  // says to go on.
  m.To = {{L"", L"bad@example.org"}};
  Client.Connect();
  EXPECT_THROW(Client.Send(m), ESmtpRecipientError);
  Client.Disconnect();
  EXPECT_FALSE(Sent("DATA"));
}

TEST_F(SmtpClientTest, FailsWhenTheServerDoesNotConfirmTheMail) {
  // The hang-up after 354 surfaces as the client's own closed-connection message.
  Server.CloseInData = true;
  EXPECT_EQ(Run(), ToUtf8(L"The server closed the connection."));
  Server.CloseInData = false;
  // No greeting: the stream's timeout text comes through unchanged.
  Server.Silent = true;
  EXPECT_EQ(Run(), "silence");
}

TEST_F(SmtpClientTest, RefusesABadMessageBeforeConnecting) {
  TMimeMessage m = Message();
  // The CRLF in the subject would start a new header, so Send throws before any MAIL.
  m.Subject = L"x\r\nBcc: victim@example.org";
  Client.Connect();
  EXPECT_THROW(Client.Send(m), EMailHeaderError);
  Client.Disconnect();
  EXPECT_FALSE(Sent("MAIL"));
}

TEST_F(SmtpClientTest, ModesNeedingTlsFailWithoutTheLibraries) {
  // A client built without TLS libraries refuses every TLS mode, and Connections stays 0, so the
  // check comes before any stream is opened.
  TSmtpClient plain(nullptr, {});
  for (const TSmtpTlsMode mode : {tmExplicit, tmRequired, tmImplicit}) {
    plain.Settings.Tls = mode;
    EXPECT_THROW(plain.Connect(), ESmtpError);
  }
  EXPECT_EQ(Server.Connections, 0);
}

}  // namespace
