/*
 * Checks objects that carry a binary payload with descriptive properties, together with the
 * collection item and the box that each own one. The payload is not saved as a published property:
 * DefineProperties offers it to a filer as the binary property Data, or as CData when compressed,
 * and a fake filer here stands on the other side. The helpers SetPayload, Written and Payload load
 * an object, capture what it would store, and read its bytes back. The remaining tests cover
 * copying, loading from files and damaged compressed data.
 */
#include "framework/core/streamobjects.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "framework/core/compress.h"
#include "platform/rtl/filestreams.h"
#include "tests/support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;
using vl::TXStreamObject;

// Stands in for an object writer or reader: collects the binary properties that an object defines, or feeds
// stored ones back to it.
class TFakeFiler : public rtl::TFiler {
 public:
  explicit TFakeFiler(bool writing) : writing_(writing) {}

  // When writing, runs the object's write callback on an empty stream and keeps the bytes, unless
  // the object says it has no data. When reading, calls the read callback just for names found in
  // props, so an absent property leaves the object untouched.
  void DefineBinaryProperty(rtl::StringView name, StreamProc read, StreamProc write, bool hasData) override {
    rtl::String key(name);
    if (writing_) {
      if (!hasData) return;
      rtl::TMemoryStream s;
      write(s);
      props[key] = s.Bytes();
      order.push_back(key);
    } else if (auto it = props.find(key); it != props.end()) {
      rtl::TMemoryStream s;
      // An empty vector may return a null data pointer, so nothing is written for it.
      if (!it->second.empty()) s.WriteBuffer(it->second.data(), static_cast<int64_t>(it->second.size()));
      // Writing leaves the position at the end, and the object reads from the current position on;
      // without the rewind it would get no bytes.
      s.SetPosition(0);
      read(s);
    }
  }

  std::map<rtl::String, Bytes> props;
  // The map sorts by name, so the order of definition is kept separately.
  std::vector<rtl::String> order;

 private:
  bool writing_;
};

Bytes Payload(const TXStreamObject& o) { return o.DataStream()->Bytes(); }

// The stream is not rewound after the write. The object still receives the whole text, so
// LoadFromStream, unlike the filer's read callback, does not start at the current position.
void SetPayload(TXStreamObject& o, const std::string& text) {
  rtl::TMemoryStream s;
  s.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
  o.LoadFromStream(u".txt", s);
}

TFakeFiler Written(TXStreamObject& o) {
  TFakeFiler f(true);
  o.DefineProperties(f);
  return f;
}

TEST(StreamObject, PublishesItsStoredFormInOrder) {
  std::vector<rtl::String> names;
  for (const rtl::PropInfo* p : vl::TXCustomSizeStreamObject::StaticClass().Properties())
    names.push_back(p->Name);
  EXPECT_EQ(names, (std::vector<rtl::String>{u"Name", u"Compressed", u"DataClass", u"DataStream", u"FileName",
                                             u"Version", u"Size", u"TimeStamp", u"Width", u"Height"}));
  auto o = rtl::MakeOwned<TXStreamObject>();
  // DataStream is published but reports itself as not stored, since the payload travels as a
  // binary property instead.
  EXPECT_FALSE(TXStreamObject::StaticClass().FindProperty(u"DataStream")->IsStored(o.get()));
  EXPECT_TRUE(o->StoreData());
  EXPECT_FALSE(o->Compressed());
}

TEST(StreamObject, WhichPayloadPropertyIsWritten) {
  struct Case {
    bool storeData, compressed, empty;
    const char16_t* written;  // null: none
  };
  // A payload is written only if StoreData is on and there is something to write; Compressed then
  // merely chooses the name. All six rows with no payload or with storing off have null, whatever
  // Compressed says.
  for (const Case& c : {Case{true, false, false, u"Data"}, Case{true, true, false, u"CData"},
                        Case{true, false, true, nullptr}, Case{true, true, true, nullptr},
                        Case{false, false, false, nullptr}, Case{false, true, false, nullptr}}) {
    auto o = rtl::MakeOwned<TXStreamObject>();
    if (!c.empty) SetPayload(*o, "payload bytes");
    o->SetCompressed(c.compressed);
    o->SetStoreData(c.storeData);
    TFakeFiler f = Written(*o);
    if (c.written) {
      EXPECT_EQ(f.order, std::vector<rtl::String>{c.written});
    } else {
      EXPECT_TRUE(f.order.empty()) << c.storeData << c.compressed << c.empty;
    }
  }
}

