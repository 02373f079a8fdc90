// Drives the mail library's SMTP client from the command line for the
// loopback tests (tests/fixtures/smtp_protocol_reference.py):
//
//   smtp_probe load FOLDER
//   smtp_probe send --folder DIR --host H --port P --tls none|explicit|required|implicit
//              [--user U --password W] [--mech LOGIN|PLAIN|CRAM-MD5|CRAM-SHA1] [--helo NAME]
//              --from ADDR [--from-name N] --to ADDR [--subject S] [--body FILE]
//              [--attach PATH[|TYPE]]... [--header NAME=VALUE]... [--timeout MS] [--log FILE]
//
// "load" prints "available" or "unavailable" and a line "missing NAME" per
// function not found. "send" prints "ok encrypted" or "ok clear", or
// "error CLASS: MESSAGE"; the exit code is 0 exactly for "ok". The log file gets the traffic.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/SmtpClient.h"
#include "platform/TextCodec.h"

namespace {

// Each line is flushed as soon as it is written, so a process reading this program's output sees
// it line by line rather than only at exit.
void Print(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// Writes the client's traffic to a binary file: sent and received data get a "Sent " or "Recv "
// prefix and are written unchanged, while status text is converted to UTF-8 and ended with CRLF.
class TFileLog : public ISmtpLog {
public:
  explicit TFileLog(const std::wstring& path) : FFile(std::filesystem::path(path), std::ios::binary) {}
  void LogSent(std::string_view Data) override { FFile << "Sent " << Data; }
  void LogReceived(std::string_view Data) override { FFile << "Recv " << Data; }
  void LogStatus(const std::wstring& Text) override { FFile << "Stat " << ToUtf8(Text) << "\r\n"; }

private:
  std::ofstream FFile;
};

std::string ReadFile(const std::wstring& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Missing function names are printed even when the library counts as available. The exit code is 0
// when available and 1 otherwise, with a "reason" line only in the second case.
int Load(const std::wstring& folder) {
  const auto library = TTlsLibrary::Load(folder);
  Print(library->Available() ? "available" : "unavailable");
  for (const auto& name : library->MissingFunctions()) Print("missing " + name);
  if (!library->Available()) Print("reason " + ToUtf8(library->LoadError()));
  return library->Available() ? 0 : 1;
}

int Send(const std::vector<std::wstring>& args) {
  std::multimap<std::wstring, std::wstring> options;
  // Arguments are taken in name/value pairs, so an odd last argument is ignored. The multimap
  // keeps every repeated --attach and --header.
  for (size_t i = 0; i + 1 < args.size(); i += 2) options.emplace(args[i], args[i + 1]);
  // Yields a value stored under the name, or an empty string when the option was not given, so
  // absent --user, --subject or --from-name become empty fields.
  const auto get = [&](const wchar_t* name) {
    const auto found = options.find(name);
    return found == options.end() ? std::wstring{} : found->second;
  };
  const std::wstring folder = get(L"--folder");
  // The root certificate, client certificate and key are expected under fixed names inside
  // --folder, joined with a backslash.
  TTlsClientSettings tls{folder + L"\\corvaneroot.pem", folder + L"\\corvane.crt", folder + L"\\corvane.key", {}};
  TSmtpClient client(TTlsLibrary::Load(folder), tls);
  client.Settings.Host = get(L"--host");
  client.Settings.Port = std::stoi(get(L"--port"));
  const std::map<std::wstring, TSmtpTlsMode> modes{
      {L"none", tmNone}, {L"explicit", tmExplicit}, {L"required", tmRequired}, {L"implicit", tmImplicit}};
  client.Settings.Tls = modes.at(get(L"--tls"));
  client.Settings.UserName = get(L"--user");
  client.Settings.Password = get(L"--password");
  // Without --helo the client keeps its own default HELO name.
  if (options.count(L"--helo")) client.Settings.HeloName = get(L"--helo");
  // --mech replaces the whole mechanism list with the one mechanism whose name equals the value
  // exactly. An unmatched name leaves the list empty.
  if (options.count(L"--mech")) {
    client.Settings.Mechanisms.clear();
    for (const TSaslMechanism m : kAllSaslMechanisms)
      if (FromUtf8(SaslMechanismName(m)) == get(L"--mech")) client.Settings.Mechanisms.push_back(m);
  }
  // The chained assignment gives connect and read the same timeout.
  if (options.count(L"--timeout"))
    client.Settings.ReadTimeoutMs = client.Settings.ConnectTimeoutMs = std::stoul(get(L"--timeout"));
  // Declared outside the try so the log is still open for the Disconnect after a failure.
  std::unique_ptr<TFileLog> log;
  if (options.count(L"--log")) {
    log = std::make_unique<TFileLog>(get(L"--log"));
    client.Log = log.get();
  }

  TMimeMessage message;
  message.From = {get(L"--from-name"), get(L"--from")};
  message.To = {{L"", get(L"--to")}};
  message.Subject = get(L"--subject");
  TMimeTextPart text;
  if (options.count(L"--body")) {
    const std::wstring body = FromUtf8(ReadFile(get(L"--body")));
    size_t start = 0;
    // Splits the body at LF only, so a CR before it stays at the line's end. "a\nb" gives lines
    // "a" and "b". "a\n" gives only "a", because a final newline leaves no tail.
    for (size_t end; (end = body.find(L'\n', start)) != std::wstring::npos; start = end + 1)
      text.Lines.push_back(body.substr(start, end - start));
    if (start < body.size()) text.Lines.push_back(body.substr(start));
  }
  // Exactly one text part is always sent; without --body its line list is empty.
  message.Texts = {text};
  for (auto [it, end] = options.equal_range(L"--attach"); it != end; ++it) {
    // "PATH|TYPE" splits at the first bar. With no bar, substr(0, npos) keeps the whole text as
    // the path, and the type is empty.
    const size_t bar = it->second.find(L'|');
    message.Attachments.push_back(
        {it->second.substr(0, bar), bar == std::wstring::npos ? L"" : it->second.substr(bar + 1)});
  }
  for (auto [it, end] = options.equal_range(L"--header"); it != end; ++it) {
    // Splits at the first '=', so a value may itself contain '='.
    const size_t equals = it->second.find(L'=');
    message.ExtraHeaders.push_back({it->second.substr(0, equals), it->second.substr(equals + 1)});
  }

  try {
    client.Connect();
    // A refused login is reported through the "error smtp" branch.
    if (!client.Authenticate()) throw ESmtpError(L"Authentication Failed");
    client.Send(message);
    // Read before Disconnect, while the session that negotiated TLS is still open.
    const bool encrypted = client.TlsActive();
    client.Disconnect();
    Print(encrypted ? "ok encrypted" : "ok clear");
    return 0;
  } catch (const ETlsVerifyError& e) {
    Print("error verify: " + ToUtf8(e.Message()));
  } catch (const ETlsError& e) {
    Print("error tls: " + ToUtf8(e.Message()));
  } catch (const ESmtpTlsRequiredError& e) {
    Print("error tlsrequired: " + ToUtf8(e.Message()));
  } catch (const ESmtpError& e) {
    Print("error smtp: " + ToUtf8(e.Message()));
  } catch (const ESocketTimeout& e) {
    Print("error timeout: " + ToUtf8(e.Message()));
  } catch (const Exception& e) {
    Print("error other: " + ToUtf8(e.Message()));
  }
  // Reached only after an error; the session is closed here as well.
  client.Disconnect();
  return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::vector<std::wstring> args(argv + 1, argv + argc);
  // "load" needs exactly one folder argument, while "send" passes every argument after itself.
  // Anything else prints usage and exits with 2.
  if (args.size() == 2 && args[0] == L"load") return Load(args[1]);
  if (!args.empty() && args[0] == L"send") return Send({args.begin() + 1, args.end()});
  Print("usage: smtp_probe load FOLDER | smtp_probe send OPTIONS");
  return 2;
}
