/*
 * Checks the loading of install logs against bytes assembled here. Object text goes into Entry
 * values, HandWritten arranges these as records, WriteContainer adds checksums and links, and the
 * fixture's Load hands the result to the reader. Tests change fields of Parts to reach a certain
 * lookup rule or failure, or edit the finished bytes to upset the container itself. The remaining
 * tests go through a file on disk and through the maker, which turns a written description into
 * the same kind of log. Failures are read from the shared XError state.
 */
#include "uninstaller/model/installfiler.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>

#include "framework/persistence/objectfiler.h"
#include "tests/support/temp_dir.h"
#include "tools/xuimaker/maker.h"
#include "uninstaller/base/errors.h"

namespace xu {
namespace {

std::string Bytes(rtl::TMemoryStream& s) {
  return std::string(reinterpret_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
}

// ---- An install log written byte by byte from the container layout, without our writer

struct Entry {
  // The sign picks the storage: WriteContainer deflates the data of a negative id and stores the
  // rest raw.
  int32_t id;
  std::string plain;
};
// With a group name, kind and entries are ignored. An item header joins its group by groupId
// alone, so the two numbers have to agree.
struct Record {
  std::string group;  // a group record of this name, or (empty) an item header
  uint32_t groupId = 1;
  uint32_t kind = 0;
  std::vector<Entry> entries;
};
struct Preamble {
  uint32_t kind = 0, appId = 0, appVersion = 0;
  std::string name;
};

void Le32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i));
}
void Le64(std::string& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out += static_cast<char>(v >> (8 * i));
}
uint32_t Crc(std::string_view s) {
  return static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
}
// Empty input stays empty instead of becoming a short zlib stream, so the -1 entries have a stored
// size of 0. The compression level matters, because the result is compared with the maker's log
// byte for byte.
std::string Deflate(const std::string& plain) {
  if (plain.empty()) return {};
  uLongf size = compressBound(static_cast<uLong>(plain.size()));
  std::string out(size, '\0');
  EXPECT_EQ(
      compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(plain.data()),
                static_cast<uLong>(plain.size()), Z_DEFAULT_COMPRESSION),
      Z_OK);
  out.resize(size);
  return out;
}
// A length byte, the characters and zero padding, 51 bytes in total, so a name may have up to 50
// characters. Data becomes the byte 4, four letters and 46 zeros.
std::string Name51(const std::string& name) {
  std::string out(1, static_cast<char>(name.size()));
  out += name;
  out.resize(51, '\0');
  return out;
}

// Lays out a 107-byte preamble (signature 4, CRC 4, header 75, zeros 24), then a link ahead of
// each record, then a 16-byte end record. A CRC stands ahead of the bytes it covers, so those are
// built first.
std::string WriteContainer(const Preamble& p, const std::vector<Record>& records) {
  std::string header;
  for (uint32_t v : {1u, p.kind, p.appId, p.appVersion, 0u, 0u}) Le32(header, v);
  header += Name51(p.name);
  std::string out = "XXFQ";
  Le32(out, Crc(header));
  out += header;
  out.append(24, '\0');
  for (const Record& r : records) {
    std::string rec;
    if (!r.group.empty()) {
      std::string body;
      Le32(body, 0);  // the CRC of the empty group data
      Le32(body, r.groupId);
      body += Name51(r.group);
      body.append(18, '\0');
      Le64(body, 0);
      rec = "XXGQ";
      Le32(rec, Crc(body));
      rec += body;
    } else {
      // The table takes 16 bytes per entry (CRC 4, id 4, size 8), and the data follows the whole
      // table in the same order. The CRC is that of the plain data, the size that of the stored
      // data. No offsets are written, so an entry is found by adding up the sizes before it.
      std::string table, items;
      for (const Entry& e : r.entries) {
        std::string stored = e.id < 0 ? Deflate(e.plain) : e.plain;
        Le32(table, Crc(e.plain));
        Le32(table, static_cast<uint32_t>(e.id));
        Le64(table, stored.size());
        items += stored;
      }
      std::string body;
      Le32(body, Crc(table));
      Le32(body, r.groupId);
      Le32(body, r.kind);
      body.append(6, '\0');
      body += static_cast<char>(r.entries.size() & 0xFF);
      body += static_cast<char>(r.entries.size() >> 8);
      body.append(8, '\0');
      rec = "XXHQ";
      Le32(rec, Crc(body));
      rec += body + table + items;
    }
    std::string link;
    // The link holds the absolute offset just past its record, counting its own 16 bytes. A group
    // record of 93 bytes right after the preamble gives 107 + 16 + 93 = 216, where the next link
    // starts. The last link leads to the end record.
    Le64(link, out.size() + 16 + rec.size());
    out += "XXNQ";
    Le32(out, Crc(link));
    out += link + rec;
  }
  out += "XXEQ";
  out.append(12, '\0');
  return out;
}