TEST(StreamObject, PayloadRoundTripsAsDataAndCData) {
  std::string text(100000, ' ');
  // Gives a regular but not constant text that compresses well: i = 0 gives 'a', i = 1 gives 'h',
  // and i = 100 gives 701 % 26 = 25, so 'z'.
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + (i * 7 + i / 100) % 26);
  for (bool compressed : {false, true}) {
    auto src = rtl::MakeOwned<TXStreamObject>();
    SetPayload(*src, text);
    src->SetCompressed(compressed);
    TFakeFiler f = Written(*src);
    const Bytes& stored = f.props.at(compressed ? u"CData" : u"Data");
    if (compressed) {
      ASSERT_GE(stored.size(), 2u);
      // 0x78 0x9C is the usual two-byte header of a zlib stream at the default level, so the
      // stored bytes are a complete zlib stream and not bare deflate data.
      EXPECT_EQ(stored[0], 0x78);
      EXPECT_EQ(stored[1], 0x9C);
      EXPECT_LT(stored.size(), text.size());
    } else {
      EXPECT_EQ(stored, Bytes(text.begin(), text.end()));
    }

    // The reader sets the published properties first; the payload replaces whatever was there, and Size stays
    // as it was read.
    auto dst = rtl::MakeOwned<TXStreamObject>();
    SetPayload(*dst, "stale content that is longer than nothing");
    dst->SetCompressed(compressed);
    dst->SetSize(12345);
    TFakeFiler reader(false);
    reader.props = f.props;
    dst->DefineProperties(reader);
    EXPECT_EQ(Payload(*dst), Bytes(text.begin(), text.end()));
    EXPECT_EQ(dst->Size(), 12345);
  }
}

// A reader's stream holds the payload from its position on, memory stream or not.
TEST(StreamObject, ThePayloadIsWhatFollowsTheReadersPosition) {
  class TPositionedReader : public rtl::TFiler {
   public:
    explicit TPositionedReader(rtl::TStream& s) : s_(s) {}
    void DefineBinaryProperty(rtl::StringView name, StreamProc read, StreamProc, bool) override {
      if (name != u"Data") return;
      // Skips the three bytes "abc", so that only "PAYLOAD" may arrive in the object.
      s_.SetPosition(3);
      read(s_);
    }

   private:
    rtl::TStream& s_;
  };
  const std::string stored = "abcPAYLOAD";
  rtl::TMemoryStream memory;
  memory.WriteBuffer(stored.data(), static_cast<int64_t>(stored.size()));
  rtl::TStringStream text(stored);
  // The two stream classes guard against a shortcut for memory streams that would copy the whole
  // buffer and ignore the position.
  for (rtl::TStream* s : {static_cast<rtl::TStream*>(&memory), static_cast<rtl::TStream*>(&text)}) {
    auto dst = rtl::MakeOwned<TXStreamObject>();
    SetPayload(*dst, "stale");
    TPositionedReader reader(*s);
    dst->DefineProperties(reader);
    EXPECT_EQ(Payload(*dst), Bytes({'P', 'A', 'Y', 'L', 'O', 'A', 'D'}));
    // The source has been read to its end, while the object's own stream stands at 0, ready for
    // the next reader.
    EXPECT_EQ(s->Position(), s->Size());
    EXPECT_EQ(dst->DataStream()->Position(), 0);
  }
}

