#pragma once
// The fixture of the tests that drive forms: F11 is answered as a
// program's start connects it (ConnectHintKey), what a form's handlers report
// through Application.OnException is collected and must stay empty, and
// what a test sets for the whole program (the hook that drives a modal
// form, the style, the language) is reset after each test. A fixture of
// its own derives from it and calls its SetUp and TearDown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Forms.h"
#include "platform/Themes.h"
#include "tests/support/DialogShots.h"
#include "ui/HintKey.h"

namespace test {

class TDialogTest : public testing::Test {
protected:
  void SetUp() override {
    Application.OnException = [this](const std::wstring& Message) { Errors.push_back(Message); };
    ConnectHintKey();
  }
  void TearDown() override {
    Application.OnModalShown = nullptr;
    Application.OnException = nullptr;
    TStyleManager::TrySetStyle(L"Windows", false);
    UseLanguage(L"");
    EXPECT_TRUE(Errors.empty()) << testing::PrintToString(Errors);
  }
  std::vector<std::wstring> Errors;
};

}  // namespace test
