#pragma once
// The window of the restore runs, scripted and recorded for the tests: the
// answers it gives (passwords, yes or no, cancel in the status window) and
// everything it would show.
#include <functional>
#include <string>
#include <vector>

#include "apps/recover/RestorePort.h"

namespace recovertest {

class TRecordingPort : public IRestorePort {
public:
  // Password answers in order; "<cancel>" and "<skip>" press those buttons.
  // Once they run out, the prompt is cancelled.
  std::vector<std::string> Passwords;
  std::vector<std::wstring> Prompts;
  std::vector<bool> SkipOffered;
  // The answer to every yes/no question, and the questions asked.
  bool Answer = true;
  std::vector<std::wstring> Questions;
  std::vector<std::wstring> Errors, Summaries, ErrorSummaries;
  std::vector<std::vector<std::wstring>> Details;
  // The summary's answer: true shows the log.
  bool SummaryShowLog = false;
  int LogViews = 0;
  std::vector<int> Progress;
  size_t ProgressAtSummary = 0;  // the bar's values shown before the summary
  std::function<void(int)> OnProgress;
  std::vector<TRunState> States;
  // The status window of a scan: its titles, texts and closes.
  std::vector<std::wstring> ScanTitles, Statuses, Infos;
  int ScanCloses = 0;
  // ScanCancelled answers true from this call on (0: never).
  int CancelAt = 0;
  int ScanChecks = 0;
  // The preview dialog's arguments.
  int Previews = 0;
  std::wstring PreviewTitle, PreviewBase, PreviewHint;
  TPreviewOptions PreviewOptions = 0;
  TPreviewList Preview;

  TPasswordAnswer AskPassword(const std::wstring& Prompt, bool Skip, std::string& Password) override {
    Prompts.push_back(Prompt);
    SkipOffered.push_back(Skip);
    if (Prompts.size() > Passwords.size()) return TPasswordAnswer::Cancel;
    const std::string& answer = Passwords[Prompts.size() - 1];
    if (answer == "<cancel>") return TPasswordAnswer::Cancel;
    if (answer == "<skip>") return TPasswordAnswer::Skip;
    Password = answer;
    return TPasswordAnswer::Ok;
  }
  bool ConfirmYesNo(const std::wstring& Text, bool) override {
    Questions.push_back(Text);
    return Answer;
  }
  void ShowError(const std::wstring& Text) override { Errors.push_back(Text); }
  void ShowCurrentFile(const std::wstring&) override {}
  void ShowCount(const std::wstring&) override {}
  void ShowProgress(int Percent) override {
    Progress.push_back(Percent);
    if (OnProgress) OnProgress(Percent);
  }
  bool ShowSummary(const std::wstring& Text, bool) override {
    Summaries.push_back(Text);
    ProgressAtSummary = Progress.size();
    return SummaryShowLog;
  }
  void ShowErrorSummary(const std::wstring& Text, const std::vector<std::wstring>& List) override {
    ErrorSummaries.push_back(Text);
    Details.push_back(List);
  }
  void ShowRestoreLog() override { ++LogViews; }
  void RunStateChanged(TRunState State) override { States.push_back(State); }
  void ShowScanStatus(const std::wstring& Title) override { ScanTitles.push_back(Title); }
  void ScanStatus(const std::wstring& Status) override { Statuses.push_back(Status); }
  void ScanInfo(const std::wstring& Info) override { Infos.push_back(Info); }
  bool ScanCancelled() override { return CancelAt > 0 && ++ScanChecks >= CancelAt; }
  void CloseScanStatus() override { ++ScanCloses; }
  void ShowPreview(const std::wstring& Title, const std::wstring& Base, const std::wstring& Hint,
                   TPreviewOptions Options, const TPreviewList& List) override {
    ++Previews;
    PreviewTitle = Title;
    PreviewBase = Base;
    PreviewHint = Hint;
    PreviewOptions = Options;
    Preview = List;
  }
};

}  // namespace recovertest
