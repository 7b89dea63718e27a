// CRC-32, packing and unpacking against zlib doing the same work on the same bytes in the same run.
// Targets: CRC-32 at least 0.95x zlib's crc32 throughput; pack and unpack at most 1.05x the time of raw
// deflate/inflate with the same parameters (zlib format, window bits 15, memory level 8, default strategy).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/core/compress.h"

namespace {

using Bytes = std::vector<uint8_t>;

const Bytes& RandomBytes64M() {
  static const Bytes data = [] {
    Bytes v(size_t{64} << 20);
    std::mt19937_64 gen(1);
    for (size_t i = 0; i + 8 <= v.size(); i += 8) {
      uint64_t x = gen();
      std::memcpy(&v[i], &x, 8);
    }
    return v;
  }();
  return data;
}

// 16 MiB alternating in 256 KiB blocks between English-like text and an RGB picture with gradients and noise.
const Bytes& MixedData16M() {
  static const Bytes data = [] {
    static const char* words[] = {"the",   "clock", "shows",  "time",     "minute", "reminder", "skin",
                                  "alarm", "music", "window", "desktop",  "tray",   "menu",     "fires",
                                  "on",    "every", "exact",  "language", "file",   "of",       "and"};
    const size_t total = size_t{16} << 20, block = size_t{256} << 10;
    Bytes v;
    v.reserve(total);
    std::mt19937 gen(2);
    for (size_t b = 0; v.size() < total; ++b) {
      size_t end = std::min(total, v.size() + block);
      if (b % 2 == 0) {
        while (v.size() < end) {
          const char* w = words[gen() % (sizeof words / sizeof *words)];
          for (const char* p = w; *p && v.size() < end; ++p) v.push_back(static_cast<uint8_t>(*p));
          if (v.size() < end) v.push_back(gen() % 12 == 0 ? '\n' : ' ');
        }
      } else {
        for (size_t i = 0; v.size() < end; ++i) {
          size_t x = (i / 3) % 512, y = (i / 3) / 512, c = i % 3;
          int value = static_cast<int>((x * (c + 1) + y * 2) / 4) + static_cast<int>(gen() % 9) - 4;
          v.push_back(static_cast<uint8_t>(value & 0xFF));
        }
      }
    }
    return v;
  }();
  return data;
}

int ZLevel(vl::TXCompressionLevel level) { return level == vl::clFastest ? 1 : level == vl::clMax ? 9 : -1; }

Bytes ZlibDeflate(const Bytes& in, int level) {
  z_stream zs{};
  if (deflateInit2(&zs, level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("init");
  Bytes out(deflateBound(&zs, in.size()));
  zs.next_in = const_cast<Bytef*>(in.data());
  zs.avail_in = static_cast<uInt>(in.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  if (deflate(&zs, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

// The same plain data packed by zlib itself, once per level.
const Bytes& Packed16M(vl::TXCompressionLevel level) {
  static const Bytes fastest = ZlibDeflate(MixedData16M(), ZLevel(vl::clFastest));
  static const Bytes normal = ZlibDeflate(MixedData16M(), ZLevel(vl::clDefault));
  return level == vl::clFastest ? fastest : normal;
}

// Each iteration runs our routine and the reference one after the other, so both see the same load from the
// rest of the machine. The counters give each one's fastest run (the least disturbed by other processes) and
// the ratio of the two; the mean times are there to show the spread.
template <class Ours, class Reference>
void Paired(benchmark::State& state, int64_t bytes, bool speedRatio, Ours&& ours, Reference&& reference) {
  using Clock = std::chrono::steady_clock;
  double oursSum = 0, referenceSum = 0, oursMin = 1e300, referenceMin = 1e300;
  for (auto _ : state) {
    auto t0 = Clock::now();
    ours();
    auto t1 = Clock::now();
    reference();
    auto t2 = Clock::now();
    double a = std::chrono::duration<double>(t1 - t0).count(),
           b = std::chrono::duration<double>(t2 - t1).count();
    oursSum += a;
    referenceSum += b;
    oursMin = std::min(oursMin, a);
    referenceMin = std::min(referenceMin, b);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ours_ms"] = oursMin * 1e3;
  state.counters["zlib_ms"] = referenceMin * 1e3;
  state.counters["ours_mean_ms"] = oursSum / n * 1e3;
  state.counters["zlib_mean_ms"] = referenceSum / n * 1e3;
  // CRC-32: our throughput against zlib's (target >= 0.95); packing: our time against zlib's (target
  // <= 1.05).
  if (speedRatio)
    state.counters["speed_vs_zlib"] = referenceMin / oursMin;
  else
    state.counters["time_vs_zlib"] = oursMin / referenceMin;
  state.SetBytesProcessed(state.iterations() * bytes * 2);
}

void BM_Crc32(benchmark::State& state) {
  const Bytes& data = RandomBytes64M();
  Paired(
      state, static_cast<int64_t>(data.size()), true,
      [&] {
        uint32_t crc;
        vl::BufferCrc32(crc, data.data(), static_cast<int64_t>(data.size()));
        benchmark::DoNotOptimize(crc);
      },
      [&] {
        uLong crc = crc32_z(0, data.data(), data.size());
        benchmark::DoNotOptimize(crc);
      });
}
BENCHMARK(BM_Crc32)->Iterations(40)->Unit(benchmark::kMillisecond);

// Argument: the compression level, 1 fastest or 2 default.
void BM_Pack(benchmark::State& state) {
  const Bytes& data = MixedData16M();
  auto level = static_cast<vl::TXCompressionLevel>(state.range(0));
  rtl::TMemoryStream source, dest;
  source.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
  dest.SetSize(
      static_cast<int64_t>(data.size()));  // the target's memory exists before, as the reference's does
  Bytes out(compressBound(data.size()));
  Paired(
      state, static_cast<int64_t>(data.size()), false,
      [&] {
        dest.SetSize(0);  // keeps the capacity
        if (!vl::WriteStreamPacked(dest, source, level)) state.SkipWithError("pack failed");
      },
      [&] {
        z_stream zs{};
        deflateInit2(&zs, ZLevel(level), Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
        zs.next_in = const_cast<Bytef*>(data.data());
        zs.avail_in = static_cast<uInt>(data.size());
        zs.next_out = out.data();
        zs.avail_out = static_cast<uInt>(out.size());
        if (deflate(&zs, Z_FINISH) != Z_STREAM_END) state.SkipWithError("deflate failed");
        deflateEnd(&zs);
        benchmark::DoNotOptimize(out.data());
      });
}
BENCHMARK(BM_Pack)->Arg(vl::clFastest)->Arg(vl::clDefault)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_Unpack(benchmark::State& state) {
  const Bytes& data = MixedData16M();
  const Bytes& packed = Packed16M(static_cast<vl::TXCompressionLevel>(state.range(0)));
  rtl::TMemoryStream source, dest;
  source.WriteBuffer(packed.data(), static_cast<int64_t>(packed.size()));
  dest.SetSize(
      static_cast<int64_t>(data.size()));  // the target's memory exists before, as the reference's does
  Bytes out(data.size());
  Paired(
      state, static_cast<int64_t>(data.size()), false,
      [&] {
        if (!vl::ReadStreamPacked(source, dest, true, false, nullptr, source.Size(), 0))
          state.SkipWithError("unpack failed");
      },
      [&] {
        z_stream zs{};
        inflateInit2(&zs, 15);
        zs.next_in = const_cast<Bytef*>(packed.data());
        zs.avail_in = static_cast<uInt>(packed.size());
        zs.next_out = out.data();
        zs.avail_out = static_cast<uInt>(out.size());
        if (inflate(&zs, Z_FINISH) != Z_STREAM_END) state.SkipWithError("inflate failed");
        inflateEnd(&zs);
        benchmark::DoNotOptimize(out.data());
      });
  if (dest.Bytes() != data || out != data) state.SkipWithError("wrong result");
}
BENCHMARK(BM_Unpack)->Arg(vl::clFastest)->Arg(vl::clDefault)->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace
