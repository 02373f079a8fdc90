#include "apps/mail/MailSettings.h"

namespace {

constexpr const wchar_t* kConfig = L"Config";

using S = TMailSettings;
const TSetting<S> kSettings[] = {
    {kConfig, L"Top", &S::Top},
    {kConfig, L"Left", &S::Left},
    {kConfig, L"BackupDirectory", &S::BackupDirectory},
    {kConfig, L"MailProfile", &S::MailProfile},
    {kConfig, L"BackupCalendar", &S::BackupCalendar},
    // An edited file must not give a time or mode the window cannot show.
    {kConfig, L"WaitTime", &S::WaitTime, 1, 99},
    {kConfig, L"StatusWindow", &S::StatusWindow, 0, kStatusModes - 1, TOutOfRange::Default},
    {kConfig, L"ExcludedFiles", &S::ExcludedFiles},
    {kConfig, L"ExcludedTypes", &S::ExcludedTypes},
};

}  // namespace

std::span<const TSetting<TMailSettings>> MailSettingsTable() { return kSettings; }
