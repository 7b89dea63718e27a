// Scrolling controls: a control whose content may be larger than its client area shows scroll bars in its
// non-client area and moves its children by the scrolled amount. The scroll bars are Qt's, children of the
// control's window; every request of theirs (line, page, thumb, wheel) comes back as WM_HSCROLL or WM_VSCROLL
// with the SB_ code, so a program that sends those messages scrolls the same way.
#pragma once

#include <cstdint>

#include "platform/ui/widgets/controls.h"

class QScrollBar;

namespace ui {

class TScrollingWinControl;

RTL_ENUM(TScrollBarKind, uint8_t, sbHorizontal, sbVertical)

// The width of a vertical scroll bar (and height of a horizontal one) at the screen's pixels per inch.
int ScrollBarSize();

class TControlScrollBar : public rtl::TPersistent {
  RTL_CLASS(TControlScrollBar, rtl::TPersistent)

 public:
  TControlScrollBar(TScrollingWinControl* control, TScrollBarKind kind);
  ~TControlScrollBar() override;

  TScrollBarKind Kind() const { return kind_; }
  // The scrolled amount, 0 to Range less the client size.
  int Position() const { return position_; }
  void SetPosition(int value);
  // The content's extent along the bar; with AutoScroll the children's.
  int Range() const { return range_; }
  void SetRange(int value);
  // Whether the bar may show; it shows when the range is larger than the client size.
  bool Visible() const { return visible_; }
  void SetVisible(bool value);
  // A line's scroll (1 to 32767); with Smooth a tenth of the page instead.
  int Increment() const { return increment_; }
  void SetIncrement(int value);
  bool Smooth() const { return smooth_; }
  void SetSmooth(bool value);
  // The content follows the thumb while it is dragged, not only when it is let go.
  bool Tracking() const { return tracking_; }
  void SetTracking(bool value) { tracking_ = value; }
  // Room kept after the last child when the range comes from the children.
  int Margin() const { return margin_; }
  void SetMargin(int value);

  // Shown now.
  bool IsScrollBarVisible() const { return shown_; }
  // A page's scroll: nine tenths of the client size.
  int PageIncrement() const;
  // The largest position: the range less the client size, 0 while the bar is not shown.
  int ScrollRange() const;
  // Handles one request: an SB_ code, with the thumb's position for SB_THUMBPOSITION and SB_THUMBTRACK.
  void Scroll(WPARAM code, int thumb);

  void Assign(rtl::TPersistent* source) override;
  rtl::TPersistent* GetOwner() override;

 private:
  friend class TScrollingWinControl;
  // The client size along the bar.
  int ControlSize() const;
  // Puts the Qt bar in step with the values.
  void SyncBar();

  TScrollingWinControl* control_;
  TScrollBarKind kind_;
  int position_ = 0;
  int range_ = 0;
  int increment_ = 8;
  int margin_ = 0;
  bool visible_ = true;
  bool smooth_ = false;
  bool tracking_ = false;
  bool shown_ = false;
  QScrollBar* bar_ = nullptr;  // Qt's; a child of the control's peer while the window exists
};

class TScrollingWinControl : public TWinControl {
  RTL_CLASS(TScrollingWinControl, TWinControl)

 public:
  explicit TScrollingWinControl(rtl::TComponent* owner);
  ~TScrollingWinControl() override;

  TControlScrollBar* HorzScrollBar() const { return horz_.get(); }
  TControlScrollBar* VertScrollBar() const { return vert_.get(); }
  // The ranges follow the children's extent.
  bool AutoScroll() const { return autoScroll_; }
  void SetAutoScroll(bool value);
  // Scrolls as little as needed to show the child whole (its top-left corner when it is larger).
  void ScrollInView(TControl* control);

  void Dispatch(TMessage& message) override;

 protected:
  void CreateWnd() override;
  void DestroyWnd() override;
  // The scrolled content: the client area moved by the positions and as large as the ranges.
  void AdjustClientRect(TRect& rect) override;
  void AlignControls(TControl* control, TRect& rect) override;
  // A scrolling control inside a window keeps the arrows while it shows a bar (they scroll it).
  LRESULT DialogCode() const override;
  // A frame of FrameWidth on every side, then the scroll bars that show.
  void CalcClientArea(TRect& rect) override;
  // The frame (none here) and the corner between two scroll bars.
  void PaintNonClient(TCanvas& canvas) override;
  // The width of the frame around the client area and the scroll bars.
  virtual int FrameWidth() const { return 0; }

 private:
  friend class TControlScrollBar;
  void CalcAutoRange();
  // Shows the bars the ranges need, clamps the positions and puts the Qt bars in place.
  void UpdateScrollBars();
  void PlaceBars();

  rtl::Owned<TControlScrollBar> horz_;
  rtl::Owned<TControlScrollBar> vert_;
  bool autoScroll_ = false;
  bool updatingBars_ = false;
  int wheelRest_ = 0;  // the part of a notch not scrolled yet
};

// A bordered box whose content scrolls.
class TScrollBox : public TScrollingWinControl {
  RTL_CLASS(TScrollBox, TScrollingWinControl)

 public:
  explicit TScrollBox(rtl::TComponent* owner);
  // bsSingle (a sunken edge) or bsNone.
  TFormBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle value);

 protected:
  int FrameWidth() const override { return borderStyle_ == bsSingle ? 2 : 0; }
  void PaintNonClient(TCanvas& canvas) override;

 private:
  TFormBorderStyle borderStyle_ = bsSingle;
};

}  // namespace ui
