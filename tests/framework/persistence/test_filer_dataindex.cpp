// The data index: entry numbering, clearing, assignment, the language id, binding targets, and its stored
// form as an object document.
#include <gtest/gtest.h>

#include "framework/persistence/filer.h"
#include "framework/persistence/xmldoc.h"

namespace {

using namespace vl;

TEST(DataIndex, EntriesAreNumberedFromTheIdBase) {
  auto index = rtl::MakeOwned<TXDataIndex>();
  TXDataIndexCollection* entries = index->DataIndex();
  entries->SetIdBase(2);
  // An entry's number is the id base plus its position, so with base 2 the entries at positions 0
  // and 1 get 2 and 3.
  TXDataIndexItem* words = entries->AddItem(u"Words", u"*.txt", 9);
  TXDataIndexItem* image = entries->AddItem(u"Image");
  EXPECT_EQ(words->Idx(), 2);
  EXPECT_EQ(image->Idx(), 3);
  EXPECT_EQ(words->Name(), u"Words");
  EXPECT_EQ(words->XFilter(), u"*.txt");
  EXPECT_EQ(words->LgID(), 9u);
  // Idx and XFilter are the item's filer index and filer name.
  EXPECT_EQ(words->FilerIndex(), 2);
  EXPECT_EQ(words->FilerName(), u"*.txt");
  EXPECT_EQ(entries->FindName(u"Image"), image);
  // The lookup respects case: the lower-case spelling finds nothing and gives null.
  EXPECT_EQ(entries->FindName(u"image"), nullptr);

  // A new id base counts from the entry's position.
  entries->SetIdBase(10);
  // Two entries already stand at positions 0 and 1, so this one gets 10 + 2 = 12, not 10.
  EXPECT_EQ(entries->AddItem(u"Third")->Idx(), 12);
}

TEST(DataIndex, ItemsStartClearedAndBindTargets) {
  auto index = rtl::MakeOwned<TXDataIndex>();
  TXDataIndexItem* item = index->DataIndex()->AddItem(u"Data");
  auto target = rtl::MakeOwned<rtl::TMemoryStream>();
  item->Bind(target.get());
  // The payload is filled and the active state and target are checked first, so that the values
  // after Clear show a real change and not just the starting state.
  item->Data().Write("abc", 3);
  EXPECT_TRUE(item->Active());
  EXPECT_EQ(item->Target(), target.get());

  item->Clear();
  // A cleared entry holds -1 because 0 is a real number: the first entry gets it when the base is
  // 0.
  EXPECT_EQ(item->Idx(), -1);
  EXPECT_EQ(item->XFilter(), u"");
  EXPECT_FALSE(item->Active());
  EXPECT_EQ(item->Target(), nullptr);
  EXPECT_EQ(item->Data().Size(), 0);
}

TEST(DataIndex, AssignClearAndLanguage) {
  auto source = rtl::MakeOwned<TXDataIndex>();
  source->SetHasData(true);
  source->DataIndex()->AddItem(u"Words");
  source->DataIndex()->AddItem(u"Sound", u"wav");

  auto copy = rtl::MakeOwned<TXDataIndex>();
  // Assign has to replace the list. If it appended, the copy would end with three entries, Old
  // first, instead of two.
  copy->DataIndex()->AddItem(u"Old");
  copy->Assign(source.get());
  EXPECT_TRUE(copy->HasData());
  ASSERT_EQ(copy->DataIndex()->Count(), 2);
  EXPECT_EQ(copy->DataIndex()->GetItem(1)->Name(), u"Sound");
  EXPECT_EQ(copy->DataIndex()->GetItem(1)->XFilter(), u"wav");
  EXPECT_EQ(copy->DataIndex()->GetItem(1)->Idx(), 1);

  copy->SetLgID(7);
  EXPECT_EQ(copy->LgID(), 7u);
  // An id set on the index has to reach the collection too, and Clear below has to reset both.
  EXPECT_EQ(copy->DataIndex()->LgID(), 7u);

  copy->Clear();
  EXPECT_FALSE(copy->HasData());
  EXPECT_EQ(copy->DataIndex()->Count(), 0);
  EXPECT_EQ(copy->LgID(), 0u);
  EXPECT_EQ(copy->DataIndex()->LgID(), 0u);
}

TEST(DataIndex, IsCreatedByNameAndTravelsAsAnObjectDocument) {
  ASSERT_EQ(rtl::GetClass(u"TXDataIndex"), &TXDataIndex::StaticClass());

  auto index = rtl::MakeOwned<TXDataIndex>();
  // Set to true so that its absence from the document, and the false read back at the end, show
  // that the flag is not stored.
  index->SetHasData(true);
  index->DataIndex()->SetIdBase(2);
  index->DataIndex()->AddItem(u"Words");
  rtl::RawByteString document;
  SavePublishedToXMLText(index.get(), false, document);
  EXPECT_NE(document.find("Words"), std::string::npos);
  EXPECT_NE(document.find("<p name=\"Idx\">2</p>"), std::string::npos) << document;
  EXPECT_EQ(document.find("HasData"), std::string::npos);  // not stored

  auto back = rtl::MakeOwned<TXDataIndex>();
  LoadPublishedFromXMLText(back.get(), document);
  ASSERT_EQ(back->DataIndex()->Count(), 1);
  EXPECT_EQ(back->DataIndex()->GetItem(0)->Name(), u"Words");
  // The new index is given no id base, so the 2 can only come from the document.
  EXPECT_EQ(back->DataIndex()->GetItem(0)->Idx(), 2);
  EXPECT_EQ(back->DataIndex()->GetItem(0)->XFilter(), u"");
  EXPECT_FALSE(back->HasData());
}

}  // namespace
