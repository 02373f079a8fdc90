#pragma once
// The fuzzer's inputs: files of a seed corpus changed by small random
// mutations, several stacked on each input. The sequence depends on the
// seed and the corpus alone (files in the order given), so a run can be
// repeated input for input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using TBytes = std::vector<uint8_t>;

// A small, fast generator with a fixed sequence per seed (xoshiro256**,
// seeded through splitmix64), the same on every compiler and library.
class TFuzzRandom {
public:
  explicit TFuzzRandom(uint64_t Seed);
  uint64_t Next();
  // 0 to Bound - 1; 0 when Bound is 0.
  size_t Below(size_t Bound);
  bool OneIn(size_t N) { return Below(N) == 0; }

private:
  uint64_t FState[4];
};

// The values that break size checks: the edges of signed and unsigned
// fields of 1, 2, 4 and 8 bytes.
const std::vector<uint64_t>& InterestingValues();

class TMutator {
public:
  // Corpus must not be empty (an empty input stands in when it is); inputs
  // never grow beyond MaxLength.
  TMutator(uint64_t Seed, std::vector<TBytes> Corpus, size_t MaxLength);

  // The next input: every corpus file once as it is, then mutated files.
  const TBytes& Next();
  uint64_t Count() const { return FCount; }

private:
  void Mutate(TBytes& Data);
  void FlipBit(TBytes& Data);
  void SetByte(TBytes& Data);
  void InsertBytes(TBytes& Data);
  void DeleteBytes(TBytes& Data);
  void Splice(TBytes& Data);
  void CopyWithin(TBytes& Data);
  void WriteInteresting(TBytes& Data);
  void WriteLength(TBytes& Data);
  void AddDelta(TBytes& Data);
  void Truncate(TBytes& Data);
  // An integer written over Width bytes at Pos, little- or big-endian.
  static void PutInteger(TBytes& Data, size_t Pos, size_t Width, uint64_t Value, bool BigEndian);
  static uint64_t GetInteger(const TBytes& Data, size_t Pos, size_t Width, bool BigEndian);
  size_t Width();

  TFuzzRandom FRandom;
  std::vector<TBytes> FCorpus;
  size_t FMaxLength;
  uint64_t FCount = 0;
  TBytes FCurrent;
};

// The 64-bit FNV-1a hash of some bytes, which names saved inputs.
uint64_t FuzzHash(const uint8_t* Data, size_t Size, uint64_t Start = 0xCBF29CE484222325ull);
// As 16 lower-case hexadecimal digits.
std::wstring FuzzHashText(uint64_t Hash);
