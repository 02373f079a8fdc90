// A list box scrolled sideways: its scroll width reaches the window, shows
// the scroll bar only while it exceeds the list, survives the list being
// made anew and follows a change of DPI.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/Forms.h"
#include "platform/StdCtrls.h"

namespace {

bool BarShown(const TListBox& List) {
  SCROLLBARINFO info{};
  info.cbSize = sizeof(info);
  if (!GetScrollBarInfo(List.Handle(), OBJID_HSCROLL, &info)) return false;
  return !(info.rgstate[0] & STATE_SYSTEM_INVISIBLE);
}

TEST(ListBoxScroll, TheScrollWidthShowsTheBarOnlyWhileTheItemsAreWider) {
  TForm form({.Caption = L"Scroll", .ClientWidth = 300, .ClientHeight = 160, .Left = 40, .Top = 40});
  TListBox list{&form, {.Left = 10, .Top = 10, .Width = 120, .Height = 100}};
  list.SetItems({L"1: At 02:00 every day, repeated every 30 minutes for a duration of 12 hours", L"2: At logon"});
  form.Show();
  const auto extent = [&] { return static_cast<int>(SendMessageW(list.Handle(), LB_GETHORIZONTALEXTENT, 0, 0)); };
  EXPECT_EQ(list.ScrollWidth(), 0);
  EXPECT_FALSE(BarShown(list));

  list.SetScrollWidth(500);
  EXPECT_EQ(extent(), 500);
  EXPECT_TRUE(BarShown(list));
  // Made anew (multi-selection is a style of the window), it keeps its width.
  list.SetMultiSelect(true);
  EXPECT_EQ(extent(), 500);
  EXPECT_TRUE(BarShown(list));
  form.ChangeDpi(144);
  EXPECT_EQ(list.ScrollWidth(), 750);
  EXPECT_EQ(extent(), 750);

  list.SetScrollWidth(0);
  EXPECT_EQ(extent(), 0);
  EXPECT_FALSE(BarShown(list));
  form.Hide();
}

}  // namespace
