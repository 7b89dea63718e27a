/*
 * Keeps a list of linked controls, each with an index into the glyphs of one shared skin data
 * object, and repaints them when that data changes. The links are plain pointers that rely on free
 * notifications: Link asks for one, Unlink withdraws it, and Notification drops a control that is
 * being removed.
 */
#include "catalogue/ui/glyphgroup.h"

namespace vl {

RTL_DEFINE_CLASS(TXCustomGlyphGroupSkinData) {}

RTL_DEFINE_CLASS(TXGlyphGroup) {
  using C = TXGlyphGroup;
  b.Object(u"SkinData", &C::SkinData, &C::SetSkinData);
  b.Integer(u"Width", &C::Width, &C::SetWidth, 24);
  b.Integer(u"Height", &C::Height, &C::SetHeight, 24);
  b.Boolean(u"Toggle", &C::Toggle, &C::SetToggle, false);
  b.Boolean(u"Exclusive", &C::Exclusive, &C::SetExclusive, false);
}

TXGlyphGroup::TXGlyphGroup(rtl::TComponent* owner) : TXSkinComponent(owner) {
  SetSkinDataName(u"GlyphGroup");
}

void TXGlyphGroup::SetSkinData(TXCustomGlyphGroupSkinData* value) {
  TXCustomGlyphGroupSkinData* old = SkinData();
  if (value == old) return;
  if (old) old->RemoveFreeNotification(this);
  // Indices into the old glyphs mean nothing in the new ones.
  for (TLink& link : links_) link.GlyphIndex = -1;
  // The indices are reset before the new data is linked, so no old index is ever paired with the
  // new glyphs.
  SetSkinDataLink(value);
  AttachSkinData();
}

void TXGlyphGroup::UpdateSkinData() {
  // When the search finds nothing, the present skin data stays.
  if (auto* found = static_cast<TXCustomGlyphGroupSkinData*>(
          FindOwnerFormSkinData(this, SkinDataName(), &TXCustomGlyphGroupSkinData::StaticClass())))
    SetSkinData(found);
}

void TXGlyphGroup::SkinDataChanged() {
  for (const TLink& link : links_) link.Control->Invalidate();
}

int TXGlyphGroup::IndexOfLink(const rtl::TComponent* control) const {
  for (size_t i = 0; i < links_.size(); ++i)
    if (links_[i].Control == control) return static_cast<int>(i);
  return -1;
}

void TXGlyphGroup::Link(ui::TControl* control) {
  // A null or already linked control is ignored, so each control has at most one link and one
  // index.
  if (!control || IndexOfLink(control) >= 0) return;
  links_.push_back({control, -1});
  control->FreeNotification(this);
}

void TXGlyphGroup::Unlink(ui::TControl* control) {
  const int i = IndexOfLink(control);
  // Also covers null, which Link never stores.
  if (i < 0) return;
  links_.erase(links_.begin() + i);
  control->RemoveFreeNotification(this);
}

int TXGlyphGroup::GlyphIndex(const ui::TControl* control) const {
  const int i = IndexOfLink(control);
  // -1 means either that the control is not linked or that no glyph has been set for it.
  return i < 0 ? -1 : links_[static_cast<size_t>(i)].GlyphIndex;
}

void TXGlyphGroup::SetGlyphIndex(const ui::TControl* control, int index) {
  const int i = IndexOfLink(control);
  if (i >= 0) links_[static_cast<size_t>(i)].GlyphIndex = index;
}

void TXGlyphGroup::Notification(rtl::TComponent* component, rtl::TOperation operation) {
  // A control that goes is dropped first, so that a lost skin data does not repaint it.
  if (operation == rtl::TOperation::opRemove) {
    // Compares addresses only, so any component may be passed, not just controls.
    const int i = IndexOfLink(component);
    if (i >= 0) links_.erase(links_.begin() + i);
  }
  TXSkinComponent::Notification(component, operation);
}

}  // namespace vl
