/*
 * Shows animated, movable pictures in borderless layered windows. A sprite item owns a window, an
 * animation and a movement, and connects them by callbacks: the animation's timer picks a frame
 * that the item draws, and the movement's timer computes a position that the item applies to the
 * window. Frames are converted to layered bitmaps once and cached by index. Images must be set
 * before the sprite is shown, since a sprite without frames keeps its window hidden. Movement is
 * started and stopped separately from showing and hiding.
 */
#include "framework/visual/sprites.h"

#include "framework/core/aspects.h"
#include "framework/core/random.h"
#include "framework/visual/bitmaputils.h"
#include "platform/ui/graphics/pictures.h"
#include "platform/ui/widgets/forms.h"

namespace vl {

// ---- TXAlphaImageForm ------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXAlphaImageForm) {}

TXAlphaImageForm::TXAlphaImageForm(rtl::TComponent* owner) : TXCustomForm(owner) {
  SetBorderStyle(ui::bsNone);
  // A sprite floats over the desktop: it keeps out of the task bar.
  SetShowInTaskBar(false);
  SetCaption(u"XAlphaImageForm");
  SetClientSize(336, 278);
}

// An image that yields no graphic leaves the window's present picture in place.
void TXAlphaImageForm::SetImage(TXImageObject* image) {
  auto bitmap = rtl::MakeOwned<ui::TBitmap>();
  if (LayeredBitmap(image, *bitmap)) UpdateLayered(*bitmap);
}

void TXAlphaImageForm::SetGraphic(const ui::TGraphic& graphic) {
  auto bitmap = rtl::MakeOwned<ui::TBitmap>();
  LayeredBitmap(graphic, *bitmap);
  UpdateLayered(*bitmap);
}

// Returns false for a null image or one that converts to no graphic; the bitmap is then untouched
// and the caller decides what to show.
bool TXAlphaImageForm::LayeredBitmap(TXImageObject* image, ui::TBitmap& bitmap) {
  if (!image) return false;
  auto picture = rtl::MakeOwned<ui::TPicture>();
  ImageObjectToPicture(image)->Convert(*picture);
  if (!picture->Graphic()) return false;
  LayeredBitmap(*picture->Graphic(), bitmap);
  return true;
}

void TXAlphaImageForm::LayeredBitmap(const ui::TGraphic& graphic, ui::TBitmap& bitmap) {
  // A PNG takes its own path so that its alpha channel reaches the 32-bit bitmap; other graphics
  // are drawn onto it.
  if (auto* png = dynamic_cast<const ui::TPngImage*>(&graphic))
    PngToBitmap32(bitmap, *png);
  else
    DrawGraphicToBitmap(bitmap, graphic);
  // A layered window blends with colours already multiplied by their alpha. A red of 200 at alpha
  // 128 becomes about 100; without this step half-transparent edges would come out too bright.
  PremultiplyAlpha(bitmap);
}

void TXAlphaImageForm::UpdateLayered(const ui::TBitmap& bitmap) { ui::TCustomForm::UpdateLayered(bitmap); }

// ---- TXAlphaImageActionForm ------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXAlphaImageActionForm) {}

TXAlphaImageActionForm::TXAlphaImageActionForm(rtl::TComponent* owner)
    : TXAlphaImageForm(owner), hit_(rtl::MakeOwned<TXHitItem>(nullptr)) {}

TXAlphaImageActionForm::~TXAlphaImageActionForm() = default;

// The settings are copied into the form's own hit item, so later changes to the caller's object
// need another call. Null keeps the present settings and only applies cursor and hint again. An
// empty hint switches hint display off.
void TXAlphaImageActionForm::SetHit(TXHitItem* hit) {
  if (hit) hit_->Assign(hit);
  SetCursor(hit_->Cursor());
  SetHint(hit_->Hint());
  SetShowHint(!hit_->Hint().empty());
}

// The point is ignored: the whole window gives the same answer, chosen by the hit type.
ui::LRESULT TXAlphaImageActionForm::NonClientHitTest(ui::TPoint screen) {
  return HitTypeToHitTest(hit_->Hit());
}

void TXAlphaImageActionForm::Click() {
  TXAlphaImageForm::Click();
  // A sprite of kind none answers "nowhere": it cannot be clicked.
  if (HitTypeToHitTest(hit_->Hit()) == ui::HTCLIENT) hit_->Execute();
}

// ---- TXSpriteAnimation -----------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXSpriteAnimation) {
  b.Integer(u"Interval", &TXSpriteAnimation::Interval, &TXSpriteAnimation::SetInterval);
}

