// The XML object reader on outside data: every input either reads (leniently) or fails with a parse error,
// and whatever was read writes a document, compact or indented, that reads back to the same document.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/classes.h"
#include "framework/core/collections.h"
#include "framework/core/register.h"
#include "framework/persistence/xmldoc.h"
#include "platform/ui/startup.h"

namespace {

using rtl::String;

enum TFuzzMode : uint8_t { fmOne, fmTwo, fmThree };
// The names stand in the order of the enumerators above, so a value added to TFuzzMode needs its
// name at the same place here.
const rtl::EnumTypeInfo kFuzzModeType{u"TFuzzMode", {u"fmOne", u"fmTwo", u"fmThree"}};
// The set type keeps the address of kFuzzModeType, which must therefore stay alive as long as this
// one does.
const rtl::SetTypeInfo kFuzzModesType{u"TFuzzModes", &kFuzzModeType};

// A small object that serves as a nested part of both the item and the root. It carries two
// published properties and one block of raw bytes, so that values travelling by either road are
// tested.
class TFuzzLeaf : public vl::TXPersistent {
  RTL_CLASS(TFuzzLeaf, vl::TXPersistent)
 public:
  TFuzzLeaf() = default;
  int32_t Value() const { return value_; }
  void SetValue(int32_t v) { value_ = v; }
  String Text() const { return text_; }
  void SetText(const String& v) { text_ = v; }
  std::vector<uint8_t> Data;
  // Data has no entry in the class registration and reaches the document only through here. The
  // last argument says whether there is anything to write: with an empty Data no property is
  // offered.
  void DefineProperties(rtl::TFiler& filer) override {
    filer.DefineBinaryProperty(
        u"Data",
        [this](rtl::TStream& s) {
          // The size comes from the stream, so whatever Data held before is replaced by exactly
          // the bytes read, be they fewer or more.
          Data.resize(static_cast<size_t>(s.Size()));
          s.ReadBuffer(Data.data(), static_cast<int64_t>(Data.size()));
        },
        [this](rtl::TStream& s) { s.WriteBuffer(Data.data(), static_cast<int64_t>(Data.size())); },
        !Data.empty());
  }

 private:
  int32_t value_ = 0;
  String text_;
};
RTL_DEFINE_CLASS(TFuzzLeaf) {
  // The closing 0 is the declared default and must equal the initial value of value_; otherwise a
  // property left out at its default would read back as something else.
  b.Integer(u"Value", &TFuzzLeaf::Value, &TFuzzLeaf::SetValue, 0);
  b.Text(u"Text", &TFuzzLeaf::Text, &TFuzzLeaf::SetText);
}

// Owns its leaf from construction to destruction, so Leaf() is not null while the item lives.
class TFuzzItem : public vl::TXCollectionItem {
  RTL_CLASS(TFuzzItem, vl::TXCollectionItem)
 public:
  explicit TFuzzItem(rtl::TCollection* c) : vl::TXCollectionItem(c), leaf_(rtl::New<TFuzzLeaf>()) {}
  ~TFuzzItem() override { rtl::Free(leaf_); }
  double Scale() const { return scale_; }
  void SetScale(double v) { scale_ = v; }
  TFuzzLeaf* Leaf() const { return leaf_; }

 private:
  double scale_ = 0;
  TFuzzLeaf* leaf_;
};
RTL_DEFINE_CLASS(TFuzzItem) {
  b.Float(u"Scale", &TFuzzItem::Scale, &TFuzzItem::SetScale);
  // The null setter makes Leaf read-only as a reference: reading fills the leaf the item already
  // has and cannot swap it, which keeps the single Free in the destructor right.
  b.Object(u"Leaf", &TFuzzItem::Leaf, nullptr);
}

// The object each input is read into. It publishes ordinary values, an enumeration, a set, a date,
// and four nested objects, which the constructor creates and the destructor frees.
class TFuzzRoot : public vl::TXComponent {
  RTL_CLASS(TFuzzRoot, vl::TXComponent)
 public:
  explicit TFuzzRoot(rtl::TComponent* owner)
      : vl::TXComponent(owner),
        lines_(rtl::New<rtl::TStringList>()),
        leaf_(rtl::New<TFuzzLeaf>()),
        items_(rtl::New<vl::TXCollection<TFuzzItem>>(this)),
        list_(rtl::New<rtl::TObjectList>()) {}
  ~TFuzzRoot() override {
    rtl::Free(lines_);
    rtl::Free(leaf_);
    rtl::Free(items_);
    rtl::Free(list_);
  }
  int32_t Count() const { return count_; }
  void SetCount(int32_t v) { count_ = v; }
  TFuzzMode Mode() const { return mode_; }
  void SetMode(TFuzzMode v) { mode_ = v; }
  bool Flag() const { return flag_; }
  void SetFlag(bool v) { flag_ = v; }
  uint32_t Modes() const { return modes_; }
  void SetModes(uint32_t v) { modes_ = v; }
  double When() const { return when_; }
  void SetWhen(double v) { when_ = v; }
  int64_t Big() const { return big_; }
  void SetBig(int64_t v) { big_ = v; }
  String Title() const { return title_; }
  void SetTitle(const String& v) { title_ = v; }
  rtl::TStringList* Lines() const { return lines_; }
  TFuzzLeaf* Leaf() const { return leaf_; }
  vl::TXCollection<TFuzzItem>* Items() const { return items_; }
  rtl::TObjectList* List() const { return list_; }

