// Sprites: animated pictures in borderless windows of their own that float over the desktop with per-pixel
// transparency, moving on a straight line (bouncing or wrapping at the edges) or keeping their place next to
// another window and following it. A click on a sprite runs its hit item.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "framework/core/collections.h"
#include "framework/core/notifications.h"
#include "framework/visual/hititems.h"
#include "framework/visual/images.h"
#include "framework/visual/visualforms.h"
#include "platform/ui/widgets/extctrls.h"

namespace vl {

// A borderless window that shows one picture with its alpha (a layered window).
class TXAlphaImageForm : public TXCustomForm {
  RTL_CLASS(TXAlphaImageForm, TXCustomForm)

 public:
  explicit TXAlphaImageForm(rtl::TComponent* owner);

  // The image object's picture; an image without a picture leaves the window as it was.
  void SetImage(TXImageObject* image);
  // The 32-bit bitmap, premultiplied, that SetImage shows for the image object; false when it has no picture.
  static bool LayeredBitmap(TXImageObject* image, ui::TBitmap& bitmap);
  static void LayeredBitmap(const ui::TGraphic& graphic, ui::TBitmap& bitmap);
  // The client size becomes the graphic's; its pixels, premultiplied by their alpha, are the window.
  void SetGraphic(const ui::TGraphic& graphic);
  void UpdateLayered(const ui::TBitmap& bitmap);
};

// An alpha image window that runs its own hit item when clicked.
class TXAlphaImageActionForm : public TXAlphaImageForm {
  RTL_CLASS(TXAlphaImageActionForm, TXAlphaImageForm)

 public:
  explicit TXAlphaImageActionForm(rtl::TComponent* owner);
  ~TXAlphaImageActionForm() override;

  TXHitItem* HitItem() const { return hit_.get(); }
  // Takes a copy of the item, its cursor and its hint.
  void SetHit(TXHitItem* hit);

 protected:
  ui::LRESULT NonClientHitTest(ui::TPoint screen) override;
  void Click() override;

 private:
  rtl::Owned<TXHitItem> hit_;
};

class TXSpriteAnimation : public TXPersistent {
  RTL_CLASS(TXSpriteAnimation, TXPersistent)

 public:
  TXSpriteAnimation() = default;
  ~TXSpriteAnimation() override;

  uint32_t Interval() const { return interval_; }
  void SetInterval(uint32_t value);
  bool Active() const { return active_; }
  void SetActive(bool value);
  int FrameCount() const { return frameCount_; }
  // Starts again before the first frame and shows it at once; no frames show nothing.
  void SetFrameCount(int count);
  int Frame() const { return frame_; }
  void NextFrame();
  // Whether the timer exists: only while it can fire.
  bool HasTimer() const { return timer_ != nullptr; }

  std::function<void(int frame)> OnFrame;

 private:
  void UpdateTimer();

  rtl::Owned<ui::TTimer> timer_;
  bool active_ = false;
  uint32_t interval_ = 0;
  int frameCount_ = 0;
  int frame_ = -1;
};

RTL_ENUM(TXSpritePosition, uint8_t, xpoNone, xpoRandom, xpoScreenCenter, xpoCtrlCenter, xpoCtrlLeftTop,
         xpoCtrlLeftBottom, xpoCtrlRightTop, xpoCtrlRightBottom)

class TXCustomSpriteMovement : public TXPersistent {
  RTL_CLASS(TXCustomSpriteMovement, TXPersistent)

 public:
  TXCustomSpriteMovement() = default;
  ~TXCustomSpriteMovement() override;
  void BeforeDestruction() override;

  uint32_t Interval() const { return interval_; }
  void SetInterval(uint32_t value);
  bool Active() const { return active_; }
  void SetActive(bool value);
  int X() const { return x_; }
  int Y() const { return y_; }
  ui::TControl* Control() const { return control_; }
  ui::TControl* Window() const { return window_; }
  bool HasTimer() const { return timer_ != nullptr; }

  virtual bool IsStatic() { return true; }
  virtual void StartPosition() {}
  virtual void Step() {}
  virtual void Follow() {}

  // Takes the reference control and the moved window, places the window and starts following.
  void Start(ui::TControl* control, ui::TControl* window);
  void Tick();

  std::function<void(int x, int y)> OnMove;

 protected:
  void UpdateTimer();
  void SetPosition(int x, int y) {
    x_ = x;
    y_ = y;
  }
  // The size of the area the window moves in: its parent's, else the primary screen's.
  ui::TSize AreaSize() const;
  // Follows the reference form's moves; false when it is no form of this framework.
  bool AttachToControl();
  void DetachFromControl();