TXSpriteAnimation::~TXSpriteAnimation() = default;

void TXSpriteAnimation::SetInterval(uint32_t value) {
  if (value == interval_) return;
  interval_ = value;
  UpdateTimer();
}

void TXSpriteAnimation::SetActive(bool value) {
  if (value == active_) return;
  active_ = value;
  UpdateTimer();
}

// Starting at -1 makes the NextFrame call below land on frame 0, so the first picture appears at
// once and not after one interval. A negative count is treated as 0.
void TXSpriteAnimation::SetFrameCount(int count) {
  frame_ = -1;
  frameCount_ = std::max(count, 0);
  UpdateTimer();
  NextFrame();
}

void TXSpriteAnimation::NextFrame() {
  // Without frames there is nothing to show: the count stays before the first frame.
  if (frameCount_ <= 0) return;
  // With three frames the sequence is -1, 0, 1, 2, 0. A single frame gives 0 each time.
  frame_ = frame_ + 1 >= frameCount_ ? 0 : frame_ + 1;
  if (OnFrame) OnFrame(frame_);
}

// A single frame or a zero interval needs no timer, so it is dropped. Otherwise the timer is kept
// while the animation is inactive and merely disabled.
void TXSpriteAnimation::UpdateTimer() {
  if (frameCount_ < 2 || interval_ == 0) {
    timer_.reset();
    return;
  }
  if (!timer_) {
    timer_ = rtl::MakeOwned<ui::TTimer>(nullptr);
    timer_->SetOnTimer([this](rtl::TObject*) { NextFrame(); });
  }
  timer_->SetInterval(interval_);
  timer_->SetEnabled(active_);
}

// ---- TXCustomSpriteMovement ------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXCustomSpriteMovement) {
  b.Integer(u"Interval", &TXCustomSpriteMovement::Interval, &TXCustomSpriteMovement::SetInterval);
}

TXCustomSpriteMovement::~TXCustomSpriteMovement() = default;

// The timer goes first, so no tick arrives while the object is being taken apart. Detaching
// follows, because the form's observable would otherwise go on calling a freed object.
void TXCustomSpriteMovement::BeforeDestruction() {
  timer_.reset();
  DetachFromControl();
  TXPersistent::BeforeDestruction();
}

void TXCustomSpriteMovement::SetInterval(uint32_t value) {
  if (value == interval_) return;
  interval_ = value;
  UpdateTimer();
}

void TXCustomSpriteMovement::SetActive(bool value) {
  if (value == active_) return;
  active_ = value;
  UpdateTimer();
}

// Interval and activity changes end here, as do changes of the linear movement's step. A static
// movement keeps no timer even while active.
void TXCustomSpriteMovement::UpdateTimer() {
  if (interval_ == 0 || IsStatic()) {
    timer_.reset();
    return;
  }
  if (!timer_) {
    timer_ = rtl::MakeOwned<ui::TTimer>(nullptr);
    timer_->SetOnTimer([this](rtl::TObject*) { Tick(); });
  }
  timer_->SetInterval(interval_);
  timer_->SetEnabled(active_);
}

void TXCustomSpriteMovement::Start(ui::TControl* control, ui::TControl* window) {
  // Must come before control_ is replaced: detaching looks at control_ to find the form it was
  // attached to.
  DetachFromControl();
  control_ = control;
  window_ = window;
  StartPosition();
  // Reports the start position at once, so the window is placed even if the timer never runs.
  // Start does not switch the timer on; SetActive does.
  if (OnMove) OnMove(x_, y_);
  Follow();
}

void TXCustomSpriteMovement::Tick() {
  Step();
  if (OnMove) OnMove(x_, y_);
}

// The area is the parent's size for a window that has a parent, else the screen's. Without a
// screen object it is empty.
ui::TSize TXCustomSpriteMovement::AreaSize() const {
  if (window_ && window_->Parent()) return {window_->Parent()->Width(), window_->Parent()->Height()};
  ui::TScreen* screen = ui::Screen();
  return screen ? ui::TSize{screen->Width(), screen->Height()} : ui::TSize{};
}

bool TXCustomSpriteMovement::AttachToControl() {
  // Only a TXCustomForm can be followed. For another control, or null, the result is false and the
  // start position is simply not updated later.
  auto* form = dynamic_cast<TXCustomForm*>(control_);
  if (!form) return false;
  // Forms announce moving once their window has moved, so the sprite stands where the form now is.
  form->GetObservable()->Attach(&TXMovingAspect::StaticClass(),
                                TXNotificationMethod::Of<&TXCustomSpriteMovement::ControlMoved>(this));
  // A form freed before the sprite leaves nothing behind to detach from.
  form->GetObservable()->Attach(&TXDestroyingAspect::StaticClass(),
                                TXNotificationMethod::Of<&TXCustomSpriteMovement::ControlDestroying>(this));
  attached_ = true;
  return true;
}

