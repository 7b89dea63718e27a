// Digit-group decoding of 1 MiB: the table-driven decoder against a naive one that looks every digit up in
// the alphabet by a linear search. Both run the same scan (groups start below the last position, blanks and
// line breaks pass through), so the ratio shows the lookup alone.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "framework/core/strings_x.h"

namespace {

constexpr size_t kBytes = 1 << 20;

// Radix-r packing of 1 MiB of text-like bytes, with a line break every 64 bytes.
const std::u16string& Packed(int radix) {
  static std::u16string cache[37];
  std::u16string& p = cache[radix];
  if (p.empty()) {
    std::mt19937 rng(42);
    std::string line;
    for (size_t i = 0; i < kBytes; i += 64) {
      line.clear();
      for (int k = 0; k < 64; ++k) line.push_back(static_cast<char>(32 + rng() % 95));
      p += vl::BytesToDigitGroups(line, radix);
      p += u"\r\n";
    }
  }
  return p;
}

int NaiveDigit(char16_t c) {
  for (size_t i = 0; i < vl::kDigitAlphabet.size(); ++i)
    if (vl::kDigitAlphabet[i] == c) return static_cast<int>(i);
  return -1;
}

std::string NaiveDigitGroupsToText(std::u16string_view text, int radix) {
  const size_t width = static_cast<size_t>(vl::DigitGroupWidth(radix));
  std::string out;
  out.reserve(text.size() / width + 1);
  size_t i = 0;
  while (i + 1 < text.size()) {
    char16_t c = text[i];
    if (c == 8 || c == 10 || c == 13 || c == 32) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    int64_t v = 0;
    for (size_t k = i; k < i + width && k < text.size(); ++k) v = v * radix + NaiveDigit(text[k]);
    out.push_back(static_cast<char>(v & 0xFF));
    i += width;
  }
  return out;
}

void BM_DecodeTable(benchmark::State& state) {
  int radix = static_cast<int>(state.range(0));
  const auto& packed = Packed(radix);
  for (auto _ : state) benchmark::DoNotOptimize(vl::DigitGroupsToText(packed, radix));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}

void BM_DecodeNaive(benchmark::State& state) {
  int radix = static_cast<int>(state.range(0));
  const auto& packed = Packed(radix);
  if (NaiveDigitGroupsToText(packed, radix) != vl::DigitGroupsToText(packed, radix)) {
    state.SkipWithError("the decoders disagree");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(NaiveDigitGroupsToText(packed, radix));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}

}  // namespace

BENCHMARK(BM_DecodeTable)->Arg(36)->Arg(25)->Arg(8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeNaive)->Arg(36)->Arg(25)->Arg(8)->Unit(benchmark::kMicrosecond);
