/*
 * Round-trips an object through the XML filer, by raw string and by stream, and checks how
 * failures are reported. A filer is first bound to its object with Init; saving then yields the
 * same bytes as the plain compact document, and loading fills the bound object. Success or failure
 * comes back as a bool, with the detail in a shared error code that the tests set or clear
 * beforehand.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/core/errors.h"
#include "framework/persistence/xmldoc.h"
#include "framework/persistence/xmlfiler.h"
#include "tests/framework/persistence/fixtures.h"

namespace vl::test {
namespace {

using rtl::MakeOwned;

TEST(XMLFiler, SavesAndLoadsTheFirstGroupsObject) {
  auto style = MakeOwned<TTestClockStyle>();
  style->SetClockMode(clkDigital);
  style->SetWidth(196);
  style->Points()->Add()->SetX(88);

  auto filer = MakeOwned<TXMLFiler>();
  filer->Init(style.get());
  ASSERT_EQ(filer->Groups().Count(), 1);
  rtl::RawByteString bytes;
  ASSERT_TRUE(filer->SaveToRawString(bytes));
  rtl::RawByteString plain;
  SavePublishedToXMLText(style.get(), false, plain);
  EXPECT_EQ(bytes, plain);  // the plain document, compact

  auto copy = MakeOwned<TTestClockStyle>();
  auto reader = MakeOwned<TXMLFiler>();
  reader->Init(copy.get());
  // A stale code is planted to show that a successful load from a string resets it.
  SetError(5);
  ASSERT_TRUE(reader->LoadFromRawString(bytes));
  EXPECT_EQ(GetErrorCode(), 0);
  EXPECT_EQ(copy->ClockMode(), clkDigital);
  EXPECT_EQ(copy->Width(), 196);
  ASSERT_EQ(copy->Points()->Count(), 1);
  EXPECT_EQ(copy->Points()->GetItem(0)->X(), 88);

  // Import reads the same way.
  copy->SetWidth(1);
  // The width was just changed to 1, so 196 can only come from the import.
  reader->SetLoadMode(lmImport);
  ASSERT_TRUE(reader->LoadRawStringByMode(bytes));
  EXPECT_EQ(copy->Width(), 196);
}

TEST(XMLFiler, ABrokenDocumentFailsWithReadError) {
  auto style = MakeOwned<TTestClockStyle>();
  style->SetWidth(3);
  auto filer = MakeOwned<TXMLFiler>();
  filer->Init(style.get());
  ClearError();
  rtl::TMemoryStream s;
  s.WriteBuffer("<objects><o>", 12);
  EXPECT_FALSE(filer->LoadFromStream(s));
  EXPECT_EQ(GetErrorCode(), errRead);
  SetError(41);
  EXPECT_FALSE(filer->LoadFromStream(s));
  EXPECT_EQ(GetErrorCode(), 41);  // an earlier code survives
  EXPECT_THROW(filer->LoadFromStream(s, nullptr, true), EXError);
  EXPECT_FALSE(filer->LoadFromRawString("<objects"));
  // Unlike the stream form above, the string form does not keep the earlier 41.
  EXPECT_EQ(GetErrorCode(), errRead);
  EXPECT_EQ(style->Width(), 3);

  // Without a group there is nothing to fill, and nothing fails.
  auto bare = MakeOwned<TXCustomXMLFiler>();
  ClearError();
  EXPECT_TRUE(bare->LoadFromStream(s));
  rtl::TMemoryStream out;
  EXPECT_TRUE(bare->SaveToStream(out));
  EXPECT_EQ(out.Size(), 0);
  ClearError();
}

}  // namespace
}  // namespace vl::test