 private:
  void ControlMoved(IXNotification* notification);
  void ControlDestroying(IXNotification* notification);

  ui::TControl* control_ = nullptr;  // not owned
  ui::TControl* window_ = nullptr;   // not owned: the sprite's window
  rtl::Owned<ui::TTimer> timer_;
  bool active_ = false;
  uint32_t interval_ = 0;
  int x_ = 0, y_ = 0;
  bool attached_ = false;
};

class TXLinearSpriteMovement : public TXCustomSpriteMovement {
  RTL_CLASS(TXLinearSpriteMovement, TXCustomSpriteMovement)

 public:
  TXLinearSpriteMovement() = default;

  TXSpritePosition PosType() const { return posType_; }
  void SetPosType(TXSpritePosition value) { posType_ = value; }
  int32_t PosX() const { return posX_; }
  void SetPosX(int32_t value) { posX_ = value; }
  int32_t PosY() const { return posY_; }
  void SetPosY(int32_t value) { posY_ = value; }
  int32_t MoveX() const { return moveX_; }
  void SetMoveX(int32_t value);
  int32_t MoveY() const { return moveY_; }
  void SetMoveY(int32_t value);
  // Bounce at the left and right edges (else wrap); the names are the file format's.
  bool BounceVert() const { return bounceVert_; }
  void SetBounceVert(bool value) { bounceVert_ = value; }
  // Bounce at the top and bottom edges (else wrap).
  bool BounceHorz() const { return bounceHorz_; }
  void SetBounceHorz(bool value) { bounceHorz_ = value; }

  bool IsStatic() override { return moveX_ == 0 && moveY_ == 0; }
  void StartPosition() override;
  void Step() override;
  void Follow() override;

 private:
  TXSpritePosition posType_ = xpoNone;
  int32_t posX_ = 0, posY_ = 0, moveX_ = 0, moveY_ = 0;
  bool bounceVert_ = false, bounceHorz_ = false;
};

class TXSpriteItem : public TXCollectionItem {
  RTL_CLASS(TXSpriteItem, TXCollectionItem)

 public:
  explicit TXSpriteItem(rtl::TCollection* collection);
  ~TXSpriteItem() override;
  void BeforeDestruction() override;

  TXHitItem* Hit() const { return hit_.get(); }
  void SetHit(TXHitItem* value);
  const String& ImagesName() const { return imagesName_; }
  void SetImagesName(const String& value) { imagesName_ = value; }
  String AnimationClass() const;
  void SetAnimationClass(const String& value);
  TXSpriteAnimation* Animation() const { return animation_.get(); }
  void SetAnimation(TXSpriteAnimation* value);
  String MovementClass() const;
  void SetMovementClass(const String& value);
  TXCustomSpriteMovement* Movement() const { return movement_.get(); }
  void SetMovement(TXCustomSpriteMovement* value);

  TXAlphaImageActionForm* Window() const { return window_.get(); }
  TXImageCollection* Frames() const { return frames_; }
  // The frames are the box's images (not owned); a missing or empty box leaves the sprite without frames,
  // and a sprite without frames shows nothing.
  void SetImages(TXImagesBox* box);
  void Show();
  void Hide();
  void StartMovement(ui::TControl* control);
  void StopMovement();

 private:
  void ShowFrame(int frame);
  void MoveTo(int x, int y);
  void BindAnimation();
  void BindMovement();
  bool HasFrames() const;

  rtl::Owned<TXHitItem> hit_;
  String imagesName_;
  rtl::Owned<TXSpriteAnimation> animation_;
  rtl::Owned<TXCustomSpriteMovement> movement_;
  TXImageCollection* frames_ = nullptr;  // not owned: the images of a skin's box
  // The frames as the window shows them, made on first show: an animation shows each many times.
  std::vector<rtl::Owned<ui::TBitmap>> shownFrames_;
  rtl::Owned<TXAlphaImageActionForm> window_;  // freed in BeforeDestruction
  bool shown_ = false;
};

class TXSpriteCollection : public TXCollection<TXSpriteItem> {
  RTL_CLASS(TXSpriteCollection, TXCollection<TXSpriteItem>)

 public:
  explicit TXSpriteCollection(rtl::TPersistent* owner) : TXCollection<TXSpriteItem>(owner) {}
};

void RegisterSpriteClasses();

}  // namespace vl