TEST(StreamObject, BadCDataFailsWithTheUnpackingCode) {
  auto src = rtl::MakeOwned<TXStreamObject>();
  SetPayload(*src, std::string(50000, 'z'));
  src->SetCompressed(true);
  TFakeFiler f = Written(*src);

  // The limit applies beyond this test, so the destructor puts it back to 0 even if the test
  // leaves early.
  struct Limit {
    ~Limit() { vl::SetDecompressionLimit(0); }
  } restore;
  // Each pass starts from an intact copy of the stored data. The limit is set in the second pass
  // because it stays in force afterwards; there the data is good, and the 50000 bytes it inflates
  // to exceed the 1000 allowed.
  for (int variant = 0; variant < 2; ++variant) {
    TFakeFiler reader(false);
    reader.props = f.props;
    if (variant == 0)
      reader.props[u"CData"].resize(reader.props[u"CData"].size() - 3);  // cut short
    else
      vl::SetDecompressionLimit(1000);  // a bomb, in small
    auto dst = rtl::MakeOwned<TXStreamObject>();
    // A try block instead of EXPECT_THROW, because the code carried by the exception is checked as
    // well.
    try {
      dst->DefineProperties(reader);
      ADD_FAILURE() << "variant " << variant << " read without error";
    } catch (const vl::EXError& e) {
      EXPECT_EQ(e.Code(), vl::errRead);
    }
    EXPECT_EQ(dst->DataStream()->Size(), 0);  // nothing of what inflated before the failure
  }
  // The failures may leave an error code behind, which later tests should not see.
  vl::ClearError();
}

TEST(StreamObject, AssignIsADeepCopy) {
  auto src = rtl::MakeOwned<TXStreamObject>();
  src->SetName(u"lang");
  SetPayload(*src, "abc");
  src->SetDataClass(u".xlg");
  src->SetFileName(u"en.xlg");
  src->SetVersion(u"0.0.0.0");
  src->SetTimeStamp(45000.5);
  src->SetCompressed(true);
  src->SetSize(999);  // a stale size: the copy takes the payload's length

  auto dst = rtl::MakeOwned<TXStreamObject>();
  dst->Assign(src.get());
  EXPECT_EQ(dst->Name(), u"lang");
  EXPECT_EQ(Payload(*dst), Payload(*src));
  EXPECT_EQ(dst->DataClass(), u".xlg");
  EXPECT_EQ(dst->FileName(), u"en.xlg");
  EXPECT_EQ(dst->Version(), u"0.0.0.0");
  EXPECT_EQ(dst->TimeStamp(), 45000.5);
  EXPECT_TRUE(dst->Compressed());
  EXPECT_EQ(dst->Size(), 3);

  dst->DataStream()->SetPosition(0);
  // Changes the copy's first byte in place. If both objects shared one buffer, the source would
  // now read "Xbc".
  dst->DataStream()->WriteBuffer("X", 1);
  EXPECT_EQ(Payload(*src), (Bytes{'a', 'b', 'c'}));

  auto content = rtl::MakeOwned<TXStreamObject>();
  content->SetName(u"mine");
  // Copies the payload but leaves the target's own name alone, unlike Assign.
  content->AssignContent(src.get());
  EXPECT_EQ(content->Name(), u"mine");
  EXPECT_EQ(Payload(*content), Payload(*src));

  rtl::TStringList notAStreamObject;
  // A source of another class gives false and also empties the target, so the old payload does not
  // survive a failed assignment.
  EXPECT_FALSE(content->AssignStreamObject(&notAStreamObject));
  EXPECT_TRUE(content->IsEmpty());
  EXPECT_EQ(content->DataClass(), u"");
  EXPECT_TRUE(content->AssignStreamObject(src.get()));
  EXPECT_EQ(Payload(*content), Payload(*src));
}

TEST(StreamObject, LoadFromFileTakesTheExtensionInLowerCase) {
  zt::test::TempDir tmp("zt-streamobj");
  std::filesystem::path dir = tmp.Path();
  // The text is eight bytes long: the escape \x89 ends before the P, then come three letters and
  // four dots.
  std::ofstream(dir / "Picture.PNG", std::ios::binary) << "\x89PNG....";
  std::ofstream(dir / "noext", std::ios::binary) << "x";

  auto o = rtl::MakeOwned<TXStreamObject>();
  o->SetVersion(u"1.0");
  ASSERT_TRUE(o->LoadFromFile(rtl::Utf8ToString((dir / "Picture.PNG").string())));
  EXPECT_EQ(o->DataClass(), u".png");
  EXPECT_EQ(o->Size(), 8);
  EXPECT_EQ(Payload(*o).size(), 8u);
  EXPECT_EQ(o->Version(), u"");  // cleared first
  ASSERT_TRUE(o->LoadFromFile(rtl::Utf8ToString((dir / "noext").string())));
  // The second load replaces the ".png" of the first with an empty class, as the file name has no
  // extension.
  EXPECT_EQ(o->DataClass(), u"");
  // A missing file raises the stream's open error; it is not reported through the return value.
  EXPECT_THROW(o->LoadFromFile(rtl::Utf8ToString((dir / "missing.png").string())), rtl::EFOpenError);
}

