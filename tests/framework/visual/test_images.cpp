/*
 * Checks image objects, which hold encoded picture bytes with a class name and a size, and the
 * collections, boxes and groups built on them. SamplePng encodes a small picture, StreamOf wraps
 * its bytes for loading, and Bytes reads a stored stream back for comparison. The container tests
 * copy with Assign or AddFrom and then look for equal contents in the copy, held in objects of its
 * own.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "framework/persistence/xmldoc.h"
#include "framework/visual/images.h"
#include "platform/rtl/strings.h"
#include "tests/support/temp_dir.h"

namespace vl {
namespace {

// Takes the size and goes back to 0 first, so the whole stream is read whatever its position was.
// The position moves, so a caller that reads on has to set it again.
std::string Bytes(rtl::TStream& s) {
  std::string out(size_t(s.Size()), '\0');
  s.SetPosition(0);
  s.ReadBuffer(out.data(), int64_t(out.size()));
  return out;
}

// A 5 by 3 PNG with alpha, as the PNG class writes it.
std::string SamplePng() {
  ui::TBitmap b;
  b.SetSize(5, 3);
  b.Canvas()->Brush()->SetColor(0x00204080);
  // Fills columns 0 to 3 of 5. Column 4 is left untouched and is the transparent one that the
  // bitmap converter test reads.
  b.Canvas()->FillRect(ui::Rect(0, 0, 4, 3));
  auto png = rtl::MakeOwned<ui::TPngImage>();
  png->Assign(&b);
  rtl::TMemoryStream s;
  png->SaveToStream(s);
  return Bytes(s);
}

// Hands over ownership. The callers dereference the result inside the call, where the temporary
// lives until the full expression ends.
rtl::Owned<rtl::TMemoryStream> StreamOf(const std::string& bytes) {
  auto s = rtl::MakeOwned<rtl::TMemoryStream>();
  s->WriteBuffer(bytes.data(), int64_t(bytes.size()));
  s->SetPosition(int64_t(bytes.size()));  // decoding starts from the beginning regardless
  return s;
}

TEST(ImageObjects, StoreTheBytesAndTheDecodedSize) {
  const std::string png = SamplePng();
  auto o = rtl::MakeOwned<TXImageObject>();
  ASSERT_TRUE(o->LoadFromStream(u"TPngImage", *StreamOf(png)));
  EXPECT_EQ(Bytes(*o->DataStream()), png);
  EXPECT_EQ(o->DataClass(), u"TPngImage");
  EXPECT_EQ(o->Width(), 5);
  EXPECT_EQ(o->Height(), 3);
  EXPECT_TRUE(o->IsTransparentClass());
  EXPECT_FALSE(o->IsIcon());
  // Damaged data, an unknown class, or a registered class that is no picture: false, and nothing kept.
  for (const char16_t* cls : {u"TPngImage", u"TMetafile", u"TXImageItem", u""}) {
    // The PNG case alone gets damaged data, cut to 40 bytes. The other cases get the whole
    // picture, so there the class name must cause the failure.
    std::string bytes = std::u16string_view(cls) == u"TPngImage" ? png.substr(0, 40) : png;
    EXPECT_FALSE(o->LoadFromStream(cls, *StreamOf(bytes))) << rtl::StringToUtf8(cls);
    // The bytes of the earlier successful load are still there after each failure.
    EXPECT_EQ(Bytes(*o->DataStream()), png);
  }
}

TEST(ImageObjects, JpegPicturesAreRecordedUnderOneName) {
  ui::TBitmap b;
  b.SetSize(8, 8);
  auto jpeg = rtl::MakeOwned<TXJPEGImage>();
  jpeg->Assign(&b);
  auto o = rtl::MakeOwned<TXImageObject>();
  ASSERT_TRUE(o->LoadFrom(jpeg.get()));
  // The source is a TXJPEGImage but is recorded as TJPEGImage. The converter below turns that name
  // back into a TXJPEGImage.
  EXPECT_EQ(o->DataClass(), u"TJPEGImage");
  EXPECT_EQ(o->Width(), 8);
  auto picture = rtl::MakeOwned<ui::TPicture>();
  ImageObjectToPicture(o.get())->Convert(*picture);
  ASSERT_NE(picture->Graphic(), nullptr);
  EXPECT_EQ(&picture->Graphic()->ClassType(), &TXJPEGImage::StaticClass());
  // Anything but a picture or an image object is refused.
  EXPECT_FALSE(o->LoadFrom(picture.get()));
  // Here the refusal empties the object, while a failed LoadFromStream keeps the old bytes.
  EXPECT_EQ(o->DataStream()->Size(), 0);
}

TEST(ImageObjects, ConvertersLeaveTheTargetAloneWhenTheyCannotDecode) {
  const std::string png = SamplePng();
  auto keep = rtl::MakeOwned<ui::TPicture>();
  auto marker = rtl::MakeOwned<ui::TPngImage>();
  // A width of 2 marks the picture that has to survive, since a decoded sample would be 5 wide.
  marker->Resize(2, 2);
  keep->SetGraphic(marker.get());
  struct Case {
    const char16_t* cls;
    std::string data;
  };
  for (const Case& c : {Case{u"TPngImage", ""}, Case{u"", png}, Case{u"TMetafile", png},
                        Case{u"TXImageItem", png}, Case{u"TPngImage", png.substr(0, 50)}}) {
    auto o = rtl::MakeOwned<TXImageObject>();
    // Class and bytes are set directly, past the decoding in LoadFromStream, so the object can
    // hold a pair that first fails at conversion.
    o->SetDataClass(c.cls);
    o->DataStream()->WriteBuffer(c.data.data(), int64_t(c.data.size()));
    ImageObjectToPicture(o.get())->Convert(*keep);
    EXPECT_EQ(keep->Width(), 2) << rtl::StringToUtf8(c.cls);
  }
}

TEST(ImageObjects, BitmapConverterSizesFromThePictureNotTheDocument) {
  auto o = rtl::MakeOwned<TXImageObject>();
  ASSERT_TRUE(o->LoadFromStream(u"TPngImage", *StreamOf(SamplePng())));
  o->SetWidth(1000000);  // a crafted document
  o->SetHeight(1000000);
  ui::TBitmap b;
  // The claimed size would mean 10^12 pixels, about 4 TB at four bytes each, so the target is
  // sized from the decoded 5 by 3 picture.
  ImageObjectToBitmap(o.get())->Convert(b);
  EXPECT_EQ(b.Width(), 5);
  EXPECT_EQ(b.Height(), 3);
  // A colour value has red in its lowest byte, while a scan line runs blue, green, red, alpha.
  // Byte 2 is therefore the red of pixel 0, and the alpha of pixel 4 is at 4 * 4 + 3 = 19.
  EXPECT_EQ(b.ScanLine(0)[2], 0x80);       // red of 0x00204080, opaque
  EXPECT_EQ(b.ScanLine(0)[4 * 4 + 3], 0);  // the transparent column
}

TEST(ImageObjects, LoadFromFileByExtension) {
  zt::test::TempDir dir;
  const std::string png = SamplePng();
  std::ofstream(dir.Path() + "/p.png", std::ios::binary) << png;
  std::ofstream(dir.Path() + "/bad.png", std::ios::binary) << png.substr(0, 30);
  auto o = rtl::MakeOwned<TXImageObject>();
  ASSERT_TRUE(o->LoadFromFile(rtl::S(dir.Path() + "/p.png")));
  EXPECT_EQ(o->DataClass(), u"TPngImage");
  EXPECT_EQ(o->Width(), 5);
  EXPECT_EQ(Bytes(*o->DataStream()), png);
  // Loading from a file throws on damaged data, where loading from a stream answers false.
  EXPECT_THROW(o->LoadFromFile(rtl::S(dir.Path() + "/bad.png")), ui::EInvalidGraphic);
}

TEST(ImageCollections, ItemsCopiesAndOrder) {
  auto c = rtl::MakeOwned<TXImageCollection>(nullptr);
  TXImageItem* first = c->ItemOrFirst(5);  // empty: a new item
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(c->Count(), 1);
  c->Add();
  // With two items, index 5 is out of range and falls back to the first one without adding
  // another.
  EXPECT_EQ(c->ItemOrFirst(5), first);
  EXPECT_EQ(c->ItemOrFirst(1), c->GetItem(1));

  auto src = rtl::MakeOwned<TXImageCollection>(nullptr);
  src->Add()->SetDisplayName(u"b");
  TXImageItem* a = src->Add();
  a->SetDisplayName(u"A");
  ASSERT_TRUE(a->Data()->LoadFromStream(u"TPngImage", *StreamOf(SamplePng())));
  auto sorted = rtl::MakeOwned<TXImageCollection>(nullptr);
  // The source holds b before A and sorting is on before the items arrive, so the order A, b comes
  // from the sorted insert.
  sorted->SetSorted(true);
  sorted->AddFrom(src.get());
  ASSERT_EQ(sorted->Count(), 2);
  EXPECT_EQ(sorted->GetItem(0)->GetDisplayName(), u"A");
  EXPECT_EQ(sorted->GetItem(1)->GetDisplayName(), u"b");
  // The copy has its own object with the same bytes, class and size.
  TXImageItem* copy = sorted->FindByName(u"A");
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->Data(), a->Data());
  EXPECT_EQ(Bytes(*copy->Data()->DataStream()), Bytes(*a->Data()->DataStream()));
  EXPECT_EQ(copy->Data()->DataClass(), u"TPngImage");
  EXPECT_EQ(copy->Data()->Width(), 5);
}

TEST(ImageCollections, ThumbnailsAreCopied) {
  // The collection is told its item class, so Add makes thumbnail items and the static casts below
  // are valid.
  auto c = rtl::MakeOwned<TXImageCollection>(nullptr, &TXThnImageItem::StaticClass());
  auto* item = static_cast<TXThnImageItem*>(c->Add());
  ASSERT_TRUE(item->Thn()->LoadFromStream(u"TPngImage", *StreamOf(SamplePng())));
  auto* other = static_cast<TXThnImageItem*>(c->Add());
  other->Assign(item);
  EXPECT_NE(other->Thn(), item->Thn());
  EXPECT_EQ(other->Thn()->Width(), 5);
}

TEST(ImageBoxes, CopiesAndLookups) {
  auto owner = rtl::MakeOwned<rtl::TComponent>(nullptr);
  auto* box = rtl::New<TXImagesBox>(owner.get());
  box->SetName(u"Info");
  box->Images()->Add()->SetDisplayName(u"one");
  auto* other = rtl::New<TXImagesBox>(owner.get());
  other->Images()->Add()->SetDisplayName(u"old");
  other->Assign(box);
  ASSERT_EQ(other->Images()->Count(), 1);  // emptied, then copies appended
  EXPECT_EQ(other->Images()->GetItem(0)->GetDisplayName(), u"one");
  EXPECT_NE(other->Images()->GetItem(0), box->Images()->GetItem(0));

  TXImagesBoxList list(false);
  list.Add(other);
  list.Add(box);
  // The copy stands first in the list, so index 1 also shows that Assign did not take over the
  // component name.
  EXPECT_EQ(list.IndexOfName(u"Info"), 1);
  EXPECT_EQ(list.FindByName(u"info"), nullptr);  // case matters
  EXPECT_EQ(list.FindByName(u"Info"), box);

  auto boxes = rtl::MakeOwned<TXImagesBoxes>(nullptr);
  TXImagesBoxItem* item = boxes->Boxes()->Add();
  item->SetDisplayName(u"Digits");
  item->SetTag(7);
  item->Images()->Add()->SetDisplayName(u"0");
  // This lookup ignores case, unlike FindByName of the box list above.
  EXPECT_EQ(boxes->Boxes()->FindImages(u"digits"), item->Images());
  EXPECT_EQ(boxes->Boxes()->FindImages(u"Hands"), nullptr);
  auto copy = rtl::MakeOwned<TXImagesBoxes>(nullptr);
  copy->Assign(boxes.get());
  ASSERT_EQ(copy->Boxes()->Count(), 1);
  EXPECT_EQ(copy->Boxes()->GetItem(0)->Tag(), 7);
  EXPECT_EQ(copy->Boxes()->GetItem(0)->Images()->Count(), 1);
}

TEST(ImageBoxes, ABoxItemPublishesItsNameFirst) {
  std::vector<rtl::String> names;
  for (const rtl::PropInfo* p : TXImagesBoxItem::StaticClass().Properties()) names.push_back(p->Name);
  EXPECT_EQ(names, (std::vector<rtl::String>{u"Name", u"Images", u"Tag"}));

  auto boxes = rtl::MakeOwned<TXImagesBoxes>(nullptr);
  boxes->Boxes()->Add()->SetDisplayName(u"Digits");
  rtl::RawByteString doc;
  SavePublishedToXMLText(boxes.get(), false, doc);
  // The name is written twice, as the attribute of the item and as its first property.
  EXPECT_NE(doc.find("<i name=\"Digits\"><p name=\"Name\">Digits</p>"), std::string::npos) << doc;
  // The property names the box even where the item's attribute does not.
  auto read = rtl::MakeOwned<TXImagesBoxes>(nullptr);
  LoadPublishedFromXMLText(
      read.get(),
      "<objects><o><o name=\"Boxes\"><i name=\"\"><p name=\"Name\">Hands</p></i></o></o></objects>");
  ASSERT_EQ(read->Boxes()->Count(), 1);
  EXPECT_EQ(read->Boxes()->GetItem(0)->Name(), u"Hands");
}

TEST(ImageBoxes, GroupsOwnTheirImages) {
  auto groups = rtl::MakeOwned<TXImageGroupObject>();
  auto* g = groups->Groups()->Add();
  g->SetDisplayName(u"set");
  g->Images()->Add()->SetDisplayName(u"x");
  auto copy = rtl::MakeOwned<TXImageGroupObject>();
  copy->Assign(groups.get());
  ASSERT_EQ(copy->Groups()->Count(), 1);
  EXPECT_EQ(copy->Groups()->GetItem(0)->Images()->Count(), 1);
  // A shared collection would let a change to the copy reach the source.
  EXPECT_NE(copy->Groups()->GetItem(0)->Images(), g->Images());
}

}  // namespace
}  // namespace vl
