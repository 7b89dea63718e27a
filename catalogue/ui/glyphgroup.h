// The glyph group: skinned glyphs of one size that several controls share. Each linked control keeps an
// index into the group's glyphs (-1 until it picks one); the group repaints them when its skin data changes.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/visual/skindata.h"

namespace vl {

class TXCustomGlyphGroupSkinData : public TXSkinData {
  RTL_CLASS(TXCustomGlyphGroupSkinData, TXSkinData)
 public:
  explicit TXCustomGlyphGroupSkinData(rtl::TComponent* owner) : TXSkinData(owner) {}
};

class TXGlyphGroup : public TXSkinComponent {
  RTL_CLASS(TXGlyphGroup, TXSkinComponent)
 public:
  explicit TXGlyphGroup(rtl::TComponent* owner);

  TXCustomGlyphGroupSkinData* SkinData() const {
    return static_cast<TXCustomGlyphGroupSkinData*>(TXSkinComponent::SkinData());
  }
  // A different skin data: every linked control's glyph index goes back to -1 before the controls repaint.
  void SetSkinData(TXCustomGlyphGroupSkinData* value);
  int32_t Width() const { return width_; }
  void SetWidth(int32_t value) { width_ = value; }
  int32_t Height() const { return height_; }
  void SetHeight(int32_t value) { height_ = value; }
  bool Toggle() const { return toggle_; }
  void SetToggle(bool value) { toggle_ = value; }
  bool Exclusive() const { return exclusive_; }
  void SetExclusive(bool value) { exclusive_ = value; }

  // The controls that use the group (not owned): a control that goes is dropped from the list.
  void Link(ui::TControl* control);
  void Unlink(ui::TControl* control);
  int LinkCount() const { return static_cast<int>(links_.size()); }
  ui::TControl* Linked(int index) const { return links_[static_cast<size_t>(index)].Control; }
  // -1 for a control that is not linked.
  int GlyphIndex(const ui::TControl* control) const;
  // Ignored for a control that is not linked.
  void SetGlyphIndex(const ui::TControl* control, int index);

  // Links to the skin data of that name in the owner form's skin; without one the present link stays.
  void UpdateSkinData() override;

 protected:
  // Repaints every linked control.
  void SkinDataChanged() override;
  void Notification(rtl::TComponent* component, rtl::TOperation operation) override;

 private:
  struct TLink {
    ui::TControl* Control;
    int GlyphIndex;
  };
  int IndexOfLink(const rtl::TComponent* control) const;

  std::vector<TLink> links_;
  int32_t width_ = 24;
  int32_t height_ = 24;
  bool toggle_ = false;
  bool exclusive_ = false;
};

}  // namespace vl
