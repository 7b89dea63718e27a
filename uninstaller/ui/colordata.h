// The colour sets of the uninstaller's skin data: a colour for each of a control's twelve states, and the
// off/on pair of active elements with the alpha of a form. Every colour starts as the button face.
#pragma once

#include <array>

#include "platform/ui/graphics/graphics.h"
#include "uninstaller/base/base.h"

namespace xu {

class TXColorData : public TXuPersistent {
  RTL_CLASS(TXColorData, TXuPersistent)
 public:
  TXColorData() { colors_.fill(ui::clBtnFace); }

  // State index 1 to 12, in the order colDis, colHot, colOff, colOn, colMix, colPress, colFocus, colDisOn,
  // colHotOn, colFocusOn, colDisMix, colHotMix; the button face outside that range.
  ui::TColor ByState(int index) const {
    return index >= 1 && index <= 12 ? colors_[static_cast<size_t>(index - 1)] : ui::clBtnFace;
  }
  void SetByState(int index, ui::TColor value) {
    if (index >= 1 && index <= 12) colors_[static_cast<size_t>(index - 1)] = value;
  }
  // The published accessors of one state.
  template <int Index>
  ui::TColor StateColor() const {
    return colors_[Index - 1];
  }
  template <int Index>
  void SetStateColor(ui::TColor value) {
    colors_[Index - 1] = value;
  }

 protected:
  bool DoAssign(rtl::TPersistent* source) override;

 private:
  std::array<ui::TColor, 12> colors_;
};

class TXuActiveColorData : public TXuPersistent {
  RTL_CLASS(TXuActiveColorData, TXuPersistent)
 public:
  TXuActiveColorData() = default;
  ui::TColor colOff() const { return colOff_; }
  void SetcolOff(ui::TColor value) { colOff_ = value; }
  ui::TColor colOn() const { return colOn_; }
  void SetcolOn(ui::TColor value) { colOn_ = value; }

 protected:
  bool DoAssign(rtl::TPersistent* source) override;

 private:
  ui::TColor colOff_ = ui::clBtnFace;
  ui::TColor colOn_ = ui::clBtnFace;
};

class TXuFormColorData : public TXuActiveColorData {
  RTL_CLASS(TXuFormColorData, TXuActiveColorData)
 public:
  TXuFormColorData() = default;
  uint8_t Alpha() const { return alpha_; }
  void SetAlpha(uint8_t value) { alpha_ = value; }

 protected:
  bool DoAssign(rtl::TPersistent* source) override;

 private:
  uint8_t alpha_ = 255;
};

}  // namespace xu
