// Fuzz target of the component text-form reader. Any input may raise EReadError, nothing else; whatever was
// read must write, and that text must read back strictly into an object that writes the same text.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/objects.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/textform.h"

namespace {

using namespace rtl;

const EnumTypeInfo kKindType{u"TFzKind", {u"fkOne", u"fkTwo", u"fkThree"}};
// Takes its element names from kKindType through a pointer, so that object has to outlive this
// one.
const SetTypeInfo kKindsType{u"TFzKinds", &kKindType};

// A nested object with one plain property and one binary block, so that input can reach both forms
// inside another object.
class TFzBlob : public TPersistent {
  RTL_CLASS(TFzBlob, TPersistent)
 public:
  TFzBlob() = default;
  int Size() const { return size_; }
  void SetSize(int v) { size_ = v; }
  std::vector<uint8_t> data;
  void DefineProperties(TFiler& filer) override {
    // The last argument says whether there is anything to write: with an empty vector the Data
    // property is left out, and a new object starts with empty data anyway.
    filer.DefineBinaryProperty(
        u"Data",
        [this](TStream& s) {
          // The vector must have its full size before the read, as ReadBuffer writes straight into
          // its memory.
          data.resize(static_cast<size_t>(s.Size()));
          s.ReadBuffer(data.data(), static_cast<int64_t>(data.size()));
        },
        [this](TStream& s) { s.WriteBuffer(data.data(), static_cast<int64_t>(data.size())); }, !data.empty());
  }

 private:
  int size_ = 0;
};
// The trailing 0 is the property's default and has to match the initial size_, or a value left out
// of the text would read back differently.
RTL_DEFINE_CLASS(TFzBlob) { b.Integer(u"Size", &TFzBlob::Size, &TFzBlob::SetSize, 0); }

// The element type of the root's collection. It carries a list and a blob of its own, which takes
// the nesting one level deeper.
class TFzItem : public TCollectionItem {
  RTL_CLASS(TFzItem, TCollectionItem)
 public:
  explicit TFzItem(TCollection* c) : TCollectionItem(c) {}
  const String& Title() const { return title_; }
  void SetTitle(const String& v) { title_ = v; }
  uint32_t Kinds() const { return kinds_; }
  void SetKinds(uint32_t v) { kinds_ = v; }
  TStringList* Lines() const { return lines_.get(); }
  TFzBlob* Blob() const { return blob_.get(); }

 private:
  String title_;
  uint32_t kinds_ = 0;
  Owned<TStringList> lines_ = MakeOwned<TStringList>();
  Owned<TFzBlob> blob_ = MakeOwned<TFzBlob>();
};
RTL_DEFINE_CLASS(TFzItem) {
  b.Text(u"Title", &TFzItem::Title, &TFzItem::SetTitle);
  b.Set(u"Kinds", &TFzItem::Kinds, &TFzItem::SetKinds, kKindsType, 0);
  // No setter: the reader fills the object that the item already owns, so lines_ and blob_ have to
  // exist from construction on.
  b.Object(u"Lines", &TFzItem::Lines, nullptr);
  b.Object(u"Blob", &TFzItem::Blob, nullptr);
}

// A component that can refer to another one, so input can build links between components as well
// as nesting.
class TFzChild : public TComponent {
  RTL_CLASS(TFzChild, TComponent)
 public:
  explicit TFzChild(TComponent* owner) : TComponent(owner) {}
  int Value() const { return value_; }
  void SetValue(int v) { value_ = v; }
  TComponent* Peer() const { return peer_; }
  void SetPeer(TComponent* v) { peer_ = v; }

 private:
  int value_ = 0;
  // A plain reference; this class never frees it.
  TComponent* peer_ = nullptr;
};
RTL_DEFINE_CLASS(TFzChild) {
  b.Integer(u"Value", &TFzChild::Value, &TFzChild::SetValue, 0);
  b.Object(u"Peer", &TFzChild::Peer, &TFzChild::SetPeer);
}

// The object each input is read into. Its properties cover text, numbers, enum, set, boolean,
// character, objects and an event, so a single input can reach the handling of all these kinds.
class TFzRoot : public TComponent {
  RTL_CLASS(TFzRoot, TComponent)
 public:
  explicit TFzRoot(TComponent* owner) : TComponent(owner) {}
  const String& Caption() const { return caption_; }
  void SetCaption(const String& v) { caption_ = v; }
  int Count() const { return count_; }
  void SetCount(int v) { count_ = v; }
  int64_t Big() const { return big_; }
  void SetBig(int64_t v) { big_ = v; }
  double Ratio() const { return ratio_; }
  void SetRatio(double v) { ratio_ = v; }
  int Kind() const { return kind_; }
  void SetKind(int v) { kind_ = v; }
  uint32_t Kinds() const { return kinds_; }
  void SetKinds(uint32_t v) { kinds_ = v; }
  bool Flag() const { return flag_; }
  void SetFlag(bool v) { flag_ = v; }
  char16_t Letter() const { return letter_; }
  void SetLetter(char16_t v) { letter_ = v; }
  TFzBlob* Blob() const { return blob_.get(); }
  TCollection* Items() const { return items_.get(); }
  TStringList* Lines() const { return lines_.get(); }
  TFzChild* Buddy() const { return buddy_; }
  void SetBuddy(TFzChild* v) { buddy_ = v; }
  const std::function<void()>& OnPing() const { return onPing_; }
  void SetOnPing(std::function<void()> v) { onPing_ = std::move(v); }

