/*
 * Tests a filer that writes groups of items as nested tag text and reads them back.
 * TSampleTagGroup supplies the text of the object and of each item when saving, and on loading
 * takes in the parsed text and records it, so that tests can see what the base class handed over.
 * NewTagFiler and AddGroup set up the root, group, item and value tags, and saving and loading
 * then go through the filer. The error code is shared state that SetUp clears before each test.
 */
#include <gtest/gtest.h>

#include "framework/core/errors.h"
#include "framework/core/strings_x.h"
#include "framework/persistence/tagfiler.h"
#include "tests/framework/persistence/filer_fixtures.h"
#include "tests/framework/persistence/fixtures.h"

namespace vl::test {

// A catalogue-like group: items carry their class and a value element; the object carries a title.
class TSampleTagGroup : public TXTagFilerGroup {
  RTL_CLASS(TSampleTagGroup, TXTagFilerGroup)
 public:
  TSampleTagGroup() = default;
  String itemText = u"x";
  std::vector<RawByteString> loadedItems;
  String loadedObject;

  // The cast is unchecked, so the group's object must be a TXFilerableObject when its text is
  // asked for.
  String GetObjectTagText(rtl::TObject* obj) override {
    return static_cast<TXFilerableObject*>(obj)->GetValue();
  }
  // Filerable objects are written as a class block followed by the value block that
  // LoadItemFromText reads back. For other items the cast gives null and they get the fixed
  // itemText.
  String GetItemTagText(rtl::TObject* item) override {
    auto* f = dynamic_cast<TXFilerableObject*>(item);
    if (!f) return itemText;
    return rtl::Utf8ToString(MakeTagBlock("class", rtl::StringToUtf8(String(f->ClassType().Name()))) +
                             MakeTagBlock("value", rtl::StringToUtf8(f->GetValue())));
  }
  bool LoadObjectFromText(const String& text, IXProgress*, bool) override {
    loadedObject = text;
    return true;
  }
  // Fills the item it is given and returns that same item. The text is recorded before the cast,
  // so items that are not filerable can still be checked through loadedItems.
  rtl::TObject* LoadItemFromText(const String& text, rtl::TObject* item, IXProgress*, bool) override {
    RawByteString content = rtl::StringToUtf8(text);
    loadedItems.push_back(content);
    if (auto* f = dynamic_cast<TXFilerableObject*>(item)) {
      RawByteString value = GetTagText("value", content);
      // The value block has a line break of two characters on each side of the value, and these
      // are cut off here. For the value plain the text is 9 characters long and substr(2, 5) gives
      // plain. Anything shorter than 4 cannot hold both breaks and is kept as it is.
      f->SetValue(rtl::Utf8ToString(value.size() >= 4 ? value.substr(2, value.size() - 4) : value));
    }
    return item;
  }
};

RTL_DEFINE_CLASS(TSampleTagGroup) {}

namespace {

using Names = std::vector<String>;

// An object list that takes filerable objects only.
class TFilerableList : public TXObjectList<TXFilerableObject>, public ListItemClassProvider {
 public:
  // The class for an element that names none, and the kind that a named class has to fit.
  TClass ListItemClass() const override { return &TXFilerableObject::StaticClass(); }
};

rtl::Owned<TXTagFiler> NewTagFiler(const RawByteString& root = {}) {
  auto filer = rtl::MakeOwned<TXTagFiler>();
  filer->Init(nullptr);
  filer->SetRootTag(root);
  return filer;
}

TSampleTagGroup* AddGroup(TXTagFiler& filer, rtl::TObject* obj, rtl::TObject* sub, const String& name,
                          const RawByteString& itemTag, const RawByteString& valueTag = {}) {
  auto* group = filer.AddNamedGroup<TSampleTagGroup>(obj, sub, name);
  group->SetItemTag(itemTag);
  group->SetValueTag(valueTag);
  return group;
}

class TagFilerTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearError(); }
};

