#pragma once
// What each job a scheduled task can run carries: the extension of its
// engine task files and the tag that marks the task's Data value. Neither
// is translated.
#include <iterator>

#include "foundation/BuConsts.h"

inline constexpr const wchar_t* TaskFileExt[] = {L".buj", L".rsj", L".cuj", L"", L".vfj", L"", L".buj"};
inline constexpr const wchar_t* TaskDataTags[] = {L"Backup", L"Restore", L"Cleanup",     L"Schedule",
                                                  L"Verify", L"Starter", L"Corvane-Mail"};
static_assert(std::size(TaskFileExt) == paCorvaneMail + 1);
static_assert(std::size(TaskDataTags) == paCorvaneMail + 1);
