// mail_send: one mail through TmMailer, for tests and for checking a mail
// server by hand.
//
//   mail_send --folder DIR --host H --port P --tls none|explicit|required|implicit
//             [--user U --password W] [--helo NAME] --from ADDR [--from-name N]
//             --to LIST --subject S [--body FILE] [--attach PATH[|TYPE]]...
//             [--header NAME=VALUE]... [--log FILE] [--timeout MS]
//
// DIR is the mailer's folder: the TLS libraries and "corvaneroot.pem" (the
// client certificate "corvane.crt" with "corvane.key" optional). The body
// file is UTF-8 text. Each entry of the error list is printed as one line,
// "<type> <message>", and the exit code is 0 exactly when the mail was sent;
// 2 for arguments that cannot be used. The warning about a mail sent in
// clear goes to the error output.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "mail/mMailer10.h"
#include "platform/Classes.h"
#include "platform/Exceptions.h"
#include "platform/TextCodec.h"

namespace {

constexpr int kExitSent = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

void Write(DWORD Handle, const std::wstring& Line) {
  const std::string text = ToUtf8(Line + L"\n");
  DWORD done = 0;
  WriteFile(GetStdHandle(Handle), text.data(), static_cast<DWORD>(text.size()), &done, nullptr);
}

int Usage(const std::wstring& Why) {
  Write(STD_ERROR_HANDLE, L"mail_send: " + Why);
  Write(STD_ERROR_HANDLE,
        L"usage: mail_send --folder DIR --host H --port P --tls none|explicit|required|implicit\n"
        L"  [--user U --password W] [--helo NAME] --from ADDR [--from-name N] --to LIST\n"
        L"  --subject S [--body FILE] [--attach PATH[|TYPE]]... [--header NAME=VALUE]...\n"
        L"  [--log FILE] [--timeout MS]");
  return kExitUsage;
}

const wchar_t* const kErrorTypes[] = {L"seUnknown", L"seSmtp", L"seFailedRecipient", L"seNoSecure"};
static_assert(std::size(kErrorTypes) == seNoSecure + 1);

const std::map<std::wstring, TSecTransfer> kTlsModes = {
    {L"none", stNone}, {L"explicit", stExplicit}, {L"required", stRequired}, {L"implicit", stImplicit}};

// The body file's lines; CR LF, LF and CR all end a line.
std::vector<std::wstring> ReadBody(const std::wstring& FileName) {
  TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
  std::string bytes(static_cast<size_t>(file.Size()), '\0');
  file.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);
  const std::wstring text = FromUtf8(bytes);
  std::vector<std::wstring> lines;
  std::wstring line;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\r' || text[i] == L'\n') {
      lines.push_back(line);
      line.clear();
      if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
    } else {
      line += text[i];
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

bool ToNumber(const std::wstring& Text, int& Value) {
  if (Text.empty() || Text.size() > 9 || Text.find_first_not_of(L"0123456789") != std::wstring::npos) return false;
  Value = std::stoi(Text);
  return true;
}

int Run(int argc, wchar_t** argv) {
  std::map<std::wstring, std::wstring> single;
  std::vector<std::wstring> attachments;
  std::vector<std::wstring> headers;
  static const wchar_t* const kSingle[] = {L"--folder",   L"--host", L"--port", L"--tls",       L"--user",
                                           L"--password", L"--helo", L"--from", L"--from-name", L"--to",
                                           L"--subject",  L"--body", L"--log",  L"--timeout"};
  for (int i = 1; i < argc; ++i) {
    const std::wstring name = argv[i];
    if (i + 1 >= argc) return Usage(name + L" needs a value");
    const std::wstring value = argv[++i];
    if (name == L"--attach") {
      attachments.push_back(value);
    } else if (name == L"--header") {
      headers.push_back(value);
    } else if (std::find(std::begin(kSingle), std::end(kSingle), name) != std::end(kSingle)) {
      if (!single.emplace(name, value).second) return Usage(name + L" given twice");
    } else {
      return Usage(L"unknown argument " + name);
    }
  }
  for (const wchar_t* needed : {L"--folder", L"--host", L"--port", L"--tls", L"--from", L"--to", L"--subject"})
    if (!single.contains(needed)) return Usage(std::wstring(needed) + L" is missing");
  const auto tls = kTlsModes.find(single[L"--tls"]);
  if (tls == kTlsModes.end()) return Usage(L"--tls takes none, explicit, required or implicit");
  int port = 0;
  if (!ToNumber(single[L"--port"], port) || port < 1 || port > 65535) return Usage(L"--port takes 1 to 65535");

  TmMailer mailer(single[L"--folder"]);
  mailer.ContentType = ctUtf8;
  mailer.Host = single[L"--host"];
  mailer.Port = port;
  mailer.UserId = single[L"--user"];
  mailer.Password = single[L"--password"];
  mailer.SetSecureTransfer(tls->second);
  if (single.contains(L"--helo")) mailer.HeloName = single[L"--helo"];
  if (single.contains(L"--timeout")) {
    int timeout = 0;
    if (!ToNumber(single[L"--timeout"], timeout) || timeout < 1) return Usage(L"--timeout takes milliseconds");
    mailer.Timeout = timeout;
  }
  const bool log = single.contains(L"--log");
  if (log) {
    mailer.SetLogname(single[L"--log"]);
    mailer.SetWriteLogFile(true);
  }
  mailer.From = {single[L"--from-name"], single[L"--from"]};
  mailer.Recipients = ParseMailAddressList(single[L"--to"]);
  mailer.Subject = single[L"--subject"];
  if (single.contains(L"--body")) mailer.Body = ReadBody(single[L"--body"]);
  for (const std::wstring& header : headers) {
    const size_t eq = header.find(L'=');
    if (eq == std::wstring::npos || eq == 0) return Usage(L"--header takes NAME=VALUE");
    mailer.AddExtraHeader(header.substr(0, eq), header.substr(eq + 1));
  }
  mailer.Attachments.AttachedFiles = attachments;

  const bool sent = mailer.Send();
  if (log) mailer.SetWriteLogFile(false);
  for (const TSendError& error : mailer.ErrorList())
    Write(STD_OUTPUT_HANDLE, std::wstring(kErrorTypes[error.ErrType]) + L" " + error.ErrMsg);
  if (!mailer.InsecureWarning().empty()) Write(STD_ERROR_HANDLE, L"warning: " + mailer.InsecureWarning());
  return sent ? kExitSent : kExitFailed;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  try {
    return Run(argc, argv);
  } catch (const Exception& e) {
    Write(STD_ERROR_HANDLE, L"mail_send: " + e.Message());
  } catch (const std::exception& e) {
    Write(STD_ERROR_HANDLE, L"mail_send: " + FromUtf8(e.what()));
  }
  return kExitFailed;
}