TEST_F(TagFilerTest, WritesTheGroupElementWithItemElements) {
  auto items = NewNameCollection();
  AddNames(*items, {u"a", u"b"});
  auto filer = NewTagFiler();
  AddGroup(*filer, nullptr, items.get(), u"toc", "toc_item");
  String text;
  ASSERT_TRUE(filer->SaveToString(text));
  // Each item block ends with its own line break and the group block adds another before its
  // closing tag, hence the empty line at the end of the group.
  EXPECT_EQ(
      rtl::StringToUtf8(text),
      "<toc>\r\n<toc_item name=\"a\">\r\nx\r\n</toc_item>\r\n<toc_item name=\"b\">\r\nx\r\n</toc_item>\r\n"
      "\r\n</toc>\r\n");

  // With a root element, an object value, an unnamed item and an item that is neither collection item nor
  // filerable object.
  auto root = NewTagFiler("catalogue");
  auto title = rtl::MakeOwned<TXFilerableObject>();
  title->SetValue(u"Skins");
  auto plain = rtl::MakeOwned<rtl::TObjectList>(true);
  plain->Add(rtl::New<TTestSub>());
  // The empty name leaves out the group element, so title and entry stand directly under the root.
  AddGroup(*root, title.get(), plain.get(), u"", "entry", "title");
  ASSERT_TRUE(root->SaveToString(text));
  EXPECT_EQ(rtl::StringToUtf8(text),
            "<catalogue>\r\n<title>\r\nSkins\r\n</title>\r\n<entry>\r\nx\r\n</entry>\r\n</catalogue>");
}

TEST_F(TagFilerTest, ReadsItemElementsAsThePartsOfTheFormSay) {
  auto items = NewNameCollection();
  auto filer = NewTagFiler("root");
  auto obj = rtl::MakeOwned<TXFilerableObject>();
  TSampleTagGroup* group = AddGroup(*filer, obj.get(), items.get(), u"toc", "toc_item", "head");
  const RawByteString text =
      "<root><toc><head>H</head>"
      "<toc_item name=\"a\">\r\none\r\n</toc_item>"
      "<toc_item2 name=\"z\">never</toc_item2>"  // another element whose name begins with the item tag
      "<toc_item>\r\nunnamed\r\n</toc_item>"
      "<toc_item name=\"c\">\r\nvalue </toc_item> cut\r\n</toc_item>"
      "</toc></root>";
  ASSERT_TRUE(filer->LoadFromRawString(text));
  EXPECT_EQ(NamesOf(*items), (Names{u"a", u"", u"c"}));
  EXPECT_EQ(group->loadedObject, u"H");
  // Three elements, since toc_item2 must not count as a toc_item. Each text starts right after the
  // tag name, so it still carries the attributes and the bracket that ends the opening tag.
  ASSERT_EQ(group->loadedItems.size(), 3u);
  EXPECT_EQ(group->loadedItems[0], " name=\"a\">\r\none\r\n");
  EXPECT_EQ(group->loadedItems[1], ">\r\nunnamed\r\n");
  // A value holding its own closing tag ends early.
  EXPECT_EQ(group->loadedItems[2], " name=\"c\">\r\nvalue ");
  // What is left over after the early end is passed over without an error.
  EXPECT_EQ(GetErrorCode(), 0);
}

TEST_F(TagFilerTest, MissingPiecesAndRoot) {
  auto items = NewNameCollection();
  auto filer = NewTagFiler("root");
  AddGroup(*filer, nullptr, items.get(), u"toc", "toc_item");
  // A missing group element is an empty text.
  EXPECT_TRUE(filer->LoadFromRawString("<root></root>"));
  EXPECT_EQ(items->Count(), 0);
  // No root at all: 44, raised when asked.
  EXPECT_FALSE(filer->LoadFromRawString("<toc><toc_item name=\"a\">x</toc_item></toc>"));
  EXPECT_EQ(GetErrorCode(), 44);
  EXPECT_THROW(filer->LoadFromRawString("<toc></toc>", nullptr, true), std::exception);
}

