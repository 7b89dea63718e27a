/*
 * Checks the drawing side of the uninstaller: fonts, text fitting, picture scaling, icon reading
 * and the skin's image list. Most checks draw on a small bitmap in memory and read single pixels
 * back, choosing points just inside and outside the target rectangle. Icon tests build a valid
 * two-entry file in memory and then damage chosen bytes of it. The screen resolution and the
 * stretch quality are settings outside the tested objects, so the tests set them before the calls
 * that depend on them.
 */
#include "uninstaller/base/images.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/rtl/streams.h"

namespace xu {
namespace {

// A bitmap filled with one opaque colour.
void Fill(ui::TBitmap& bitmap, int w, int h, ui::TColor colour) {
  bitmap.SetSize(w, h);
  bitmap.Canvas()->Brush()->SetColor(colour);
  bitmap.Canvas()->FillRect(ui::Rect(0, 0, w, h));
}

// An ICO file with a red 16-pixel and a blue 32-pixel entry.
std::string IconBytes() {
  ui::TBitmap small, large;
  Fill(small, 16, 16, ui::clRed);
  Fill(large, 32, 32, ui::clBlue);
  auto icon = rtl::MakeOwned<ui::TIcon>();
  // The order matters: the damage done in the icon test counts on the 16-pixel image having the
  // first directory entry and the 32-pixel one the second.
  icon->SetImages({&small, &large});
  rtl::TMemoryStream s;
  icon->SaveToStream(s);
  std::string bytes(static_cast<size_t>(s.Size()), '\0');
  // Writing leaves the position at the end, so reading without this step would find no bytes.
  s.SetPosition(0);
  s.ReadBuffer(bytes.data(), s.Size());
  return bytes;
}

void Put32(std::string& b, size_t at, uint32_t v) {
  // Writes the low byte first, as ICO fields are stored. It overwrites four bytes in place, so at
  // + 3 must lie within the string.
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = static_cast<char>(v >> (8 * i));
}

TEST(UninstallerFont, SizeAndHeightFollowThePixelsPerInchAndChangesNotifyOnce) {
  auto f = rtl::MakeOwned<TXFont>();
  ASSERT_EQ(f->PixelsPerInch(), 96);
  EXPECT_EQ(f->FontName(), u"Default");
  EXPECT_EQ(f->Charset(), 1);
  EXPECT_EQ(f->Size(), 8);
  EXPECT_EQ(f->Handle()->Name(), u"MS Sans Serif");
  int changes = 0;
  f->SetOnChange([&](rtl::TObject*) { ++changes; });
  f->SetSize(10);
  // 10 points at 96 pixels per inch are 10 x 96 / 72 = 13.3, so 13 pixels, negative as for a
  // character height. Going back, 13 x 72 / 96 = 9.75 rounds to 10.
  EXPECT_EQ(f->FontHeight(), -13);
  EXPECT_EQ(f->Size(), 10);
  f->SetSize(10);
  EXPECT_EQ(changes, 1);
  // Weights are capped at 1000. A weight of 0 leaves the choice to the style: 400 normally, 700
  // once style bit 1 is set.
  f->SetWeight(1500);
  EXPECT_EQ(f->Weight(), 1000);
  f->SetWeight(0);
  EXPECT_EQ(f->EffectiveWeight(), 400);
  f->SetStyle(1);
  EXPECT_EQ(f->EffectiveWeight(), 700);
  // The name is matched without regard to case: "default" also stands for MS Sans Serif in the
  // handle.
  f->SetFontName(u"default");
  EXPECT_EQ(f->Handle()->Name(), u"MS Sans Serif");
  EXPECT_EQ(f->Handle()->Height(), -13);

  auto copy = rtl::MakeOwned<TXFont>();
  // Assign leaves weight and aliasing out: the copy keeps its own 0 and faDefault although the
  // source has 900 and faNone. Size and style do come across.
  f->SetWeight(900);
  f->SetAliasing(faNone);
  copy->Assign(f.get());
  EXPECT_EQ(copy->Size(), 10);
  EXPECT_EQ(copy->Weight(), 0);
  EXPECT_EQ(copy->Aliasing(), faDefault);
  EXPECT_EQ(copy->Style(), 1u);

  // A font made at another resolution keeps the size in points: its height is that resolution's.
  ui::SetLogicalPixelsPerInch(144);
  auto large = rtl::MakeOwned<TXFont>();
  // A font takes its resolution when it is made, so the setting can be undone at once and the font
  // still reports 144. Leaving it set would change fonts made later.
  ui::SetLogicalPixelsPerInch(0);
  EXPECT_EQ(large->PixelsPerInch(), 144);
  EXPECT_EQ(large->Size(), 8);
  // 8 x 144 / 72 = 16 pixels, and after the Assign below 10 x 144 / 72 = 20. The assigned 13-pixel
  // height is therefore not copied as it stands.
  EXPECT_EQ(large->FontHeight(), -16);
  large->Assign(f.get());
  EXPECT_EQ(large->Size(), 10);
  EXPECT_EQ(large->FontHeight(), -20);
}

TEST(UninstallerGraphics, TextFlagsRectanglesAndFittedLines) {
  // clang-format off
  struct Case { TXAlignment a; TXTextLayout l; TXTextEllipsis e; bool accel; uint32_t flags; };
  // Each row adds up the bits for alignment, layout and ellipsis. 0x20 and 0x140 are in every
  // case, and 0x800 comes in only where accel is false.
  const Case cases[] = {
      {TXAlignment::Left,   TXTextLayout::Top,    teNone, true,  0x20 | 0x140},
      {TXAlignment::Right,  TXTextLayout::Center, tePath, true,  0x2 | 0x24 | 0x4000 | 0x140},
      {TXAlignment::Center, TXTextLayout::Bottom, teEnd,  false, 0x1 | 0x28 | 0x8000 | 0x140 | 0x800},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(SkinTextFlags(c.a, c.l, c.e, c.accel, false), c.flags);

  ui::TBitmap b;
  b.SetSize(200, 40);
  ui::TCanvas& canvas = *b.Canvas();
  // A single & marks an accelerator and is dropped, while && gives one &. With DT_NOPREFIX the
  // text stays as written.
  EXPECT_EQ(FitSkinText(canvas, u"&File && more", 0, 1000), u"File & more");
  EXPECT_EQ(FitSkinText(canvas, u"&File", DT_NOPREFIX, 1000), u"&File");
  const String longText(60, u'W');
  // The fitted text must stay within 80 pixels with the three dots included. The path form cuts in
  // the middle, so the file name survives.
  const String end = FitSkinText(canvas, longText, DT_END_ELLIPSIS, 80);
  EXPECT_TRUE(end.ends_with(u"...")) << rtl::StringToUtf8(end);
  EXPECT_LE(canvas.TextWidth(end), 80);
  const String path =
      FitSkinText(canvas, u"/home/someone/a/rather/long/folder/file.txt", DT_PATH_ELLIPSIS, 120);
  EXPECT_TRUE(path.ends_with(u".../file.txt") || path.find(u"...") != String::npos)
      << rtl::StringToUtf8(path);
  EXPECT_TRUE(path.ends_with(u"/file.txt")) << rtl::StringToUtf8(path);

  ui::TRect out;
  DrawSkinText(canvas, nullptr, ui::Rect(0, 0, 200, 40), out, true, faDefault, teNone, TXAlignment::Right,
               TXTextLayout::Center, true, u"Hi");
  // The out rectangle tells where the text went, not the area offered: its right edge touches 200
  // and its top is half of the height left over.
  EXPECT_EQ(out.Right, 200);
  EXPECT_EQ(out.Top, (40 - canvas.TextHeight(u"Hi")) / 2);

  auto r = rtl::MakeOwned<TXRect>();
  // A missing fourth number counts as 0. The numbers are margins, so 100 x 50 gives a right edge
  // of 100 - 3 = 97 and a bottom of 50 - 0 = 50.
  r->SetsRect(u"1,2,3");
  EXPECT_EQ(r->sRect(), u"1,2,3,0");
  EXPECT_EQ(r->InnerRect(100, 50), ui::Rect(1, 2, 97, 50));
}

TEST(UninstallerGraphics, APictureTooLargeForPlainStretchingIsHalvedFirst) {
  ui::TBitmap big;
  Fill(big, 400, 400, ui::clGreen);
  SetSystemStretchGood(false);
  EXPECT_FALSE(IsPlainStretchGood(40, 40, big));
  // Halving goes 400, 200, 100 and stops there, although 50 would still be larger than the wanted
  // 40. The final stretch covers the rest.
  EXPECT_EQ(HalvingSteps(40, 40, big), (std::vector<ui::TSize>{{200, 200}, {100, 100}}));
  ui::TBitmap target;
  Fill(target, 60, 60, ui::clWhite);
  DrawPicture(*target.Canvas(), ui::Rect(10, 10, 50, 50), &big, nullptr);
  EXPECT_EQ(target.Canvas()->Pixel(30, 30), ui::clGreen);
  EXPECT_EQ(target.Canvas()->Pixel(5, 5), ui::clWhite);
  SetSystemStretchGood(true);
  EXPECT_TRUE(IsPlainStretchGood(40, 40, big));

  // With a kernel the picture is resampled into the rectangle.
  auto k = rtl::MakeOwned<TXuLanczosKernel>();
  Fill(target, 60, 60, ui::clWhite);
  DrawPicture(*target.Canvas(), ui::Rect(10, 10, 50, 50), &big, k.get());
  EXPECT_EQ(target.Canvas()->Pixel(30, 30), ui::clGreen);
  EXPECT_EQ(target.Canvas()->Pixel(55, 55), ui::clWhite);
  DrawPicture(*target.Canvas(), ui::Rect(0, 0, 0, 10), &big, k.get());  // empty: nothing
}

TEST(UninstallerGraphics, ApplyAlphaScalesEveryAlphaAndTilesRepeatTheSource) {
  ui::TPngImage png;
  png.Resize(2, 1);
  ApplyAlpha(png, 127);                     // no alpha yet: an opaque channel first
  EXPECT_EQ(png.AlphaScanline(0)[0], 128);  // 255 / 256 x 128 = 127.5, to even
  png.AlphaScanline(0)[1] = 0;
  // 255 means full strength: 128 x 256 / 256 stays 128, and a transparent pixel stays 0.
  ApplyAlpha(png, 255);
  EXPECT_EQ(png.AlphaScanline(0)[0], 128);
  EXPECT_EQ(png.AlphaScanline(0)[1], 0);

  ui::TBitmap source;
  Fill(source, 4, 4, ui::clRed);
  source.Canvas()->SetPixel(1, 1, ui::clBlue);
  ui::TBitmap tiled;
  // The tile is the 3 x 2 corner of the 4 x 4 source, so its blue pixel returns every 3 columns
  // and 2 rows. 7 x 5 is no multiple of that, so tiles at the right and bottom edges are cut off.
  TileToBitmap(tiled, 7, 5, ui::Rect(0, 0, 3, 2), source);
  ASSERT_EQ(tiled.Width(), 7);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x)
      EXPECT_EQ(tiled.Canvas()->Pixel(x, y), (x % 3 == 1 && y % 2 == 1) ? ui::clBlue : ui::clRed)
          << x << "," << y;
}

TEST(UninstallerIcons, TheBestEntryIsReadAndDamagedDirectoriesAreRefused) {
  const std::string bytes = IconBytes();
  auto read = [](const std::string& b, ui::TSize wanted, ui::TSize& actual) {
    rtl::TMemoryStream s;
    // The position stays at the end after this write, so ReadIconSized has to find the start of
    // the stream by itself.
    s.WriteBuffer(b.data(), static_cast<int64_t>(b.size()));
    auto icon = rtl::MakeOwned<ui::TIcon>();
    return ReadIconSized(s, *icon, wanted, actual);
  };
  ui::TSize actual;
  ASSERT_TRUE(read(bytes, {32, 32}, actual));
  EXPECT_EQ(actual, (ui::TSize{32, 32}));
  ASSERT_TRUE(read(bytes, {16, 16}, actual));
  EXPECT_EQ(actual, (ui::TSize{16, 16}));
  // A wanted size of zero gives the larger entry.
  ASSERT_TRUE(read(bytes, {0, 0}, actual));
  EXPECT_EQ(actual, (ui::TSize{32, 32}));

  std::string countBeyond = bytes;
  // Byte 4 is the low byte of the entry count. 60 entries would need a directory of 6 + 60 x 16 =
  // 966 bytes, but only two entries were written.
  countBeyond[4] = 60;
  std::string offsetPast = bytes;
  // An entry is 16 bytes after a 6-byte header, with the image offset at its byte 12, so this is
  // the offset of the second entry.
  Put32(offsetPast, 6 + 16 + 12, static_cast<uint32_t>(bytes.size()) + 10);
  std::string sizePast = bytes;
  // This damages the byte size of the first, 16-pixel entry. The read below asks for 32 pixels and
  // must still fail, so one bad entry condemns the whole directory.
  Put32(sizePast, 6 + 8, 0x7FFFFFF0);
  std::string headerSize = bytes;  // the 32-pixel image's bitmap header claims to be larger than the image
  // Two bytes of the offset are enough, since only the directory and a 16-pixel image stand before
  // this one.
  const size_t image = static_cast<uint8_t>(bytes[6 + 16 + 12]) | static_cast<uint8_t>(bytes[6 + 16 + 13])
                                                                      << 8;
  Put32(headerSize, image, 0x7FFFFFF0);
  for (const std::string& damaged :
       {countBeyond, offsetPast, sizePast, headerSize, bytes.substr(0, 10), std::string()})
    EXPECT_FALSE(read(damaged, {32, 32}, actual));

  // Drawn into a rectangle of 32: the blue entry.
  ui::TBitmap target;
  Fill(target, 32, 32, ui::clWhite);
  rtl::TMemoryStream s;
  s.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  s.SetPosition(0);
  DrawIconFromStream(*target.Canvas(), ui::Rect(0, 0, 32, 32), s);
  EXPECT_EQ(target.Canvas()->Pixel(16, 16), ui::clBlue);
}

TEST(UninstallerImages, ObjectsDecodeTheirSizeDrawAndReportChanges) {
  auto images = rtl::MakeOwned<TXSkinImages>(nullptr);
  std::vector<int> actions;
  images->Images()->OnChange = [&](rtl::TObject*, rtl::TCollectionItem*, int action) {
    actions.push_back(action);
  };
  TXuImageItem* item = images->Images()->AddImage();
  // Adding an empty item reports nothing. Loading its picture later reports action 0, and deleting
  // the item reports 2.
  EXPECT_TRUE(actions.empty());

  ui::TBitmap target;
  Fill(target, 20, 20, ui::clWhite);
  EXPECT_FALSE(images->Draw(*target.Canvas(), 0, 0, 0));  // no picture yet
  EXPECT_FALSE(images->Draw(*target.Canvas(), 0, 0, 5));  // no such image

  ui::TBitmap picture;
  Fill(picture, 6, 4, ui::clRed);
  // The one lime pixel shows where the picture's top left corner lands, and later serves as the
  // transparent colour.
  picture.Canvas()->SetPixel(0, 0, ui::clLime);
  rtl::TMemoryStream stream;
  picture.SaveToStream(stream);
  stream.SetPosition(0);
  ASSERT_TRUE(item->Data()->LoadFromStream(u"TBitmap", stream));
  EXPECT_EQ(actions, std::vector<int>{0});
  EXPECT_EQ(item->Data()->Width(), 6);
  EXPECT_EQ(item->Data()->Height(), 4);
  EXPECT_FALSE(item->Data()->IsTransparentClass());

  // Drawn at (2, 3), the 6 x 4 picture covers columns 2 to 7 and rows 3 to 6. (7, 6) is its last
  // pixel and (8, 3) the first one to its right.
  EXPECT_TRUE(images->Draw(*target.Canvas(), 2, 3, 0));
  EXPECT_EQ(target.Canvas()->Pixel(2, 3), ui::clLime);
  EXPECT_EQ(target.Canvas()->Pixel(7, 6), ui::clRed);
  EXPECT_EQ(target.Canvas()->Pixel(8, 3), ui::clWhite);

  images->SetTransparentColor(ui::clLime);
  Fill(target, 20, 20, ui::clWhite);
  EXPECT_TRUE(images->DrawTransparent(*target.Canvas(), 0, 0, 0));
  EXPECT_EQ(target.Canvas()->Pixel(0, 0), ui::clWhite);
  EXPECT_EQ(target.Canvas()->Pixel(1, 0), ui::clRed);

  // Without a transparent colour the masked copy of a skin's list is black.
  images->SetTransparentColor(ui::clNone);
  EXPECT_TRUE(images->CopyPartMasked(*target.Canvas(), ui::Rect(0, 0, 4, 4), ui::Rect(0, 0, 4, 4), 0));
  EXPECT_EQ(target.Canvas()->Pixel(1, 1), ui::clBlack);

  ui::TBitmap part;
  EXPECT_TRUE(images->RenderPart(part, 2, ui::Rect(0, 0, 2, 2), 2, 0));
  EXPECT_EQ(part.Canvas()->Pixel(0, 0), ui::clLime);

  // Damaged bytes draw nothing and raise nothing.
  rtl::TMemoryStream junk;
  junk.WriteBuffer("not a bitmap", 12);
  junk.SetPosition(0);
  // The result is not checked, as the point is what follows: the earlier picture is gone, and
  // drawing reports false instead of showing it.
  item->Data()->LoadFromStream(u"TBitmap", junk);
  EXPECT_FALSE(images->Draw(*target.Canvas(), 0, 0, 0));

  images->Images()->Delete(0);
  EXPECT_EQ(actions.back(), 2);
}

}  // namespace
}  // namespace xu
