#include "foundation/ListUtils.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "foundation/ControlUtils.h"
#include "platform/Exceptions.h"
#include "platform/Forms.h"
#include "platform/MemIniFile.h"
#include "platform/StdCtrls.h"
#include "tests/support/TestSupport.h"

namespace {

class HistoryFile : public testing::Test {
protected:
  void SetUp() override {
    FFile = test::OutputFile(L"history-" + std::to_wstring(++FCount) + L".ini");
    SetFileAttributesW(FFile.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(FFile.c_str());
  }
  void TearDown() override { SetFileAttributesW(FFile.c_str(), FILE_ATTRIBUTE_NORMAL); }

  void Write(const std::string& ini) { test::WriteBytes(FFile, ini); }
  THistoryTexts Load(THistoryTexts list = {}, bool quote = false) {
    LoadHistory(FFile, L"History", L"", list, quote);
    return list;
  }

  std::wstring FFile;
  static inline int FCount = 0;
};

TEST_F(HistoryFile, LoadSkipsGapsAndDuplicates) {
  Write("[History]\r\nHistory0=a\r\nHistory2=b\r\nHistory3=\r\nHistory4=A\r\nHistory5= c \r\n");
  EXPECT_EQ(Load({L"old"}), (THistoryTexts{L"a", L"b", L"c"}));
}

TEST_F(HistoryFile, WhatALoadLeavesOfTheList) {
  // No file, or no such section: the list stays as it was.
  EXPECT_EQ(Load({L"old"}), THistoryTexts{L"old"});
  Write("[Other]\r\nHistory0=a\r\n");
  EXPECT_EQ(Load({L"old"}), THistoryTexts{L"old"});
  // The section without any value clears it.
  Write("[History]\r\nHistory0=\r\n");
  EXPECT_EQ(Load({L"old"}), THistoryTexts{});
}

TEST_F(HistoryFile, CountLimitsReadingAndWriting) {
  Write("[MailTo]\r\nAddress0=a@x\r\nAddress1=b@x\r\nAddress2=c@x\r\n");
  THistoryTexts list;
  LoadHistoryFile(FFile, L"MailTo", L"Address", list, 2, false);
  EXPECT_EQ(list, (THistoryTexts{L"a@x", L"b@x"}));

  SaveHistoryFile(FFile, L"MailTo", L"Address", true, {L"1", L"2", L"3"}, 2, false);
  const TMemIniFile ini(FFile);
  EXPECT_EQ(ini.ReadSectionValues(L"MailTo"), (std::vector<std::wstring>{L"Address0=1", L"Address1=2"}));
}

// Without Erase, a shorter list leaves the higher keys, which come back on
// the next load; with Erase the section holds the list alone.
TEST_F(HistoryFile, SaveWithAndWithoutErase) {
  SaveHistory(FFile, L"History", L"", false, {L"1", L"2", L"3", L"4", L"5"}, false);
  SaveHistory(FFile, L"History", L"", false, {L"x", L"y", L"z"}, false);
  {
    const TMemIniFile ini(FFile);
    EXPECT_EQ(ini.ReadString(L"History", L"History3", L""), L"4");
    EXPECT_EQ(ini.ReadString(L"History", L"History4", L""), L"5");
  }
  EXPECT_EQ(Load(), (THistoryTexts{L"x", L"y", L"z", L"4", L"5"}));

  SaveHistory(FFile, L"History", L"", true, {L"x", L"y", L"z"}, false);
  EXPECT_EQ(Load(), (THistoryTexts{L"x", L"y", L"z"}));
}

TEST_F(HistoryFile, QuotesAreStoredAsHashes) {
  SaveHistory(FFile, L"History", L"", true, {L"say \"hi\"", L"plain"}, true);
  const std::wstring stored = TMemIniFile(FFile).ReadString(L"History", L"History0", L"");
  EXPECT_EQ(stored, L"say #hi#");
  EXPECT_EQ(Load({}, true), (THistoryTexts{L"say \"hi\"", L"plain"}));
  EXPECT_EQ(Load({}, false), (THistoryTexts{L"say #hi#", L"plain"}));

  SaveHistory(FFile, L"History", L"", true, {L"issue #5"}, true);
  EXPECT_EQ(Load({}, true), THistoryTexts{L"issue \"5"});  // the stored form cannot tell them apart
}

// The engine's settings file is UTF-16: saving a history keeps its encoding
// and everything else in it.
TEST_F(HistoryFile, SavingKeepsTheFileAndItsEncoding) {
  Write(test::Utf16Bytes(L"[Unicode]\r\nEncoding=UTF-16LE\r\n[Mail]\r\nServer=smtp.example\r\n", false));
  SaveHistory(FFile, L"MailTo", L"Address", true, {L"j\u00f6rg@example"}, false);
  const std::string bytes = test::ReadBytes(FFile);
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), std::string("\xFF\xFE"));
  const TMemIniFile ini(FFile);
  EXPECT_EQ(ini.ReadString(L"Mail", L"Server", L""), L"smtp.example");
  EXPECT_EQ(ini.ReadString(L"MailTo", L"Address0", L""), L"j\u00f6rg@example");
}