 private:
  String caption_;
  int count_ = 0, kind_ = 0;
  int64_t big_ = 0;
  double ratio_ = 0;
  uint32_t kinds_ = 0;
  bool flag_ = false;
  char16_t letter_ = 0;
  Owned<TFzBlob> blob_ = MakeOwned<TFzBlob>();
  // The collection is told its item class here, so the items it creates are TFzItem objects.
  Owned<TCollection> items_ = MakeOwned<TCollection>(&TFzItem::StaticClass(), this);
  Owned<TStringList> lines_ = MakeOwned<TStringList>();
  TFzChild* buddy_ = nullptr;
  std::function<void()> onPing_;
};
RTL_DEFINE_CLASS(TFzRoot) {
  b.Text(u"Caption", &TFzRoot::Caption, &TFzRoot::SetCaption);
  b.Integer(u"Count", &TFzRoot::Count, &TFzRoot::SetCount, 0);
  // Big and Ratio are registered without a default, unlike Count above.
  b.Int64(u"Big", &TFzRoot::Big, &TFzRoot::SetBig);
  b.Float(u"Ratio", &TFzRoot::Ratio, &TFzRoot::SetRatio);
  b.Enum(u"Kind", &TFzRoot::Kind, &TFzRoot::SetKind, kKindType, 0);
  b.Set(u"Kinds", &TFzRoot::Kinds, &TFzRoot::SetKinds, kKindsType, 0);
  b.Boolean(u"Flag", &TFzRoot::Flag, &TFzRoot::SetFlag, false);
  b.Char(u"Letter", &TFzRoot::Letter, &TFzRoot::SetLetter, 0);
  b.Object(u"Blob", &TFzRoot::Blob, nullptr);
  b.Object(u"Items", &TFzRoot::Items, nullptr);
  b.Object(u"Lines", &TFzRoot::Lines, nullptr);
  // Buddy has a setter because it is a reference to be assigned, while the three objects above it
  // are owned and filled in place.
  b.Object(u"Buddy", &TFzRoot::Buddy, &TFzRoot::SetBuddy);
  b.Event(u"OnPing", &TFzRoot::OnPing, &TFzRoot::SetOnPing);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = [] {
    // Has to run before the first read, since the text names classes that are looked up among the
    // registered ones. The static initialiser does it once for the whole process.
    RegisterClasses({&TFzBlob::StaticClass(), &TFzItem::StaticClass(), &TFzChild::StaticClass(),
                     &TFzRoot::StaticClass()});
    return true;
  }();
  (void)registered;

  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The same bytes go through both modes, each with a new root, so nothing read leniently is left
  // over in the strict pass.
  for (bool strict : {false, true}) {
    auto root = MakeOwned<TFzRoot>(nullptr);
    TextFormOptions options;
    options.Strict = strict;
    try {
      ReadComponentText(input, root.get(), options);
    } catch (const EReadError&) {
      // A refusal ends only this mode; after a lenient one the strict pass still runs. Other
      // exception types are not caught and end the run.
      continue;
    }
    // From here on nothing is caught, so an exception while writing or reading back counts as a
    // failure too.
    const RawByteString written = ComponentToText(root.get());
    auto copy = MakeOwned<TFzRoot>(nullptr);
    TextFormOptions strictOptions;
    strictOptions.Strict = true;
    // Strict even after a lenient read: however loose the input was, the writer's own text has to
    // satisfy the strict reader.
    ReadComponentText(written, copy.get(), strictOptions);
    // Compares the texts, not the objects, so a difference shows only if it reaches the written
    // form. The trap stops the process, which makes the fuzzer keep the input.
    if (ComponentToText(copy.get()) != written) __builtin_trap();
  }
  return 0;
}
