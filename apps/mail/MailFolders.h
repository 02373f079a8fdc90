#pragma once
// Where CorvaneMail finds what it works on: the engine's task folder and
// the mail client's data folder, and whether the mail client has a profile
// open.
#include <string>

// The task folder with a trailing backslash. A folder from /taskdir
// (Given, placeholders expanded here) is used when it exists; otherwise
// UserPath + "Corvane\", replaced by the engine settings file's [Config]
// JobDir when that folder exists, and then LogDir receives its [Config]
// ProtDir. A relative result is made absolute against the current folder.
std::wstring MailJobDir(const std::wstring& Given, const std::wstring& UserPath, const std::wstring& EngineIni,
                        std::wstring& LogDir);

// The mail client's data folder (holding profiles.ini), with a trailing
// backslash: the roaming application-data folder + "Thunderbird"; under
// Wine the Linux home folder (WINEHOMEDIR) + ".thunderbird", or
// "Z:\home\<user>\.thunderbird" when Wine does not tell it.
std::wstring MailClientFolder();

// Under Wine a profile folder holding ".parentlock" is open in the mail
// client; on Windows any running "Thunderbird.exe" counts.
bool IsMailClientRunning(const std::wstring& ProfileDir);
