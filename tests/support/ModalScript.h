#pragma once
// The pieces of a test's answering script: what Application.OnModalShown
// does with each modal form the code under test opens, from inside that
// form's loop. A message box is recorded and answered, the text and password
// questions take the next answer of their queue, a form the test drove is
// closed when the test left it open, and a step can follow in a form's loop
// once a message box it showed is answered.
#include <windows.h>

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "tests/support/FormDriver.h"
#include "ui/InpText.h"
#include "ui/NewPwdDlg.h"
#include "ui/ShowMessageDlg.h"

namespace test {

// A step run in a form's loop after a message box the form showed was
// answered: Start() when answering the box, and a timer of the loop runs
// Then once the box is gone (nothing starts without a Then). With fuEachBox
// the step runs after every box, with fuOnce after the first and is then
// dropped. Ready, when given, holds the step back while it is false (a
// dialog the form opened is still up).
class TFollowUp {
public:
  enum TRepeat { fuEachBox, fuOnce };
  explicit TFollowUp(TRepeat Repeat = fuEachBox) : FRepeat(Repeat) {
    FTimer.OnTimer = [this](TTimer*) { Run(); };
  }
  TFollowUp(const TFollowUp&) = delete;
  TFollowUp& operator=(const TFollowUp&) = delete;

  void Start() {
    if (Then) FTimer.SetEnabled(true);
  }

  std::function<void()> Then;
  std::function<bool()> Ready;

private:
  void Run() {
    if (Ready && !Ready()) return;
    FTimer.SetEnabled(false);
    if (!Then) return;
    if (FRepeat == fuEachBox) {
      Then();
      return;
    }
    auto then = std::move(Then);
    Then = nullptr;
    then();
  }

  TRepeat FRepeat;
  TTimer FTimer{20, false};
};

// What a test keeps of a message box unless it says otherwise: its text.
inline std::wstring BoxText(const TShowMsgDialog& Box) { return Box.MessageText(); }

// A message box: what Kept takes of it goes to Record, and it is answered
// with Answer (mrNone leaves the answer to the caller). Null, with nothing
// done, when Form is no message box.
inline TShowMsgDialog* AnswerBox(TForm& Form, std::vector<std::wstring>& Record, TModalResult Answer,
                                 std::wstring (*Kept)(const TShowMsgDialog&) = BoxText) {
  auto* box = dynamic_cast<TShowMsgDialog*>(&Form);
  if (!box) return nullptr;
  Record.push_back(Kept(*box));
  if (Answer != mrNone) box->SetModalResult(Answer);
  return box;
}
// The same, with FollowUp started once the box is answered.
inline TShowMsgDialog* AnswerBox(TForm& Form, std::vector<std::wstring>& Record, TModalResult Answer,
                                 TFollowUp& FollowUp) {
  TShowMsgDialog* box = AnswerBox(Form, Record, Answer);
  if (box) FollowUp.Start();
  return box;
}
// The same for a test that keeps the text of the last box only.
inline TShowMsgDialog* AnswerBox(TForm& Form, std::wstring& Last, TModalResult Answer) {
  auto* box = dynamic_cast<TShowMsgDialog*>(&Form);
  if (!box) return nullptr;
  Last = box->MessageText();
  if (Answer != mrNone) box->SetModalResult(Answer);
  return box;
}

// The text question: its caption and the text it starts with are recorded,
// the next text of Answers is entered and taken with OK; Cancel when no
// answer is left. False when Form is no text question.
inline bool AnswerInput(TForm& Form, std::vector<std::wstring>& Titles, std::vector<std::wstring>& Starts,
                        std::deque<std::wstring>& Answers) {
  auto* input = dynamic_cast<TInputTextDialog*>(&Form);
  if (!input) return false;
  Titles.push_back(input->Caption());
  Starts.push_back(input->TextFeld.Text());
  if (Answers.empty()) {
    input->SetModalResult(mrCancel);
    return true;
  }
  FormDriver::SetText(input->TextFeld, Answers.front());
  Answers.pop_front();
  FormDriver::Click(input->OKBtn);
  return true;
}

// The password question: its caption is recorded, the next password of
// Answers is entered (twice where it asks for it twice) and taken with OK;
// Cancel when none is left. False when Form is no password question.
inline bool AnswerPassword(TForm& Form, std::vector<std::wstring>& Titles, std::deque<std::wstring>& Answers) {
  auto* password = dynamic_cast<TNewPwdDialog*>(&Form);
  if (!password) return false;
  Titles.push_back(password->Caption());
  if (Answers.empty()) {
    password->SetModalResult(mrCancel);
    return true;
  }
  FormDriver::SetText(password->edtPwd, Answers.front());
  if (password->paConfirm.Visible()) FormDriver::SetText(password->edtRepPwd, Answers.front());
  Answers.pop_front();
  FormDriver::Click(password->OKBtn);
  return true;
}

// Without a window manager nothing activates a form: it is told so, and
// what that starts is handled.
inline void Activate(TForm& Form) {
  SendMessageW(Form.Handle(), WM_ACTIVATE, WA_ACTIVE, 0);
  Application.ProcessMessages();
}

// After a test drove a form: what its driving posted is handled, and a form
// still open is closed with Result, so that a form that fails to close ends
// its call instead of the test run.
inline void CloseIfOpen(TForm& Form, TModalResult Result) {
  Application.ProcessMessages();
  if (Form.ModalResult() == mrNone) Form.SetModalResult(Result);
}

}  // namespace test