// The component text form of an object wrapped for the filer: one "Obj." line per property line given.
std::string Wrapped(const std::string& cls, const std::vector<std::string>& lines) {
  std::string text = "object TXObjectComponent\r\n  ObjClassName = '" + cls + "'\r\n";
  // A line that starts with a space goes in untouched, which lets callers write nested collection
  // items. The others get the prefix, so LgID = 9 becomes Obj.LgID = 9.
  for (const std::string& l : lines) text += (l.starts_with(" ") ? l : "  Obj." + l) + "\r\n";
  return text + "end\r\n";
}
// Idx is the zero-based position of the payload in the entry table of the same record, so it has
// to follow when entries move. TopImage has 2, after the entries -3 and -6; Data has 3, because -1
// comes first as well. An empty name gives an empty index, for an item without a payload.
std::string DataIndexText(const std::string& name, int lgID, int idx) {
  if (name.empty()) return Wrapped("TXDataIndex", {"DataIndex = <>"});
  std::vector<std::string> lines{"DataIndex = <", "    item", "      Name = '" + name + "'"};
  if (lgID) lines.push_back("      LgID = " + std::to_string(lgID));
  lines.push_back("      Idx = " + std::to_string(idx));
  lines.push_back("    end>");
  return Wrapped("TXDataIndex", lines);
}
// Order and spelling count, because the text has to match the maker's exactly. LgID is missing, so
// a caller that needs it puts it in front.
std::vector<std::string> ItemBase(const std::string& condition = "[cdAlways]") {
  return {"LogIdx = 0",     "ErrorOptions = eoIgnore", "Section = isNone",        "Component = 0",
          "IsUndo = False", "SaveUndo = False",        "Condition = " + condition};
}
template <class... L>
std::vector<std::string> Join(std::vector<std::string> a, L&&... more) {
  (a.insert(a.end(), more.begin(), more.end()), ...);
  return a;
}

std::string RootText(const std::string& extra = {}) {
  return Wrapped("TXUndo", {"LgID = 9",
                            "Design.TopColor1 = 16711680",
                            "Design.TopColor2 = 0",
                            "Design.FontColor = 255",
                            "Design.ShadowColor = 0",
                            "Design.TopImage.Compressed = False",
                            "Design.TopImage.Width = 0",
                            "Design.TopImage.Height = 0",
                            "AppItems = <",
                            "    item",
                            "      optSaveLog = False",
                            "      optCleanFolders = False",
                            "      optRequired = False",
                            "      optShowComponentsTitle = False",
                            "      AppIdx = 0",
                            "      LogIdx = 0",
                            "      Title = 'Zentick'",
                            "      Mutex = 'ZentickMutex'",
                            "      Folder = '/opt/zentick'",
                            "      LaunchOperation = 'open'",
                            "      CleanFolders.Strings = (",
                            "        '/opt/zentick/skins')",
                            "      UIInfo = <>",
                            "      TitleExtension = <>",
                            "    end>",
                            "optAdminRequired = False",
                            "optSilent = False",
                            "optRestart = True" + extra});
}

// The maker's input for the log that default Parts describe. In this raw string both backslashes
// reach the maker, whose escape rule makes one of them; the ordinary literal in HandWritten
// already holds just one.
const char kDescription[] = R"(
[header]
Kind = 17
AppID = 112
AppVersion = 400
Name = Zentick
[root TXUndo]
LgID = 9
Design.TopColor1 = 16711680
Design.FontColor = 255
optRestart = True
@payload = text:PNGDATA
[app]
Title = Zentick
Folder = /opt/zentick
Mutex = ZentickMutex
CleanFolders = /opt/zentick/skins
[item TXUIFolderItem]
FolderName = /opt/zentick
[item TXUIFileItem]
FileName = /opt/zentick/zentick
Options = optfIfNewer
@payload = text:ELFBYTES
[item TXUIDelRegKeyItem]
LgID = 7
KeyName = Software\\Zentick
Condition = [cdAlways,cdDemo]
)";

