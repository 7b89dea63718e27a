// The skin panel: a panel with its own bevel shapes (a box, a frame or one line along a side), a caption
// inside a title border, transparency over its parent and a region kind that decides its part of a skinned
// form's window region; it passes the skins-changed message on to its children. Also the window-region
// builders of skinned forms and the roll arrows of group panels.
#pragma once

#include <cstdint>
#include <functional>

#include "framework/core/classes.h"
#include "framework/visual/panels.h"
#include "platform/ui/graphics/region.h"

namespace vl {

// How a skin panel adds to the window region of its form: by its children, as its rectangle, or as a
// rounded rectangle where the form asks for rounded corners.
RTL_ENUM(TXControlRgnType, uint8_t, rgnControls, rgnRect, rgnAlphaRect)

// Four margins of 16 bits; tells its owner of every change.
class TXBorders : public TXPersistent {
  RTL_CLASS(TXBorders, TXPersistent)
 public:
  TXBorders() = default;
  uint16_t Left() const { return left_; }
  void SetLeft(uint16_t value) { Set(left_, value); }
  uint16_t Top() const { return top_; }
  void SetTop(uint16_t value) { Set(top_, value); }
  uint16_t Right() const { return right_; }
  void SetRight(uint16_t value) { Set(right_, value); }
  uint16_t Bottom() const { return bottom_; }
  void SetBottom(uint16_t value) { Set(bottom_, value); }
  void Clear() override;
  bool IsEmpty() override { return left_ == 0 && top_ == 0 && right_ == 0 && bottom_ == 0; }

  std::function<void(rtl::TObject*)> OnChange;

 protected:
  bool DoAssign(rtl::TPersistent* source) override;

 private:
  void Set(uint16_t& field, uint16_t value);
  void Changed() {
    if (OnChange) OnChange(this);
  }

  uint16_t left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
};

class TXSkinPanel : public TXPanel {
  RTL_CLASS(TXSkinPanel, TXPanel)
 public:
  explicit TXSkinPanel(rtl::TComponent* owner);
  ~TXSkinPanel() override;

  TXControlRgnType RgnType() const { return rgnType_; }
  void SetRgnType(TXControlRgnType value) { rgnType_ = value; }
  // Shows its parent's background behind it (it paints that itself, as its erase).
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value);
  // The cut and the shape of the bevel; a line shape takes its colours from the panel's.
  ui::TBevelCut BevelStyle() const { return bevelStyle_; }
  void SetBevelStyle(ui::TBevelCut value);
  ui::TBevelShape BevelShape() const { return bevelShape_; }
  void SetBevelShape(ui::TBevelShape value);
  // Off: the panel neither erases nor paints (its owner draws it).
  bool Painting() const { return painting_; }
  void SetPainting(bool value);
  // The caption is drawn inside the client area less these margins.
  TXBorders* TitleBorder() const { return titleBorder_.get(); }
  void SetTitleBorder(TXBorders* value) { titleBorder_->Assign(value); }
  // The window parameters: a transparent panel's window is drawn after its siblings and redrawn whole on
  // every size change.
  TXCreateParams CreateParams() const;

  void Dispatch(ui::TMessage& message) override;

 protected:
  bool EraseBackground(ui::TCanvas& canvas) override;
  void Paint() override;

 private:
  TXControlRgnType rgnType_ = rgnControls;
  bool transparent_ = false;
  ui::TBevelCut bevelStyle_ = ui::bvLowered;
  ui::TBevelShape bevelShape_ = ui::bsBox;
  bool painting_ = true;
  rtl::Owned<TXBorders> titleBorder_;
};

// The strips of the margins along the edges of a width by height area; empty when all four are 0.
ui::TRegion CreateBordersRegion(const TXBorders& borders, int width, int height);
// The window region of a container's visible children, in its client coordinates: command frames and
// frames by their children (a frame whose "FullRgn" reads true as a whole), skin panels by their RgnType,
// any other control by the region of its "SkinData" or else as a rounded rectangle.
ui::TRegion CreateControlsRegion(ui::TControl* control, bool rounded);

// The up and down arrows of the roll buttons: loaded at start-up, freed at the end; null outside.
void InitializeSkinPanels();
void FinalizeSkinPanels();
ui::TBitmap* ArrowUpBitmap();
ui::TBitmap* ArrowDownBitmap();

void RegisterSkinPanelClasses();

}  // namespace vl
