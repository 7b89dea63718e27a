/*
 * Saves an image item through a stream filer into memory, loads it into an item of a second
 * collection and compares class, width and bytes. The bytes are kept out of the document, so they
 * come back through the group named Data, which each filer is given after Init and before it
 * touches the stream.
 */
#include <gtest/gtest.h>

#include "framework/visual/imagefiler.h"

namespace vl {
namespace {

TEST(ImageItemFiler, PictureBytesTravelAsTheirOwnEntry) {
  std::string bytes(3000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7);
  auto source = rtl::MakeOwned<TXImageCollection>(nullptr);
  TXImageItem* item = source->Add();
  item->SetDisplayName(u"logo");
  item->Data()->SetDataClass(u"TPngImage");
  item->Data()->SetWidth(48);
  item->Data()->DataStream()->WriteBuffer(bytes.data(), int64_t(bytes.size()));
  item->Data()->SetStoreData(false);  // not in the document: only the entry carries the bytes

  rtl::TMemoryStream file;
  {
    auto filer = rtl::MakeOwned<TXRStreamFiler>();
    filer->Init(item);
    auto* group = filer->AddNamedGroup(&TXRImageItemFilerGroup::StaticClass(), item, nullptr, u"Data");
    EXPECT_EQ(group->Name(), u"Data");
    ASSERT_TRUE(filer->SaveToStream(file));
  }
  auto target = rtl::MakeOwned<TXImageCollection>(nullptr);
  TXImageItem* back = target->Add();
  // Old bytes in the target make the size check of 3000 also show that loading replaces the data
  // and does not append to it.
  back->Data()->DataStream()->WriteBuffer("old", 3);
  file.SetPosition(0);
  auto filer = rtl::MakeOwned<TXRStreamFiler>();
  filer->Init(back);
  filer->AddNamedGroup(&TXRImageItemFilerGroup::StaticClass(), back, nullptr, u"Data");
  ASSERT_TRUE(filer->LoadFromStream(file));
  EXPECT_EQ(back->Data()->DataClass(), u"TPngImage");
  EXPECT_EQ(back->Data()->Width(), 48);
  ASSERT_EQ(back->Data()->DataStream()->Size(), int64_t(bytes.size()));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(back->Data()->DataStream()->Memory()), bytes.size()),
            bytes);
}

}  // namespace
}  // namespace vl
