/*
 * Checks the rules for choosing a state picture, finding skins and skin data by name, linking
 * components to that data, and deriving window regions, colours and shared fonts. State bits give
 * a slot from 1 to 12, and the resolved table holds the picture index for a slot at position slot
 * - 1. The skin cases build small skins and forms in which ownership and parenting are set
 * separately, because updates follow the first and messages the second. The default skin, the skin
 * list and the shared fonts are process-wide, so the cases that change them also show what is left
 * afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/visual/skindata.h"
#include "framework/visual/windowutils.h"
#include "platform/ui/widgets/forms.h"

namespace vl {
namespace {

// The combined values fix which bit wins. 0x40 beats 0x04 and 0x80 (0x44 and 0xC4 both give 6),
// and 0x10 beats 0x20 (0x30 gives 4, and 8 once bit 0x01 joins it). Other pairs have slots of
// their own, such as 0x24 with 12.
TEST(StateImages, SlotsOfTheNamedStates) {
  // clang-format off
  const std::pair<uint8_t, int> cases[] = {
      {0x00, 3}, {0x04, 2}, {0x10, 4}, {0x20, 5}, {0x40, 6}, {0x80, 7}, {0x01, 1}, {0x02, 1},
      {0x11, 8}, {0x22, 11}, {0x44, 6}, {0x90, 10}, {0x94, 9}, {0x24, 12}, {0xC4, 6}, {0x30, 4}, {0x31, 8},
  };
  // clang-format on
  for (auto [bits, slot] : cases) EXPECT_EQ(StateImageSlot(bits), slot) << int(bits);
}

TEST(StateImages, BitThreeNeverCountsAndTheTwoDisabledBitsAreAlike) {
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never end.
  for (int s = 0; s < 256; ++s) {
    uint8_t b = uint8_t(s);
    EXPECT_EQ(StateImageSlot(b), StateImageSlot(b ^ 0x08)) << s;
    // With either low bit set, both are cleared and each is put back alone. 0x13 is compared with
    // 0x11 and 0x12, so one bit, the other or both must give the same slot.
    if (b & 0x03) {
      EXPECT_EQ(StateImageSlot(b), StateImageSlot(uint8_t((b & ~0x03) | 0x01))) << s;
      EXPECT_EQ(StateImageSlot(b), StateImageSlot(uint8_t((b & ~0x03) | 0x02))) << s;
    }
  }
  EXPECT_EQ(ButtonStateNumber(false, true), 1);
  EXPECT_EQ(ButtonStateNumber(true, true), 2);
  EXPECT_EQ(ButtonStateNumber(true, false), 3);
}

// The order of the names matters: a picture's position here is the index the resolved table
// stores. The caller owns the collection; a temporary passed on with get() lives until the end of
// that statement.
rtl::Owned<TXImageCollection> Images(std::vector<const char16_t*> names) {
  auto c = rtl::MakeOwned<TXImageCollection>(nullptr);
  for (const char16_t* n : names) c->Add()->SetDisplayName(n);
  return c;
}

// The "x" in the first case puts Off_Clock at index 1, so falling back to it can be told from the
// 0 that stands for no match. In the third case slot 8 (disabled with 0x10) has no DisOn_B and
// takes Dis_B at 0, while slot 10 takes On_B at 3. The fourth mixes upper and lower case to show
// that picture names match regardless of it.
TEST(StateImages, ResolvingFallsBackByTheTable) {
  struct Case {
    std::vector<const char16_t*> names;
    const char16_t* base;
    TXStateImages want;
  };
  // clang-format off
  const Case cases[] = {
      {{u"x", u"Off_Clock"}, u"Clock", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {{u"x", u"y"}, u"Clock", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {{u"Dis_B", u"Hot_B", u"Off_B", u"On_B"}, u"B", {0, 1, 2, 3, 2, 2, 2, 0, 1, 3, 0, 1}},
      {{u"off_b", u"PRESS_b", u"HotMix_B", u"DisOn_B"}, u"B", {0, 0, 0, 0, 0, 1, 0, 3, 0, 0, 0, 2}},
      {{}, u"B", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  // clang-format on
  for (const Case& c : cases) {
    TXStateImages table;
    // 99 is no valid index here, so an entry the resolver fails to write shows up in the
    // comparison.
    table.fill(99);
    ResolveStateImages(Images(c.names).get(), c.base, table);
    EXPECT_EQ(table, c.want) << c.names.size();
  }
}

TEST(StateImages, AutoTakesTheBaseNameAfterTheFirstBar) {
  TXStateImages table;
  ResolveStateImagesAuto(Images({u"Off_Clock", u"Hot_Clock"}).get(), table);
  EXPECT_EQ(table[1], 1);  // "Hot_Clock"
  // Splitting "a_b_c" at the first bar gives "b_c" and so index 1; splitting at the last would
  // give "c" and pick "Hot_c" at 2.
  ResolveStateImagesAuto(Images({u"a_b_c", u"Hot_b_c", u"Hot_c"}).get(), table);
  EXPECT_EQ(table[1], 1);
  ResolveStateImagesAuto(Images({u"Clock", u"Hot_", u"Hot_Clock"}).get(), table);
  EXPECT_EQ(table[1], 1);  // no bar: the base name is empty
  // A skin without pictures.
  table.fill(5);
  ResolveStateImagesAuto(Images({}).get(), table);
  EXPECT_EQ(table, TXStateImages{});
  // A null collection is accepted and gives the same zeros as an empty one.
  ResolveStateImagesAuto(nullptr, table);
  EXPECT_EQ(table, TXStateImages{});
}

// Adds no behaviour: it stands for a descendant that must be found when the base class is asked
// for.
class TXFrameData : public TXSkinData {
 public:
  explicit TXFrameData(rtl::TComponent* owner) : TXSkinData(owner) {}
};

TEST(Skins, FindSkinAndSkinDataByExactName) {
  xskin::TXSkin* def = DefaultSkin();
  EXPECT_EQ(def->Name(), u"xAppSkin");
  auto skin = rtl::MakeOwned<xskin::TXSkin>(nullptr);
  skin->SetSkinName(u"Blue");
  SkinList()->Add(skin.get());
  EXPECT_EQ(FindSkin(u"Blue"), skin.get());
  // Skin names are case-sensitive, unlike picture names, and an unknown or empty name gives the
  // default skin instead of null.
  EXPECT_EQ(FindSkin(u"blue"), def);
  EXPECT_EQ(FindSkin(u""), def);

  // The skin owns both data objects, so they go with it at the reset below.
  auto* plain = rtl::New<TXSkinData>(skin.get());
  plain->SetName(u"Frame");
  auto* derived = rtl::New<TXFrameData>(skin.get());
  derived->SetName(u"Caption");
  skin->SkinDatas()->Add(plain);
  skin->SkinDatas()->Add(derived);
  EXPECT_EQ(FindSkinData(skin.get(), u"Caption", &TXSkinData::StaticClass()), derived);
  EXPECT_EQ(FindSkinData(skin.get(), u"Frame", &TXSkinData::StaticClass()), plain);
  EXPECT_EQ(FindSkinData(skin.get(), u"frame", &TXSkinData::StaticClass()), nullptr);
  // The name matches but the class does not, and both are needed.
  EXPECT_EQ(FindSkinData(skin.get(), u"Caption", &TXSkinComponent::StaticClass()), nullptr);
  EXPECT_EQ(plain->PaintType(), ptSkin);
  // The list does not own the skin. Freeing it must also take it off the list, or the next search
  // would meet a dangling pointer.
  skin.reset();
  EXPECT_EQ(FindSkin(u"Blue"), def);

  // No skinned form layer yet: nothing is found through forms.
  auto form = rtl::MakeOwned<ui::TForm>(nullptr);
  EXPECT_EQ(FindOwnerFormSkinData(form.get(), u"Frame", nullptr), nullptr);
}

// A skin component that links by name to skin data of a skin it is given.
class TLinker : public TXSkinComponent {
 public:
  explicit TLinker(rtl::TComponent* owner) : TXSkinComponent(owner) {}
  xskin::TXSkin* skin = nullptr;
  std::vector<std::string> log;
  // "update" is logged before the link is made, because linking leads to SkinDataChanged, which
  // logs the outcome. With no skin set the lookup finds nothing and the outcome is "lost".
  void UpdateSkinData() override {
    log.push_back("update");
    SetSkinDataLink(FindSkinData(skin, SkinDataName(), &TXSkinData::StaticClass()));
    AttachSkinData();
  }

 protected:
  void SkinDataChanged() override { log.push_back(SkinData() ? "linked" : "lost"); }
};

TEST(Skins, ASkinComponentLosesItsLinkWhenTheDataGoes) {
  auto skin = rtl::MakeOwned<xskin::TXSkin>(nullptr);
  // Created without an owner so that the test can free it while the skin and the linker are still
  // alive.
  auto* data = rtl::New<TXSkinData>(nullptr);
  data->SetName(u"Frame");
  skin->SkinDatas()->Add(data);
  auto linker = rtl::MakeOwned<TLinker>(nullptr);
  // The skin must be set before the name, since setting a new name runs UpdateSkinData at once.
  linker->skin = skin.get();
  linker->SetSkinDataName(u"Frame");
  linker->SetSkinDataName(u"Frame");  // the same name: nothing
  EXPECT_EQ(linker->SkinData(), data);
  rtl::Free(data);
  EXPECT_EQ(linker->SkinData(), nullptr);
  EXPECT_EQ(linker->log, (std::vector<std::string>{"update", "linked", "lost"}));
}

// Records the skins-changed messages it receives.
class TReceiver : public ui::TCustomControl {
 public:
  explicit TReceiver(rtl::TComponent* owner) : ui::TCustomControl(owner) {}
  int received = 0;
  void Dispatch(ui::TMessage& m) override {
    if (m.Msg == XM_SKINSCHANGED) ++received;
    ui::TCustomControl::Dispatch(m);
  }
};

TEST(Skins, ApplySkinsUpdatesTheFormsComponentsAndTellsItsChildren) {
  auto form = rtl::MakeOwned<ui::TForm>(nullptr);
  auto* linker = rtl::New<TLinker>(form.get());
  auto* child = rtl::New<TReceiver>(form.get());
  child->SetParent(form.get());
  // Owned by the form but parented to the child: the form's component update could reach it, while
  // the message depends on the parent chain.
  auto* grandChild = rtl::New<TReceiver>(form.get());
  grandChild->SetParent(child);
  ApplySkins(form.get());
  // This linker was given no skin, so its one update ends in "lost".
  EXPECT_EQ(linker->log, (std::vector<std::string>{"update", "lost"}));
  EXPECT_EQ(child->received, 1);
  EXPECT_EQ(grandChild->received, 0);  // a skin panel passes it on, a plain control does not
  ApplySkins(child);
  EXPECT_EQ(linker->log.size(), 2u);  // not a form: its owner's components are not asked
  EXPECT_EQ(grandChild->received, 1);
}

TEST(Skins, TheRegionIsARoundedRectangleOverTheBounds) {
  auto form = rtl::MakeOwned<ui::TForm>(nullptr);
  auto* c = rtl::New<ui::TCustomControl>(form.get());
  c->SetBounds(10, 20, 30, 16);
  auto data = rtl::MakeOwned<TXSkinData>(nullptr);
  ui::TRegion region;
  // The flag says whether a region is wanted; with false none is made and the call returns false.
  EXPECT_FALSE(data->CreateRegion(c, false, region));
  ASSERT_TRUE(data->CreateRegion(c, true, region));
  // Right and bottom edges included: 31 by 17 pixels from (10, 20).
  EXPECT_EQ(region.Bounds(), ui::Rect(10, 20, 41, 37));
  EXPECT_TRUE(region.Contains(25, 20));
  EXPECT_TRUE(region.Contains(40, 28));
  EXPECT_FALSE(region.Contains(10, 20));  // the corners are cut
  EXPECT_FALSE(region.Contains(40, 36));
  // Just the corner pixel is cut; its neighbours along both edges belong to the region.
  EXPECT_TRUE(region.Contains(11, 20));
  EXPECT_TRUE(region.Contains(10, 21));
}

TEST(ColourData, ClearAndAssignCopyWhatTheSourceHas) {
  auto form = rtl::MakeOwned<TXFormColorData>();
  EXPECT_EQ(form->colOff(), ui::clBtnFace);
  EXPECT_EQ(form->Alpha(), 255);
  form->SetcolOn(0x123456);
  form->SetAlpha(9);
  auto active = rtl::MakeOwned<TXActiveColorData>();
  active->SetcolOff(0x0000FF);
  form->Assign(active.get());
  EXPECT_EQ(form->colOff(), 0x0000FF);
  // Assign copies the source's untouched default too, replacing the 0x123456 set above.
  EXPECT_EQ(form->colOn(), ui::clBtnFace);
  EXPECT_EQ(form->Alpha(), 9);  // an active-colour source has no alpha
  auto other = rtl::MakeOwned<TXFormColorData>();
  other->Assign(form.get());
  EXPECT_EQ(other->Alpha(), 9);
  other->Clear();
  EXPECT_EQ(other->Alpha(), 255);
  EXPECT_EQ(other->colOff(), ui::clBtnFace);
}

// The first flag says whether the system metrics are available, the last whether "Calibri" is.
// Sizes 9 and 11 differ so that a font derived from the wrong source shows.
TEST(SharedFonts, DerivedFromTheSystemsFonts) {
  ui::TFont message, caption;
  message.SetName(u"Segoe UI");
  message.SetSize(9);
  caption.SetName(u"Segoe UI");
  caption.SetSize(11);
  InitializeSkinFonts(TXSystemFonts{true, &message, &caption, true, true});
  EXPECT_EQ(SkinFontDefault()->Size(), 9);
  EXPECT_EQ(SkinFontSmall()->Size(), 8);
  EXPECT_EQ(SkinFont10()->Size(), 10);
  EXPECT_TRUE(SkinFontBold()->Style().Contains(ui::fsBold));
  EXPECT_EQ(SkinFontBold()->Size(), 9);
  EXPECT_EQ(SkinFontBold10()->Size(), 10);
  EXPECT_TRUE(SkinFontBold10()->Style().Contains(ui::fsBold));
  EXPECT_EQ(SkinFontLarge()->Size(), 12);
  EXPECT_EQ(SkinFontLarge()->Color(), ui::clHotLight);
  EXPECT_EQ(SkinFontLink()->Color(), 0xCC6600);
  EXPECT_FALSE(SkinFontLink()->Style().Contains(ui::fsUnderline));
  EXPECT_EQ(SkinFontLinkHot()->Color(), 0xFF9933);
  EXPECT_TRUE(SkinFontLinkHot()->Style().Contains(ui::fsUnderline));
  EXPECT_EQ(SkinFontCaption()->Size(), 11);
  EXPECT_EQ(SkinFontCaptionAlt()->Name(), u"Calibri");

  // Without "Calibri", or without the metrics (every font from a fresh default font).
  InitializeSkinFonts(TXSystemFonts{true, &message, &caption, true, false});
  EXPECT_EQ(SkinFontCaptionAlt()->Name(), u"Segoe UI");
  // With the first flag false the two fonts passed in are ignored, and so is the "Calibri" flag:
  // the alternative caption font keeps the fresh font's name.
  InitializeSkinFonts(TXSystemFonts{false, &message, &caption, true, true});
  ui::TFont fresh;
  EXPECT_EQ(SkinFontCaption()->Name(), fresh.Name());
  EXPECT_EQ(SkinFontCaptionAlt()->Name(), fresh.Name());
  EXPECT_EQ(SkinFontDefault()->Size(), fresh.Size());
  FinalizeSkinFonts();
  EXPECT_EQ(SkinFontDefault()->Name(), u"Segoe UI");  // made again from the system's on next use
}

}  // namespace
}  // namespace vl
