#pragma once
// Many short texts in a few large blocks. A text put here stays where it is
// until the arena goes, so views of it stay valid however many follow; the
// texts are freed together, a block at a time, never one by one. Listings
// of a hundred thousand names keep them so: a heap block per name cost more
// than reading the names.
#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

class TTextArena {
public:
  TTextArena() = default;
  TTextArena(const TTextArena&) = delete;
  TTextArena& operator=(const TTextArena&) = delete;

  // A copy of Text in the arena.
  std::wstring_view Add(std::wstring_view Text);
  // Room for at most Most characters, for a text written in place; Commit
  // says how many were written and gives the text. Nothing else may be put
  // into the arena in between.
  wchar_t* Reserve(size_t Most);
  std::wstring_view Commit(size_t Used);
  // Frees every text.
  void Clear();

private:
  static constexpr size_t BlockSize = 0x10000;
  std::vector<std::unique_ptr<wchar_t[]>> FBlocks;
  wchar_t* FNext = nullptr;
  size_t FLeft = 0;
};
