// The flat tool button: a graphic control with a picture and a caption that clicks like a button. A flat
// button shows no frame until the mouse is over it; held down it looks pressed in.
#pragma once

#include "platform/ui/stdctrls/appearance.h"

namespace ui {

class TSpeedButton : public TGraphicControl {
  RTL_CLASS(TSpeedButton, TGraphicControl)

 public:
  explicit TSpeedButton(rtl::TComponent* owner);
  ~TSpeedButton() override;

  bool Flat() const { return flat_; }
  void SetFlat(bool value);
  // The picture, drawn with its alpha left of the caption (centred without one); the button keeps a copy.
  TBitmap* Glyph() const { return glyph_.get(); }
  void SetGlyph(TBitmap* value);
  // Whether the button shows itself pressed: the left button went down on it and the mouse is over it.
  bool Pressed() const { return pressed_ && IsMouseInside(); }
  // Whether a flat button shows its frame now.
  bool ShowsFrame() const { return !flat_ || Pressed() || (IsMouseInside() && Enabled()); }
  void Dispatch(TMessage& message) override;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void TextChanged() override { Invalidate(); }
  void EnabledChanged() override;

 private:
  bool flat_ = false;
  bool pressed_ = false;
  rtl::Owned<TBitmap> glyph_;
};

}  // namespace ui