void TXCustomSpriteMovement::DetachFromControl() {
  // The flag makes repeated calls harmless, such as one from Start and another at destruction.
  if (!attached_) return;
  attached_ = false;
  if (auto* form = dynamic_cast<TXCustomForm*>(control_)) {
    form->GetObservable()->Detach(&TXMovingAspect::StaticClass(),
                                  TXNotificationMethod::Of<&TXCustomSpriteMovement::ControlMoved>(this));
    form->GetObservable()->Detach(&TXDestroyingAspect::StaticClass(),
                                  TXNotificationMethod::Of<&TXCustomSpriteMovement::ControlDestroying>(this));
  }
}

// Once control_ is null, a later start position counts from 0, 0, and there is no form left to
// detach from.
void TXCustomSpriteMovement::ControlDestroying(IXNotification*) {
  attached_ = false;
  control_ = nullptr;
}

// The position is computed afresh from the form's new place, so the distance travelled by steps
// since the start is dropped.
void TXCustomSpriteMovement::ControlMoved(IXNotification*) {
  if (!control_) return;
  StartPosition();
  if (OnMove) OnMove(x_, y_);
}

// ---- TXLinearSpriteMovement ------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXLinearSpriteMovement) {
  b.Enum(u"PosType", &TXLinearSpriteMovement::PosType, &TXLinearSpriteMovement::SetPosType,
         rtl::EnumTypeOf<TXSpritePosition>());
  b.Integer(u"PosX", &TXLinearSpriteMovement::PosX, &TXLinearSpriteMovement::SetPosX);
  b.Integer(u"PosY", &TXLinearSpriteMovement::PosY, &TXLinearSpriteMovement::SetPosY);
  b.Integer(u"MoveX", &TXLinearSpriteMovement::MoveX, &TXLinearSpriteMovement::SetMoveX);
  b.Integer(u"MoveY", &TXLinearSpriteMovement::MoveY, &TXLinearSpriteMovement::SetMoveY);
  b.Boolean(u"BounceVert", &TXLinearSpriteMovement::BounceVert, &TXLinearSpriteMovement::SetBounceVert);
  b.Boolean(u"BounceHorz", &TXLinearSpriteMovement::BounceHorz, &TXLinearSpriteMovement::SetBounceHorz);
}

void TXLinearSpriteMovement::SetMoveX(int32_t value) {
  if (value == moveX_) return;
  moveX_ = value;
  // UpdateTimer asks IsStatic again, so a changed step can create or remove the timer.
  UpdateTimer();
}

void TXLinearSpriteMovement::SetMoveY(int32_t value) {
  if (value == moveY_) return;
  moveY_ = value;
  UpdateTimer();
}

void TXLinearSpriteMovement::StartPosition() {
  ui::TControl* c = Control();
  // Without a control these are all 0, so the offsets then count from the area's top left corner.
  const int left = c ? c->Left() : 0, top = c ? c->Top() : 0, width = c ? c->Width() : 0,
            height = c ? c->Height() : 0;
  const ui::TSize area = AreaSize();
  const int ww = Window() ? Window()->Width() : 0, wh = Window() ? Window()->Height() : 0;
  switch (posType_) {
    // The random point is the window's top left corner, so the window may reach beyond the right
    // or bottom edge.
    case xpoRandom: SetPosition(VLRandom().Next(area.cx), VLRandom().Next(area.cy)); break;
    // In an area of 1920 by 1080, a window of 336 by 278 is placed at 792, 401.
    case xpoScreenCenter: SetPosition((area.cx - ww) / 2, (area.cy - wh) / 2); break;
    case xpoCtrlLeftTop: SetPosition(left + posX_, top + posY_); break;
    case xpoCtrlLeftBottom: SetPosition(left + posX_, top + height + posY_); break;
    case xpoCtrlRightTop: SetPosition(left + width + posX_, top + posY_); break;
    // A control at 100, 50 that is 200 wide and 80 high, with offsets 10 and -5, gives 310, 125.
    case xpoCtrlRightBottom: SetPosition(left + width + posX_, top + height + posY_); break;
    case xpoNone:
    case xpoCtrlCenter: SetPosition(left, top); break;
  }
}

