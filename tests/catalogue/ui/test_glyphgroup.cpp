// The glyph group: its linked controls across skin data changes, linking by name in the form's skin, and the
// catalogue frame's group through the component text form.
#include <gtest/gtest.h>

#include "catalogue/ui/glyphgroup.h"
#include "catalogue/ui/tocdialog.h"
#include "framework/dialogs/forms.h"
#include "platform/rtl/textform.h"

namespace vl {
namespace {

// Counts the repaints asked of it.
class TCountingControl : public ui::TGraphicControl {
  RTL_CLASS(TCountingControl, ui::TGraphicControl)

 public:
  explicit TCountingControl(rtl::TComponent* owner) : ui::TGraphicControl(owner) {}
  int invalidated = 0;
  void Invalidate() override {
    ++invalidated;
    ui::TGraphicControl::Invalidate();
  }
};
RTL_DEFINE_CLASS(TCountingControl) {}

TEST(GlyphGroup, NewSkinDataResetsGlyphIndicesAndEveryChangeRepaintsTheLinkedControls) {
  auto group = rtl::MakeOwned<TXGlyphGroup>(nullptr);
  auto a = rtl::MakeOwned<TCountingControl>(nullptr);
  auto b = rtl::MakeOwned<TCountingControl>(nullptr);
  auto outsiderControl = rtl::MakeOwned<TCountingControl>(nullptr);
  TCountingControl& outsider = *outsiderControl;
  auto* first = rtl::New<TXCustomGlyphGroupSkinData>(nullptr);
  auto second = rtl::MakeOwned<TXCustomGlyphGroupSkinData>(nullptr);
  group->Link(a.get());
  group->Link(b.get());
  group->Link(a.get());  // once only
  EXPECT_EQ(group->LinkCount(), 2);
  group->SetGlyphIndex(a.get(), 3);
  group->SetGlyphIndex(b.get(), 5);
  group->SetGlyphIndex(&outsider, 7);
  EXPECT_EQ(group->GlyphIndex(a.get()), 3);
  EXPECT_EQ(group->GlyphIndex(&outsider), -1) << "not linked";

  group->SetSkinData(first);
  EXPECT_EQ(group->SkinData(), first);
  EXPECT_EQ(group->GlyphIndex(a.get()), -1);
  EXPECT_EQ(group->GlyphIndex(b.get()), -1);
  EXPECT_EQ(a->invalidated, 1);
  EXPECT_EQ(b->invalidated, 1);
  EXPECT_EQ(outsider.invalidated, 0);

  // The same skin data again changes nothing.
  group->SetGlyphIndex(a.get(), 2);
  group->SetSkinData(first);
  EXPECT_EQ(group->GlyphIndex(a.get()), 2);
  EXPECT_EQ(a->invalidated, 1);

  // Losing the skin data repaints too.
  rtl::Free(first);
  EXPECT_EQ(group->SkinData(), nullptr);
  EXPECT_EQ(a->invalidated, 2);
  EXPECT_EQ(b->invalidated, 2);

  // A control that goes leaves the list; the others still hear of changes.
  a.reset();
  EXPECT_EQ(group->LinkCount(), 1);
  group->SetSkinData(second.get());
  EXPECT_EQ(b->invalidated, 3);
  group->Unlink(b.get());
  group->SetSkinData(nullptr);
  EXPECT_EQ(b->invalidated, 3);
  EXPECT_EQ(group->LinkCount(), 0);
}

TEST(GlyphGroup, LinksByNameToGlyphSkinDataOfTheOwnerFormsSkin) {
  // A skin data of another kind under the same name comes first and is passed over (it has no owner: names
  // are unique among a component's own).
  auto other = rtl::MakeOwned<TXSkinData>(nullptr);
  auto skin = rtl::MakeOwned<xskin::TXSkin>(nullptr);
  auto add = [&](TXSkinData* data, const String& name) {
    data->SetName(name);
    skin->SkinDatas()->Add(data);
    return data;
  };
  add(other.get(), u"GlyphGroup");
  TXSkinData* glyphs = add(rtl::New<TXCustomGlyphGroupSkinData>(skin.get()), u"GlyphGroup");
  TXSkinData* large = add(rtl::New<TXCustomGlyphGroupSkinData>(skin.get()), u"LargeGlyphs");
  auto form = rtl::MakeOwned<TXForm>(nullptr);
  form->XStyle()->SetFormSkin(skin.get());

  auto* group = rtl::New<TXGlyphGroup>(form.get());
  EXPECT_EQ(group->SkinData(), glyphs) << "linked by the default name on creation";
  group->SetSkinDataName(u"LargeGlyphs");
  EXPECT_EQ(group->SkinData(), large);
  group->SetSkinDataName(u"Missing");
  EXPECT_EQ(group->SkinData(), large) << "nothing by that name: the link stays";
  group->SetSkinDataName(u"glyphgroup");
  EXPECT_EQ(group->SkinData(), large) << "names are matched case and all";
}

TEST(GlyphGroup, TheCatalogueFramesGroupKeepsItsValuesThroughTheTextForm) {
  auto frame = rtl::MakeOwned<TXNetTocFre>(nullptr);
  TXGlyphGroup* group = frame->TocBox->TocGroups()->GlyphGroup();
  EXPECT_EQ(group->Name(), u"TocGlyphGroup");
  EXPECT_EQ(group->Owner(), frame->TocBox->TocGroups());
  EXPECT_EQ(group->SkinDataName(), u"GlyphGroup");
  EXPECT_EQ(group->Width(), 24);
  EXPECT_EQ(group->Height(), 24);
  EXPECT_FALSE(group->Toggle());
  EXPECT_FALSE(group->Exclusive());

  group->SetSkinDataName(u"Small");
  group->SetWidth(16);
  group->SetHeight(12);
  group->SetToggle(true);
  group->SetExclusive(true);
  const RawByteString text = rtl::ComponentToText(frame.get());

  auto copy = rtl::MakeOwned<TXNetTocFre>(nullptr);
  rtl::TextFormOptions strict;
  strict.Strict = true;
  rtl::ReadComponentText(std::string_view(text), copy.get(), strict);
  TXITocPanels* host = copy->TocBox->TocGroups();
  TXGlyphGroup* read = host->GlyphGroup();
  EXPECT_EQ(read->SkinDataName(), u"Small");
  EXPECT_EQ(read->Width(), 16);
  EXPECT_EQ(read->Height(), 12);
  EXPECT_TRUE(read->Toggle());
  EXPECT_TRUE(read->Exclusive());
  int groups = 0;
  for (int i = 0; i < host->ComponentCount(); ++i)
    groups += dynamic_cast<TXGlyphGroup*>(host->Components(i)) ? 1 : 0;
  EXPECT_EQ(groups, 1) << "the text fills the host's own group";
}

}  // namespace
}  // namespace vl