TEST(StreamItem, PassesStoreDataToItsObjectAndAssignsIt) {
  auto items = rtl::MakeOwned<rtl::TCollection>(&vl::TXStreamItem::StaticClass());
  auto* item = static_cast<vl::TXStreamItem*>(items->Add());
  ASSERT_NE(item->Data(), nullptr);
  EXPECT_TRUE(item->StoreData());
  EXPECT_TRUE(item->Data()->StoreData());

  auto storable = rtl::Supports<vl::IXDataStorable>(item);
  ASSERT_TRUE(storable);
  // The interface call must switch off both flags, the item's and that of the object it owns,
  // since the object decides by its own flag whether to offer its payload.
  storable->SetStoreData(false);
  EXPECT_FALSE(item->StoreData());
  EXPECT_FALSE(item->Data()->StoreData());
  item->Data()->SetCompressed(true);
  SetPayload(*item->Data(), "kept out");
  // The payload is neither empty nor unnamed, so the flag alone keeps it from being written.
  EXPECT_TRUE(Written(*item->Data()).order.empty());

  // From a stream object directly, and from another item.
  auto obj = rtl::MakeOwned<TXStreamObject>();
  obj->SetName(u"sound");
  SetPayload(*obj, "wave");
  // The item accepts a bare stream object as well as another item, and takes over its name along
  // with the payload.
  item->Assign(obj.get());
  EXPECT_EQ(Payload(*item->Data()), (Bytes{'w', 'a', 'v', 'e'}));
  EXPECT_EQ(item->Name(), u"sound");
  auto* other = static_cast<vl::TXStreamItem*>(items->Add());
  other->Assign(item);
  EXPECT_EQ(Payload(*other->Data()), (Bytes{'w', 'a', 'v', 'e'}));
  // Equal bytes in distinct objects: each item keeps its own object, so changing or clearing one
  // leaves the other as it was.
  EXPECT_NE(other->Data(), item->Data());

  other->Clear();
  EXPECT_TRUE(other->Data()->IsEmpty());
  EXPECT_EQ(other->Name(), u"");
}

TEST(StreamBox, OwnsItsObjectAndAssignsItFromAnotherBox) {
  auto a = rtl::MakeOwned<vl::TXStreamBox<>>(nullptr);
  auto b = rtl::MakeOwned<vl::TXStreamBox<>>(nullptr);
  EXPECT_EQ(a->ClassName(), u"TXStreamBox");
  SetPayload(*a->Data(), "language file");
  b->Assign(a.get());
  EXPECT_EQ(Payload(*b->Data()), Payload(*a->Data()));
  EXPECT_NE(b->Data(), a->Data());

  auto sized = rtl::MakeOwned<vl::TXStreamBox<vl::TXCustomSizeStreamObject>>(nullptr);
  // A box for the default object type has the plain class name; any other type adds its name in
  // angle brackets, which keeps the two box classes apart.
  EXPECT_EQ(sized->ClassName(), u"TXStreamBox<TXCustomSizeStreamObject>");
  sized->Data()->SetWidth(16);
  auto copy = rtl::MakeOwned<vl::TXCustomSizeStreamObject>();
  copy->Assign(sized->Data());
  // The width belongs to the derived class, so Assign and Clear must both handle it beyond what
  // the base object has.
  EXPECT_EQ(copy->Width(), 16);
  copy->Clear();
  EXPECT_EQ(copy->Width(), 0);
}

}  // namespace
