/*
 * Tests TRegistry, which keeps registry keys in text files under the configuration folder, and the
 * reg functions that parse, serialize and replace those files. The Registry tests each get a
 * config home of their own. They open, write, read and delete through TRegistry, then look at the
 * store file directly, to check the result or to play a second writer. The RegistryFile tests
 * leave TRegistry out and work on strings with ParseStore and SerializeStore. A key has to be open
 * before values can be written, and a path without a leading backslash starts at the key that is
 * open.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/os/filesystem.h"
#include "platform/os/registry.h"
#include "platform/os/registry_store.h"
#include "platform/rtl/objects.h"
#include "tests/support/config_home.h"

namespace os {
namespace {

namespace fs = std::filesystem;
using rtl::String;
using rtl::StringView;
using V = std::vector<String>;

// Reads raw bytes without translating line ends. A file that cannot be opened gives an empty
// string, just as an empty file does, so callers that expect content also notice a missing file.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Creates the parent folders first, because a test may plant a store before a TRegistry has made
// its folder. An existing file is truncated, so empty bytes leave a file of length zero. The
// stream is a temporary that closes at the end of its statement, so the content can be read back
// straight afterwards.
void WriteFile(const std::string& path, std::string_view bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The message of the registry exception that f raises; empty when it raises none.
template <class F>
std::string RaisedMessage(F f) {
  // Only ERegistryException is caught; another exception leaves the function and fails the test. A
  // call that raises nothing gives an empty string, so comparing with a full message checks both
  // that it raised and why.
  try {
    f();
  } catch (const ERegistryException& e) {
    return e.what();
  }
  return {};
}

// gtest builds a new fixture object for each test, so home_ is set up before the test body and
// torn down after it, and no test depends on keys that another one wrote.
class Registry : public ::testing::Test {
 protected:
  // The store of HKEY_CURRENT_USER, the root a TRegistry works on in these tests unless SetRootKey
  // is called.
  std::string StoreFile() const { return home_.Path("velmora/registry/HKEY_CURRENT_USER.txt"); }
  zt::test::ScopedConfigHome home_{"zt-registry"};
};

TEST_F(Registry, TypesStayDistinctAndReadBackFromTheFile) {
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(u"Software\\Velmora\\Zentick", true));
    // The quote, the backslash and the line feed would end the quoted text or split the line in
    // the store if they were written without escapes.
    reg.WriteString(u"Text", u"a \"quoted\" \\ path\nsecond line");
    reg.WriteExpandString(u"Expand", u"%HOME%/x");
    reg.WriteInteger(u"Number", -2);
    // The leading zero byte shows that the data is taken by its length and not up to a NUL.
    const char bytes[] = {0, 1, '\xff'};
    reg.WriteBinaryData(u"Bytes", bytes, 3);
    reg.WriteMultiString(u"List", {u"one", u"", u"three"});
    // A float has no type of its own: it is stored as the 8 bytes of a double, so the table below
    // expects rdBinary with size 8. 45000.25 is exact in binary, which lets the last check compare
    // without a tolerance.
    reg.WriteFloat(u"When", 45000.25);
  }
  // A fresh reader of the file, past the cache of this process.
  reg::Key root;
  // Starts at 1 so that the 0 expected below shows that ParseStore sets the count.
  size_t skipped = 1;
  ASSERT_EQ(reg::ParseStore(ReadFile(StoreFile()), root, &skipped), reg::ReadResult::Read);
  EXPECT_EQ(skipped, 0u);
  const reg::Key* k = root.Find({u"Software", u"Velmora", u"Zentick"});
  ASSERT_TRUE(k);
  ASSERT_EQ(k->Values().size(), 6u);
  // -2 is held as an unsigned 32-bit number, 4294967296 - 2 = 0xFFFFFFFE. The lookup in lower case
  // finds the value written as Number.
  EXPECT_EQ(k->FindValue(u"number")->dword, 0xFFFFFFFEu);

  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly(u"Software\\Velmora\\Zentick"));
  EXPECT_EQ(reg.GetValueNames(), (V{u"Text", u"Expand", u"Number", u"Bytes", u"List", u"When"}));
  // The size is in bytes. Text has 29 characters and a NUL, so 60 bytes. List takes 4 units for
  // one, 1 for the empty string, 6 for three and 1 for the end of the list: 12 units, 24 bytes.
  struct Case {
    const char16_t* name;
    TRegDataType type;
    int size;
  };
  // Sizes as the system counts them: UTF-16 with the NULs that end each text (and the list).
  const Case cases[] = {{u"Text", rdString, 2 * 30},      {u"Expand", rdExpandString, 2 * 9},
                        {u"Number", rdInteger, 4},        {u"Bytes", rdBinary, 3},
                        {u"List", rdMultiString, 2 * 12}, {u"When", rdBinary, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(rtl::StringToUtf8(c.name));
    EXPECT_EQ(reg.GetDataType(c.name), c.type);
    EXPECT_EQ(reg.GetDataSize(c.name), c.size);
  }
  EXPECT_EQ(reg.ReadString(u"TEXT"), u"a \"quoted\" \\ path\nsecond line");
  EXPECT_EQ(reg.ReadString(u"Expand"), u"%HOME%/x");
  EXPECT_EQ(reg.ReadInteger(u"Number"), -2);
  char buffer[8] = {};
  // The result is the number of bytes stored, 3, and not the room offered, 8.
  EXPECT_EQ(reg.ReadBinaryData(u"Bytes", buffer, 8), 3);
  EXPECT_EQ(std::string(buffer, 3), std::string("\0\1\xff", 3));
  EXPECT_EQ(reg.ReadMultiString(u"List"), (V{u"one", u"", u"three"}));
  EXPECT_EQ(reg.ReadDate(u"When"), 45000.25);
}

// A missing value has two kinds of answer. The string, list, binary, size and type calls return an
// empty or marker result, while ReadInteger and ReadFloat raise, as a number they returned could
// pass for stored data. A value of the wrong type raises with a different message, so callers can
// tell the two cases apart.
TEST_F(Registry, ReadingAMissingValueOrTheWrongTypeAnswersAsThePlatformDoes) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(u"Software\\T", true));
  reg.WriteString(u"S", u"text");
  reg.WriteInteger(u"I", 7);
  reg.WriteBinaryData(u"B", "abc", 3);
  EXPECT_EQ(reg.ReadString(u"Missing"), u"");
  EXPECT_EQ(reg.GetDataSize(u"Missing"), -1);
  EXPECT_EQ(reg.GetDataType(u"Missing"), rdUnknown);
  EXPECT_EQ(reg.ReadBinaryData(u"Missing", nullptr, 0), 0);
  EXPECT_TRUE(reg.ReadMultiString(u"Missing").empty());
  EXPECT_EQ(RaisedMessage([&] { reg.ReadInteger(u"Missing"); }), "Failed to get data for 'Missing'");
  EXPECT_EQ(RaisedMessage([&] { reg.ReadFloat(u"Missing"); }), "Failed to get data for 'Missing'");
  EXPECT_EQ(RaisedMessage([&] { reg.ReadInteger(u"S"); }), "Invalid data type for 'S'");
  EXPECT_EQ(RaisedMessage([&] { reg.ReadString(u"I"); }), "Invalid data type for 'I'");
  EXPECT_EQ(RaisedMessage([&] { reg.ReadMultiString(u"S"); }), "Invalid data type for 'S'");
  EXPECT_EQ(RaisedMessage([&] { reg.ReadFloat(u"B"); }), "Invalid data type for 'B'");  // 3 bytes, not 8
  // There is room for two of the three bytes: the call raises instead of handing over a shortened
  // value.
  char small[2];
  EXPECT_EQ(RaisedMessage([&] { reg.ReadBinaryData(u"B", small, 2); }), "Invalid data type for 'B'");
  // A value of another type under the same name replaces the old one.
  reg.WriteInteger(u"S", 1);
  EXPECT_EQ(reg.GetDataType(u"S"), rdInteger);
}

TEST_F(Registry, NamesCompareWithoutCaseAndKeepTheirFirstSpelling) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(u"Software\\Velmora", true));
  reg.WriteString(u"DataFolder", u"/a");
  // Finds the value written above, replaces its data and leaves its name as DataFolder, so there
  // is still one value.
  reg.WriteString(u"DATAFOLDER", u"/b");
  EXPECT_EQ(reg.GetValueNames(), V{u"DataFolder"});
  EXPECT_EQ(reg.ReadString(u"datafolder"), u"/b");
  // The leading backslash makes the path start at the root. Without it the key would be created
  // below Software\Velmora, which is open here.
  ASSERT_TRUE(reg.OpenKey(u"\\SOFTWARE\\velmora\\Sub", true));
  // CurrentPath gives back the spelling passed to OpenKey, without the leading backslash, while
  // GetKeyNames below gives the stored spelling, Velmora.
  EXPECT_EQ(reg.CurrentPath(), u"SOFTWARE\\velmora\\Sub");
  ASSERT_TRUE(reg.OpenKey(u"\\software", false));
  EXPECT_EQ(reg.GetKeyNames(), (V{u"Microsoft", u"Velmora"}));  // Microsoft: the autostart key's parent
  // Non-ASCII letters too, as the system compares them.
  ASSERT_TRUE(reg.OpenKey(u"\\Software\\\u00C9t\u00E9", true));
  EXPECT_TRUE(reg.KeyExists(u"\\SOFTWARE\\\u00E9T\u00C9"));
}

TEST_F(Registry, PathsAreRelativeToTheOpenKeyAndAFailedOpenKeepsIt) {
  TRegistry reg;
  EXPECT_FALSE(reg.OpenKey(u"Software\\Missing", false));
  EXPECT_FALSE(reg.HasCurrentKey());
  // The backslash at the end adds no level: the path of B below comes out as Software\A\B.
  ASSERT_TRUE(reg.OpenKey(u"Software\\A\\", true));
  ASSERT_TRUE(reg.OpenKey(u"B", true));  // below the open key
  EXPECT_EQ(reg.CurrentPath(), u"Software\\A\\B");
  EXPECT_FALSE(reg.OpenKey(u"Nothing", false));
  EXPECT_EQ(reg.CurrentPath(), u"Software\\A\\B");
  EXPECT_TRUE(reg.KeyExists(u"\\Software\\A"));
  EXPECT_FALSE(reg.KeyExists(u"A"));  // relative: Software\A\B\A
  EXPECT_TRUE(reg.CreateKey(u"C\\D"));
  EXPECT_EQ(reg.CurrentPath(), u"Software\\A\\B");  // CreateKey leaves the open key alone
  EXPECT_EQ(reg.GetKeyNames(), V{u"C"});
  EXPECT_TRUE(reg.HasSubKeys());

  // Names that no key can have.
  const String tooDeep = [] {
    // Gives 513 levels of one-letter names, one name for each round of the loop.
    String p;
    for (int i = 0; i < 513; ++i) p += u"k\\";
    return p;
  }();
  // In turn: an empty name between two backslashes, a name of 256 characters and a path with too
  // many levels. OpenKey answers false for them, CreateKey raises.
  for (const String& bad : {String(u"a\\\\b"), String(256, u'x'), tooDeep}) {
    EXPECT_FALSE(reg.OpenKey(bad, true));
    EXPECT_THROW(reg.CreateKey(bad), ERegistryException);
  }
  // 255 characters pass where 256 were refused above, which pins the limit on the length of a
  // name.
  EXPECT_TRUE(reg.OpenKey(String(255, u'x'), true));
}

TEST_F(Registry, EnumerationDeletionAndKeysWithoutValuesSurviveTheFile) {
  TRegistry reg;
  // No key is open yet, so these paths start at the root. Empty\Deeper creates both levels, though
  // neither holds a value.
  for (const char16_t* k : {u"Item2", u"Item10", u"item1", u"Empty\\Deeper"}) ASSERT_TRUE(reg.CreateKey(k));
  ASSERT_TRUE(reg.OpenKey(u"Item2", false));
  for (const char16_t* v : {u"z", u"a", u"m"}) reg.WriteInteger(v, 1);
  EXPECT_EQ(reg.GetValueNames(), (V{u"z", u"a", u"m"}));  // the order they were written in
  // The name matches without case, so this removes the value a; the second call then finds nothing
  // and returns false.
  EXPECT_TRUE(reg.DeleteValue(u"A"));
  EXPECT_FALSE(reg.DeleteValue(u"a"));
  EXPECT_EQ(reg.GetValueNames(), (V{u"z", u"m"}));

  // Names are ordered character by character without case, not by number: item1 is a prefix of
  // Item10 and comes first, and Item10 precedes Item2 because 1 is less than 2.
  ASSERT_TRUE(reg.OpenKey(u"\\", false));  // the root itself
  // Name order, as the system's; Software holds the autostart key.
  EXPECT_EQ(reg.GetKeyNames(), (V{u"Empty", u"item1", u"Item10", u"Item2", u"Software"}));
  EXPECT_TRUE(reg.KeyExists(u"\\Empty\\Deeper"));
  EXPECT_TRUE(reg.DeleteKey(u"\\EMPTY"));  // with everything below it
  EXPECT_FALSE(reg.KeyExists(u"\\Empty\\Deeper"));
  EXPECT_FALSE(reg.DeleteKey(u"\\Empty"));
  EXPECT_FALSE(reg.DeleteKey(u"\\"));

  // A key deleted under an open one: reads find nothing, writes fail.
  TRegistry other;
  // This object keeps item1 open while reg deletes it. The write that follows has to fail rather
  // than bring the key back, which the last check confirms.
  ASSERT_TRUE(other.OpenKey(u"item1", false));
  ASSERT_TRUE(reg.DeleteKey(u"\\Item1"));
  EXPECT_EQ(RaisedMessage([&] { other.WriteInteger(u"x", 1); }), "Failed to set data for 'x'");
  EXPECT_FALSE(other.KeyExists(u"\\item1"));
}

TEST_F(Registry, AKeyOpenedReadOnlyOrNoKeyAtAllTakesNoChanges) {
  TRegistry reg;
  EXPECT_EQ(RaisedMessage([&] { reg.WriteString(u"x", u"y"); }), "Failed to set data for 'x'");
  EXPECT_FALSE(reg.ValueExists(u"x"));
  ASSERT_TRUE(reg.OpenKey(u"Software\\R", true));
  reg.WriteInteger(u"v", 1);
  // The read-only key takes the place of the writable one in the same object, so the write and the
  // delete below are refused although both were possible a moment ago.
  ASSERT_TRUE(reg.OpenKeyReadOnly(u"\\Software\\R"));
  EXPECT_EQ(RaisedMessage([&] { reg.WriteInteger(u"v", 2); }), "Failed to set data for 'v'");
  EXPECT_FALSE(reg.DeleteValue(u"v"));
  // A read-only open does not create the key. Its failure leaves \Software\R open, so v can still
  // be read below.
  EXPECT_FALSE(reg.OpenKeyReadOnly(u"\\Software\\R\\New"));
  EXPECT_EQ(reg.ReadInteger(u"v"), 1);
}

TEST_F(Registry, TheMachineRootIsAFileOfItsOwnAndTheOtherRootsHoldNothing) {
  TRegistry user, machine;
  machine.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(user.OpenKey(u"Software\\X", true));
  ASSERT_TRUE(machine.OpenKey(u"Software\\X", true));
  user.WriteInteger(u"Who", 1);
  machine.WriteInteger(u"Who", 2);
  EXPECT_EQ(user.ReadInteger(u"Who"), 1);
  EXPECT_EQ(machine.ReadInteger(u"Who"), 2);
  EXPECT_TRUE(fs::exists(home_.Path("velmora/registry/HKEY_LOCAL_MACHINE.txt")));

  // No store stands behind these roots, so nothing can be opened or created. Even the empty path
  // fails, which on the current-user root opens the root itself.
  for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_USERS, HKEY_CURRENT_CONFIG, HKEY(0), HKEY(0x12345)}) {
    TRegistry reg;
    reg.SetRootKey(root);
    EXPECT_EQ(reg.RootKey(), root);
    EXPECT_FALSE(reg.OpenKey(u"Software", true));
    EXPECT_FALSE(reg.OpenKeyReadOnly(u""));
    EXPECT_FALSE(reg.KeyExists(u"Software"));
    EXPECT_THROW(reg.CreateKey(u"Software"), ERegistryException);
    EXPECT_FALSE(reg.DeleteKey(u"Software"));
  }
}

TEST_F(Registry, AChangeByAnotherWriterShowsWhenAKeyIsOpenedAgain) {
  TRegistry reader, writer;
  ASSERT_TRUE(writer.OpenKey(u"Software\\Shared", true));
  writer.WriteInteger(u"n", 1);
  ASSERT_TRUE(reader.OpenKeyReadOnly(u"Software\\Shared"));
  EXPECT_EQ(reader.ReadInteger(u"n"), 1);
  // As another process writes: a new file of the same size put in place by a rename.
  reg::Key root;
  ASSERT_EQ(reg::ParseStore(ReadFile(StoreFile()), root), reg::ReadResult::Read);
  reg::Value v;
  v.name = u"n";
  v.type = REG_DWORD;
  // 2 replaces 1, both of one digit, so the file keeps its length and its size cannot give the
  // change away.
  v.dword = 2;
  root.Find({u"Software", u"Shared"})->SetValue(v);
  ASSERT_EQ(reg::ReplaceFile(StoreFile(), reg::SerializeStore(root), 0600), 0);

  EXPECT_EQ(reader.ReadInteger(u"n"), 1);  // the key shows the store as it was opened
  ASSERT_TRUE(reader.OpenKeyReadOnly(u"\\Software\\Shared"));
  EXPECT_EQ(reader.ReadInteger(u"n"), 2);
  // A write starts from the file as it is, never from what this process read before.
  writer.WriteInteger(u"m", 3);
  // The writer last saw n as 1. Reading 2 here shows that writing m took in the other writer's
  // file first and did not put the old n back.
  EXPECT_EQ(writer.ReadInteger(u"n"), 2);
}

// ---- The file ---------------------------------------------------------------------------------------------

TEST(RegistryFile, NamesAndTextsOfAnyCharacterComeBackUnchanged) {
  const String texts[] = {
      u"",
      u"plain",
      u"quote \" backslash \\ end\\",
      u"line\nfeed\rreturn\ttab",
      String(u"nul\0inside", 10),
      u"\x01\x1f\x7f",
      u"\u00E9\u4E2D\U0001F600",
      String(1, char16_t(0xD800)) + u"x" + String(1, char16_t(0xDC00)),  // lone surrogates
      u"key \"A\" sz \"x\""};
  reg::Key root;
  reg::Key& k = root.AddSubkey(u"k e\"y").AddSubkey(u"\u00E9\n");
  // The digit added to each name keeps the names distinct and non-empty, which leaves the empty
  // name free for the list below. The types alternate: REG_EXPAND_SZ for even positions, REG_SZ
  // for odd ones.
  for (size_t i = 0; i < std::size(texts); ++i) {
    const String name = texts[i] + String(1, char16_t(u'0' + i));
    reg::Value v;
    v.name = name;
    v.type = i % 2 ? REG_SZ : REG_EXPAND_SZ;
    v.text = texts[i];
    k.SetValue(v);
  }
  // These are views into texts, which lives to the end of the test and so outlasts each use of
  // them.
  const std::vector<StringView> list(std::begin(texts), std::end(texts));
  reg::Value listValue;
  listValue.type = REG_MULTI_SZ;
  listValue.list = list;
  k.SetValue(listValue);  // the unnamed value

  std::string file = reg::SerializeStore(root);
  reg::Key back;
  size_t skipped = 9;
  ASSERT_EQ(reg::ParseStore(file, back, &skipped), reg::ReadResult::Read);
  EXPECT_EQ(skipped, 0u);
  const reg::Key* b = back.Find({u"k e\"y", u"\u00E9\n"});
  ASSERT_TRUE(b);
  ASSERT_EQ(b->Values().size(), std::size(texts) + 1);
  for (size_t i = 0; i < std::size(texts); ++i) {
    EXPECT_EQ(b->Values()[i]->name, k.Values()[i]->name);
    EXPECT_EQ(b->Values()[i]->text, texts[i]);
    EXPECT_EQ(b->Values()[i]->type, k.Values()[i]->type);
  }
  const auto back_list = b->FindValue(u"")->list;
  EXPECT_EQ(std::vector<StringView>(back_list.begin(), back_list.end()), list);
  // Serializing the parsed tree gives the same bytes, so reading and writing a store again does
  // not alter it.
  EXPECT_EQ(reg::SerializeStore(back), file);
}

TEST(RegistryFile, ALineThatDoesNotReadIsSkippedWithTheValuesOfABadKeyLine) {
  // clang-format off
  const std::string file =
      "velmora-registry 1\n"
      "  \"atRoot\" dword 1\n"
      "key \"Good\"\n"
      "  \"a\" dword 4294967295\n"
      "  \"b\" dword 4294967296\n"     // too big
      "  \"c\" dword -1\n"
      "  \"d\" sz \"unclosed\n"
      "  \"e\" sz \"bad \\q escape\"\n"
      "  \"f\" sz \"\\u12\"\n"
      "  \"g\" binary 0a0\n"          // half a byte
      "  \"h\" binary zz\n"
      "  \"i\" float 1.5\n"           // no such type
      "  \"j\" sz \"x\" trailing\n"
      "  \"k\" sz \"\xC0\xAF\"\n"     // an overlong form
      "  \"l\" sz \"\xED\xA0\x80\"\n" // a surrogate in UTF-8
      "  \"m\" sz \"raw\ttab\"\n"
      "  \"n\" binary\n"
      "  \"o\" multi_sz\n"
      "# a comment\n"
      "\n"
      "nonsense\n"
      "key \"Bad\\\\Name\"\n"
      "  \"lost\" dword 1\n"
      "key \"\"\n"
      "  \"lost\" dword 2\n"
      "key \"Good\" \"Deeper\"\r\n"
      "  \"p\" sz \"crlf\"\r\n"
      "  \"q\" dword 7";              // no line feed at the end
  // clang-format on
  reg::Key root;
  size_t skipped = 0;
  ASSERT_EQ(reg::ParseStore(file, root, &skipped), reg::ReadResult::Read);
  // Twelve values from b to m, the line nonsense, and two bad key lines with one value below each:
  // 12 + 1 + 4 = 17. The comment line and the blank line do not count as skipped.
  EXPECT_EQ(skipped, 17u);
  EXPECT_EQ(root.FindValue(u"atRoot")->dword, 1u);
  const reg::Key* good = root.FindSubkey(u"good");
  ASSERT_TRUE(good);
  std::vector<String> names;
  for (const reg::Value* v : good->Values()) names.emplace_back(v->name);
  // n and o have no data after the type and still read, as an empty binary value and an empty
  // list. The absence of lost shows that values below a bad key line do not fall to the key before
  // it.
  EXPECT_EQ(names, (V{u"a", u"n", u"o"}));
  EXPECT_EQ(root.Subkeys().size(), 1u);
  const reg::Key* deeper = good->FindSubkey(u"Deeper");
  ASSERT_TRUE(deeper);
  // The carriage return before the line feed belongs to the line end and not to the text.
  EXPECT_EQ(deeper->FindValue(u"p")->text, u"crlf");
  EXPECT_EQ(deeper->FindValue(u"q")->dword, 7u);
}

// An unknown header makes the store look empty to readers and refuse changes. The contents are
// compared byte for byte, so even a rewrite that only added a key would show.
TEST_F(Registry, AFileThatIsNotOursIsReadAsEmptyAndNeverWrittenOver) {
  const std::string foreign[] = {"velmora-registry 2\nkey \"A\"\n", "some other file\n",
                                 "velmora-registry 1 extra\n"};
  for (const std::string& content : foreign) {
    WriteFile(StoreFile(), content);
    TRegistry reg;
    EXPECT_FALSE(reg.KeyExists(u"A"));
    EXPECT_FALSE(reg.OpenKey(u"A", true));
    EXPECT_THROW(reg.CreateKey(u"A"), ERegistryException);
    EXPECT_EQ(ReadFile(StoreFile()), content);
  }
  // Too big to be read: a sparse file of one byte over the limit.
  WriteFile(StoreFile(), "velmora-registry 1\n");
  fs::resize_file(StoreFile(), reg::kMaxStoreFileSize + 1);
  TRegistry reg;
  // The root opens even when the store cannot be read, as it needs no entry in the file; creating
  // a key below it would need a write and fails.
  EXPECT_TRUE(reg.OpenKeyReadOnly(u""));
  EXPECT_FALSE(reg.OpenKey(u"A", true));
  EXPECT_EQ(fs::file_size(StoreFile()), reg::kMaxStoreFileSize + 1);
  // An empty file (a crash before the data reached the disk) is an empty store.
  WriteFile(StoreFile(), "");
  EXPECT_TRUE(reg.OpenKey(u"A", true));
}

// Fails the renames of the files whose name holds the text.
class FailingRename : public FileSystem {
 public:
  // Returns the error number itself. Only the target name is checked, so a rename to another file
  // still reaches the real file system.
  int Rename(const std::string& from, const std::string& to) override {
    return to.find("HKEY_CURRENT_USER") != std::string::npos ? EIO : FileSystem::Rename(from, to);
  }
};

TEST_F(Registry, AWriteThatCannotBeCompletedLeavesTheOldFileAndNoTemporary) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(u"K", true));
  reg.WriteInteger(u"v", 1);
  const std::string before = ReadFile(StoreFile());
  {
    // Declared before scope, so it is destroyed after it and stays alive for as long as it is
    // installed.
    FailingRename failing;
    ScopedFileSystem scope(failing);
    EXPECT_EQ(RaisedMessage([&] { reg.WriteInteger(u"v", 2); }), "Failed to set data for 'v'");
    EXPECT_FALSE(reg.DeleteValue(u"v"));
    EXPECT_FALSE(reg.DeleteKey(u"\\K"));
    EXPECT_FALSE(reg.OpenKey(u"\\New", true));
  }
  EXPECT_EQ(ReadFile(StoreFile()), before);
  // The refused 2 must not linger in memory either: the open key still answers with the value in
  // the file.
  EXPECT_EQ(reg.ReadInteger(u"v"), 1);
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(fs::path(StoreFile()).parent_path()))
    files.push_back(e.path().filename().string());
  std::sort(files.begin(), files.end());
  // The lock file stays beside the store between writes and is no leftover.
  EXPECT_EQ(files, (std::vector<std::string>{"HKEY_CURRENT_USER.lock", "HKEY_CURRENT_USER.txt"}));
}

TEST_F(Registry, TheNextWriteRemovesTheTemporaryOfAnInterruptedOne) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(u"K", true));
  // OpenKey above has already made the folder, so the owner-only permissions checked below come
  // from the registry code and not from WriteFile.
  const std::string leftover = StoreFile() + ".tmp-99999-0";
  WriteFile(leftover, "half a file");
  WriteFile(StoreFile() + ".tmpfoo", "not one of ours");
  reg.WriteInteger(u"v", 1);
  // Only names of the temporary's own pattern are removed: .tmp-99999-0 goes, while .tmpfoo, which
  // merely begins alike, stays.
  EXPECT_FALSE(fs::exists(leftover));
  EXPECT_TRUE(fs::exists(StoreFile() + ".tmpfoo"));
  EXPECT_EQ(fs::status(StoreFile()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(fs::path(StoreFile()).parent_path()).permissions() & fs::perms::all,
            fs::perms::owner_all);
}

TEST_F(Registry, WritingTheSameDataAgainLeavesTheFileAlone) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(u"K", true));
  reg.WriteString(u"v", u"x");
  // A write puts a new file in place by a rename. Old and new exist side by side until then, so
  // their inode numbers differ, and an unchanged number means that nothing was written.
  const auto inode = [&] {
    struct stat st {};
    stat(StoreFile().c_str(), &st);
    return st.st_ino;
  };
  const auto first = inode();
  reg.WriteString(u"V", u"x");
  EXPECT_EQ(inode(), first);
  reg.WriteExpandString(u"v", u"x");  // another type is other data
  EXPECT_NE(inode(), first);
}

TEST(RegistryPaths, TheStoreFollowsXdgConfigHomeElseTheHomeFolder) {
  zt::test::ScopedConfigHome home;
  EXPECT_EQ(reg::StoreFile(HKEY_CURRENT_USER), home.Path("velmora/registry/HKEY_CURRENT_USER.txt"));
  EXPECT_EQ(reg::StoreFile(HKEY_CLASSES_ROOT), "");
  const char* oldHome = getenv("HOME");
  // Copied because the setenv below may invalidate the pointer that getenv returned. oldHome is
  // used afterwards only to tell an unset variable from an empty one.
  const std::string savedHome = oldHome ? oldHome : "";
  setenv("XDG_CONFIG_HOME", "relative/path", 1);  // not absolute: ignored, as XDG base directories are
  setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(reg::ConfigHome(), "/home/someone/.config");
  if (oldHome)
    setenv("HOME", savedHome.c_str(), 1);
  else
    unsetenv("HOME");
}

}  // namespace
}  // namespace os
