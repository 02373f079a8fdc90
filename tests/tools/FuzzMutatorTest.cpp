// The fuzzer's mutator: a seed gives one sequence of inputs, and the
// mutations reach the values that break size checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tools/fuzz/Mutator.h"

namespace {

std::vector<TBytes> Corpus() { return {TBytes(40, 0x41), TBytes{1, 2, 3}, TBytes(300, 0)}; }

std::vector<TBytes> Sequence(uint64_t Seed, size_t Count, size_t MaxLength = 4096) {
  TMutator mutator(Seed, Corpus(), MaxLength);
  std::vector<TBytes> inputs;
  for (size_t i = 0; i < Count; ++i) inputs.push_back(mutator.Next());
  return inputs;
}

// Whether Value stands in Data over Width bytes in either byte order.
bool Contains(const TBytes& Data, uint64_t Value, size_t Width) {
  for (size_t pos = 0; pos + Width <= Data.size(); ++pos) {
    uint64_t little = 0, big = 0;
    for (size_t i = 0; i < Width; ++i) {
      little |= uint64_t{Data[pos + i]} << (8 * i);
      big = big << 8 | Data[pos + i];
    }
    const uint64_t mask = Width == 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * Width)) - 1;
    if (little == (Value & mask) || big == (Value & mask)) return true;
  }
  return false;
}

TEST(FuzzMutator, OneSeedGivesOneSequence) {
  const auto first = Sequence(7, 3000), again = Sequence(7, 3000), other = Sequence(8, 3000);
  EXPECT_EQ(first, again);
  EXPECT_NE(first, other);
  // The corpus comes first as it is, then only mutated files.
  const auto corpus = Corpus();
  EXPECT_TRUE(std::equal(corpus.begin(), corpus.end(), first.begin()));
  const size_t unchanged = static_cast<size_t>(std::count_if(first.begin() + 3, first.end(), [&](const TBytes& b) {
    return std::find(corpus.begin(), corpus.end(), b) != corpus.end();
  }));
  EXPECT_LT(unchanged, first.size() / 20);
}

TEST(FuzzMutator, InputsStayWithinTheirLength) {
  for (const TBytes& input : Sequence(3, 5000, 64)) EXPECT_LE(input.size(), 64u);
  // An empty corpus still gives inputs.
  TMutator empty(1, {}, 16);
  EXPECT_TRUE(empty.Next().empty());
  for (int i = 0; i < 100; ++i) EXPECT_LE(empty.Next().size(), 16u);
}

TEST(FuzzMutator, ReachesTheEdgesOfSizeFields) {
  // Zero bytes hold none of these by chance.
  TMutator mutator(11, {TBytes(64, 0)}, 256);
  const struct {
    uint64_t Value;
    size_t Width;
  } wanted[] = {{0xFF, 1},
                {0x7FFF, 2},
                {0xFFFF, 2},
                {0x80000000, 4},
                {0xFFFFFFFF, 4},
                {0x8000000000000000ull, 8},
                {0x7FFFFFFFFFFFFFFFull, 8}};
  std::vector<bool> seen(std::size(wanted));
  bool lengthMinusOne = false;
  for (int i = 0; i < 20000; ++i) {
    const TBytes& input = mutator.Next();
    for (size_t k = 0; k < std::size(wanted); ++k)
      if (!seen[k] && Contains(input, wanted[k].Value, wanted[k].Width)) seen[k] = true;
    if (input.size() > 4 && Contains(input, input.size() - 1, 4)) lengthMinusOne = true;
  }
  for (size_t k = 0; k < std::size(wanted); ++k) EXPECT_TRUE(seen[k]) << std::hex << wanted[k].Value;
  EXPECT_TRUE(lengthMinusOne);
}

}  // namespace
