/*
 * Hands out texts from blocks that never move. Reserve starts a new block when the current one has
 * too little room left, Commit advances within it, and Add is the two in sequence.
 */
#include "foundation/TextArena.h"

#include <algorithm>

wchar_t* TTextArena::Reserve(size_t Most) {
  // The rest of the old block is abandoned and not reused.
  if (Most > FLeft) {
    // A text longer than a block gets a block of its own size.
    const size_t size = std::max(Most, BlockSize);
    FBlocks.push_back(std::make_unique_for_overwrite<wchar_t[]>(size));
    FNext = FBlocks.back().get();
    FLeft = size;
  }
  return FNext;
}

std::wstring_view TTextArena::Commit(size_t Used) {
  // Used is clamped to the reserved room, so an overlong count cannot run past the block.
  const std::wstring_view text(FNext, std::min(Used, FLeft));
  FNext += text.size();
  FLeft -= text.size();
  return text;
}

std::wstring_view TTextArena::Add(std::wstring_view Text) {
  if (Text.empty()) return {};
  std::copy(Text.begin(), Text.end(), Reserve(Text.size()));
  return Commit(Text.size());
}

void TTextArena::Clear() {
  FBlocks.clear();
  FNext = nullptr;
  FLeft = 0;
}
