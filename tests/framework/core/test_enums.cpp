/*
 * Checks the enumeration and set macros: the names they record, the bits a set holds, and the
 * conversions the compiler must refuse. The small enumeration with a gap in its ordinals serves
 * both the name table and the bit tests.
 */
#include <gtest/gtest.h>

#include <type_traits>

#include "framework/core/classes.h"
#include "framework/core/collections.h"
#include "platform/rtl/enums.h"

namespace rtl {
namespace {

// The ordinals are 0, 3 and 4, so the name table needs five entries, with 1 and 2 left empty.
RTL_ENUM(TProbeKind, uint8_t, pkFirst, pkSecond = 3, pkThird)
RTL_ENUM(TProbeColour, uint8_t, pcRed, pcGreen)
RTL_SET(TProbeKinds, TProbeKind)

TEST(Enums, TheNameTableFollowsTheOrdinals) {
  const EnumTypeInfo& info = EnumTypeOf<TProbeKind>();
  EXPECT_EQ(info.Name, u"TProbeKind");
  ASSERT_EQ(info.Names.size(), 5u);
  EXPECT_EQ(info.NameOf(pkFirst), u"pkFirst");
  EXPECT_EQ(info.NameOf(1), u"");  // no member there
  EXPECT_EQ(info.NameOf(pkSecond), u"pkSecond");
  EXPECT_EQ(info.NameOf(pkThird), u"pkThird");
  // The lookup ignores case and returns the ordinal.
  EXPECT_EQ(info.IndexOf(u"PKTHIRD"), 4);
  EXPECT_EQ(EnumTypeOf<vl::TXCopyMode>().NameOf(vl::cmUpdate), u"cmUpdate");
}

TEST(Enums, SetsKeepOneBitPerOrdinal) {
  TProbeKinds s = pkFirst | pkThird;
  EXPECT_EQ(s.Bits(), 0x11u);
  EXPECT_TRUE(s & pkThird);
  EXPECT_FALSE(s & pkSecond);
  s.Exclude(pkFirst).Include(pkSecond);
  EXPECT_EQ(s, (TProbeKinds{pkSecond, pkThird}));
  // s now holds ordinals 3 and 4, which is 0x18; taking out bit 3 leaves 0x10.
  EXPECT_EQ((s - pkSecond).Bits(), 0x10u);
  EXPECT_TRUE((s * TProbeKinds{pkFirst}).Empty());
}

TEST(Enums, TwoEnumerationsDoNotMix) {
  // A copy mode is not a count mode, and a bare number is neither.
  static_assert(!std::is_convertible_v<vl::TXCountMode, vl::TXCopyMode>);
  static_assert(!std::is_convertible_v<int, vl::TXCopyMode>);
  // Passing the wrong mode to CopyItems must fail while compiling, not when run.
  static_assert(!std::is_invocable_v<decltype(&vl::TXCustomCollection::CopyItems), vl::TXCustomCollection*,
                                     rtl::TCollection*, vl::TXCountMode>);
  static_assert(std::is_invocable_v<decltype(&vl::TXCustomCollection::CopyItems), vl::TXCustomCollection*,
                                    rtl::TCollection*, vl::TXCopyMode>);
  static_assert(!std::is_constructible_v<TProbeKinds, TProbeColour>);
  SUCCEED();
}

}  // namespace
}  // namespace rtl
