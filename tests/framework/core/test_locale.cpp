/*
 * Checks texts kept per language, a list of locale IDs, the locale object built from the user's
 * environment, and a few ID and format helpers. A string collection pairs language IDs with texts
 * and answers either exactly or through a chain of fallbacks that its own default-language object
 * steers. The ID list has a separate default, whose setter notifies a handler. The locale object
 * tests set LANG before they construct the object, because the expected values follow from the
 * variable.
 */
#include <gtest/gtest.h>

#include "tests/support/locale_env.h"

#include <stdlib.h>

#include <optional>
#include <string>

#include "framework/core/locale.h"

namespace vl {
namespace {

class StringCollection : public ::testing::Test {
 protected:
  void SetUp() override { c_ = rtl::MakeOwned<TXStringCollection>(nullptr); }
  void AddTexts(std::initializer_list<uint32_t> ids) {
    for (uint32_t id : ids) c_->SetValue(id, u"text " + rtl::IntToStr(id));
  }
  // Turns the index of the hit into its language ID, so a table row can name the entry it expects.
  // A miss needs 0xFFFFFFFF, since 0 is a real ID here: the neutral entry.
  uint32_t Found(uint32_t id) const {
    int i = c_->IndexOfLgIDWithFallback(id);
    return i < 0 ? 0xFFFFFFFF : c_->GetItem(i)->LgID();
  }
  rtl::Owned<TXStringCollection> c_;
};

// The steps run in this order: exact ID, primary language (ID & 0xFF), default language, neutral
// 0, English 9. For example, 1036 is 0x040C, so its primary language is 12; no row holds 12, and
// the search goes on to the default.
TEST_F(StringCollection, FallbackGoesThroughPrimaryDefaultNeutralAndEnglish) {
  struct Case {
    std::initializer_list<uint32_t> items;
    uint32_t defaultLg, asked, found;  // 0xFFFFFFFF: nothing
  };
  const Case cases[] = {
      {{9, 1031}, 0, 1031, 1031},     // exact
      {{9, 1031}, 0, 2055, 9},        // 2055, 7 and 0 missing: English last
      {{9, 1031, 7}, 0, 2055, 7},     // the primary language (low 8 bits)
      {{9, 1031}, 1031, 1036, 1031},  // the default language
      {{0, 1031}, 1031, 1036, 1031},  // the default language before the neutral entry
      {{0, 9}, 1031, 1036, 0},        // the neutral entry before English
      {{1033}, 9, 1036, 0xFFFFFFFF},  // the default is English and there is none: no English step
      {{1033}, 0, 9, 0xFFFFFFFF},     // low 8 bits of 9 is 9; 1033 is not English (9)
      {{}, 0, 9, 0xFFFFFFFF},
  };
  for (const auto& c : cases) {
    // gtest runs SetUp once per test, not per row. Without this call the items of earlier rows
    // would stay and answer later lookups.
    SetUp();
    AddTexts(c.items);
    c_->DefaultLanguage()->SetLgID(c.defaultLg);
    EXPECT_EQ(Found(c.asked), c.found) << "asked " << c.asked << " default " << c.defaultLg;
  }
}

TEST_F(StringCollection, GetAndSetValue) {
  EXPECT_EQ(c_->DefaultLanguage()->LgID(), 0u);
  c_->SetValue(9, u"Hello");
  c_->SetValue(1031, u"Hallo");
  c_->SetValue(9, u"Hi");  // replaces, adds nothing
  ASSERT_EQ(c_->Count(), 2);
  // Replacing a text keeps the item's place, so English is still at index 0 and 1031 at 1.
  EXPECT_EQ(c_->GetItem(0)->S(), u"Hi");
  EXPECT_EQ(c_->IndexOfLgID(1031), 1);
  EXPECT_EQ(c_->IndexOfLgID(1036), -1);
  EXPECT_EQ(c_->GetValue(1031, false), u"Hallo");
  EXPECT_EQ(c_->GetValue(2055, false), u"");
  // The second argument turns the fallback on: 2055, 7 and 0 have no entry, so English answers.
  // With false the same miss gives an empty text.
  EXPECT_EQ(c_->GetValue(2055, true), u"Hi");
}

TEST(LocalizedItems, AssignCopiesLanguageTextAndNameClearEmptiesThem) {
  auto a = rtl::MakeOwned<TXStringCollection>(nullptr);
  auto b = rtl::MakeOwned<TXStringCollection>(nullptr);
  TXStringItem* src = a->Add();
  src->SetName(u"greeting");
  src->SetLgID(1031);
  src->SetS(u"Hallo");
  TXStringItem* dst = b->Add();
  dst->Assign(src);
  EXPECT_EQ(dst->Name(), u"greeting");
  EXPECT_EQ(dst->LgID(), 1031u);
  EXPECT_EQ(dst->S(), u"Hallo");
  dst->Clear();
  EXPECT_EQ(dst->Name(), u"");
  EXPECT_EQ(dst->LgID(), 0u);
  EXPECT_EQ(dst->S(), u"");

  // The language travels through the interface too.
  auto loc = rtl::Supports<IXLocalizable>(src);
  ASSERT_TRUE(loc);
  EXPECT_EQ(loc->GetLgID(), 1031u);
  // A write through the interface must reach the item itself, not a copy of its data.
  loc->SetLgID(7);
  EXPECT_EQ(src->LgID(), 7u);
  EXPECT_TRUE(rtl::Supports<IXLocalizable>(a->DefaultLanguage()));
}

TEST(LocalizedItems, TheTextIsStoredOnlyWithTheItemsOwnData) {
  auto c = rtl::MakeOwned<TXStringCollection>(nullptr);
  TXStringItem* item = c->Add();
  const auto& props = item->ClassType().Properties();
  // An assertion rather than an expectation, because the lines below index the list up to 2.
  ASSERT_EQ(props.size(), 3u);
  EXPECT_EQ(props[0]->Name, u"Name");
  EXPECT_EQ(props[1]->Name, u"LgID");
  EXPECT_EQ(props[2]->Name, u"s");
  EXPECT_TRUE(item->StoreData());  // set at creation
  EXPECT_TRUE(props[2]->IsStored(item));
  item->SetStoreData(false);
  EXPECT_FALSE(props[2]->IsStored(item));
  // The flag only decides whether the text counts as stored; setting it through type information
  // still works while the flag is off.
  rtl::SetStrProp(item, *props[2], u"via type information");
  EXPECT_EQ(item->S(), u"via type information");
}

TEST(LocaleIDList, DefaultLanguageNumbersAndAssignment) {
  auto list = rtl::MakeOwned<TXLocaleIDStringList>();
  EXPECT_EQ(list->DefaultLgID(), 9u);
  list->Add(u"1031");
  list->Add(u"not a number");
  list->Add(u"");
  list->Add(u"-4");
  // A line that is no usable ID, whether words, empty or negative, reads as 9, the list's starting
  // default.
  EXPECT_EQ(list->GetLgID(0), 1031u);
  EXPECT_EQ(list->GetLgID(1), 9u);
  EXPECT_EQ(list->GetLgID(2), 9u);
  EXPECT_EQ(list->GetLgID(3), 9u);

  int fired = 0;
  rtl::TObject* sender = nullptr;
  list->SetOnDefaultChanged([&](rtl::TObject* s) {
    ++fired;
    sender = s;
  });
  list->SetDefaultLgID(1031);
  list->SetDefaultLgID(1031);  // fires again: every set counts
  EXPECT_EQ(fired, 2);
  EXPECT_EQ(sender, list.get());

  // Assignment copies the default first, so a handler of the target already sees it while the lines follow.
  auto copy = rtl::MakeOwned<TXLocaleIDStringList>();
  copy->Add(u"old");
  int linesWhenFired = -1;
  uint32_t defaultWhenFired = 0;
  copy->SetOnDefaultChanged([&](rtl::TObject*) {
    linesWhenFired = copy->Count();
    defaultWhenFired = copy->DefaultLgID();
  });
  copy->Assign(list.get());
  EXPECT_EQ(defaultWhenFired, 1031u);
  // The 1 is the target's own "old" line: the handler ran before the four source lines replaced
  // it. The initial -1 would show that it never ran.
  EXPECT_EQ(linesWhenFired, 1);
  EXPECT_EQ(copy->Count(), 4);
  EXPECT_EQ(copy->DefaultLgID(), 1031u);
}

using UserLocale = zt::test::LocaleEnvironment;

TEST_F(UserLocale, TheLocaleObjectReadsTheUsersLanguage) {
  setenv("LANG", "de_CH.UTF-8", 1);
  auto loc = rtl::MakeOwned<TXVLLocale>();
  EXPECT_EQ(loc->LangID(), 2055u);
  EXPECT_EQ(loc->PrimaryLangID(), 7u);
  // 2055 is 0x0807, written as four hex digits; its low byte 7 is the primary language, padded to
  // 0007.
  EXPECT_EQ(loc->LangIDText(), u"0807");
  EXPECT_EQ(loc->PrimaryLangIDText(), u"0007");
  EXPECT_EQ(loc->LocaleName(), u"de-CH");
  ASSERT_NE(loc->Items(), nullptr);
  EXPECT_EQ(loc->Items()->Count(), 0);

  // "C" names no language, and the object then reports US English, 0x0409.
  setenv("LANG", "C", 1);
  auto us = rtl::MakeOwned<TXVLLocale>();
  EXPECT_EQ(us->LangIDText(), u"0409");
  EXPECT_EQ(us->LocaleName(), u"en-US");
}

TEST(LocaleFunctions, NamesSplitsAndTheInvariantFormat) {
  EXPECT_EQ(GetISOLanguageName(1036), u"fr");
  EXPECT_EQ(GetISOCountryName(1036), u"FR");
  EXPECT_EQ(LocaleNameOf(2070), u"pt-PT");
  // 0x7F yields neither a language nor a country name, which leaves just the hyphen between them.
  EXPECT_EQ(LocaleNameOf(0x7F), u"-");
  uint32_t low = 0, high = 0;
  SplitLangID(0x0807, low, high);
  EXPECT_EQ(low, 7u);
  EXPECT_EQ(high, 8u);
  // The split goes by bytes of the low 16 bits: 0x0409 gives 9 and 4, and the upper 0x1234 is
  // dropped.
  SplitLangID(0x12340409, low, high);
  EXPECT_EQ(low, 9u);
  EXPECT_EQ(high, 4u);

  const TXFormatSettings& f = InvariantFormat();
  EXPECT_EQ(f.DecimalSeparator, u'.');
  EXPECT_EQ(f.ThousandSeparator, u',');
  EXPECT_EQ(f.CurrencyFormat, 3);
  EXPECT_EQ(f.CurrencyDecimals, 2);
  EXPECT_EQ(f.NegCurrFormat, 8);
  EXPECT_EQ(f.CurrencyString, u"");
  EXPECT_EQ(f.DateSeparator, 0);
  // Both calls return the same object, so a reference to it is not tied to one call.
  EXPECT_EQ(&f, &InvariantFormat());
}

}  // namespace
}  // namespace vl