 private:
  int32_t count_ = 0;
  TFuzzMode mode_ = fmOne;
  bool flag_ = false;
  uint32_t modes_ = 0;
  double when_ = 0;
  int64_t big_ = 0;
  String title_;
  rtl::TStringList* lines_;
  TFuzzLeaf* leaf_;
  vl::TXCollection<TFuzzItem>* items_;
  rtl::TObjectList* list_;
};
// A property missing here is neither read nor written, and so escapes the round-trip comparison.
// Mode and Count repeat their field initialisers as defaults; the four nested objects have no
// setter because the root owns them.
RTL_DEFINE_CLASS(TFuzzRoot) {
  b.Integer(u"Count", &TFuzzRoot::Count, &TFuzzRoot::SetCount, 0);
  b.Enum(u"Mode", &TFuzzRoot::Mode, &TFuzzRoot::SetMode, kFuzzModeType, fmOne);
  b.Boolean(u"Flag", &TFuzzRoot::Flag, &TFuzzRoot::SetFlag);
  b.Set(u"Modes", &TFuzzRoot::Modes, &TFuzzRoot::SetModes, kFuzzModesType, 0);
  b.Float(u"When", &TFuzzRoot::When, &TFuzzRoot::SetWhen, rtl::FloatType::DateTime);
  b.Int64(u"Big", &TFuzzRoot::Big, &TFuzzRoot::SetBig);
  b.Text(u"Title", &TFuzzRoot::Title, &TFuzzRoot::SetTitle);
  b.Object(u"Lines", &TFuzzRoot::Lines, nullptr);
  b.Object(u"Leaf", &TFuzzRoot::Leaf, nullptr);
  b.Object(u"Items", &TFuzzRoot::Items, nullptr);
  b.Object(u"List", &TFuzzRoot::List, nullptr);
}

// The length is passed explicitly because the stream's memory need not end in a zero. The bytes
// are copied out before the local stream goes.
std::string Save(rtl::TObject* obj, bool indented = false) {
  rtl::TMemoryStream s;
  vl::SaveObjectToXMLStream(obj, s, indented);
  return std::string(reinterpret_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
}

// Reads a saved document into a fresh root of the same name and writes it compact.
std::string Reread(const std::string& doc, const String& name) {
  // A new root starts from the initial values, so a value the document failed to carry shows as a
  // difference.
  auto again = rtl::MakeOwned<TFuzzRoot>(nullptr);
  again->SetName(name);  // a document may set the root's name, but carries it only as the root's
  rtl::TMemoryStream copy;
  copy.WriteBuffer(doc.data(), static_cast<int64_t>(doc.size()));
  vl::LoadObjectFromXMLStream(again.get(), copy);
  return Save(again.get());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The fuzzer calls this function many times in one process; the static initialiser registers the
  // classes on the first call only.
  static const bool registered = [] {
    vl::RegisterCoreClasses();
    rtl::RegisterClasses({&TFuzzLeaf::StaticClass(), &TFuzzRoot::StaticClass()});
    return true;
  }();
  (void)registered;

  rtl::TMemoryStream source;
  if (size > 0) source.WriteBuffer(data, static_cast<int64_t>(size));
  auto root = rtl::MakeOwned<TFuzzRoot>(nullptr);
  bool refused = false;
  // Only the parse error counts as a refusal. Another exception leaves the function and ends the
  // run as a finding.
  try {
    vl::LoadObjectFromXMLStream(root.get(), source);
  } catch (const xml::EDOMParseError&) {
    refused = true;
  }
  // Parsed in place, the same bytes are refused or read alike.
  auto inPlace = rtl::MakeOwned<TFuzzRoot>(nullptr);
  try {
    vl::LoadObjectFromXMLBuffer(inPlace.get(), std::vector<uint8_t>(data, data + size));
    // The trap is no C++ exception, so the handler below cannot swallow it. Both readers must
    // agree: here the stream reader refused what the buffer reader took, below it is the reverse.
    if (refused) __builtin_trap();
  } catch (const xml::EDOMParseError&) {
    if (!refused) __builtin_trap();
  }
  // A refused input may leave a root half filled, which is not looked at any further.
  if (refused) return 0;

  // What was read must survive a round trip unchanged, through either form: the indentation must not
  // leak into values.
  std::string first = Save(root.get());
  if (Save(inPlace.get()) != first) __builtin_trap();
  if (Reread(first, root->Name()) != first) __builtin_trap();
  // The indented form is read back and saved compact, so that it can be compared byte for byte
  // with the first compact text.
  if (Reread(Save(root.get(), true), root->Name()) != first) __builtin_trap();
  return 0;
}

// The program's start-up: a document may name a class whose objects need the message loop.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // libFuzzer calls this once, before the first input, so the application exists by the time a
  // document creates objects.
  ui::StartApplication(*argc, *argv, ui::TApplicationKind::Core);
  return 0;
}
