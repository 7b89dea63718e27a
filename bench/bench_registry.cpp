// The registry store with 10,000 values in one key (half DWORDs, half strings):
// - reading one value through an open key (BM_RegistryReadInteger, BM_RegistryReadString) against a
//   std::unordered_map look-up of the same names (BM_Reference_UnorderedMap*); target: at most 2 times;
// - reading the store's file into its tree (BM_RegistryParseStore) against the XML parser parsing a document
//   that holds the same keys and values (BM_Reference_XMLParse); target: at most 2 times.
// Compare medians over interleaved repetitions, e.g.
//   bench_registry --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <pugixml.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/os/registry.h"
#include "platform/os/registry_store.h"

namespace {

using rtl::String;

constexpr int kValues = 10000;
constexpr rtl::StringView kKey = u"Software\\Velmora\\Bench";

String NameOf(int i) {
  String digits = rtl::IntToStr(i);
  return u"Value" + String(5 - digits.size(), u'0') + digits;
}
String TextOf(int i) { return u"Text of value number " + rtl::IntToStr(i); }

struct Store {
  std::string folder;
  std::string bytes;                              // the store file
  std::string xml;                                // the same keys and values as an XML document
  std::vector<String> integerNames, stringNames;  // in a scattered order, as a program reads them
  std::unordered_map<String, int32_t> integers;
  std::unordered_map<String, String> strings;

  Store() {
    char pattern[] = "/tmp/zt-bench-registry-XXXXXX";
    folder = mkdtemp(pattern) ? pattern : "";
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    os::reg::Key root;
    os::reg::Key* k = &root;
    std::vector<String> path;
    os::reg::SplitKeyPath(kKey, path);
    xml = "<registry><key path=\"Software\\Velmora\\Bench\">";
    for (const String& s : path) k = &k->AddSubkey(s);
    for (int i = 0; i < kValues; ++i) {
      const String name = NameOf(i), text = TextOf(i);
      os::reg::Value v;
      v.name = name;
      const std::string name8 = rtl::StringToUtf8(name);
      if (i % 2 == 0) {
        v.type = os::REG_DWORD;
        v.dword = static_cast<uint32_t>(i);
        integers[name] = i;
        xml += "<value name=\"" + name8 + "\" type=\"dword\">" + std::to_string(i) + "</value>";
      } else {
        v.type = os::REG_SZ;
        v.text = text;
        strings[name] = text;
        xml += "<value name=\"" + name8 + "\" type=\"sz\">" + rtl::StringToUtf8(text) + "</value>";
      }
      k->SetValue(v);
    }
    xml += "</key></registry>";
    bytes = os::reg::SerializeStore(root);
    std::filesystem::create_directories(folder + "/velmora/registry");
    os::reg::ReplaceFile(os::reg::StoreFile(os::HKEY_CURRENT_USER), bytes, 0600);
    for (int i = 0; i < kValues; ++i) {
      const int scattered = (i * 7919) % kValues;  // 7919 is prime: every value once
      (scattered % 2 == 0 ? integerNames : stringNames).push_back(NameOf(scattered));
    }
  }
  ~Store() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

const Store& TheStore() {
  static const Store store;
  return store;
}

void BM_RegistryReadInteger(benchmark::State& state) {
  const Store& s = TheStore();
  os::TRegistry reg;
  if (!reg.OpenKeyReadOnly(kKey)) state.SkipWithError("the store did not open");
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(reg.ReadInteger(s.integerNames[i]));
    if (++i == s.integerNames.size()) i = 0;
  }
}
BENCHMARK(BM_RegistryReadInteger);

void BM_Reference_UnorderedMapInteger(benchmark::State& state) {
  const Store& s = TheStore();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.integers.find(s.integerNames[i])->second);
    if (++i == s.integerNames.size()) i = 0;
  }
}
BENCHMARK(BM_Reference_UnorderedMapInteger);

void BM_RegistryReadString(benchmark::State& state) {
  const Store& s = TheStore();
  os::TRegistry reg;
  if (!reg.OpenKeyReadOnly(kKey)) state.SkipWithError("the store did not open");
  size_t i = 0;
  for (auto _ : state) {
    String v = reg.ReadString(s.stringNames[i]);
    benchmark::DoNotOptimize(v.data());
    if (++i == s.stringNames.size()) i = 0;
  }
}
BENCHMARK(BM_RegistryReadString);

// The look-up and the copy that a read hands back.
void BM_Reference_UnorderedMapString(benchmark::State& state) {
  const Store& s = TheStore();
  size_t i = 0;
  for (auto _ : state) {
    String v = s.strings.find(s.stringNames[i])->second;
    benchmark::DoNotOptimize(v.data());
    if (++i == s.stringNames.size()) i = 0;
  }
}
BENCHMARK(BM_Reference_UnorderedMapString);

void BM_RegistryParseStore(benchmark::State& state) {
  const Store& s = TheStore();
  for (auto _ : state) {
    os::reg::Key root;
    benchmark::DoNotOptimize(os::reg::ParseStore(s.bytes, root));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.bytes.size()));
}
BENCHMARK(BM_RegistryParseStore)->Unit(benchmark::kMillisecond);

void BM_Reference_XMLParse(benchmark::State& state) {
  const Store& s = TheStore();
  for (auto _ : state) {
    pugi::xml_document d;
    benchmark::DoNotOptimize(d.load_buffer(s.xml.data(), s.xml.size()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.xml.size()));
}
BENCHMARK(BM_Reference_XMLParse)->Unit(benchmark::kMillisecond);

// The whole load as a program meets it: the file read, parsed and kept, after another writer replaced it.
void BM_RegistryLoadFile(benchmark::State& state) {
  const Store& s = TheStore();
  const std::string file = os::reg::StoreFile(os::HKEY_CURRENT_USER);
  for (auto _ : state) {
    state.PauseTiming();
    os::reg::ReplaceFile(file, s.bytes, 0600);  // a new file: the one read before does not count
    state.ResumeTiming();
    benchmark::DoNotOptimize(os::reg::LoadRoot(os::HKEY_CURRENT_USER));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.bytes.size()));
}
BENCHMARK(BM_RegistryLoadFile)->Unit(benchmark::kMillisecond);

}  // namespace