// The parts of the log that kDescription describes; tests vary them.
struct Parts {
  Preamble preamble{17, 112, 400, "Zentick"};
  std::string topImageName = "TopImage";
  // Empty means no payload at all: HandWritten then writes an empty index and leaves out the -2
  // entry.
  std::string fileDataName = "Data";
  std::string fileText = Wrapped("TXUIFileItem", Join(ItemBase(), std::vector<std::string>{
                                                                      "FileName = '/opt/zentick/zentick'",
                                                                      "Options = optfIfNewer",
                                                                      "Data.Compressed = False",
                                                                  }));
  std::string regClass = "TXUIDelRegKeyItem";
  std::vector<Record> before;  // records ahead of the "Data" group
  bool dataGroup = true;
  bool objectHeader = true;
};

// Writes the Data group, the root as kind 3, then a folder, a file and a registry item as kind 4.
// Records placed ahead raise the group id, so after two of them Data gets 3 and stays apart from
// their group 1. With dataGroup false the headers still carry that id, which then belongs to no
// group.
std::string HandWritten(const Parts& p) {
  std::vector<Record> r = p.before;
  const uint32_t id = static_cast<uint32_t>(r.size()) + 1;
  if (p.dataGroup) r.push_back({"Data", id, 0, {}});
  if (p.objectHeader)
    r.push_back(
        {"", id, 3, {{-3, RootText()}, {-6, DataIndexText(p.topImageName, 9, 2)}, {-1001, "PNGDATA"}}});
  r.push_back({"",
               id,
               4,
               {{-1, ""},
                {-3, Wrapped("TXUIFolderItem",
                             Join(ItemBase(), std::vector<std::string>{"FolderName = '/opt/zentick'"}))},
                {-6, DataIndexText("", 0, 0)}}});
  if (p.fileDataName.empty())
    r.push_back({"", id, 4, {{-1, ""}, {-3, p.fileText}, {-6, DataIndexText("", 0, 0)}}});
  else
    r.push_back({"",
                 id,
                 4,
                 {{-1, ""}, {-3, p.fileText}, {-6, DataIndexText(p.fileDataName, 0, 3)}, {-2, "ELFBYTES"}}});
  // RootID is the signed 32-bit reading of 0x80000001, which is HKEY_CURRENT_USER.
  r.push_back(
      {"",
       id,
       4,
       {{-1, ""},
        {-3, Wrapped(p.regClass, Join(std::vector<std::string>{"LgID = 7"}, ItemBase("[cdAlways, cdDemo]"),
                                      std::vector<std::string>{"RootID = -2147483647", "Options = optrNone",
                                                               "KeyName = 'Software\\Zentick'"}))},
        {-6, DataIndexText("", 0, 0)}}});
  return WriteContainer(p.preamble, r);
}

// The error state outlives a test, so it is cleared on both sides; a code left behind could
// satisfy or spoil a later check. Loads within one test share root unless the test replaces it.
class InstallLogFile : public ::testing::Test {
 protected:
  void SetUp() override { XError().Clear(); }
  void TearDown() override { XError().Clear(); }

  bool Load(const std::string& bytes) {
    rtl::TMemoryStream s;
    s.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    // Writing leaves the position at the end, so the stream has to go back before the reader gets
    // it.
    s.SetPosition(0);
    return LoadInstallLogFromStream(s, root.get());
  }

  rtl::Owned<TXUndo> root = rtl::MakeOwned<TXUndo>();
};

