// TmMailer without a network: a scripted SMTP peer behind the socket
// connector stands in for the server. What real servers do to the mailer is
// the loopback matrix's (mail_matrix.py).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mail/mMailer10.h"
#include "platform/Sockets.h"
#include "platform/TextCodec.h"
#include "tests/support/TestSupport.h"

namespace {

// A plain ESMTP server on the other end of the stream: accepts everything
// but the refused recipients, and keeps the data of DATA.
class TFakePeer : public ISocketStream {
public:
  // Commands and Data are references into the connector, so each peer it makes writes into the
  // same two logs. The 220 banner is queued up front, so the mailer's first Receive gets the
  // greeting before it has sent anything.
  explicit TFakePeer(std::vector<std::string>& Commands, std::string& Data, std::vector<std::string> Refused)
      : FCommands(Commands), FData(Data), FRefused(std::move(Refused)) {
    FOut = "220 fake.test ESMTP\r\n";
  }
  // Bytes pile up in FIn until a CRLF arrives, and then each whole line is handled in order. A
  // partial line waits for the next Send, so a command split across writes still counts as one:
  // "EHLO a\r\nMA" handles "EHLO a" and keeps "MA".
  void Send(std::string_view Bytes) override {
    FIn += Bytes;
    for (size_t end; (end = FIn.find("\r\n")) != std::string::npos;) {
      const std::string line = FIn.substr(0, end);
      FIn.erase(0, end + 2);
      Line(line);
    }
  }
  // Queued replies go out at most Size bytes at a time, so a long reply may take several reads.
  // With nothing queued, a closed peer returns 0 as end of stream. An open one throws
  // ESocketTimeout, so a mailer waiting for a reply the script never gives fails instead of
  // hanging. The timeout argument is ignored.
  size_t Receive(char* Buffer, size_t Size, DWORD) override {
    if (FOut.empty()) {
      if (FClosed) return 0;
      throw ESocketTimeout(L"the fake peer has nothing to say");
    }
    const size_t n = std::min(Size, FOut.size());
    FOut.copy(Buffer, n);
    FOut.erase(0, n);
    return n;
  }
  std::string LocalAddress() const override { return "127.0.0.1"; }
  // Replies already queued can still be read after Close. Only after they are drained does Receive
  // return 0.
  void Close() noexcept override { FClosed = true; }

private:
  // Inside DATA, each line is kept in FData with its CRLF put back, until a lone "." ends the data
  // and gets 250. Lines are stored as sent, leading dots included.
  void Line(const std::string& Text) {
    if (FInData) {
      if (Text == ".") {
        FInData = false;
        FOut += "250 accepted\r\n";
      } else {
        FData += Text + "\r\n";
      }
      return;
    }
    // Only command lines are recorded, not message lines. This lets a test check that a command
    // such as DATA was never issued.
    FCommands.push_back(Text);
    // A line without a blank has find return npos, so substr takes the whole line; that is how a
    // bare "QUIT" or "DATA" still matches its verb.
    const std::string verb = Text.substr(0, Text.find(' '));
    if (verb == "EHLO") {
      // "250-" marks a continued reply line and "250 " the last one. Only 8BITMIME is offered, and
      // STARTTLS never is.
      FOut += "250-fake.test\r\n250 8BITMIME\r\n";
    } else if (verb == "RCPT") {
      bool refused = false;
      for (const std::string& address : FRefused) refused |= Text.find("<" + address + ">") != std::string::npos;
      FOut += refused ? "550 5.1.1 no such user\r\n" : "250 ok\r\n";
    } else if (verb == "DATA") {
      FInData = true;
      FOut += "354 go on\r\n";
    } else if (verb == "QUIT") {
      // QUIT also closes the peer, so once "221 bye" has been read, Receive reports end of stream.
      FOut += "221 bye\r\n";
      FClosed = true;
    } else {
      // Every other verb, such as MAIL, RSET or NOOP, is accepted with 250.
      FOut += "250 ok\r\n";
    }
  }

