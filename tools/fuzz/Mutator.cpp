/*
 * Produces the fuzzer's inputs from one seeded generator. TMutator hands out each corpus file
 * unchanged, in order, and after that copies of randomly picked corpus files with a batch of
 * stacked mutations. Every mutation draws its position, length and value from the same
 * TFuzzRandom, so the sequence of calls fixes every input. Adding, removing or reordering a draw
 * in any mutation therefore changes all later inputs for the same seed. FCurrent holds the
 * returned input and is overwritten by the next call.
 */
#include "tools/fuzz/Mutator.h"

#include <algorithm>
#include <cstdio>

namespace {

uint64_t SplitMix(uint64_t& State) {
  uint64_t z = (State += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// K must lie between 1 and 63, since a shift by 64 is undefined; the shown callers pass 7 and 45.
uint64_t Rotl(uint64_t X, int K) { return (X << K) | (X >> (64 - K)); }

}  // namespace

TFuzzRandom::TFuzzRandom(uint64_t Seed) {
  // Seed is the parameter's own copy, advanced by each SplitMix call, so the four state words get
  // four successive outputs.
  for (auto& s : FState) s = SplitMix(Seed);
}

uint64_t TFuzzRandom::Next() {
  const uint64_t result = Rotl(FState[1] * 5, 7) * 9;
  const uint64_t t = FState[1] << 17;
  FState[2] ^= FState[0];
  FState[3] ^= FState[1];
  FState[1] ^= FState[2];
  FState[0] ^= FState[3];
  FState[2] ^= t;
  FState[3] = Rotl(FState[3], 45);
  return result;
}

// A Bound of 0 returns without calling Next, so the generator does not advance; Below(4) yields 0
// to 3.
size_t TFuzzRandom::Below(size_t Bound) { return Bound == 0 ? 0 : static_cast<size_t>(Next() % Bound); }

const std::vector<uint64_t>& InterestingValues() {
  static const std::vector<uint64_t> values = {0, 1, 2, 0x7F, 0x80, 0xFF, 0x100, 0x7FFF, 0x8000, 0xFFFF, 0x10000,
                                               0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x100000000ull,
                                               0x7FFFFFFFFFFFFFFFull, 0x8000000000000000ull, 0xFFFFFFFFFFFFFFFFull,
                                               // -2 and the like in every width, once truncated
                                               0xFFFFFFFFFFFFFFFEull, 0xFFFFFFFFFFFFFF80ull};
  return values;
}

TMutator::TMutator(uint64_t Seed, std::vector<TBytes> Corpus, size_t MaxLength)
    : FRandom(Seed), FCorpus(std::move(Corpus)), FMaxLength(std::max<size_t>(MaxLength, 1)) {
  // An empty input stands in for an empty corpus, so Next and Splice can always index FCorpus.
  if (FCorpus.empty()) FCorpus.emplace_back();
  // Corpus files are cut here so that the unmutated first pass also keeps to the limit.
  for (auto& c : FCorpus)
    if (c.size() > FMaxLength) c.resize(FMaxLength);
}

const TBytes& TMutator::Next() {
  // With a corpus of 3, calls 0 to 2 return the files as they are and draw nothing; call 3 is the
  // first mutated input.
  const uint64_t n = FCount++;
  if (n < FCorpus.size()) {
    FCurrent = FCorpus[n];
    return FCurrent;
  }
  // FCurrent gets a copy, so FCorpus stays unchanged and Splice always reads the original files.
  FCurrent = FCorpus[FRandom.Below(FCorpus.size())];
  Mutate(FCurrent);
  return FCurrent;
}

void TMutator::Mutate(TBytes& Data) {
  // Mostly one or two changes, sometimes a burst: a field set to an edge
  // value is found by one, a whole record out of place by several.
  const size_t count = size_t{1} << FRandom.Below(4);
  for (size_t i = 0; i < count; ++i) {
    // Of the twelve draws, WriteInteresting and WriteLength get two each, and only 11 reaches
    // Truncate.
    switch (FRandom.Below(12)) {
      case 0: FlipBit(Data); break;
      case 1: SetByte(Data); break;
      case 2: InsertBytes(Data); break;
      case 3: DeleteBytes(Data); break;
      case 4: Splice(Data); break;
      case 5: CopyWithin(Data); break;
      case 6:
      case 7: WriteInteresting(Data); break;
      case 8:
      case 9: WriteLength(Data); break;
      case 10: AddDelta(Data); break;
      default: Truncate(Data); break;
    }
    // The input is cut after every step, so the next step never sees more than FMaxLength bytes.
    if (Data.size() > FMaxLength) Data.resize(FMaxLength);
  }
}

size_t TMutator::Width() {
  static const size_t widths[] = {1, 2, 4, 8};
  return widths[FRandom.Below(4)];
}

void TMutator::PutInteger(TBytes& Data, size_t Pos, size_t Width, uint64_t Value, bool BigEndian) {
  // Writing stops at the end of Data. With Width 4 at two bytes before the end, big-endian writes
  // only the shifts 24 and 16, which are the value's high bytes.
  for (size_t i = 0; i < Width && Pos + i < Data.size(); ++i) {
    const size_t shift = 8 * (BigEndian ? Width - 1 - i : i);
    Data[Pos + i] = static_cast<uint8_t>(Value >> shift);
  }
}

uint64_t TMutator::GetInteger(const TBytes& Data, size_t Pos, size_t Width, bool BigEndian) {
  uint64_t v = 0;
  // Bytes past the end count as zero.
  for (size_t i = 0; i < Width && Pos + i < Data.size(); ++i) {
    const size_t shift = 8 * (BigEndian ? Width - 1 - i : i);
    v |= uint64_t{Data[Pos + i]} << shift;
  }
  return v;
}

void TMutator::FlipBit(TBytes& Data) {
  // An empty input falls back to SetByte, which appends one byte.
  if (Data.empty()) return SetByte(Data);
  Data[FRandom.Below(Data.size())] ^= static_cast<uint8_t>(1u << FRandom.Below(8));
}

void TMutator::SetByte(TBytes& Data) {
  if (Data.empty()) {
    Data.push_back(static_cast<uint8_t>(FRandom.Next()));
    return;
  }
  Data[FRandom.Below(Data.size())] = static_cast<uint8_t>(FRandom.Next());
}

void TMutator::InsertBytes(TBytes& Data) {
  const size_t pos = FRandom.Below(Data.size() + 1);
  // Inserts 1 to 16 bytes, or 1 to 512 with a chance of one in eight.
  const size_t n = 1 + FRandom.Below(FRandom.OneIn(8) ? 512 : 16);
  TBytes bytes(n);
  // Half the time the bytes are a run of one repeated value, otherwise each byte is random.
  if (FRandom.OneIn(2)) {
    std::fill(bytes.begin(), bytes.end(), static_cast<uint8_t>(FRandom.Next()));
  } else {
    for (auto& b : bytes) b = static_cast<uint8_t>(FRandom.Next());
  }
  Data.insert(Data.begin() + static_cast<ptrdiff_t>(pos), bytes.begin(), bytes.end());
}

void TMutator::DeleteBytes(TBytes& Data) {
  if (Data.empty()) return;
  const size_t pos = FRandom.Below(Data.size());
  // n never runs past the end: for a size of 10 and pos 7, min(3, 16) gives n from 1 to 3.
  const size_t n = 1 + FRandom.Below(std::min<size_t>(Data.size() - pos, FRandom.OneIn(8) ? 1024 : 16));
  Data.erase(Data.begin() + static_cast<ptrdiff_t>(pos), Data.begin() + static_cast<ptrdiff_t>(pos + n));
}

void TMutator::Splice(TBytes& Data) {
  // This can be the file that Data was copied from.
  const TBytes& other = FCorpus[FRandom.Below(FCorpus.size())];
  if (other.empty()) return DeleteBytes(Data);
  const size_t from = FRandom.Below(other.size());
  const size_t n = 1 + FRandom.Below(other.size() - from);
  const size_t pos = FRandom.Below(Data.size() + 1);
  if (FRandom.OneIn(2)) {
    // Overwrite what is there, growing at the end when needed.
    if (Data.size() < pos + n) Data.resize(pos + n);
    std::copy_n(other.begin() + static_cast<ptrdiff_t>(from), n, Data.begin() + static_cast<ptrdiff_t>(pos));
  } else {
    Data.insert(Data.begin() + static_cast<ptrdiff_t>(pos), other.begin() + static_cast<ptrdiff_t>(from),
                other.begin() + static_cast<ptrdiff_t>(from + n));
  }
}

void TMutator::CopyWithin(TBytes& Data) {
  // Fewer than two bytes give nothing useful to copy, so one byte is set instead.
  if (Data.size() < 2) return SetByte(Data);
  const size_t from = FRandom.Below(Data.size());
  const size_t n = 1 + FRandom.Below(std::min<size_t>(Data.size() - from, 256));
  // The chunk is copied out first because inserting into Data invalidates iterators into Data.
  const TBytes chunk(Data.begin() + static_cast<ptrdiff_t>(from), Data.begin() + static_cast<ptrdiff_t>(from + n));
  const size_t pos = FRandom.Below(Data.size() + 1);
  if (FRandom.OneIn(2)) {
    Data.insert(Data.begin() + static_cast<ptrdiff_t>(pos), chunk.begin(), chunk.end());
  } else {
    if (Data.size() < pos + n) Data.resize(pos + n);
    std::copy(chunk.begin(), chunk.end(), Data.begin() + static_cast<ptrdiff_t>(pos));
  }
}

void TMutator::WriteInteresting(TBytes& Data) {
  if (Data.empty()) return SetByte(Data);
  const auto& values = InterestingValues();
  const size_t width = Width();
  // Only the low Width bytes of the value land: 0x8000 at Width 1 writes 0x00.
  PutInteger(Data, FRandom.Below(Data.size()), width, values[FRandom.Below(values.size())], FRandom.OneIn(2));
}

void TMutator::WriteLength(TBytes& Data) {
  if (Data.empty()) return SetByte(Data);
  // A length field that names the input's size, or what follows the field,
  // one more or one less.
  const size_t pos = FRandom.Below(Data.size());
  // A width of 1 is raised to 2.
  const size_t width = std::max<size_t>(Width(), 2);
  // The value is either the whole size or the bytes after the field. For a size of 20, pos 5 and
  // width 4, that is 11; at pos 18 the min gives 2, so it is 0.
  const uint64_t base = FRandom.OneIn(2) ? Data.size() : Data.size() - pos - std::min(width, Data.size() - pos);
  // Below(3) - 1 wraps in size_t, but the sum is still base - 1, base or base + 1 modulo 2^64.
  const uint64_t value = base + FRandom.Below(3) - 1;
  PutInteger(Data, pos, width, value, FRandom.OneIn(2));
}

void TMutator::AddDelta(TBytes& Data) {
  if (Data.empty()) return SetByte(Data);
  const size_t pos = FRandom.Below(Data.size());
  const size_t width = Width();
  const bool big = FRandom.OneIn(2);
  // Delta lies between 1 and 35.
  const uint64_t delta = 1 + FRandom.Below(35);
  const uint64_t v = GetInteger(Data, pos, width, big);
  // The result wraps modulo 2^64 before being cut to the width, so 0 minus 1 at Width 1 writes
  // 0xFF.
  PutInteger(Data, pos, width, FRandom.OneIn(2) ? v + delta : v - delta, big);
}

void TMutator::Truncate(TBytes& Data) {
  if (Data.empty()) return;
  // The new size is 0 to size - 1, so the input always gets shorter and may become empty.
  Data.resize(FRandom.Below(Data.size()));
}

uint64_t FuzzHash(const uint8_t* Data, size_t Size, uint64_t Start) {
  // Passing a previous result as Start continues the hash, so hashing a and then b equals hashing
  // a followed by b.
  uint64_t h = Start;
  for (size_t i = 0; i < Size; ++i) {
    h ^= Data[i];
    h *= 0x100000001B3ull;
  }
  return h;
}

std::wstring FuzzHashText(uint64_t Hash) {
  wchar_t text[17];
  // The buffer holds the 16 zero-padded digits plus the terminator.
  std::swprintf(text, 17, L"%016llx", static_cast<unsigned long long>(Hash));
  return text;
}
