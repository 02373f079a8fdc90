// placeholder TYPE [ACTION]: the placeholder dialog for the group TYPE
// (ptTime ... ptPortable) and, for a mail subject, the action ACTION; the
// result line is the chosen text.
#include <iterator>
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "tools/dialog_demo/DialogDemo.h"
#include "ui/PhDlg.h"
#include "ui/WinUtils.h"

namespace {

constexpr const wchar_t* kTypes[] = {L"ptTime",   L"ptPath",  L"ptMail",     L"ptPreEx",
                                     L"ptPostEx", L"ptBuLog", L"ptOtherLog", L"ptPortable"};
static_assert(std::size(kTypes) == ptPortable + 1);

std::vector<std::wstring> RunPlaceholder(const std::vector<std::wstring>& Args) {
  if (Args.empty() || Args.size() > 2) throw Exception(L"usage: placeholder TYPE [ACTION]");
  for (size_t i = 0; i < std::size(kTypes); ++i)
    if (Args[0] == kTypes[i])
      return {SelectPlaceholder(CenterPos, static_cast<TPhType>(i), Args.size() == 2 ? Args[1] : L"")};
  throw Exception(L"usage: placeholder TYPE [ACTION] (TYPE: ptTime ... ptPortable)");
}

const TDemoRegistration Placeholder(L"placeholder", RunPlaceholder);

}  // namespace