// The maker has to agree with the layout first, and then the layout has to load field by field. A
// mistake shared by maker and reader would therefore show up here.
TEST_F(InstallLogFile, HandWrittenLogLoadsEveryFieldAndTheMakerWritesTheSameBytes) {
  const std::string bytes = HandWritten(Parts{});
  rtl::TMemoryStream made;
  xuimaker::MakeInstallLog(kDescription, made);
  EXPECT_TRUE(Bytes(made) == bytes) << "the maker's log differs from the layout";

  root->Items()->Add(rtl::New<TXUIDelFileItem>());  // cleared by the load
  ASSERT_TRUE(Load(bytes)) << XError().GetCode();
  EXPECT_EQ(XError().GetCode(), xeNone);
  EXPECT_EQ(root->LgID(), 9);
  EXPECT_EQ(root->Design()->TopColor1(), 0xFF0000);
  EXPECT_EQ(root->Design()->FontColor(), 255);
  EXPECT_TRUE(root->optRestart());
  EXPECT_FALSE(root->optSilent());
  EXPECT_EQ(Bytes(*root->Design()->TopImage()->DataStream()), "PNGDATA");
  ASSERT_EQ(root->AppItems()->Count(), 1);
  TXUIAppItem* app = root->FirstAppItem();
  EXPECT_EQ(app->Title(), u"Zentick");
  EXPECT_EQ(app->Folder(), u"/opt/zentick");
  EXPECT_EQ(app->Mutex(), u"ZentickMutex");
  EXPECT_EQ(app->LaunchOperation(), u"open");
  ASSERT_EQ(app->CleanFolders()->Count(), 1);
  EXPECT_EQ(app->CleanFolders()->Get(0), u"/opt/zentick/skins");

  ASSERT_EQ(root->Items()->Count(), 3);
  auto* folder = dynamic_cast<TXUIFolderItem*>(root->Items()->GetItem(0));
  auto* file = dynamic_cast<TXUIFileItem*>(root->Items()->GetItem(1));
  auto* reg = dynamic_cast<TXUIDelRegKeyItem*>(root->Items()->GetItem(2));
  ASSERT_TRUE(folder && file && reg);
  EXPECT_EQ(folder->FolderName(), u"/opt/zentick");
  EXPECT_EQ(file->FileName(), u"/opt/zentick/zentick");
  EXPECT_EQ(file->Options(), optfIfNewer);
  EXPECT_EQ(Bytes(*file->Data()->DataStream()), "ELFBYTES");
  EXPECT_EQ(file->DataEntry(), 3);
  EXPECT_EQ(reg->LgID(), 7);
  EXPECT_EQ(reg->KeyName(), u"Software\\Zentick");
  EXPECT_EQ(reg->RootID(), os::HKEY_CURRENT_USER);
  EXPECT_EQ(reg->Condition(), ConditionBit(cdAlways) | ConditionBit(cdDemo));
}

// The same log with its documents in the XML object form.
TEST_F(InstallLogFile, EntriesInTheXMLObjectFormLoadToo) {
  auto source = rtl::MakeOwned<TXUndo>();
  ASSERT_TRUE(Load(HandWritten(Parts{})));
  source->Assign(root.get());
  auto xml = [](rtl::TObject* obj) {
    auto wrapper = rtl::MakeOwned<vl::TXObjectComponent>();
    wrapper->SetObj(obj);
    rtl::TMemoryStream doc;
    vl::ObjectToXMLStream(wrapper.get(), doc);
    std::string text = Bytes(doc);
    EXPECT_EQ(text.substr(0, 1), "<");
    return text;
  };
  auto* index = rtl::New<vl::TXDataIndex>();
  rtl::Owned<rtl::TObject> ownIndex(index);
  index->DataIndex()->AddItem(u"TopImage", {}, 9)->SetIdx(2);
  auto* fileIndex = rtl::New<vl::TXDataIndex>();
  rtl::Owned<rtl::TObject> ownFileIndex(fileIndex);
  fileIndex->DataIndex()->AddItem(u"Data")->SetIdx(3);
  std::vector<Record> r{{"Data", 1, 0, {}},
                        {"", 1, 3, {{-3, xml(source.get())}, {-6, xml(index)}, {-1001, "PNG"}}}};
  for (int i = 0; i < source->Items()->Count(); ++i) {
    TXUICustomItem* item = source->Items()->GetItem(i);
    // Only the file item gets an index and a payload. The others have no -6 entry, where
    // HandWritten writes an empty index, so the load has to accept both.
    if (dynamic_cast<TXUIFileItem*>(item))
      r.push_back({"", 1, 4, {{-1, ""}, {-3, xml(item)}, {-6, xml(fileIndex)}, {-2, "XMLBYTES"}}});
    else
      r.push_back({"", 1, 4, {{-1, ""}, {-3, xml(item)}}});
  }
  // A fresh root, so nothing checked below can be left from the first load.
  root = rtl::MakeOwned<TXUndo>();
  ASSERT_TRUE(Load(WriteContainer(Preamble{}, r))) << XError().GetCode();
  EXPECT_EQ(root->LgID(), 9);
  EXPECT_TRUE(root->optRestart());
  EXPECT_EQ(root->Design()->TopColor1(), 0xFF0000);
  EXPECT_EQ(Bytes(*root->Design()->TopImage()->DataStream()), "PNG");
  EXPECT_EQ(root->FirstAppItem()->Mutex(), u"ZentickMutex");
  EXPECT_EQ(root->FirstAppItem()->CleanFolders()->Text(), u"/opt/zentick/skins\r\n");
  ASSERT_EQ(root->Items()->Count(), 3);
  auto* file = dynamic_cast<TXUIFileItem*>(root->Items()->GetItem(1));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->Options(), optfIfNewer);
  EXPECT_EQ(Bytes(*file->Data()->DataStream()), "XMLBYTES");
  auto* reg = dynamic_cast<TXUIDelRegKeyItem*>(root->Items()->GetItem(2));
  ASSERT_NE(reg, nullptr);
  EXPECT_EQ(reg->KeyName(), u"Software\\Zentick");
  EXPECT_EQ(reg->Condition(), ConditionBit(cdAlways) | ConditionBit(cdDemo));
}

