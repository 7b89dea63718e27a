// The language file: its byte layout, whole and header-only reads, and the checks that refuse other files.
#include "framework/persistence/lgfiler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/errors.h"
#include "framework/core/strings_x.h"
#include "framework/persistence/xmldoc.h"
#include "platform/rtl/streams.h"

namespace vl::test {
namespace {

using rtl::TMemoryStream;

// Copies from the start of the stream's memory for its full size, so the current position does not
// matter and callers need not rewind first.
std::string Bytes(TMemoryStream& s) {
  return std::string(reinterpret_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
}

// A words list of the given (id, text) pairs.
std::string WordsList(std::initializer_list<std::pair<uint32_t, std::string>> words) {
  std::string out;
  for (const auto& [id, text] : words) {
    char hex[16];
    // Each line is the id in upper-case hex without leading zeros, then the text as digit groups:
    // 0x8200EAF2 gives "8200EAF2=". A 32-bit id needs at most eight digits, the equals sign and
    // the terminator, ten characters, so the buffer of 16 is enough.
    std::snprintf(hex, sizeof hex, "%X=", id);
    out += hex + rtl::StringToUtf8(BytesToDigitGroups(text, kLgTextRadix)) + "\r\n";
  }
  return out;
}

rtl::Owned<TXLgProject> MakeProject(const String& name, uint32_t lg, uint32_t app = 5000,
                                    uint32_t ver = 300) {
  auto p = rtl::MakeOwned<TXLgProject>();
  p->SetName(name);
  p->SetLgID(lg);
  p->SetAppID(app);
  p->SetAppVer(ver);
  p->SetAuthor(u"Zentick team");
  // Word 1 carries the language id as decimal text, "9" for English. The whole-read test relies on
  // this: it loads nothing but the words into a language table and expects the table to report
  // that id.
  std::string words = WordsList({{1, std::to_string(lg)}, {0x8200EAF2, "Once"}});
  p->WordsStream()->WriteBuffer(words.data(), static_cast<int64_t>(words.size()));
  return p;
}

std::string SaveProject(TXLgProject* p) {
  TMemoryStream out;
  auto filer = rtl::MakeOwned<TXLgFiler>();
  filer->Init(p, kLgLoadProject);
  // EXPECT and not ASSERT, because an ASSERT returns without a value and cannot stand in a
  // function that returns a string. After a failed save the test goes on with whatever bytes were
  // written.
  EXPECT_TRUE(filer->SaveToStream(out));
  return Bytes(out);
}

// Reads the bytes into the given object and passes on the filer's verdict. The caller sets the
// application id and version on the object beforehand, since a file whose values differ from them
// is refused.
bool Load(TXLgHeader* into, uint32_t mode, const std::string& bytes) {
  TMemoryStream from;
  from.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  // Writing leaves the position at the end, so without this the filer would find nothing to read.
  from.SetPosition(0);
  auto filer = rtl::MakeOwned<TXLgFiler>();
  filer->Init(into, mode);
  return filer->LoadFromStream(from);
}

TEST(LgFiler, TheFileHoldsTheContainerHeaderAGroupAndOneObjectHeaderOfThreeEntries) {
  auto project = MakeProject(u"English", 9);
  const std::string bytes = SaveProject(project.get());
  TMemoryStream file;
  file.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  file.SetPosition(0);

  auto container = rtl::MakeOwned<TXQStream>();
  ASSERT_TRUE(container->OpenStream(rsRead, &file));
  // Application 5000 and version 300 are MakeProject's defaults. They travel in the container
  // header, and they are the values the reading tests set on their targets.
  EXPECT_EQ(container->Header(), MakeXRStreamHeader(100, 5000, 300, 0, 0, u"Language"));
  TXRGroupObject* group = container->FindGroup(u"Language");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->Body.Id, 1u);
  EXPECT_EQ(group->Data().Size(), 0);
  ASSERT_EQ(group->Headers().Count(), 1);
  const TXRHeaderObject* header = group->Headers()[0];
  EXPECT_EQ(header->Body.Kind, 3u);
  ASSERT_EQ(header->Entries.size(), 3u);
  // The sign of a stored id tells whether the entry is packed; the magnitude is the entry's id.
  EXPECT_EQ(std::abs(header->Entries[0].Id), 3);
  EXPECT_EQ(std::abs(header->Entries[1].Id), 6);
  EXPECT_EQ(std::abs(header->Entries[2].Id), 2);

  // The object's document names its class and the five properties that have values; the data index lists
  // the words as entry 2.
  TMemoryStream doc, index, words;
  // The last argument picks the entry by its position, not by its id: 0 is the document (id 3), 1
  // the data index (id 6) and 2 the words (id 2).
  ASSERT_TRUE(container->ReadItem(u"Language", 0, false, nullptr, doc, 0));
  ASSERT_TRUE(container->ReadItem(u"Language", 0, false, nullptr, index, 1));
  ASSERT_TRUE(container->ReadItem(u"Language", 0, false, nullptr, words, 2));
  const std::string d = Bytes(doc);
  EXPECT_NE(d.find("TXLgProject"), std::string::npos);
  for (const char* prop : {"Name", "LgID", "AppID", "AppVer", "Author"})
    EXPECT_NE(d.find(prop), std::string::npos) << prop;
  // MakeProject sets none of these three, and properties without a value are left out of the
  // document.
  for (const char* prop : {"Revision", "Contact", "Comments"})
    EXPECT_EQ(d.find(prop), std::string::npos) << prop;
  const std::string i = Bytes(index);
  EXPECT_NE(i.find("Words"), std::string::npos);
  EXPECT_EQ(Bytes(words), Bytes(*project->WordsStream()));
  container->Close();
}

TEST(LgFiler, AWholeReadGivesBackTheProjectAndItsPayloads) {
  auto project = MakeProject(u"Deutsch", 7);
  TXBI* logo = project->Items()->Add();
  logo->SetName(u"Logo");
  logo->Data()->DataStream()->WriteBuffer("PNGBYTES", 8);
  const std::string file = SaveProject(project.get());

  auto read = rtl::MakeOwned<TXLgProject>();
  read->SetAppID(5000);
  read->SetAppVer(300);
  // Stale content that the load has to replace. If the words were appended, the comparison below
  // would find "old" in front of them.
  read->WordsStream()->WriteBuffer("old", 3);
  ASSERT_TRUE(Load(read.get(), kLgLoadProject, file));
  EXPECT_EQ(read->Name(), u"Deutsch");
  EXPECT_EQ(read->LgID(), 7u);
  EXPECT_EQ(read->Author(), u"Zentick team");
  EXPECT_EQ(Bytes(*read->WordsStream()), Bytes(*project->WordsStream()));
  ASSERT_EQ(read->Items()->Count(), 1);
  EXPECT_EQ(read->Items()->GetItem(0)->Name(), u"Logo");
  EXPECT_EQ(Bytes(*read->Items()->GetItem(0)->Data()->DataStream()), "PNGBYTES");

  // The words load into a language table as written.
  auto lg = rtl::MakeOwned<TXLg>();
  // The table reads from the current position, so the words are rewound first.
  read->WordsStream()->SetPosition(0);
  lg->Words().LoadFromStream(*read->WordsStream());
  EXPECT_EQ(lg->GetLgID(), 7u);
  EXPECT_EQ(lg->GetText(0x8200EAF2), u"Once");
}

TEST(LgFiler, AHeaderReadStopsAfterTheObject) {
  auto project = MakeProject(u"English", 9);
  const std::string file = SaveProject(project.get());
  auto header = rtl::MakeOwned<TXLgHeader>();
  header->SetAppID(5000);
  header->SetAppVer(300);
  ASSERT_TRUE(Load(header.get(), kLgLoadHeader, file));
  EXPECT_EQ(header->Name(), u"English");
  EXPECT_EQ(header->LgID(), 9u);

  // A project read in header mode leaves its words alone.
  auto asProject = rtl::MakeOwned<TXLgProject>();
  asProject->SetAppID(5000);
  asProject->SetAppVer(300);
  ASSERT_TRUE(Load(asProject.get(), kLgLoadHeader, file));
  EXPECT_EQ(asProject->LgID(), 9u);
  // The file does hold words, as SaveProject always writes in project mode, so an empty stream
  // here shows that the mode stopped the read and not a lack of data.
  EXPECT_EQ(asProject->WordsStream()->Size(), 0);
}

TEST(LgFiler, FilesOfAnotherProgramOrBrokenBytesAreRefused) {
  auto project = MakeProject(u"English", 9);
  const std::string file = SaveProject(project.get());
  struct Case {
    const char* what;
    uint32_t app, ver;
  };
  // clang-format off
  const Case cases[] = {
      {"another application", 5001, 300},
      {"another version",     5000, 301},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Each case differs from the file in one value only, so a refusal can be put down to that
    // value.
    auto header = rtl::MakeOwned<TXLgHeader>();
    header->SetAppID(c.app);
    header->SetAppVer(c.ver);
    EXPECT_FALSE(Load(header.get(), kLgLoadHeader, file)) << c.what;
  }

  // Flipped bytes never crash a read and are nearly always caught (names, numbers and checksums); a cut file
  // never loads.
  int refused = 0, tried = 0;
  // Every fifth byte is broken in turn, one per copy of the file, which spreads the damage over
  // the whole length while keeping the number of loads down.
  for (size_t at = 0; at < file.size(); at += 5, ++tried) {
    std::string broken = file;
    // The mask is not zero, so the exclusive-or always changes the byte and no try loads an intact
    // file by accident.
    broken[at] ^= 0x5A;
    auto read = rtl::MakeOwned<TXLgProject>();
    read->SetAppID(5000);
    read->SetAppVer(300);
    if (!Load(read.get(), kLgLoadProject, broken)) ++refused;
  }
  // More than three quarters have to be refused. For a file of 400 bytes there are 80 tries and
  // the limit is 60, so at least 61 refusals are needed.
  EXPECT_GT(refused, tried * 3 / 4);

  // The cuts leave an empty file, a few leading bytes and half the file, so the read runs out at
  // different depths.
  for (size_t cut : {size_t{0}, size_t{10}, file.size() / 2}) {
    const std::string shortFile = file.substr(0, cut);
    auto h = rtl::MakeOwned<TXLgProject>();
    h->SetAppID(5000);
    h->SetAppVer(300);
    EXPECT_FALSE(Load(h.get(), kLgLoadProject, shortFile)) << cut;
  }
}

}  // namespace
}  // namespace vl::test