TEST_F(HistoryFile, AFileThatCannotBeWrittenRaisesAndStaysAsItWas) {
  Write("[History]\r\nHistory0=a\r\n");
  SetFileAttributesW(FFile.c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_THROW(SaveHistory(FFile, L"History", L"", true, {L"b"}, false), EStreamError);
  EXPECT_EQ(test::ReadBytes(FFile), "[History]\r\nHistory0=a\r\n");
}

TEST(History, InsertItem) {
  struct Case {
    THistoryTexts List;
    const wchar_t* Text;
    int Maximum;
    THistoryTexts Expected;
  };
  const Case cases[] = {
      {{L"a", L"B", L"c"}, L"b", 10, {L"b", L"a", L"c"}},  // moves up with the new spelling
      {{L"a", L"b", L"c"}, L"c", 3, {L"c", L"a", L"b"}},  // a full list keeps all when the text is in it
      {{L"a", L"b", L"c"}, L"d", 3, {L"d", L"a", L"b"}},
      {{L"a", L"b"}, L"d", 3, {L"d", L"a", L"b"}},
      {{L"a", L"b", L"c"}, L"", 3, {L"a", L"b", L"c"}},
      {{}, L"x", 0, {L"x"}},
      {{L"stra\u00dfe"}, L"strasse", 5, {L"strasse", L"stra\u00dfe"}},  // different texts stay apart
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.Text)));
    THistoryTexts list = c.List;
    InsertHistoryItem(list, c.Text, c.Maximum);
    EXPECT_EQ(list, c.Expected);
  }

  THistoryTexts list;
  for (int i = 0; i < 60; ++i) AddToHistory(list, std::to_wstring(i));
  ASSERT_EQ(list.size(), static_cast<size_t>(DefaultHistoryCount));
  EXPECT_EQ(list.front(), L"59");
  EXPECT_EQ(list.back(), L"10");
}

// A combo box keeps the list at its top: loading and adding select the
// newest entry and choose the style by the number of items, except that a
// drop-down list stays one when a text is added.
TEST_F(HistoryFile, ComboBoxesKeepTheHistoryAtTheirTop) {
  TForm form;
  TComboBox combo{&form, {.Left = 10, .Top = 10, .Width = 200, .Height = 23}, csDropDownList};
  combo.SetDropDownCount(3);
  Write("[Find]\r\nHistory0=alpha\r\nHistory1=beta\r\nHistory2=g#mma\r\nHistory3=delta\r\n");
  LoadComboHistory(FFile, L"Find", combo, -1, true);
  EXPECT_EQ(combo.Items(), (THistoryTexts{L"alpha", L"beta", L"g\"mma"}));
  EXPECT_EQ(combo.ItemIndex(), 0);
  EXPECT_EQ(combo.Style(), csDropDown);

  AddComboHistory(combo, L"BETA");  // moves up with the new spelling
  EXPECT_EQ(combo.Items(), (THistoryTexts{L"BETA", L"alpha", L"g\"mma"}));
  AddComboHistory(combo, L"new");  // the oldest goes: three at most
  EXPECT_EQ(combo.Items(), (THistoryTexts{L"new", L"BETA", L"alpha"}));
  EXPECT_EQ(combo.Text(), L"new");
  SaveComboHistory(FFile, L"Find", true, combo, 2, false);
  EXPECT_EQ(Load(), THistoryTexts{});  // another section
  THistoryTexts saved;
  LoadHistory(FFile, L"Find", L"History", saved, false);
  EXPECT_EQ(saved, (THistoryTexts{L"new", L"BETA"}));

  const struct {
    TComboBoxStyle Before;
    const wchar_t* Text;
    TComboBoxStyle After;
  } styles[] = {{csDropDownList, L"one", csDropDownList}, {csDropDown, L"one", csSimple},
                {csSimple, L"one", csSimple}};
  for (const auto& c : styles) {
    TComboBox box{&form, {.Left = 10, .Top = 40, .Width = 200, .Height = 23}, c.Before};
    AddComboHistory(box, c.Text);
    EXPECT_EQ(box.Style(), c.After) << c.Before;
    EXPECT_EQ(box.ItemIndex(), 0);
    box.SetText(L"two");
    AddComboTextToHistory(box);
    EXPECT_EQ(box.Style(), c.Before == csDropDownList ? csDropDownList : csDropDown);
  }
}

}  // namespace