// None of the header values tried here stops a load, not even a name of the full 50 characters.
// The root is reused, and a count of 3 after each round shows that items are replaced and do not
// add up.
TEST_F(InstallLogFile, AnyContainerHeaderAndALanguagesGroupAheadOfDataLoad) {
  // clang-format off
  const Preamble headers[] = {{0, 0, 0, ""}, {5000, 5000, 300, "ClockSkin"}, {100, 112, 400, "Language"},
                              {0xFFFFFFFF, 1, 2, std::string(50, 'n')}};
  // clang-format on
  for (const Preamble& h : headers) {
    Parts p;
    p.preamble = h;
    EXPECT_TRUE(Load(HandWritten(p))) << h.kind;
    EXPECT_EQ(root->Items()->Count(), 3);
  }
  Parts languages;
  // This kind 3 header sits in group 1 with LgID 5, while Data has id 3 here. Getting 9 below
  // shows that the root comes from the Data group and not from the first header in the log.
  languages.before = {{"Languages", 1, 0, {}}, {"", 1, 3, {{-3, Wrapped("TXUndo", {"LgID = 5"})}}}};
  ASSERT_TRUE(Load(HandWritten(languages))) << XError().GetCode();
  EXPECT_EQ(root->LgID(), 9);
  EXPECT_EQ(root->Items()->Count(), 3);
}

TEST_F(InstallLogFile, PayloadsAreFoundByTheirIndexNames) {
  Parts otherCase;
  otherCase.topImageName = "topimage";  // the picture's name is exact
  otherCase.fileDataName = "DATA";      // the file's is not
  ASSERT_TRUE(Load(HandWritten(otherCase)));
  // A picture whose name does not match is left empty, and the load still succeeds.
  EXPECT_EQ(root->Design()->TopImage()->DataStream()->Size(), 0);
  auto* file = dynamic_cast<TXUIFileItem*>(root->Items()->GetItem(1));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(Bytes(*file->Data()->DataStream()), "ELFBYTES");

  Parts noEntry;
  noEntry.fileDataName.clear();
  // A payload the writer also embedded in the item's text gives way to the entry, and without one to nothing.
  noEntry.fileText =
      Wrapped("TXUIFileItem",
              Join(ItemBase(), std::vector<std::string>{"FileName = '/x'", "Data.Data = {", "  41424344}"}));
  // 41424344 is hex for ABCD, so the size checked below would be 4 if the embedded payload were
  // kept.
  ASSERT_TRUE(Load(HandWritten(noEntry))) << XError().GetCode();
  file = dynamic_cast<TXUIFileItem*>(root->Items()->GetItem(1));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->Data()->DataStream()->Size(), 0);
  EXPECT_EQ(file->DataEntry(), 0);
}

