#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/filestreams.h"
#include "platform/rtl/generics.h"
#include "platform/rtl/objects.h"
#include "platform/rtl/streams.h"

namespace rtl {
namespace {

std::vector<String> Lines(const TStrings& list) {
  std::vector<String> r;
  for (int i = 0; i < list.Count(); ++i) r.push_back(list[i]);
  return r;
}

// ---- String lists ----------------------------------------------------------------------------------------

TEST(StringListText, LineBreaksAtTheEndAndInARow) {
  struct Case {
    const char16_t* text;
    std::vector<String> lines;
  };
  const Case cases[] = {
      {u"a\r\n", {u"a"}},         // a trailing break ends the last line, it does not start one
      {u"a\r\nb", {u"a", u"b"}},  // a last line without a break still counts
      {u"\r\n", {u""}},
      {u"a\r\n\r\n", {u"a", u""}},
      {u"a\n\r", {u"a", u""}},  // LF then CR: two breaks
      {u"a\r\r\nb", {u"a", u"", u"b"}},
  };
  for (const Case& c : cases) {
    TStringList list;
    list.SetText(c.text);
    EXPECT_EQ(Lines(list), c.lines) << StringToUtf8(c.text);
  }
}

TEST(StringList, SortedWithDuplicatesAcceptedKeepsEqualLinesTogetherAndFindsTheFirst) {
  TStringList list;
  list.SetSorted(true);
  list.SetDuplicates(TDuplicates::dupAccept);
  list.SetOwnsObjects(true);
  std::vector<TObject*> nine;
  for (const char16_t* s : {u"0900", u"1200", u"0900", u"0800", u"0900"}) {
    auto* tag = New<TStringList>();
    if (String(s) == u"0900") nine.push_back(tag);
    list.AddObject(s, tag);
  }
  EXPECT_EQ(Lines(list), (std::vector<String>{u"0800", u"0900", u"0900", u"0900", u"1200"}));
  int i = -1;
  EXPECT_TRUE(list.Find(u"0900", i));
  EXPECT_EQ(i, 1);
  EXPECT_EQ(list.IndexOf(u"0900"), 1);
  std::vector<TObject*> found;
  for (int k = 1; k <= 3; ++k) found.push_back(list.GetObject(k));
  std::sort(found.begin(), found.end());
  std::sort(nine.begin(), nine.end());
  EXPECT_EQ(found, nine);  // every object stays with its line

  // Ignored duplicates keep the count and report where the line is.
  TStringList ignoring;
  ignoring.SetSorted(true);
  for (const char16_t* s : {u"b", u"a", u"c"}) ignoring.Add(s);
  EXPECT_EQ(ignoring.Add(u"B"), 1);
  EXPECT_EQ(ignoring.Count(), 3);
}

TEST(StringList, AddStringsOfItselfAddsEachLineOnce) {
  TStringList plain;
  plain.SetText(u"a\r\nb\r\n");
  plain.AddStrings(plain);  // used to run for ever, the list growing under the loop
  EXPECT_EQ(Lines(plain), (std::vector<String>{u"a", u"b", u"a", u"b"}));

  TStringList sorted;
  sorted.SetSorted(true);
  sorted.SetDuplicates(TDuplicates::dupAccept);
  for (const char16_t* s : {u"b", u"a", u"c"}) sorted.Add(s);
  sorted.AddStrings(sorted);
  EXPECT_EQ(Lines(sorted), (std::vector<String>{u"a", u"a", u"b", u"b", u"c", u"c"}));
}

// ---- Generic list ----------------------------------------------------------------------------------------

TEST(GenericList, MoveChecksBothIndexesBeforeMovingAnything) {
  struct Case {
    int from, to;
    std::vector<int> after;  // empty: raises and leaves the list as it was
  };
  const Case cases[] = {
      {0, 2, {2, 3, 1}}, {2, 0, {3, 1, 2}}, {1, 1, {1, 2, 3}}, {0, 3, {}}, {0, -1, {}}, {3, 0, {}},
  };
  for (const Case& c : cases) {
    TList<int> list;
    for (int v : {1, 2, 3}) list.Add(v);
    if (c.after.empty()) {
      EXPECT_THROW(list.Move(c.from, c.to), EListError) << c.from << "->" << c.to;
      EXPECT_EQ(std::vector<int>(list.begin(), list.end()), (std::vector<int>{1, 2, 3}));
    } else {
      list.Move(c.from, c.to);
      EXPECT_EQ(std::vector<int>(list.begin(), list.end()), c.after) << c.from << "->" << c.to;
    }
  }
}

// ---- Byte-buffer streams ---------------------------------------------------------------------------------

// Positions and sizes near the 64-bit limit must neither wrap nor write outside the buffer.
template <class S>
void CheckNoWrapAround(S& s) {
  s.WriteBuffer("abcde", 5);
  constexpr int64_t kMax = INT64_MAX;

  EXPECT_EQ(s.Seek(kMax - 2, TSeekOrigin::soBeginning), kMax - 2);
  EXPECT_EQ(s.Write("0123456789", 10), 0);  // its end would not fit
  EXPECT_THROW(s.WriteBuffer("0123456789", 10), EWriteError);
  EXPECT_EQ(s.Size(), 5);

  EXPECT_EQ(s.Seek(10, TSeekOrigin::soCurrent), -1);  // refused, position kept
  EXPECT_EQ(s.Position(), kMax - 2);
  EXPECT_EQ(s.Seek(kMax, TSeekOrigin::soEnd), -1);
  EXPECT_EQ(s.Position(), kMax - 2);
  s.SetPosition(-5);
  EXPECT_EQ(s.Seek(INT64_MIN, TSeekOrigin::soCurrent), -1);
  EXPECT_EQ(s.Position(), -5);

  // Ordinary seeks still work afterwards.
  EXPECT_EQ(s.Seek(-2, TSeekOrigin::soEnd), 3);
  char buf[2];
  s.ReadBuffer(buf, 2);
  EXPECT_EQ(std::string(buf, 2), "de");
}

TEST(ByteStreams, PositionArithmeticNeverWraps) {
  TMemoryStream memory;
  CheckNoWrapAround(memory);
  TStringStream text;
  CheckNoWrapAround(text);
}

}  // namespace
}  // namespace rtl
