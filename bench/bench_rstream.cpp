// Record container throughput against bare zlib on the same items, and opening a container to read one item.
//
// BM_ContainerWriteRead / BM_ZlibReference: 64 items, 16 MiB of mixed data, written into a container and read
// back, against deflate + inflate + CRC-32 of the same items (goal: at most 1.15x).
// BM_OpenReadOne / BM_InflateOne: open a 100-item container file and read item 50, against inflating and
// checksumming that one item from memory; the ratio stays flat from small to large items, so the cost follows
// the item and not the file.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "framework/core/errors.h"
#include "framework/persistence/rstream.h"
#include "platform/rtl/filestreams.h"
#include "platform/rtl/streams.h"

namespace {

// Text, noise, runs and counters in turn, so the items compress like real payloads.
std::vector<uint8_t> MixedItem(size_t size, uint32_t seed) {
  static const char* words[] = {"clock ",  "skin ", "reminder ", "alarm ", "<p name=\"Width\">",
                                "120</p>", "\r\n"};
  std::vector<uint8_t> out;
  out.reserve(size);
  uint32_t x = seed * 2654435761u + 1;
  auto next = [&] { return x = x * 1664525u + 1013904223u; };
  while (out.size() < size) {
    size_t chunk = 4096;
    switch (next() >> 30) {
      case 0:
        for (size_t i = 0; i < chunk; ++i) out.push_back(static_cast<uint8_t>(next() >> 24));
        break;
      case 1:
        while (chunk > 0) {
          const char* w = words[(next() >> 16) % 7];
          for (; *w && chunk > 0; ++w, --chunk) out.push_back(static_cast<uint8_t>(*w));
        }
        break;
      case 2: out.insert(out.end(), chunk, static_cast<uint8_t>(next() >> 28)); break;
      default:
        for (uint32_t i = 0; i < chunk / 4; ++i)
          for (int b = 0; b < 4; ++b) out.push_back(static_cast<uint8_t>((i * 3 + seed) >> (8 * b)));
    }
  }
  out.resize(size);
  return out;
}

const std::vector<std::vector<uint8_t>>& Items() {
  static const std::vector<std::vector<uint8_t>> items = [] {
    std::vector<std::vector<uint8_t>> v;
    for (uint32_t i = 0; i < 64; ++i) v.push_back(MixedItem((16u << 20) / 64, i));
    return v;
  }();
  return items;
}

void BM_ContainerWriteRead(benchmark::State& state) {
  const auto& items = Items();
  std::vector<rtl::TMemoryStream*> sources;
  for (const auto& item : items) {
    auto* s = new rtl::TMemoryStream();
    s->WriteBuffer(item.data(), static_cast<int64_t>(item.size()));
    sources.push_back(s);
  }
  // The streams keep their memory from one round to the next, as the reference keeps its buffers.
  rtl::TMemoryStream empty, dest, file;
  for (auto _ : state) {
    file.SetSize(0);  // Clear would give the memory back
    auto w = rtl::MakeOwned<vl::TXQStream>();
    w->OpenStream(vl::rsCreate | vl::rsWrite, &file);
    w->AddGroup(u"Items", empty);
    for (auto* s : sources) w->WriteSingleItem(u"Items", 2, -2, *s);
    w->Close();
    auto r = rtl::MakeOwned<vl::TXQStream>();
    if (!r->OpenStream(vl::rsRead, &file)) state.SkipWithError("open failed");
    for (size_t i = 0; i < items.size(); ++i) {
      dest.SetSize(0);
      if (!r->ReadItem(u"Items", static_cast<int>(i), false, nullptr, dest))
        state.SkipWithError("read failed");
    }
    benchmark::DoNotOptimize(dest.Memory());
  }
  for (auto* s : sources) rtl::Free(s);
  state.SetBytesProcessed(state.iterations() * (16 << 20));
}
BENCHMARK(BM_ContainerWriteRead)->Unit(benchmark::kMillisecond);

void BM_ZlibReference(benchmark::State& state) {
  const auto& items = Items();
  std::vector<uint8_t> packed(compressBound(items[0].size())), plain(items[0].size());
  for (auto _ : state) {
    for (const auto& item : items) {
      uLong crc = crc32(0, item.data(), static_cast<uInt>(item.size()));
      uLongf packedSize = packed.size();
      compress2(packed.data(), &packedSize, item.data(), item.size(), Z_DEFAULT_COMPRESSION);
      uLongf plainSize = plain.size();
      uncompress(plain.data(), &plainSize, packed.data(), packedSize);
      if (crc32(0, plain.data(), static_cast<uInt>(plainSize)) != crc) state.SkipWithError("mismatch");
    }
    benchmark::DoNotOptimize(plain.data());
  }
  state.SetBytesProcessed(state.iterations() * (16 << 20));
}
BENCHMARK(BM_ZlibReference)->Unit(benchmark::kMillisecond);

// A 100-item container file whose items all have the benchmark's size.
std::string ContainerFile(size_t itemSize) {
  std::string name =
      "/tmp/bench_rstream_" + std::to_string(getpid()) + "_" + std::to_string(itemSize) + ".dat";
  rtl::TMemoryStream empty, item;
  auto w = rtl::MakeOwned<vl::TXQStream>();
  w->OpenFile(vl::rsCreate | vl::rsWrite, rtl::S(name));
  w->AddGroup(u"Items", empty);
  for (uint32_t i = 0; i < 100; ++i) {
    std::vector<uint8_t> bytes = MixedItem(itemSize, i);
    item.Clear();
    item.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    w->WriteSingleItem(u"Items", 2, -2, item);
  }
  w->Close();
  return name;
}

void BM_OpenReadOne(benchmark::State& state) {
  size_t itemSize = static_cast<size_t>(state.range(0));
  std::string name = ContainerFile(itemSize);
  rtl::TMemoryStream dest;
  for (auto _ : state) {
    auto r = rtl::MakeOwned<vl::TXQStream>();
    if (!r->OpenFile(vl::rsRead, rtl::S(name))) state.SkipWithError("open failed");
    dest.SetSize(0);
    if (!r->ReadItem(u"Items", 50, false, nullptr, dest)) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(dest.Memory());
  }
  std::remove(name.c_str());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(itemSize));
}
BENCHMARK(BM_OpenReadOne)->Arg(64 << 10)->Arg(2 << 20)->Unit(benchmark::kMicrosecond);

void BM_InflateOne(benchmark::State& state) {
  size_t itemSize = static_cast<size_t>(state.range(0));
  std::vector<uint8_t> bytes = MixedItem(itemSize, 50), plain(itemSize);
  std::vector<uint8_t> packed(compressBound(itemSize));
  uLongf packedSize = packed.size();
  compress2(packed.data(), &packedSize, bytes.data(), bytes.size(), Z_DEFAULT_COMPRESSION);
  for (auto _ : state) {
    uLongf plainSize = plain.size();
    uncompress(plain.data(), &plainSize, packed.data(), packedSize);
    benchmark::DoNotOptimize(crc32(0, plain.data(), static_cast<uInt>(plainSize)));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(itemSize));
}
BENCHMARK(BM_InflateOne)->Arg(64 << 10)->Arg(2 << 20)->Unit(benchmark::kMicrosecond);

}  // namespace