// The bytes still go through WriteContainer, so checksums and links are right and the failure
// comes from the content, with xeRead for each case. Resetting p keeps one case's change out of
// the next.
TEST_F(InstallLogFile, DamagedOrForeignContentFailsTheLoad) {
  std::vector<std::pair<const char*, Parts>> cases;
  Parts p;
  p.regClass = "TXUIUnknownItem";
  cases.emplace_back("unregistered class", p);
  p = Parts{};
  p.regClass = "TXUndo";  // registered, but no item
  cases.emplace_back("not an item class", p);
  p = Parts{};
  p.fileText = Wrapped("TXUIFileItem", Join(ItemBase(), std::vector<std::string>{"NoSuchProperty = 1"}));
  cases.emplace_back("unknown property", p);
  p = Parts{};
  p.fileText = Wrapped("TXUIFileItem",
                       Join(ItemBase(), std::vector<std::string>{"Data.Compressed = True", "Data.CData = {",
                                                                 "  789C4B4C4A4E0100"}));  // cut short
  cases.emplace_back("damaged CData", p);
  p = Parts{};
  p.dataGroup = false;
  // This group has id 1 and the records after it carry id 2, which no group owns.
  p.before = {{"Other", 1, 0, {}}};
  cases.emplace_back("no Data group", p);
  p = Parts{};
  p.objectHeader = false;
  cases.emplace_back("no object header", p);
  for (const auto& [what, parts] : cases) {
    // Without this, an xeRead from the case before would satisfy the check even if this one set no
    // code.
    XError().Clear();
    EXPECT_FALSE(Load(HandWritten(parts))) << what;
    EXPECT_EQ(XError().GetCode(), xeRead) << what;
  }
}

TEST_F(InstallLogFile, ContainerFailuresCarryTheUninstallersCodes) {
  const std::string good = HandWritten(Parts{});
  std::string badHeaderCrc = good;
  // The name field starts at offset 32, and its length byte and seven letters fill 32 to 39. Byte
  // 40 is the first padding zero, so the visible name stays the same and the checksum alone gives
  // the change away.
  badHeaderCrc[40] ^= 1;  // in the preamble's name
  std::string badItemCrc = good;
  uint32_t crc = Crc("ELFBYTES");
  std::string le;
  Le32(le, crc);
  // Finds the file payload's CRC in its entry table by its little-endian bytes. A flipped bit
  // there also puts the table at odds with the CRC in the item header.
  size_t at = badItemCrc.find(le);
  ASSERT_NE(at, std::string::npos);
  badItemCrc[at] ^= 1;
  // The end record is 16 bytes, so this removes exactly that. Taking 30 also removes 14 bytes of
  // the last item's data, and the final link then points past the end.
  std::string noEnd = good.substr(0, good.size() - 16);
  std::string cutShort = good.substr(0, good.size() - 30);
  std::string notAContainer = "PK\x03\x04 not a log at all";
  EXPECT_FALSE(Load(badHeaderCrc));
  EXPECT_EQ(XError().GetCode(), xeChecksum);
  EXPECT_FALSE(Load(badItemCrc));
  EXPECT_EQ(XError().GetCode(), xeChecksum);
  // Without its end record the chain still gives what it holds, and the code says it was not whole.
  EXPECT_TRUE(Load(noEnd));
  EXPECT_EQ(XError().GetCode(), xeContainerNoEnd);
  EXPECT_EQ(root->Items()->Count(), 3);
  EXPECT_FALSE(Load(cutShort));
  // Only the range is checked here, which relies on xeChecksumRead and xeContainerNoEnd being the
  // two ends of the container codes.
  EXPECT_GE(XError().GetCode(), xeChecksumRead);
  EXPECT_LE(XError().GetCode(), xeContainerNoEnd);
  EXPECT_FALSE(Load(notAContainer));
  EXPECT_GE(XError().GetCode(), xeChecksumRead);
  EXPECT_LE(XError().GetCode(), xeContainerNoEnd);
}

