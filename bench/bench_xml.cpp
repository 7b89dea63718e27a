// Loading an XML object document of 10,000 objects with 8 properties each, in a collection and in an object
// list, against the XML parser's own parse of the same bytes with its default options
// (BM_Reference_PlainParse). The target is at most 3 times the reference: the extra is the stand-in's
// well-formedness checks, walking the parsed tree, creating the objects and setting their properties.
// BM_Reference_XMLParse is the XML stand-in's own load: the parser with the stand-in's options (text kept
// inside its element, fewer nodes) and the checks. Compare medians over interleaved repetitions, e.g.
//   bench_xml --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <array>
#include <pugixml.hpp>
#include <string>

#include "framework/core/classes.h"
#include "framework/core/collections.h"
#include "framework/core/register.h"
#include "framework/persistence/xmldoc.h"
#include "platform/xml/xml.h"

namespace {

using rtl::String;

enum TBenchKind : uint8_t { bkNone, bkSmall, bkLarge };
const rtl::EnumTypeInfo kBenchKindType{u"TBenchKind", {u"bkNone", u"bkSmall", u"bkLarge"}};
const rtl::SetTypeInfo kBenchKindsType{u"TBenchKinds", &kBenchKindType};

// The eight properties, for an item of a collection and for an element of an object list.
#define BENCH_FIELDS                                 \
  int32_t Left() const { return left_; }             \
  void SetLeft(int32_t v) { left_ = v; }             \
  int32_t Top() const { return top_; }               \
  void SetTop(int32_t v) { top_ = v; }               \
  TBenchKind Kind() const { return kind_; }          \
  void SetKind(TBenchKind v) { kind_ = v; }          \
  bool Visible() const { return visible_; }          \
  void SetVisible(bool v) { visible_ = v; }          \
  uint32_t Kinds() const { return kinds_; }          \
  void SetKinds(uint32_t v) { kinds_ = v; }          \
  double Scale() const { return scale_; }            \
  void SetScale(double v) { scale_ = v; }            \
  int64_t Stamp() const { return stamp_; }           \
  void SetStamp(int64_t v) { stamp_ = v; }           \
  String Caption() const { return caption_; }        \
  void SetCaption(const String& v) { caption_ = v; } \
                                                     \
 private:                                            \
  int32_t left_ = 0, top_ = 0;                       \
  TBenchKind kind_ = bkNone;                         \
  bool visible_ = false;                             \
  uint32_t kinds_ = 0;                               \
  double scale_ = 0;                                 \
  int64_t stamp_ = 0;                                \
  String caption_;

#define BENCH_PROPS(C)                                            \
  b.Integer(u"Left", &C::Left, &C::SetLeft, 0);                   \
  b.Integer(u"Top", &C::Top, &C::SetTop, 0);                      \
  b.Enum(u"Kind", &C::Kind, &C::SetKind, kBenchKindType, bkNone); \
  b.Boolean(u"Visible", &C::Visible, &C::SetVisible);             \
  b.Set(u"Kinds", &C::Kinds, &C::SetKinds, kBenchKindsType, 0);   \
  b.Float(u"Scale", &C::Scale, &C::SetScale);                     \
  b.Int64(u"Stamp", &C::Stamp, &C::SetStamp);                     \
  b.Text(u"Caption", &C::Caption, &C::SetCaption);

class TBenchItem : public vl::TXCollectionItem {
  RTL_CLASS(TBenchItem, vl::TXCollectionItem)
 public:
  explicit TBenchItem(rtl::TCollection* c) : vl::TXCollectionItem(c) {}
  BENCH_FIELDS
};
RTL_DEFINE_CLASS(TBenchItem) { BENCH_PROPS(TBenchItem) }

class TBenchElement : public vl::TXPersistent {
  RTL_CLASS(TBenchElement, vl::TXPersistent)
 public:
  TBenchElement() = default;
  BENCH_FIELDS
};
RTL_DEFINE_CLASS(TBenchElement) { BENCH_PROPS(TBenchElement) }

class TBenchRoot : public vl::TXPersistent {
  RTL_CLASS(TBenchRoot, vl::TXPersistent)
 public:
  TBenchRoot()
      : items_(rtl::New<vl::TXCollection<TBenchItem>>(this)),
        elements_(rtl::New<vl::TXObjectList<TBenchElement>>()) {}
  ~TBenchRoot() override {
    rtl::Free(items_);
    rtl::Free(elements_);
  }
  vl::TXCollection<TBenchItem>* Items() const { return items_; }
  vl::TXObjectList<TBenchElement>* Elements() const { return elements_; }