TEST_F(TagFilerTest, ObjectListRoundTripAndClassChecks) {
  auto sourceList = rtl::MakeOwned<TFilerableList>();
  TFilerableList& source = *sourceList;
  for (auto [name, value] : {std::pair{u"first", u"1 < 2"}, std::pair{u"second", u"plain"}}) {
    auto* f = rtl::New<TXFilerableObject>();
    f->SetName(name);
    f->SetValue(value);
    source.Add(f);
  }
  auto writer = NewTagFiler("catalogue");
  AddGroup(*writer, nullptr, &source, u"toc", "toc_item");
  String text;
  ASSERT_TRUE(writer->SaveToString(text));

  auto targetList = rtl::MakeOwned<TFilerableList>();
  TFilerableList& target = *targetList;
  auto reader = NewTagFiler("catalogue");
  AddGroup(*reader, nullptr, &target, u"toc", "toc_item");
  ASSERT_TRUE(reader->LoadFromString(text));
  ASSERT_EQ(target.Count(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(target[i]->ClassType().Name(), source[i]->ClassType().Name());
    EXPECT_EQ(target[i]->Name(), source[i]->Name());
    EXPECT_EQ(target[i]->GetValue(), source[i]->GetValue());
  }

  // clang-format off
  struct Case { const char* item; bool ok; };
  const Case cases[] = {
      {"<toc_item name=\"e\"><class>&#84;XFilerableObject</class></toc_item>", false},  // only named entities
      {"<toc_item name=\"e\"><class>TXFilerable&amp;Object</class></toc_item>", false},  // decoded, unknown
      {"<toc_item name=\"e\"><class>NoSuchClass</class></toc_item>", false},
      {"<toc_item name=\"e\"><class>TTestSub</class></toc_item>", false},  // registered, not of the list's kind
      {"<toc_item name=\"e\"></toc_item>", true},                          // the list's own class
      {"<toc_item name=\"e\"><class>\r\nTXFilerableObject\r\n</class></toc_item>", true},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    auto owned = rtl::MakeOwned<TFilerableList>();
    TFilerableList& list = *owned;
    auto filer = NewTagFiler();
    AddGroup(*filer, nullptr, &list, u"toc", "toc_item");
    EXPECT_EQ(filer->LoadFromRawString(RawByteString("<toc>") + c.item + "</toc>"), c.ok);
    // Nothing clears the error code between cases, so the 0 expected after the four failing ones
    // means that a successful load resets it. A failed load must also leave no item in the list.
    EXPECT_EQ(GetErrorCode(), c.ok ? 0 : 44);
    EXPECT_EQ(list.Count(), c.ok ? 1 : 0);
    if (c.ok) {
      EXPECT_EQ(list[0]->Name(), u"e");
    }
  }
}

TEST_F(TagFilerTest, EveryEntryPointEndsTheProgressItWasGiven) {
  auto items = NewNameCollection();
  AddNames(*items, {u"a"});
  auto filer = NewTagFiler("toc");
  AddGroup(*filer, nullptr, items.get(), u"toc", "toc_item");
  auto progress = rtl::MakeOwned<TRecordingProgress>();
  String text;
  RawByteString bytes;
  // The order matters: the load reads the text that the first call filled. The last call fails for
  // want of a root and negates the result, so every entry passes by returning true.
  const std::pair<const char*, std::function<bool()>> calls[] = {
      {"save", [&] { return filer->SaveToString(text, progress.get()); }},
      {"save bytes", [&] { return filer->SaveToRawString(bytes, progress.get()); }},
      {"load", [&] { return filer->LoadFromString(text, progress.get()); }},
      {"load without root", [&] { return !filer->LoadFromRawString("none", progress.get()); }},
  };
  for (auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    progress->Restart();
    EXPECT_TRUE(call());
    EXPECT_EQ(progress->Depth(), -1);
    // An end too many would take the depth below -1 at some point, which the final depth alone
    // might not show.
    EXPECT_EQ(progress->MinDepth(), -1);
  }
}

}  // namespace
}  // namespace vl::test