TEST_F(InstallLogFile, FilesOnDiskAndTheRaiseSetting) {
  zt::test::TempDir dir;
  const String path = rtl::Utf8ToString(dir.Path() + "/setup.xui");
  EXPECT_FALSE(LoadInstallLog(path, root.get()));
  EXPECT_EQ(XError().GetCode(), xeFileNotFound);
  EXPECT_THROW(LoadInstallLog(path, root.get(), true), EXuError);

  auto written = rtl::MakeOwned<TXUndo>();
  written->FirstAppItem()->SetTitle(u"T");
  // Payloads of 5 and 6 bytes with different text, so swapped or merged ones would be noticed on
  // reading back.
  for (int i = 0; i < 2; ++i) {
    auto* file = rtl::New<TXUIFileItem>();
    file->SetFileName(u"/f" + rtl::IntToStr(i));
    file->Data()->DataStream()->WriteBuffer(i ? "second" : "first", i ? 6 : 5);
    written->Items()->Add(file);
  }
  written->Design()->TopImage()->DataStream()->WriteBuffer("pic", 3);
  ASSERT_TRUE(SaveInstallLog(path, written.get()));
  ASSERT_TRUE(LoadInstallLog(path, root.get(), true));
  ASSERT_EQ(root->Items()->Count(), 2);
  for (int i = 0; i < 2; ++i) {
    auto* file = dynamic_cast<TXUIFileItem*>(root->Items()->GetItem(i));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->FileName(), u"/f" + rtl::IntToStr(i));
    EXPECT_EQ(Bytes(*file->Data()->DataStream()), i ? "second" : "first");
  }
  EXPECT_EQ(Bytes(*root->Design()->TopImage()->DataStream()), "pic");

  // The temporary stream closes at the end of this statement, so the four signature bytes are on
  // disk before the load opens the file.
  std::ofstream(dir.Path() + "/setup.xui", std::ios::binary | std::ios::trunc) << "XXFQ";
  try {
    LoadInstallLog(path, root.get(), true);
    ADD_FAILURE() << "a damaged log loaded";
  } catch (const EXuError& e) {
    EXPECT_EQ(e.Code(), XError().GetCode());
    EXPECT_NE(e.Code(), xeNone);
  }
}

TEST(InstallLogMaker, DescriptionsItCannotFollowNameTheirLine) {
  // clang-format off
  const char* bad[] = {
    "[app]\nTitle = x",                       // no root yet
    "[root TXUndo]\n[item TXUINoSuch]",       // unregistered class
    "[root TXUndo]\n[item TXUndo]",           // not an item class
    "[root TXUndo]\nNoSuch = 1",              // unknown property
    "[root TXUndo]\noptSilent = Maybe",       // not a member
    "[root TXUndo]\n@payload = hex:ABC",      // odd hex
    "[root TXUndo]\n[item TXUIFolderItem]\n@payload = text:x",  // no payload there
    "[header]\nKind = -1\n[root]",
  };
  // clang-format on
  for (const char* d : bad) {
    try {
      xuimaker::BuildInstallLog(d);
      ADD_FAILURE() << d;
    } catch (const xuimaker::EMakerError& e) {
      EXPECT_TRUE(std::string(e.what()).starts_with("line ")) << e.what();
    }
  }
  // Empty brackets add an element on each use, so two such lines give two elements, and [0] then
  // reaches back to the first. The escapes in the title become the letter A and a tab, and
  // repeat:1000:7 gives a payload of 1000 bytes.
  xuimaker::TMadeLog made = xuimaker::BuildInstallLog(
      "[root TXInstall]\nTitle = x\\x41\\ty\n[app]\nUIInfo[].s = a\nUIInfo[].s = b\nUIInfo[0].Name = n\n"
      "[item TXUIFileItem]\n@payload = repeat:1000:7\n");
  auto* install = dynamic_cast<TXInstall*>(made.Root.get());
  ASSERT_NE(install, nullptr);
  EXPECT_EQ(install->Title(), u"xA\ty");
  ASSERT_EQ(install->FirstAppItem()->UIInfo()->Count(), 2);
  EXPECT_EQ(install->FirstAppItem()->UIInfo()->GetItem(0)->Name(), u"n");
  EXPECT_EQ(install->FirstAppItem()->UIInfo()->GetItem(1)->s(), u"b");
  EXPECT_EQ(static_cast<TXUIFileItem*>(install->Items()->GetItem(0))->Data()->DataStream()->Size(), 1000);
}

}  // namespace
}  // namespace xu
