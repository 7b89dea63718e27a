/*
 * Checks that catalogue entries survive being written to a binary container and to the tagged
 * catalogue text around it, and that damaged or oversized ones do not spoil the rest. FillEntry
 * sets up an entry, EntryBytes packs it into a container, Item and Toc wrap containers in tags,
 * and LoadToc reads the result into a collection. Previews are compared as raw bytes with explicit
 * lengths, because they hold NULs and bytes that are not UTF-8.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "catalogue/model/tocfilers.h"
#include "framework/core/errors.h"
#include "platform/rtl/streams.h"

namespace vl::test {
namespace {

using rtl::MakeOwned;
using rtl::RawByteString;

// Bytes no text survives: NUL, 0xFF, a lone continuation byte, a cut sequence, a CR LF.
const RawByteString kRawPreview("\x89PNG\r\n\x00\xff\x80\xe2\x82 end", 16);

RawByteString PreviewBytes(const TXTocItem& e) {
  rtl::TMemoryStream* s = e.Data()->DataStream();
  return RawByteString(reinterpret_cast<const char*>(s->Memory()), static_cast<size_t>(s->Size()));
}

// The quarter-day fraction in the date has an exact binary form, so tests can compare it with ==
// after a round trip.
void FillEntry(TXTocItem& e, const String& name, const RawByteString& preview = kRawPreview) {
  e.SetDisplayName(name);
  e.SetTocDate(41061.25);
  e.SetGroupName(u"A");
  e.SetAction(u"get");
  e.SetTocData(u"<version>1.2.3.4</version>");
  e.Caption()->SetValue(9, u"Caption \u00e9");
  e.Rtf()->SetValue(9, u"{\\rtf1 text}");
  e.Data()->SetDataClass(u"TPngImage");
  e.Data()->DataStream()->WriteBuffer(preview.data(), static_cast<int64_t>(preview.size()));
  TXTocActionItem* a = e.Actions()->Add();
  a->SetDisplayName(u"get");
  a->SetHit(xhtDownload);
  a->SetControlType(1);
  a->Argument()->SetValue(0, u"<file>a.skn</file>");
}

// An entry's container; another kind than 250 makes a container of some other file.
RawByteString EntryBytes(const String& name, const RawByteString& preview = kRawPreview,
                         uint32_t kind = kTocItemKind) {
  auto toc = MakeOwned<TXTocCollection>();
  TXTocItem* e = toc->Add();
  FillEntry(*e, name, preview);
  auto writer = MakeOwned<TXTocItemFiler>();
  writer->Init(e);
  if (kind != kTocItemKind)
    writer->SetExpectedHeader(MakeXRStreamHeader(kind, kTocItemAppID, 0, 0, 0, u"TocItem"));
  RawByteString bytes;
  EXPECT_TRUE(writer->SaveToRawString(bytes));
  return bytes;
}

// nameAttr brings its own leading space, and bin goes in raw, with no escaping or encoding.
RawByteString Item(const RawByteString& nameAttr, const RawByteString& bin) {
  return "<toc_item" + nameAttr + ">\r\n<bin>" + bin + "</bin>\r\n</toc_item>\r\n";
}

RawByteString Toc(const RawByteString& items) { return "<toc>\r\n" + items + "\r\n</toc>\r\n"; }

bool LoadToc(TXTocCollection& toc, const RawByteString& text) {
  auto filer = MakeOwned<TXTocItemTagFiler>();
  filer->Init(&toc);
  return filer->LoadRawStringByMode(text);
}

uint32_t U32At(const RawByteString& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

TEST(TocContainer, HeaderAndRoundTripKeepEveryByte) {
  const RawByteString bytes = EntryBytes(u"skin");
  ASSERT_GT(bytes.size(), 107u);
  EXPECT_EQ(bytes.substr(0, 4), "XXFQ");
  EXPECT_EQ(U32At(bytes, 12), 250u);  // kind
  EXPECT_EQ(U32At(bytes, 16), 250u);  // application
  EXPECT_EQ(U32At(bytes, 20), 0u);    // application version
  EXPECT_EQ(bytes.substr(32, 8), RawByteString("\x07TocItem", 8));

  auto toc = MakeOwned<TXTocCollection>();
  TXTocItem* e = toc->Add();
  ASSERT_TRUE(LoadTocItemFromBytes(e, bytes));
  EXPECT_EQ(e->GetDisplayName(), u"skin");
  EXPECT_EQ(e->TocDate(), 41061.25);
  EXPECT_EQ(e->GroupName(), u"A");
  EXPECT_EQ(e->Action(), u"get");
  // Nothing sets this directly: it is read out of the version element in the toc data.
  EXPECT_EQ(e->UpdateVersion(), u"1.2.3.4");
  EXPECT_EQ(e->Caption()->GetValue(9, false), u"Caption \u00e9");
  EXPECT_EQ(e->Rtf()->GetValue(9, false), u"{\\rtf1 text}");
  EXPECT_EQ(e->Data()->DataClass(), u"TPngImage");
  EXPECT_EQ(PreviewBytes(*e), kRawPreview);
  ASSERT_EQ(e->Actions()->Count(), 1);
  EXPECT_EQ(e->Actions()->GetItem(0)->Hit(), xhtDownload);
  EXPECT_EQ(e->Actions()->GetItem(0)->ControlType(), 1);
  EXPECT_EQ(e->Actions()->GetItem(0)->Argument()->GetValue(0, false), u"<file>a.skn</file>");
  // The picture travels once, as its own entry, not inside the document as well.
  RawByteString noise(64 * 1024, '\0');
  // A fixed seed gives the same noise on each run; the unsigned product wraps, and its top eight
  // bits become the byte. Such noise hardly compresses, so a second copy of the 65536 bytes would
  // overrun the 4096 allowed below for everything else.
  uint32_t x = 1;
  for (char& c : noise) c = static_cast<char>((x = x * 1664525u + 1013904223u) >> 24);
  EXPECT_LT(EntryBytes(u"big", noise).size(), noise.size() + 4096);
}

TEST(TocTagText, EntriesLoadAndBadOnesKeepOnlyTheirName) {
  const RawByteString good = EntryBytes(u"stored name");
  const RawByteString wrongKind = EntryBytes(u"w", kRawPreview, 251);
  auto alone = MakeOwned<TXTocCollection>();
  EXPECT_FALSE(LoadTocItemFromBytes(alone->Add(), wrongKind));
  // One byte in the middle changes and the length stays, unlike in the cut case; XOR with a
  // non-zero value cannot leave the byte as it was.
  RawByteString flipped = good;
  flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x55);

  struct Case {
    const char* what;
    RawByteString item;
    String name;
    bool loaded;
  };
  // Each item must give one entry in its place, loaded or not. A failed one keeps the name
  // attribute, or an empty name when there is none, and nothing of the container: no group, no
  // actions, no preview.
  const Case cases[] = {
      {"a good entry (the stored name wins)", Item(" name=\"n\"", good), u"stored name", true},
      {"another container kind", Item(" name=\"k\"", wrongKind), u"k", false},
      {"an empty bin", Item(" name=\"e\"", ""), u"e", false},
      {"a cut container", Item(" name=\"c\"", good.substr(0, good.size() - 9)), u"c", false},
      {"a damaged container", Item(" name=\"d\"", flipped), u"d", false},
      {"a line break before the preamble", Item(" name=\"l\"", "\r\n" + good), u"l", false},
      {"no name attribute", Item("", "junk"), u"", false},
  };
  RawByteString items;
  for (const Case& c : cases) items += c.item;
  // Its tag only begins like an item's, so the reader must pass it over: the count stays at the
  // seven cases although the container inside is good.
  items += "<toc_itemx name=\"not an item\"><bin>" + good + "</bin></toc_itemx>\r\n";

  auto toc = MakeOwned<TXTocCollection>();
  // Leaves an old error standing, so the code 0 expected after the load shows that the load
  // cleared it.
  ErrorTable().SetError(7, 0, {}, false);
  ASSERT_TRUE(LoadToc(*toc, Toc(items)));
  EXPECT_EQ(ErrorTable().GetErrorData().Code, 0) << "an entry's failure is not the catalogue's";
  ASSERT_EQ(toc->Count(), static_cast<int>(std::size(cases)));
  for (int i = 0; i < toc->Count(); ++i) {
    const Case& c = cases[i];
    TXTocItem* e = toc->GetItem(i);
    EXPECT_EQ(e->GetDisplayName(), c.name) << c.what;
    EXPECT_EQ(e->GroupName(), c.loaded ? u"A" : u"") << c.what;
    EXPECT_EQ(e->Actions()->Count(), c.loaded ? 1 : 0) << c.what;
    EXPECT_EQ(PreviewBytes(*e), c.loaded ? kRawPreview : RawByteString()) << c.what;
  }
}

TEST(TocTagText, WrittenCatalogueReadsBackByteForByte) {
  auto toc = MakeOwned<TXTocCollection>();
  FillEntry(*toc->Add(), u"one");
  FillEntry(*toc->Add(), u"two", RawByteString("</bi\x00n>", 7));
  RawByteString text;
  auto writer = MakeOwned<TXTocItemTagFiler>();
  writer->Init(toc.get());
  ASSERT_TRUE(writer->SaveToRawString(text));
  // The first 30 characters are 7 for the opening toc line and 23 for the item line, line ends
  // included.
  EXPECT_EQ(text.substr(0, 30), "<toc>\r\n<toc_item name=\"one\">\r\n");
  EXPECT_NE(text.find("\r\n<bin>XXFQ"), RawByteString::npos);
  String asText;
  EXPECT_FALSE(writer->SaveToString(asText)) << "no text holds the containers' bytes";

  // Through bytes and through a stream; a text is refused.
  auto fromBytes = MakeOwned<TXTocCollection>();
  ASSERT_TRUE(LoadToc(*fromBytes, text));
  auto fromStream = MakeOwned<TXTocCollection>();
  auto reader = MakeOwned<TXTocItemTagFiler>();
  reader->Init(fromStream.get());
  rtl::TMemoryStream stream;
  stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
  stream.SetPosition(0);
  ASSERT_TRUE(reader->LoadStreamByMode(stream));
  // The refused text must not disturb what the same reader loaded before: the loop below still
  // finds two entries in fromStream.
  EXPECT_FALSE(reader->LoadFromString(rtl::Utf8ToString(text)));
  for (TXTocCollection* loaded : {fromBytes.get(), fromStream.get()}) {
    ASSERT_EQ(loaded->Count(), 2);
    EXPECT_EQ(loaded->GetItem(0)->GetDisplayName(), u"one");
    EXPECT_EQ(PreviewBytes(*loaded->GetItem(0)), kRawPreview);
    EXPECT_EQ(PreviewBytes(*loaded->GetItem(1)), RawByteString("</bi\x00n>", 7));
  }
}

TEST(TocTagText, InflationIsCappedPerEntryAndPerCatalogue) {
  // Zeros pack to almost nothing: a small catalogue that would unpack to far more than it is.
  const RawByteString over = EntryBytes(u"big", RawByteString(kTocEntryInflateLimit + 1, '\0'));
  // Stays 4096 bytes under the cap to leave room for the entry's other data, so that the cap for
  // one entry does not stop it.
  const RawByteString near = EntryBytes(u"near", RawByteString(kTocEntryInflateLimit - 4096, '\0'));
  ASSERT_LT(over.size(), 100000u);
  RawByteString items = Item(" name=\"over\"", over);
  // Two more than the number of whole caps in the budget, so the budget must run out. If it held 4
  // caps, there would be 6 such entries, of which the checks below let 3 to 5 keep their data.
  const int nearCount = static_cast<int>(kTocInflateBudget / kTocEntryInflateLimit) + 2;
  for (int i = 0; i < nearCount; ++i) items += Item(" name=\"near\"", near);
  items += Item(" name=\"small\"", EntryBytes(u"small"));

  auto toc = MakeOwned<TXTocCollection>();
  ASSERT_TRUE(LoadToc(*toc, Toc(items)));
  ASSERT_EQ(toc->Count(), nearCount + 2);
  EXPECT_EQ(PreviewBytes(*toc->GetItem(0)).size(), 0u) << "one entry over its cap";
  int64_t held = 0;
  int full = 0;
  for (int i = 1; i <= nearCount; ++i) {
    const int64_t size = toc->GetItem(i)->Data()->DataStream()->Size();
    held += size;
    full += size > 0;
  }
  EXPECT_LE(held, kTocInflateBudget);
  EXPECT_GE(full, nearCount - 3);
  EXPECT_LT(full, nearCount) << "the catalogue's budget ends";
  // The attribute carries the same name as the container, so this holds whether or not the
  // container still fitted; the point is that the entry is not dropped.
  EXPECT_EQ(toc->GetItem(nearCount + 1)->GetDisplayName(), u"small");
}

}  // namespace
}  // namespace vl::test
