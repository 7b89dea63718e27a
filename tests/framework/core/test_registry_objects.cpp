/*
 * Saves objects with published properties to a registry key, loads them back, and checks both the
 * stored form and how loading treats values that do not fit. The probe classes register their
 * properties in a table, and saving and loading work from that table rather than from the C++
 * members. Simple properties become text values of the key; a nested object or a collection
 * becomes a subkey, with one further subkey per collection item. Loading writes into an object
 * that already exists, so whatever it passes over keeps its earlier value.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/core/classes.h"
#include "framework/core/collections.h"
#include "framework/core/registry.h"
#include "framework/core/registry_objects.h"
#include "platform/rtl/objects.h"
#include "tests/support/config_home.h"

namespace vl {
namespace {

using rtl::MakeOwned;
using rtl::Owned;
using V = std::vector<String>;

// The position of a name is its ordinal, and the name is what gets stored: mode 2 is saved as
// "pmFast".
const rtl::EnumTypeInfo kModeType{u"TProbeMode", {u"pmOff", u"pmSlow", u"pmFast"}};
const rtl::EnumTypeInfo kPartType{u"TProbePart", {u"ppA", u"ppB", u"ppC"}};
// Bit i of the set stands for the i-th name of the part type, so 0b101 is saved as "ppA,ppC".
const rtl::SetTypeInfo kPartsType{u"TProbeParts", &kPartType};

class TProbeItem : public TXCollectionItem {
  RTL_CLASS(TProbeItem, TXCollectionItem)
 public:
  explicit TProbeItem(rtl::TCollection* c) : TXCollectionItem(c) {}
  int Value() const { return value_; }
  void SetValue(int v) { value_ = v; }

 private:
  int value_ = 0;
};
RTL_DEFINE_CLASS(TProbeItem) {
  // The accessors for Name are inherited from the base class. ItemNames reads this property after
  // a load to check the order of the items.
  b.Text(u"Name", &TProbeItem::Name, &TProbeItem::SetName);
  b.Integer(u"Value", &TProbeItem::Value, &TProbeItem::SetValue, 0);
}

class TProbeNested : public TXPersistent {
  RTL_CLASS(TProbeNested, TXPersistent)
 public:
  TProbeNested() = default;
  const String& Text() const { return text_; }
  void SetText(const String& v) { text_ = v; }

 private:
  String text_;
};
RTL_DEFINE_CLASS(TProbeNested) { b.Text(u"Text", &TProbeNested::Text, &TProbeNested::SetText); }

// Settings-like: a property of every simple kind, an object, a collection, an event and one not stored.
class TProbeSettings : public TXPersistent {
  RTL_CLASS(TProbeSettings, TXPersistent)
 public:
  TProbeSettings() = default;
  int Count() const { return count_; }
  void SetCount(int v) { count_ = v; }
  int64_t Big() const { return big_; }
  void SetBig(int64_t v) { big_ = v; }
  bool On() const { return on_; }
  void SetOn(bool v) { on_ = v; }
  int Mode() const { return mode_; }
  void SetMode(int v) { mode_ = v; }
  uint32_t Parts() const { return parts_; }
  void SetParts(uint32_t v) { parts_ = v; }
  double Ratio() const { return ratio_; }
  void SetRatio(double v) { ratio_ = v; }
  const String& Title() const { return title_; }
  void SetTitle(const String& v) { title_ = v; }
  char16_t Letter() const { return letter_; }
  void SetLetter(char16_t v) { letter_ = v; }
  int Hidden() const { return hidden_; }
  void SetHidden(int v) { hidden_ = v; }
  // Nested and Items have no setter and are registered with nullptr in its place, so loading has
  // to fill the objects that the constructor made.
  TProbeNested* Nested() const { return nested_.get(); }
  TXCollection<TProbeItem>* Items() const { return items_.get(); }
  const std::function<void()>& OnChange() const { return onChange_; }
  void SetOnChange(std::function<void()> v) { onChange_ = std::move(v); }

 private:
  int count_ = 0, mode_ = 0, hidden_ = 0;
  int64_t big_ = 0;
  bool on_ = false;
  uint32_t parts_ = 0;
  double ratio_ = 0;
  String title_;
  // Differs from the 'Z' that Filled sets, so a letter that was not loaded is noticed.
  char16_t letter_ = u'?';
  Owned<TProbeNested> nested_ = MakeOwned<TProbeNested>();
  Owned<TXCollection<TProbeItem>> items_ = MakeOwned<TXCollection<TProbeItem>>(nullptr);
  std::function<void()> onChange_;
};
// The order of these calls is the order in which the properties are listed and their values are
// saved; the name lists expected in the tests depend on it.
RTL_DEFINE_CLASS(TProbeSettings) {
  b.Integer(u"Count", &TProbeSettings::Count, &TProbeSettings::SetCount, 0);
  b.Int64(u"Big", &TProbeSettings::Big, &TProbeSettings::SetBig);
  b.Boolean(u"On", &TProbeSettings::On, &TProbeSettings::SetOn, false);
  b.Enum(u"Mode", &TProbeSettings::Mode, &TProbeSettings::SetMode, kModeType, 0);
  b.Set(u"Parts", &TProbeSettings::Parts, &TProbeSettings::SetParts, kPartsType, 0);
  b.Float(u"Ratio", &TProbeSettings::Ratio, &TProbeSettings::SetRatio);
  b.Text(u"Title", &TProbeSettings::Title, &TProbeSettings::SetTitle);
  b.Char(u"Letter", &TProbeSettings::Letter, &TProbeSettings::SetLetter);
  // The call returns the new property's description, and clearing Stored there keeps Hidden out of
  // the saved form. Loading still accepts a value of that name.
  b.Integer(u"Hidden", &TProbeSettings::Hidden, &TProbeSettings::SetHidden, 0).Stored = false;
  b.Object(u"Nested", &TProbeSettings::Nested, nullptr);
  b.Object(u"Items", &TProbeSettings::Items, nullptr);
  b.Event(u"OnChange", &TProbeSettings::OnChange, &TProbeSettings::SetOnChange);
}

constexpr StringView kKey = u"Software\\Velmora\\Probe";

class RegistryForm : public ::testing::Test {
 protected:
  // Each value differs from the default of a new object, so a property lost on the way shows up.
  // Big needs more than 32 bits, and Title carries quotes, a backslash and a line break that must
  // survive being stored as text.
  static Owned<TProbeSettings> Filled(int items) {
    Owned<TProbeSettings> s = MakeOwned<TProbeSettings>();
    s->SetCount(-7);
    s->SetBig(int64_t(1) << 40);
    s->SetOn(true);
    s->SetMode(2);
    s->SetParts(0b101);
    s->SetRatio(0.25);
    s->SetTitle(u"A \"title\" \\ with\nlines");
    s->SetLetter(u'Z');
    s->SetHidden(5);
    s->Nested()->SetText(u"inner");
    for (int i = 0; i < items; ++i) {
      TProbeItem* item = s->Items()->Add();
      item->SetName(u"n" + rtl::IntToStr(i));
      item->SetValue(i * 10);
    }
    return s;
  }
  static V ItemNames(const TProbeSettings& s) {
    V names;
    for (int i = 0; i < s.Items()->Count(); ++i) names.push_back((*s.Items())[i]->Name());
    return names;
  }
  zt::test::ScopedConfigHome home_{"zt-registry-form"};
};

TEST(SplitPublishedProperties, SimpleAndObjectKindsInDeclarationOrder) {
  Owned<TProbeSettings> s = MakeOwned<TProbeSettings>();
  // The stale entries prove that the lists are replaced, not appended to. Hidden, which is not
  // stored, and the event OnChange appear in neither list.
  V simple{u"stale"}, objects{u"stale"};
  SplitPublishedProperties(s.get(), simple, objects);
  EXPECT_EQ(simple, (V{u"Count", u"Big", u"On", u"Mode", u"Parts", u"Ratio", u"Title", u"Letter"}));
  EXPECT_EQ(objects, (V{u"Nested", u"Items"}));
}

// Twelve items are needed to get two-digit numbers: sorted by name, Item10 comes before Item2, so
// loading must order the subkeys by number to bring the items back in sequence.
TEST_F(RegistryForm, EveryPropertyComesBackAndTwelveItemsKeepTheirOrder) {
  Owned<TProbeSettings> saved = Filled(12);
  ASSERT_TRUE(SaveObjectToRegistry(saved.get(), kKey));

  // The form itself: texts of the simple properties, subkeys for the objects.
  TXRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly(kKey));
  EXPECT_EQ(reg.GetValueNames(),
            (V{u"Count", u"Big", u"On", u"Mode", u"Parts", u"Ratio", u"Title", u"Letter"}));
  // Even an integer property is written as a string value, not as the registry's integer type.
  EXPECT_EQ(reg.GetDataType(u"Count"), os::rdString);
  EXPECT_EQ(reg.ReadString(u"Count"), u"-7");
  EXPECT_EQ(reg.ReadString(u"On"), u"True");
  EXPECT_EQ(reg.ReadString(u"Mode"), u"pmFast");
  EXPECT_EQ(reg.ReadString(u"Parts"), u"ppA,ppC");
  EXPECT_EQ(reg.GetKeyNames(), (V{u"Items", u"Nested"}));
  // The name is relative to the key opened above, so this goes down into the collection's subkey.
  ASSERT_TRUE(reg.OpenKeyReadOnly(u"Items"));
  ASSERT_EQ(reg.GetKeyNames().size(), 12u);
  // Numbering starts at 0, which gives Item0, Item1, Item10, Item11, Item2 and so on; index 2 is
  // therefore Item10.
  EXPECT_EQ(reg.GetKeyNames()[2], u"Item10");  // the store lists them by name

  Owned<TProbeSettings> loaded = MakeOwned<TProbeSettings>();
  ASSERT_TRUE(LoadObjectFromRegistry(loaded.get(), kKey));
  EXPECT_EQ(loaded->Count(), -7);
  EXPECT_EQ(loaded->Big(), int64_t(1) << 40);
  EXPECT_TRUE(loaded->On());
  EXPECT_EQ(loaded->Mode(), 2);
  EXPECT_EQ(loaded->Parts(), 0b101u);
  EXPECT_EQ(loaded->Ratio(), 0.25);
  EXPECT_EQ(loaded->Title(), saved->Title());
  EXPECT_EQ(loaded->Letter(), u'Z');
  EXPECT_EQ(loaded->Hidden(), 0);  // not stored
  EXPECT_EQ(loaded->Nested()->Text(), u"inner");
  EXPECT_EQ(ItemNames(*loaded), ItemNames(*saved));  // n0 ... n11, n10 after n9
  EXPECT_EQ((*loaded->Items())[11]->Value(), 110);
}

TEST_F(RegistryForm, ASmallerCollectionReplacesTheItemsSavedBefore) {
  ASSERT_TRUE(SaveObjectToRegistry(Filled(12).get(), kKey));
  // The second save has to delete Item3 to Item11 left by the first; otherwise the load would find
  // twelve items again.
  ASSERT_TRUE(SaveObjectToRegistry(Filled(3).get(), kKey));
  Owned<TProbeSettings> loaded = MakeOwned<TProbeSettings>();
  ASSERT_TRUE(LoadObjectFromRegistry(loaded.get(), kKey));
  EXPECT_EQ(ItemNames(*loaded), (V{u"n0", u"n1", u"n2"}));
}

TEST_F(RegistryForm, LoadingTakesIntegerValuesAndPassesOverWhatDoesNotFit) {
  {
    // The block ends the registry object's life before the load opens the same key.
    TXRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kKey, true));
    reg.WriteInteger(u"Count", 42);  // an integer value, through its decimal text
    reg.WriteInteger(u"Mode", 1);    // an enumeration's ordinal
    reg.WriteInteger(u"On", 1);
    reg.WriteString(u"Ratio", u"not a number");
    reg.WriteString(u"Parts", u"ppA,ppX");  // an unknown member
    reg.WriteString(u"Letter", u"too long");
    reg.WriteString(u"Unknown", u"x");
    reg.WriteString(u"Hidden", u"3");  // not stored, but a property: it loads
    // Binary data is no text, so Title must keep the value it had.
    reg.WriteBinaryData(u"Title", "ab", 2);
    for (const char16_t* item : {u"Item2", u"Extra", u"item10", u"Item1", u"Item02"}) {
      // The leading backslash makes the path start at the root. Without it the path would be taken
      // relative to the key that is still open from the line or pass before.
      ASSERT_TRUE(reg.OpenKey(u"\\" + String(kKey) + u"\\Items\\" + item, true));
      reg.WriteString(u"Name", item);
    }
    // A subkey without a matching property must be passed over without making the load fail.
    ASSERT_TRUE(reg.OpenKey(u"\\" + String(kKey) + u"\\NotAProperty", true));
    reg.WriteString(u"Text", u"x");
  }
  // Starts from filled values, not from a new object, so that a property which is passed over can
  // be told from one reset to its default.
  Owned<TProbeSettings> loaded = Filled(0);
  ASSERT_TRUE(LoadObjectFromRegistry(loaded.get(), kKey));
  EXPECT_EQ(loaded->Count(), 42);
  EXPECT_EQ(loaded->Mode(), 1);
  EXPECT_TRUE(loaded->On());
  EXPECT_EQ(loaded->Ratio(), 0.25);
  // One unknown member rejects the whole set: the earlier 0b101 stays, where taking just ppA would
  // have given 0b001.
  EXPECT_EQ(loaded->Parts(), 0b101u);
  EXPECT_EQ(loaded->Letter(), u'Z');
  EXPECT_EQ(loaded->Hidden(), 3);
  EXPECT_EQ(loaded->Title(), u"A \"title\" \\ with\nlines");
  // By number (one number twice: in the store's order), the other names after them.
  EXPECT_EQ(ItemNames(*loaded), (V{u"Item1", u"Item02", u"Item2", u"item10", u"Extra"}));

  EXPECT_FALSE(LoadObjectFromRegistry(loaded.get(), u"Software\\Missing"));
  // The path holds two backslashes in a row and so an empty key name, which makes the save return
  // false. A missing key and a null object fail the same way on loading.
  EXPECT_FALSE(SaveObjectToRegistry(loaded.get(), u"Bad\\\\Name"));
  EXPECT_FALSE(LoadObjectFromRegistry(nullptr, kKey));
}

}  // namespace
}  // namespace vl