void TXLinearSpriteMovement::Step() {
  ui::TControl* w = Window();
  // The step starts from where the window really is, so a window moved by other means continues
  // from there. Without a window the last computed position is used.
  const int left = w ? w->Left() : X(), top = w ? w->Top() : Y();
  const int ww = w ? w->Width() : 0, wh = w ? w->Height() : 0;
  const ui::TSize area = AreaSize();
  int x = left + moveX_, y = top + moveY_;
  // BounceVert governs the left and right edges, so it acts on x. Without it the window wraps once
  // fully outside: 100 wide at -95 with a step of -10 it reaches -105, its right edge is at -5,
  // and it reappears at the area's width.
  if (!bounceVert_) {
    if (x + ww < 0)
      x = area.cx;
    else if (x > area.cx)
      x = -ww;
  } else if (x < 0) {
    x = 0;
    moveX_ = -moveX_;
  } else if (x + ww > area.cx) {
    // In an area 800 wide, a window of 100 at 695 with step 10 would end at 805. It is set to 700
    // and the step becomes -10, so the next tick gives 690. The field is changed directly, so
    // MoveX then reads as -10 and the timer is left alone.
    x = area.cx - ww;
    moveX_ = -moveX_;
  }
  // The same rules for y, with BounceHorz governing the top and bottom edges.
  if (!bounceHorz_) {
    if (y + wh < 0)
      y = area.cy;
    else if (y > area.cy)
      y = -wh;
  } else if (y < 0) {
    y = 0;
    moveY_ = -moveY_;
  } else if (y + wh > area.cy) {
    y = area.cy - wh;
    moveY_ = -moveY_;
  }
  SetPosition(x, y);
}

// Only positions derived from the control follow it. Type xpoNone takes the control's corner once
// and then stays independent of it.
void TXLinearSpriteMovement::Follow() {
  switch (posType_) {
    case xpoCtrlCenter:
    case xpoCtrlLeftTop:
    case xpoCtrlLeftBottom:
    case xpoCtrlRightTop:
    case xpoCtrlRightBottom: AttachToControl(); break;
    default: break;
  }
}

// ---- TXSpriteItem ----------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXSpriteItem) {
  b.Object(u"Hit", &TXSpriteItem::Hit, &TXSpriteItem::SetHit);
  b.Text(u"ImagesName", &TXSpriteItem::ImagesName, &TXSpriteItem::SetImagesName);
  // Setting the class always creates a new animation object, so the class has to be applied before
  // the animation's own properties, or they would be lost. The same goes for the movement below.
  b.Text(u"AnimationClass", &TXSpriteItem::AnimationClass, &TXSpriteItem::SetAnimationClass);
  b.Object(u"Animation", &TXSpriteItem::Animation, &TXSpriteItem::SetAnimation);
  b.Text(u"MovementClass", &TXSpriteItem::MovementClass, &TXSpriteItem::SetMovementClass);
  b.Object(u"Movement", &TXSpriteItem::Movement, &TXSpriteItem::SetMovement);
}

TXSpriteItem::TXSpriteItem(rtl::TCollection* collection)
    : TXCollectionItem(collection),
      hit_(rtl::MakeOwned<TXHitItem>(nullptr)),
      animation_(rtl::MakeOwned<TXSpriteAnimation>()),
      movement_(rtl::MakeOwned<TXLinearSpriteMovement>()),
      window_(rtl::MakeOwned<TXAlphaImageActionForm>(nullptr)) {
  // The callbacks must be in place before Start, which reports the first position through OnMove
  // at once.
  BindAnimation();
  BindMovement();
  // As a movement set by class name: its window placed, without a reference control.
  movement_->Start(nullptr, window_.get());
}

TXSpriteItem::~TXSpriteItem() = default;

void TXSpriteItem::BeforeDestruction() {
  // The timers stop before the window they move goes.
  animation_.reset();
  movement_.reset();
  window_.reset();
  TXCollectionItem::BeforeDestruction();
}

void TXSpriteItem::SetHit(TXHitItem* value) {
  if (value) hit_->Assign(value);
  window_->SetHit(hit_.get());
}

String TXSpriteItem::AnimationClass() const { return animation_->ClassType().Name(); }

void TXSpriteItem::SetAnimationClass(const String& value) {
  rtl::TClass cls = rtl::GetClass(value);
  // An unknown name, a class that cannot be created by default or one of another family is ignored
  // and the present animation stays. The ancestry test is also what makes the cast below valid.
  if (!cls || !cls->NewDefault || !cls->InheritsFrom(&TXSpriteAnimation::StaticClass())) return;
  auto fresh = rtl::Owned<TXSpriteAnimation>(static_cast<TXSpriteAnimation*>(cls->NewDefault()));
  animation_ = std::move(fresh);
  BindAnimation();
}

