// The built-in skin as our packer wrote it: it reads back whole, writes back byte for byte, and holds what
// the clock's built-in skin is said to hold.
#include <gtest/gtest.h>

#include <QImage>

#include "clock/app/defaultskin.h"
#include "clock/app/programicon.h"
#include "clock/core/reminders.h"
#include "clock/skin/filer.h"
#include "clock/skin/pack.h"
#include "platform/ui/graphics/pictures.h"

namespace {

using namespace zentick;

TEST(DefaultSkin, ReadsBackWholeAndWritesTheSameBytes) {
  const std::string_view bytes = DefaultSkinPackage();
  rtl::TMemoryStream in;
  in.WriteBuffer(bytes.data(), int64_t(bytes.size()));
  in.SetPosition(0);
  auto pack = rtl::MakeOwned<TXClockPack>(nullptr);
  auto reader = rtl::MakeOwned<TXClockPackFiler>();
  reader->Init(pack.get());
  ASSERT_TRUE(reader->LoadFromStream(in));
  EXPECT_TRUE(pack->Check());

  rtl::TMemoryStream out;
  auto writer = rtl::MakeOwned<TXClockPackFiler>();
  writer->Init(pack.get());
  ASSERT_TRUE(writer->SaveToStream(out));
  EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(out.Memory()), size_t(out.Size())), bytes);

  EXPECT_EQ(pack->Links()->Count(), 4);
  for (int i = 0; i < pack->Links()->Count(); ++i)
    EXPECT_NE(pack->Links()->GetItem(i)->Value().find(u".example"), rtl::String::npos);
  TXClockMap* map = pack->ClockMap();
  EXPECT_EQ(map->GetImageWidth(), 207);
  EXPECT_EQ(map->GetImageHeight(), 61);
  ASSERT_EQ(map->Areas()->Count(), 3);
  EXPECT_EQ(map->Areas()->GetItem(0)->Hit(), vl::xhtCaption);
  EXPECT_EQ(map->Areas()->GetItem(1)->Command(), u"menu");
  EXPECT_EQ(map->Areas()->GetItem(2)->Hit(), vl::xhtWeb);
  EXPECT_EQ(map->ClockX(), 5);
  EXPECT_EQ(map->ClockY(), 5);
  TXClockStyle* style = pack->ClockStyle();
  EXPECT_EQ(style->ClockMode(), clkDigital);
  EXPECT_EQ(style->Width(), 196);
  EXPECT_EQ(style->Height(), 40);
  EXPECT_EQ(style->Points()->Count(), 8);
  std::vector<rtl::String> names;
  for (int i = 0; i < style->Images()->Count(); ++i) names.push_back(style->Images()->GetItem(i)->Name());
  EXPECT_EQ(names, (std::vector<rtl::String>{u"Bg", u"Digits", u"Tick", u"WeekDays", u"Days", u"Months"}));
  EXPECT_EQ(pack->Sprites()->Count(), 3);
  EXPECT_EQ(pack->Images()->Boxes()->Count(), 3);
  EXPECT_EQ(pack->Sound()->Data()->DataClass(), u".mid");
  EXPECT_GT(pack->Sound()->Data()->DataStream()->Size(), 100);
  auto reminders = rtl::MakeOwned<TReminderList>();
  pack->Reminders()->Data()->DataStream()->SetPosition(0);
  reminders->LoadFromRecordStream(*pack->Reminders()->Data()->DataStream());
  EXPECT_EQ(reminders->Count(), 1);
}

// The program's icon is the one its menu entry installs: the drawn pictures at their sizes, resampled between
// them; nothing for other names or sizes.
TEST(ProgramIcon, DrawnSizesAreTheInstalledPicturesAndOthersAreResampled) {
  for (int size : {16, 20, 32, 48, 100}) {
    rtl::Owned<ui::TIcon> icon = LoadProgramIcon(u"MAINICON", size);
    ASSERT_TRUE(icon) << size;
    const QImage pixels = icon->Pixels();
    EXPECT_EQ(pixels.width(), size);
    EXPECT_EQ(pixels.height(), size);
    // A round dial: clear corners, an opaque rim halfway down the left side.
    EXPECT_EQ(qAlpha(pixels.pixel(0, 0)), 0) << size;
    EXPECT_GT(qAlpha(pixels.pixel(size / 2, size / 2)), 200) << size;
  }
  const std::string_view png = ProgramIconPng(32);
  auto drawn = rtl::MakeOwned<ui::TPngImage>();
  rtl::TMemoryStream bytes;
  bytes.WriteBuffer(png.data(), int64_t(png.size()));
  bytes.SetPosition(0);
  drawn->LoadFromStream(bytes);
  EXPECT_EQ(LoadProgramIcon(u"MAINICON", 32)->Pixels(), drawn->Pixels());

  EXPECT_FALSE(LoadProgramIcon(u"OTHER", 32));
  EXPECT_FALSE(LoadProgramIcon(u"MAINICON", 0));
  EXPECT_FALSE(LoadProgramIcon(u"MAINICON", 257));
  EXPECT_TRUE(ProgramIconPng(33).empty());
}

}  // namespace
