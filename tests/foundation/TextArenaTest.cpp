#include "foundation/TextArena.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

// Texts stay where they were put, however many blocks follow: a list shows
// them through views and never copies them again.
TEST(TextArena, TextsStayInPlaceAcrossBlocks) {
  TTextArena arena;
  std::vector<std::wstring> texts;
  std::vector<std::wstring_view> views;
  // Several blocks' worth, with a text longer than a block among them and
  // empty texts between.
  for (int i = 0; i < 30000; ++i) {
    texts.push_back(i == 12345     ? std::wstring(0x30000, L'x') + std::to_wstring(i)
                    : i % 100 == 0 ? std::wstring()
                                   : L"folder\\name-" + std::to_wstring(i) + L".txt");
    views.push_back(arena.Add(texts.back()));
  }
  for (size_t i = 0; i < texts.size(); ++i) ASSERT_EQ(views[i], texts[i]) << i;
}

// A text written in place keeps what was written; the room not used is
// the next text's.
TEST(TextArena, ReservedRoomHoldsWhatWasWrittenAndGivesBackTheRest) {
  TTextArena arena;
  wchar_t* room = arena.Reserve(10);
  room[0] = L'a';
  room[1] = L'b';
  const std::wstring_view written = arena.Commit(2);
  const std::wstring_view next = arena.Add(L"cd");
  EXPECT_EQ(written, L"ab");
  EXPECT_EQ(next, L"cd");
  EXPECT_EQ(arena.Commit(0), L"");
}

}  // namespace
