#pragma once
// The settings of CorvaneLaunch's error mail: what its mail settings dialog
// edits and the settings file keeps in [Mail]. (The mail layer's TMailData
// is the record of the engine's own task mail; this one is the launcher's.)
#include <string>

#include "mail/mMailer10.h"

class TMemIniFile;

struct TLaunchMailData {
  std::wstring SMTP;
  std::wstring Username;
  std::wstring Password;  // plain in memory
  std::wstring Sender;    // a name, or an address holding "@"
  std::wstring ReplyTo;
  std::wstring Recipients;  // comma list, entries quoted where needed
  std::wstring Subject;
  int Port = 25;
  TSecTransfer SecureMode = stNone;
  bool WriteLog = false;  // the SMTP protocol while sending; never stored
  bool Enabled = false;   // send the error mail at all
};

// Every text empty, port 25, no TLS, no log, not enabled.
TLaunchMailData DefaultLaunchMailData();

// [Mail] of the settings file: Sender defaults to "CorvaneLaunch", Subject
// to the translated "CorvaneLaunch error report"; Enabled is false when the
// server or the recipients are empty; a UseTLS outside its range is stNone.
void ReadLaunchMailData(const TMemIniFile& Ini, TLaunchMailData& Data);
// Erases [Mail] and writes its keys, the password encoded.
void WriteLaunchMailData(TMemIniFile& Ini, const TLaunchMailData& Data);