  // The connector owns these, so a peer must not outlive the TFakeConnector that made it.
  std::vector<std::string>& FCommands;
  std::string& FData;
  std::vector<std::string> FRefused;
  // FIn holds received bytes not yet split into lines; FOut holds replies the mailer has not read
  // yet.
  std::string FIn, FOut;
  bool FInData = false;
  bool FClosed = false;
};

// Records every host:port the mailer connects to and hands each connection a new scripted peer.
// Refused is copied into the peer at connect time, so a test must set it before calling Send.
class TFakeConnector : public ISocketConnector {
public:
  std::unique_ptr<ISocketStream> Connect(const std::wstring& Host, int Port, DWORD) override {
    // Joined as "host:port", the exact form the port test compares against.
    Hosts.push_back(Host + L":" + std::to_wstring(Port));
    return std::make_unique<TFakePeer>(Commands, Data, Refused);
  }
  std::vector<std::wstring> Hosts;
  std::vector<std::string> Commands;
  std::string Data;
  std::vector<std::string> Refused;
};

class MailerTest : public ::testing::Test {
protected:
  // SetSocketConnector returns the connector it replaces; TearDown puts that one back so later
  // tests see the usual sockets.
  void SetUp() override { FPrevious = SetSocketConnector(&Connector); }
  void TearDown() override { SetSocketConnector(FPrevious); }

  // Fills in what a send needs: host, sender, one recipient with an empty name, subject and a body
  // line. Tests then change or spoil single fields.
  static void Address(TmMailer& Mailer) {
    Mailer.Host = L"mail.fake.test";
    Mailer.From = {L"Backup", L"backup@fake.test"};
    Mailer.Recipients = {{L"", L"admin@fake.test"}};
    Mailer.Subject = L"Report";
    Mailer.AddToBody(L"All done.");
  }

