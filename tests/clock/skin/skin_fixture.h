// Small skins built in code for the skin tests.
#pragma once

#include <string>

#include "clock/skin/pack.h"
#include "framework/core/compress.h"
#include "platform/rtl/streams.h"
#include "platform/ui/graphics/pictures.h"

namespace zt::test {

// A PNG of w x h: opaque red, with the four corner pixels fully transparent when corners is set.
inline void MakePng(vl::TXImageObject* target, int w, int h, bool corners = false) {
  auto png = rtl::MakeOwned<ui::TPngImage>();
  png->Resize(w, h);
  png->CreateAlpha();
  for (int y = 0; y < h; ++y) {
    uint8_t* row = png->Scanline(y);
    uint8_t* alpha = png->AlphaScanline(y);
    for (int x = 0; x < w; ++x) {
      row[3 * x + 2] = 0xFF;
      bool corner = corners && (x == 0 || x == w - 1) && (y == 0 || y == h - 1);
      alpha[x] = corner ? 0 : 0xFF;
    }
  }
  target->LoadFrom(png.get());
}

// PNG bytes that claim width x height in their header and hold no pixels.
inline std::string PngHeaderOnly(uint32_t width, uint32_t height) {
  auto be = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
  auto chunk = [&](const std::string& type, const std::string& body) {
    std::string typed = type + body;
    uint32_t crc = 0;
    vl::BufferCrc32(crc, typed.data(), int64_t(typed.size()));
    return be(uint32_t(body.size())) + typed + be(crc);
  };
  std::string ihdr = be(width) + be(height) + std::string("\x08\x06\x00\x00\x00", 5);
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IEND", "");
}

inline void SetBytes(rtl::TMemoryStream* stream, const std::string& bytes) {
  stream->Clear();
  stream->WriteBuffer(bytes.data(), int64_t(bytes.size()));
  stream->SetPosition(0);
}

// A format-0 MIDI file of one quarter note.
inline std::string TinyMidi() {
  return std::string("MThd\0\0\0\6\0\0\0\1\0\x60", 14) + std::string("MTrk\0\0\0\x0c", 8) +
         std::string("\0\x90\x3c\x40\x60\x80\x3c\x40\0\xff\x2f\0", 12);
}

// Two links, a map of 20 x 10 (transparent corners) with a caption area and the clock at (5, 5), one image
// box "Star" with a 4 x 4 PNG and a sprite drawn from it, a tune and a reminders stream.
inline void FillSmallPack(zentick::TXClockPack* pack, const rtl::String& tuneName = u"tune.mid") {
  pack->Links()->Add(u"Home", u"https://zentick.example/");
  pack->Links()->Add(u"Mail", u"mailto:clock@zentick.example");
  vl::TXImagesBoxItem* box = pack->Images()->Boxes()->Add();
  box->SetName(u"Star");
  MakePng(box->Images()->Add()->Data(), 4, 4);
  vl::TXImageItem* bg = pack->ClockMap()->Images()->Add();
  bg->SetName(u"Off_Face");
  MakePng(bg->Data(), 20, 10, true);
  pack->ClockMap()->Areas()->Add()->SetHit(vl::xhtCaption);
  pack->ClockMap()->SetClockX(5);
  pack->ClockMap()->SetClockY(5);
  pack->Sprites()->Add()->SetImagesName(u"Star");
  pack->Sound()->Data()->SetDataClass(u".mid");
  pack->Sound()->Data()->SetFileName(tuneName);
  SetBytes(pack->Sound()->Data()->DataStream(), TinyMidi());
  SetBytes(pack->Reminders()->Data()->DataStream(), std::string(800, '\0'));
}

}  // namespace zt::test