 private:
  vl::TXCollection<TBenchItem>* items_;
  vl::TXObjectList<TBenchElement>* elements_;
};
RTL_DEFINE_CLASS(TBenchRoot) {
  b.Object(u"Items", &TBenchRoot::Items, nullptr);
  b.Object(u"Elements", &TBenchRoot::Elements, nullptr);
}

constexpr int kObjects = 10000;

template <class T>
void Fill(T* o, int i) {
  o->SetLeft(i);
  o->SetTop(-i * 3);
  o->SetKind(static_cast<TBenchKind>(1 + i % 2));
  o->SetVisible(i % 3 == 0);
  o->SetKinds(1u << (i % 3) | 2u);
  o->SetScale(i * 0.25 + 0.5);
  o->SetStamp(1700000000000LL + i);
  o->SetCaption(u"Object number " + rtl::IntToStr(i));
}

// The document of 10,000 objects with all eight properties written, in the collection or the object list.
const std::string& Document(bool inList) {
  static const std::array<std::string, 2> docs = [] {
    vl::RegisterCoreClasses();
    rtl::RegisterClasses(
        {&TBenchItem::StaticClass(), &TBenchElement::StaticClass(), &TBenchRoot::StaticClass()});
    std::string r[2];
    for (int list = 0; list < 2; ++list) {
      auto root = rtl::MakeOwned<TBenchRoot>();
      for (int i = 0; i < kObjects; ++i) {
        if (list) {
          auto* e = rtl::New<TBenchElement>();
          Fill(e, i);
          root->Elements()->Add(e);
        } else {
          Fill(root->Items()->Add(), i);
        }
      }
      rtl::TMemoryStream s;
      vl::SaveObjectToXMLStream(root.get(), s);
      r[list].assign(reinterpret_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
    }
    return std::array<std::string, 2>{r[0], r[1]};
  }();
  return docs[inList ? 1 : 0];
}

// Argument 0: the collection's document, 1: the object list's.
void BM_Reference_XMLParse(benchmark::State& state) {
  const std::string& doc = Document(state.range(0) != 0);
  for (auto _ : state) {
    xml::TXMLDocument d;
    d.LoadFromBytes(doc);
    benchmark::DoNotOptimize(d.DocumentElement());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}
BENCHMARK(BM_Reference_XMLParse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Reference_PlainParse(benchmark::State& state) {
  const std::string& doc = Document(state.range(0) != 0);
  for (auto _ : state) {
    pugi::xml_document d;
    benchmark::DoNotOptimize(d.load_buffer(doc.data(), doc.size()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}
BENCHMARK(BM_Reference_PlainParse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LoadObjectDocument_Collection(benchmark::State& state) {
  const std::string& doc = Document(false);
  rtl::TMemoryStream s;
  s.WriteBuffer(doc.data(), static_cast<int64_t>(doc.size()));
  auto root = rtl::MakeOwned<TBenchRoot>();
  for (auto _ : state) {
    // Freeing the previous round's objects is not loading: the load then clears an empty collection.
    state.PauseTiming();
    root->Items()->Clear();
    state.ResumeTiming();
    vl::LoadObjectFromXMLStream(root.get(), s);
    benchmark::DoNotOptimize(root->Items()->Count());
  }
  if (root->Items()->Count() != kObjects || root->Items()->GetItem(kObjects - 1)->Left() != kObjects - 1)
    state.SkipWithError("the document did not load");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}
BENCHMARK(BM_LoadObjectDocument_Collection)->Unit(benchmark::kMillisecond);

void BM_LoadObjectDocument_ObjectList(benchmark::State& state) {
  const std::string& doc = Document(true);
  rtl::TMemoryStream s;
  s.WriteBuffer(doc.data(), static_cast<int64_t>(doc.size()));
  auto root = rtl::MakeOwned<TBenchRoot>();
  for (auto _ : state) {
    // An object list is appended to: the previous round's elements go first, outside the timing.
    state.PauseTiming();
    root->Elements()->Clear();
    state.ResumeTiming();
    vl::LoadObjectFromXMLStream(root.get(), s);
    benchmark::DoNotOptimize(root->Elements()->Count());
  }
  if (root->Elements()->Count() != kObjects ||
      root->Elements()->GetItem(kObjects - 1)->Stamp() != 1700000000000LL + kObjects - 1)
    state.SkipWithError("the document did not load");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}
BENCHMARK(BM_LoadObjectDocument_ObjectList)->Unit(benchmark::kMillisecond);

}  // namespace