void TXSpriteItem::SetAnimation(TXSpriteAnimation* value) {
  if (value) animation_->Assign(value);
}

String TXSpriteItem::MovementClass() const { return movement_->ClassType().Name(); }

void TXSpriteItem::SetMovementClass(const String& value) {
  rtl::TClass cls = rtl::GetClass(value);
  if (!cls || !cls->NewDefault || !cls->InheritsFrom(&TXCustomSpriteMovement::StaticClass())) return;
  auto fresh = rtl::Owned<TXCustomSpriteMovement>(static_cast<TXCustomSpriteMovement*>(cls->NewDefault()));
  movement_ = std::move(fresh);
  // Bound before Start for the same reason as in the constructor. The new movement knows no
  // control, so following a form begins again only with StartMovement.
  BindMovement();
  movement_->Start(nullptr, window_.get());
}

void TXSpriteItem::SetMovement(TXCustomSpriteMovement* value) {
  if (value) movement_->Assign(value);
}

void TXSpriteItem::BindAnimation() {
  animation_->OnFrame = [this](int frame) { ShowFrame(frame); };
}

void TXSpriteItem::BindMovement() {
  movement_->OnMove = [this](int x, int y) { MoveTo(x, y); };
}

bool TXSpriteItem::HasFrames() const { return frames_ && frames_->Count() > 0; }

void TXSpriteItem::SetImages(TXImagesBox* box) {
  frames_ = box ? box->Images() : nullptr;
  // The cache has to be emptied before SetFrameCount, which shows frame 0 straight away and would
  // otherwise find the old box's bitmap there.
  shownFrames_.clear();
  shownFrames_.resize(frames_ ? static_cast<size_t>(frames_->Count()) : 0);
  animation_->SetFrameCount(frames_ ? frames_->Count() : 0);
  // Nothing to show: the window stays hidden even while the sprite is shown.
  if (!HasFrames()) window_->Hide();
}

// Called by the animation through OnFrame. An index outside the collection shows frame 0.
void TXSpriteItem::ShowFrame(int frame) {
  if (!HasFrames()) return;
  const int index = frame >= 0 && frame < frames_->Count() ? frame : 0;
  // The collection may have grown since SetImages sized the cache.
  if (static_cast<size_t>(index) >= shownFrames_.size()) shownFrames_.resize(static_cast<size_t>(index) + 1);
  rtl::Owned<ui::TBitmap>& shown = shownFrames_[static_cast<size_t>(index)];
  if (!shown) {
    shown = rtl::MakeOwned<ui::TBitmap>();
    // A frame that cannot be converted is cached as an empty bitmap, so the conversion is not
    // tried again on every round. The window keeps the previous frame for that turn.
    if (!TXAlphaImageForm::LayeredBitmap(frames_->GetItem(index)->Data(), *shown)) shown->SetSize(0, 0);
  }
  if (!shown->Empty()) window_->UpdateLayered(*shown);
}

// Position only; the window keeps its size.
void TXSpriteItem::MoveTo(int x, int y) { window_->SetBounds(x, y, window_->Width(), window_->Height()); }

void TXSpriteItem::Show() {
  shown_ = true;
  animation_->SetActive(true);
  // Copies the hit settings once more, which picks up changes made to the item's hit object since
  // the last copy.
  window_->SetHit(hit_.get());
  if (HasFrames()) window_->Show();
}

// Stops the animation but not the movement: a moving sprite goes on travelling unseen until
// StopMovement.
void TXSpriteItem::Hide() {
  shown_ = false;
  animation_->SetActive(false);
  window_->Hide();
}

void TXSpriteItem::StartMovement(ui::TControl* control) {
  // The sprite is placed before the timer is enabled, so the first step starts from the new
  // position.
  movement_->Start(control, window_.get());
  movement_->SetActive(true);
}

void TXSpriteItem::StopMovement() { movement_->SetActive(false); }

RTL_DEFINE_CLASS(TXSpriteCollection) {}

// Registration is what lets the class-name setters of a sprite item find an animation or movement
// class through GetClass.
void RegisterSpriteClasses() {
  rtl::RegisterClasses({&TXAlphaImageForm::StaticClass(), &TXAlphaImageActionForm::StaticClass(),
                        &TXSpriteAnimation::StaticClass(), &TXCustomSpriteMovement::StaticClass(),
                        &TXLinearSpriteMovement::StaticClass(), &TXSpriteItem::StaticClass(),
                        &TXSpriteCollection::StaticClass()});
}

}  // namespace vl