  TFakeConnector Connector;

private:
  ISocketConnector* FPrevious = nullptr;
};

// The result of CreateDirectoryW is ignored, so a folder left from an earlier run is fine. The
// trailing backslash lets callers append bare file names.
std::wstring NewFolder(const std::wstring& Name) {
  const std::wstring folder = test::OutputFile(Name);
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder + L"\\";
}

TEST(TmMailer, ExtraHeadersAreANameValueList) {
  TmMailer mailer;
  mailer.AddExtraHeader(L"X-Task", L"daily");
  mailer.AddExtraHeader(L"Reply-To", L"a@x.org");
  // The entry keeps its first place and first spelling, "X-Task", and only its value changes.
  mailer.AddExtraHeader(L"x-task", L"weekly");  // names ignore case: replaced in place
  ASSERT_EQ(mailer.ExtraHeaders().size(), 2u);
  EXPECT_EQ(mailer.ExtraHeaders()[0].first, L"X-Task");
  EXPECT_EQ(mailer.ExtraHeaders()[0].second, L"weekly");
  mailer.AddExtraHeader(L"X-TASK", L"");  // an empty value removes it
  ASSERT_EQ(mailer.ExtraHeaders().size(), 1u);
  EXPECT_EQ(mailer.ExtraHeaders()[0].first, L"Reply-To");
  mailer.ClearExtraHeaders();
  EXPECT_TRUE(mailer.ExtraHeaders().empty());
}

// Without a folder, or without the libraries in it, every TLS mode fails at
// once: one seNoSecure entry, no connection, and the log says why.
TEST_F(MailerTest, NoTlsMeansNoConnectionInAnyTlsMode) {
  const std::wstring empty = NewFolder(L"no-libraries");
  for (const bool withFolder : {false, true}) {
    // Both constructors are checked: the default one and one pointed at a folder without the
    // libraries.
    TmMailer mailer = withFolder ? TmMailer(empty) : TmMailer();
    EXPECT_FALSE(mailer.TLSAvailable());
    Address(mailer);
    const std::wstring log = test::OutputFile(withFolder ? L"notls-folder.log" : L"notls.log");
    DeleteFileW(log.c_str());
    ASSERT_TRUE(mailer.SetLogname(log));
    mailer.SetWriteLogFile(true);
    for (const TSecTransfer mode : {stExplicit, stRequired, stImplicit}) {
      mailer.SetSecureTransfer(mode);
      EXPECT_FALSE(mailer.Send());
      // Each Send yields exactly one entry, so the list starts over per Send rather than growing
      // across the three modes.
      ASSERT_EQ(mailer.ErrorList().size(), 1u) << mode;
      EXPECT_EQ(mailer.ErrorList()[0].ErrType, seNoSecure);
      EXPECT_EQ(mailer.ErrorList()[0].ErrMsg, L"Error creating SSL session.");
    }
    mailer.SetWriteLogFile(false);
    EXPECT_TRUE(Connector.Hosts.empty());
    const std::wstring text = test::ReadUtf8File(log);
    size_t count = 0;
    // Counts occurrences of "\r\nError ", one per failed mode; ++at steps past each match so none
    // is counted twice.
    for (size_t at = 0; (at = text.find(L"\r\nError ", at)) != std::wstring::npos; ++at) ++count;
    EXPECT_EQ(count, 3u) << text;
    EXPECT_NE(text.find(L": Error creating SSL session.\r\n"), std::wstring::npos) << text;

    // stNone goes out in clear all the same.
    mailer.SetSecureTransfer(stNone);
    // Sending in clear shows the connector works, so the earlier failures came from TLS and not
    // from connecting.
    EXPECT_TRUE(mailer.Send()) << (mailer.ErrorList().empty() ? L"" : mailer.ErrorList()[0].ErrMsg);
    EXPECT_EQ(Connector.Hosts.size(), 1u);
    // Cleared so the second pass of the loop can again expect no connection from the TLS modes.
    Connector.Hosts.clear();
  }
}

// What a message handler does while a Send runs: a second Send is refused
// and leaves the running one alone; closing the log waits for its end.
TEST_F(MailerTest, HandlersDuringSend) {
  TmMailer mailer;
  Address(mailer);
  const std::wstring log = test::OutputFile(L"during-send.log");
  DeleteFileW(log.c_str());
  ASSERT_TRUE(mailer.SetLogname(log));
  mailer.SetWriteLogFile(true);
  bool nestedResult = true;
  size_t nestedErrors = 0;
  // Runs inside the outer Send, after it has connected. The nested Send must fail with one error,
  // and switching the log off here must not cut the outer dialogue short.
  mailer.OnConnected = [&](TmMailer* Sender) {
    nestedResult = Sender->Send();
    nestedErrors = Sender->ErrorList().size();
    Sender->SetWriteLogFile(false);
  };
  EXPECT_FALSE(mailer.Send());
  EXPECT_FALSE(nestedResult);
  EXPECT_EQ(nestedErrors, 1u);
  EXPECT_EQ(Connector.Hosts.size(), 1u);
  ASSERT_EQ(mailer.ErrorList().size(), 1u);
  // The outer Send still reports false with one seUnknown entry, although its dialogue, as the
  // next lines check, reached DATA and QUIT.
  EXPECT_EQ(mailer.ErrorList()[0].ErrType, seUnknown);
  // The outer dialogue went on to the end all the same, into the log.
  EXPECT_NE(Connector.Data.find("All done."), std::string::npos);
  EXPECT_NE(test::ReadBytes(log).find(": QUIT<EOL>"), std::string::npos);
  // Renaming succeeds only once the log is closed, as the append test below shows, so the log was
  // closed after the outer Send ended.
  EXPECT_TRUE(mailer.SetLogname(test::OutputFile(L"closed-now.log")));

  // The next Send starts with an empty list.
  mailer.OnConnected = nullptr;
  EXPECT_TRUE(mailer.Send());
  EXPECT_TRUE(mailer.ErrorList().empty());
}

TEST_F(MailerTest, RefusedRecipientIsNamedAndStopsTheMail) {
  TmMailer mailer;
  Address(mailer);
  // The refused address comes first, so the mailer meets the refusal before the accepted
  // recipient.
  mailer.Recipients = ParseMailAddressList(L"gone@fake.test, admin@fake.test");
  Connector.Refused = {"gone@fake.test"};
  EXPECT_FALSE(mailer.Send());
  ASSERT_FALSE(mailer.ErrorList().empty());
  EXPECT_EQ(mailer.ErrorList()[0].ErrType, seFailedRecipient);
  EXPECT_EQ(mailer.ErrorList()[0].ErrMsg, L"gone@fake.test");
  // The refusal stops the dialogue before DATA, so no message body reaches the peer.
  for (const std::string& command : Connector.Commands) EXPECT_NE(command, "DATA");
  EXPECT_TRUE(Connector.Data.empty());

  // Going on past a refused recipient is the caller's choice.
  Connector.Commands.clear();
  // With this set, the mail still goes to the remaining recipient, yet Send returns false and
  // names the refusal once.
  mailer.ContinueOnFailedRecipient = true;
  EXPECT_FALSE(mailer.Send());
  ASSERT_EQ(mailer.ErrorList().size(), 1u);
  EXPECT_EQ(mailer.ErrorList()[0].ErrType, seFailedRecipient);
  EXPECT_NE(Connector.Data.find("All done."), std::string::npos);
}

// The size handed to OnBeginSend is that of the whole encoded message, the
// attachment included, measured without a file of its own.
TEST_F(MailerTest, BeginSendGetsTheEncodedSize) {
  TmMailer mailer;
  Address(mailer);
  const std::wstring attachment = test::OutputFile(L"size.bin");
  // 30000 bytes of 0x81 are not ASCII, so they must be encoded. Base64 alone makes 40000
  // characters before line breaks and headers, hence the bound below.
  test::WriteBytes(attachment, std::string(30000, '\x81'));
  mailer.Attachments.AttachedFiles = {attachment + L"|octet-stream"};
  int64_t maximum = -1;
  int64_t last = -1;
  bool ended = false;
  mailer.OnBeginSend = [&](TmMailer*, TWorkMode, int64_t Maximum) { maximum = Maximum; };
  mailer.OnSending = [&](TmMailer*, TWorkMode, int64_t Count) { last = Count; };
  mailer.OnEndSend = [&](TmMailer*, TWorkMode) { ended = true; };
  ASSERT_TRUE(mailer.Send());
  EXPECT_GT(maximum, 40000);  // base64 of 30000 bytes
  // The last progress count equals the announced total, so progress ends exactly at the full size.
  EXPECT_EQ(last, maximum);
  EXPECT_TRUE(ended);
  EXPECT_FALSE(test::Exists(test::OutputDir() + L"\\SendMail.tmp"));
}

// CR or LF in a header value, or an address that is none: refused before
// connecting, with the field named.
TEST_F(MailerTest, InjectionIsRefusedBeforeConnecting) {
  // Captureless lambdas convert to the plain function pointer Spoil.
  struct TCase {
    const wchar_t* Name;
    void (*Spoil)(TmMailer&);
  };
  const TCase cases[] = {
      {L"subject", [](TmMailer& m) { m.Subject = L"Report\r\nBcc: x@evil.test"; }},
      {L"extra header", [](TmMailer& m) { m.AddExtraHeader(L"X-Task", L"a\nBcc: x@evil.test"); }},
      {L"recipient",
       [](TmMailer& m) {
         // A CRLF inside an address that would smuggle in a second RCPT command.
         m.Recipients = {{L"", L"a@fake.test>\r\nRCPT TO:<x@evil.test"}};
       }},
      {L"recipient with a blank",
       [](TmMailer& m) {
         m.Recipients = {{L"", L"a b@fake.test"}};
       }},
      {L"sender name", [](TmMailer& m) { m.From.Name = L"Backup\rBcc: x@evil.test"; }},
      {L"non-ASCII address", [](TmMailer& m) { m.From.Address = L"jörg@fake.test"; }},
  };
  for (const TCase& c : cases) {
    TmMailer mailer;
    Address(mailer);
    c.Spoil(mailer);
    EXPECT_FALSE(mailer.Send()) << c.Name;
    ASSERT_EQ(mailer.ErrorList().size(), 1u) << c.Name;
    EXPECT_EQ(mailer.ErrorList()[0].ErrType, seSmtp) << c.Name;
    // Hosts is never cleared in this loop, so a connection made by one case also fails every later
    // case.
    EXPECT_TRUE(Connector.Hosts.empty()) << c.Name;
  }
}

// A port outside 1 to 65535 is refused by name before connecting: no
// default port, none wrapped round to 16 bits.
TEST_F(MailerTest, APortNoConnectionCanUseIsRefusedBeforeConnecting) {
  const struct {
    int Port;
    bool Connects;
  } cases[] = {{0, false}, {-25, false}, {65536, false}, {70000, false}, {1, true}, {65535, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Port);
    Connector.Hosts.clear();
    TmMailer mailer;
    Address(mailer);
    mailer.Port = c.Port;
    EXPECT_EQ(mailer.Send(), c.Connects);
    if (c.Connects) {
      // The edge ports 1 and 65535 must reach the connector unchanged.
      EXPECT_EQ(Connector.Hosts, std::vector<std::wstring>{L"mail.fake.test:" + std::to_wstring(c.Port)});
      continue;
    }
    EXPECT_TRUE(Connector.Hosts.empty());
    ASSERT_EQ(mailer.ErrorList().size(), 1u);
    EXPECT_EQ(mailer.ErrorList()[0].ErrType, seSmtp);
    EXPECT_EQ(mailer.ErrorList()[0].ErrMsg,
              L"The mail server's port " + std::to_wstring(c.Port) + L" lies outside 1 to 65535.");
  }
}

// The log is appended to, one "=" line per activation, and keeps its name
// while it is written.
TEST_F(MailerTest, LogAppendsAndKeepsItsNameWhileOpen) {
  const std::wstring log = test::OutputFile(L"append.log");
  // Text already in the log must survive, since the mailer appends.
  test::WriteBytes(log, "earlier run\r\n");
  TmMailer mailer;
  Address(mailer);
  ASSERT_TRUE(mailer.SetLogname(log));
  for (int run = 0; run < 2; ++run) {
    mailer.SetWriteLogFile(true);
    // While the log is being written, renaming it fails and the old name stays.
    EXPECT_FALSE(mailer.SetLogname(test::OutputFile(L"other.log")));
    EXPECT_TRUE(mailer.Send());
    mailer.SetWriteLogFile(false);
  }
  EXPECT_EQ(mailer.Logname(), log);
  const std::string bytes = test::ReadBytes(log);
  // Each activation begins with a blank line and 46 "=" signs; the first one directly follows the
  // existing "earlier run" line.
  EXPECT_TRUE(bytes.starts_with("earlier run\r\n\r\n" + std::string(46, '=') + "\r\n")) << bytes.substr(0, 80);
  size_t count = 0;
  for (size_t at = 0; (at = bytes.find("\r\n\r\n" + std::string(46, '=') + "\r\n", at)) != std::string::npos; ++at)
    ++count;
  EXPECT_EQ(count, 2u);
  // Sent lines are logged after ": ", received ones with "Recv ", and line ends are shown as
  // "<EOL>".
  EXPECT_NE(bytes.find(": EHLO "), std::string::npos);
  EXPECT_NE(bytes.find("Recv "), std::string::npos);
  EXPECT_NE(bytes.find("<EOL>"), std::string::npos);
}

// The three rules of an attachment's type, in the saved message.
TEST(TmMailerSave, AttachmentTypes) {
  const std::wstring folder = NewFolder(L"types");
  struct TCase {
    const wchar_t* File;
    const wchar_t* Suffix;
    const char* Expected;
  };
  // A type after "|" is used as given, the short "octet-stream" becomes application/octet-stream,
  // and without a suffix the type follows the extension: .pdf or .txt.
  const TCase cases[] = {
      {L"a.log", L"|text/plain", "text/plain"}, {L"b.dat", L"|octet-stream", "application/octet-stream"},
      {L"c.pdf", L"", "application/pdf"},       {L"d.txt", L"", "text/plain"},
      {L"e.xyz", L"|image/png", "image/png"},
  };
  for (const TCase& c : cases) {
    test::WriteBytes(folder + c.File, "content\r\n");
    TmMailer mailer;
    mailer.From = {L"", L"a@fake.test"};
    mailer.Recipients = {{L"", L"b@fake.test"}};
    mailer.Attachments.AttachedFiles = {folder + c.File + c.Suffix};
    const std::wstring saved = folder + L"saved.eml";
    ASSERT_TRUE(mailer.SaveToFile(saved)) << c.File;
    const std::string message = test::ReadBytes(saved);
    const std::string name = ToUtf8(c.File);
    const size_t at = message.find(name);
    ASSERT_NE(at, std::string::npos) << c.File;
    // Searches back from the file name to the nearest Content-Type, which is the header of that
    // attachment's part.
    const size_t part = message.rfind("Content-Type:", at);
    ASSERT_NE(part, std::string::npos) << c.File;
    // Compares "Content-Type: " (14 characters) plus the expected type: for text/plain that is 14
    // + 10 = 24 characters.
    EXPECT_EQ(message.compare(part, 14 + strlen(c.Expected), "Content-Type: " + std::string(c.Expected)), 0)
        << message.substr(part, 60);
  }
}

TEST(TmMailerSave, FailureKeepsTheFileAndLeavesNoTemporary) {
  const std::wstring folder = NewFolder(L"save-fail");
  const std::wstring target = folder + L"keep.eml";
  test::WriteBytes(target, "old");
  TmMailer mailer;
  mailer.From = {L"", L"a@fake.test"};
  mailer.Recipients = {{L"", L"b@fake.test"}};
  // The attachment does not exist, so the save must fail.
  mailer.Attachments.AttachedFiles = {folder + L"missing.bin"};
  EXPECT_FALSE(mailer.SaveToFile(target));
  // The failed save must leave the existing target untouched rather than truncated.
  EXPECT_EQ(test::ReadBytes(target), "old");
  WIN32_FIND_DATAW found;
  // No temporary file may remain in the folder after the failed save.
  const HANDLE find = FindFirstFileW((folder + L"*.tmp").c_str(), &found);
  EXPECT_EQ(find, INVALID_HANDLE_VALUE);
  if (find != INVALID_HANDLE_VALUE) FindClose(find);
  // A target in a folder that does not exist fails as well.
  EXPECT_FALSE(mailer.SaveToFile(folder + L"no such folder\\x.eml"));
}

}  // namespace
