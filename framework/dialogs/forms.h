// The forms of the dialog layer. TXWinForm is a platform form with the shared message font, a place in the
// application's component list while shown, system-menu command events and a link to the dialog component
// that shows it. TXForm adds a frame drawn from skin data (colours, widths, its own hit test), an optional
// translucent shadow window behind it, a window region and fades. TXFormStyle holds the style options of a
// form or of a dialog component, and pushes each change to the form.
#pragma once

#include <functional>

#include "framework/visual/commandframes.h"
#include "framework/visual/gears.h"
#include "framework/visual/skindata.h"
#include "framework/visual/skinpanels.h"
#include "platform/ui/widgets/forms.h"

namespace vl {

class TXForm;
class TXFormStyle;
class TXCustomFormSkinData;

// Which monitor a form shows on when its position asks for one.
RTL_ENUM(TDefaultMonitor, uint8_t, dmDesktop, dmPrimary, dmMainForm, dmActiveForm)

using TXHandledEvent = std::function<void(rtl::TObject* sender, bool& handled)>;

// The int command a form's close command posts to its dialog; its argument is the modal result.
constexpr int32_t kDialogCloseCommand = 104;
// Sent to a skinned form's children when its frame's activation changed, and when its caption changed.
constexpr ui::UINT XM_NCACTIVECHANGED = ui::WM_APP + 122, XM_CAPTIONCHANGED = ui::WM_APP + 123;

// A dialog component whose style is mirrored to its form: the form, when it exists and is skinnable.
class IXFormStyleOwner {
 public:
  virtual TXForm* StyledForm() = 0;

 protected:
  ~IXFormStyleOwner() = default;
};

// A caption frame class that draws differently without skin data.
class IXCaptionFrame {
 public:
  virtual void SetSkinless(bool value) = 0;

 protected:
  ~IXCaptionFrame() = default;
};

class TXWinForm : public ui::TForm, public IXDialogForm {
  RTL_CLASS(TXWinForm, ui::TForm)
 public:
  explicit TXWinForm(rtl::TComponent* owner);
  ~TXWinForm() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  bool ShowTaskBar() const { return showTaskBar_; }
  void SetShowTaskBar(bool value);
  // The dialog component that shows the form; not owned, dropped when it goes.
  gears::TXGear* Dialog() const { return dialog_; }
  void SetDialog(gears::TXGear* value);
  IXFrameDialog* LinkedDialog() override { return dynamic_cast<IXFrameDialog*>(dialog_); }
  // Used when both coordinates are non-zero: a form anchored right or bottom ends there when shown.
  ui::TPoint AnchorPoint() const { return anchorPoint_; }
  void SetAnchorPoint(ui::TPoint value) { anchorPoint_ = value; }
  TDefaultMonitor DefaultMonitor() const { return defaultMonitor_; }
  void SetDefaultMonitor(TDefaultMonitor value) { defaultMonitor_ = value; }

  void Loaded() override;
  void SetName(const String& value) override;
  void Dispatch(ui::TMessage& message) override;
  // Showing: a designed form with an anchor point is placed by it first; the component list hears of the
  // change.
  void SetVisible(bool value) override;

  TXHandledEvent OnCloseCommand, OnMinimizeCommand, OnMaximizeCommand;

 protected:
  void Notification(rtl::TComponent* component, rtl::TOperation operation) override;
  void CreateParams(ui::TCreateParams& params) override;
  void DoShow() override;
  void DoHide() override;
  void Resized() override;
  virtual void LanguageChanged() {}
  virtual void InitForm() {}
  virtual void DoneForm() {}
  virtual void BeforeShow() {}
  virtual void BeforeHide() {}
  virtual void BeforeResize() {}

 private:
  void SysCommand(ui::TMessage& message);
  void PlaceAtAnchor();

  bool showTaskBar_ = true;
  bool doneForm_ = false;
  gears::TXGear* dialog_ = nullptr;
  ui::TPoint anchorPoint_{0, 0};
  TDefaultMonitor defaultMonitor_ = dmActiveForm;
};

// The translucent window behind a skinned form.
class TXAlphaForm : public TXWinForm {
  RTL_CLASS(TXAlphaForm, TXWinForm)
 public:
  explicit TXAlphaForm(rtl::TComponent* owner) : TXWinForm(owner) {}
  void Dispatch(ui::TMessage& message) override;

  ui::TNotifyEvent OnLeave;

 protected:
  void CreateParams(ui::TCreateParams& params) override;
  void InitForm() override;
};

class TXCustomFormSkinData : public TXSkinData {
  RTL_CLASS(TXCustomFormSkinData, TXSkinData)
 public:
  explicit TXCustomFormSkinData(rtl::TComponent* owner);
  ~TXCustomFormSkinData() override;

  const String& CaptionClassName() const { return captionClassName_; }
  void SetCaptionClassName(const String& value) { captionClassName_ = value; }
  bool AlphaStyle() const { return alphaStyle_; }
  void SetAlphaStyle(bool value) { alphaStyle_ = value; }
  TXFormColorData* AlphaColor() const { return alphaColor_.get(); }
  void SetAlphaColor(TXFormColorData* value) { alphaColor_->Assign(value); }
  TXFormColorData* Color() const { return color_.get(); }
  void SetColor(TXFormColorData* value) { color_->Assign(value); }
  TXActiveColorData* CaptionColor() const { return captionColor_.get(); }
  void SetCaptionColor(TXActiveColorData* value) { captionColor_->Assign(value); }
  TXBorders* Border() const { return border_.get(); }
  void SetBorder(TXBorders* value) { border_->Assign(value); }

  // The border widths are scaled from 96 dpi to the screen.
  void Loaded() override;
  void AdjustClientRect(ui::TControl* control, ui::TRect& rect) override;
  void PaintNonClient(ui::TControl* control, ui::TCanvas& canvas) override;
  ui::LRESULT HitTest(ui::TControl* control, ui::TPoint point) override;

 private:
  String captionClassName_;
  bool alphaStyle_ = false;
  rtl::Owned<TXFormColorData> alphaColor_, color_;
  rtl::Owned<TXActiveColorData> captionColor_;
  rtl::Owned<TXBorders> border_;
};

// The rectangle of a width by height area inside the borders.
ui::TRect BordersInnerRect(const TXBorders& borders, int width, int height);
// Scales the four widths from 96 dpi to the screen.
void ScaleBordersToScreen(TXBorders& borders);
// The width and height of the system's sizing frame (the platform's SM_CXFRAME and SM_CYFRAME).
int SizingFrameWidth();
int SizingFrameHeight();
// The hit-test answer of a skinned window of size w x h at (x, y) (window coordinates).
ui::LRESULT FormFrameHitTest(const TXBorders& borders, bool sizeable, int w, int h, ui::TPoint p);

class TXFormStyle : public TXPersistent {
  RTL_CLASS(TXFormStyle, TXPersistent)
 public:
  TXFormStyle() = default;

  TXCustomFormSkinData* SkinData() const { return skinData_; }
  void SetSkinData(TXCustomFormSkinData* value);
  const String& SkinDataName() const { return skinDataName_; }
  void SetSkinDataName(const String& value);
  const String& SkinStyle() const { return skinStyle_; }
  void SetSkinStyle(const String& value);
  ui::TFormBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(ui::TFormBorderStyle value);
  ui::TPosition Position() const { return position_; }
  void SetPosition(ui::TPosition value);
  TDefaultMonitor DefaultMonitor() const { return defaultMonitor_; }
  void SetDefaultMonitor(TDefaultMonitor value);
  bool optShowTaskBar() const { return showTaskBar_; }
  void SetoptShowTaskBar(bool value);

  TClass CaptionFrameClass() const { return captionFrameClass_; }
  void SetCaptionFrameClass(TClass value) { captionFrameClass_ = value; }
  rtl::TComponent* Owner() const { return owner_; }
  void SetOwner(rtl::TComponent* value) { owner_ = value; }
  xskin::TXSkin* FormSkin() const { return formSkin_; }
  void SetFormSkin(xskin::TXSkin* value) { formSkin_ = value; }

  // The form's BorderStyle, Position, default monitor and task-bar entry.
  void AssignTo(rtl::TPersistent* dest) override;
  // Forgets skin data that is being freed, without acting on the form.
  void DropSkinData() { skinData_ = nullptr; }

 protected:
  bool DoAssign(rtl::TPersistent* source) override;

 private:
  // The form the style acts on: its owner form, or the form of its owner dialog.
  TXForm* TargetForm() const;

  TXCustomFormSkinData* skinData_ = nullptr;
  String skinDataName_ = u"Form";
  String skinStyle_;
  ui::TFormBorderStyle borderStyle_ = ui::bsSizeable;
  ui::TPosition position_ = ui::poDesigned;
  TDefaultMonitor defaultMonitor_ = dmActiveForm;
  bool showTaskBar_ = true;
  TClass captionFrameClass_ = nullptr;
  rtl::TComponent* owner_ = nullptr;
  xskin::TXSkin* formSkin_ = DefaultSkin();
};

class TXForm : public TXWinForm {
  RTL_CLASS(TXForm, TXWinForm)
 public:
  explicit TXForm(rtl::TComponent* owner);
  ~TXForm() override;
  void BeforeDestruction() override;

  TXFormStyle* XStyle() const { return xstyle_.get(); }
  void SetXStyle(TXFormStyle* value) { xstyle_->Assign(value); }
  bool Fading() const { return fading_; }
  bool NoActivate() const { return noActivate_; }
  void SetNoActivate(bool value) { noActivate_ = value; }
  bool FadeEffect() const { return fadeEffect_; }
  void SetFadeEffect(bool value) { fadeEffect_ = value; }
  bool ReenableAfterCancel() const { return reenableAfterCancel_; }
  void SetReenableAfterCancel(bool value) { reenableAfterCancel_ = value; }
  bool NCActive() const { return ncActive_; }
  uint8_t FadeTarget() const { return fadeTarget_; }
  void SetFadeTarget(uint8_t value) { fadeTarget_ = value; }
  uint8_t FadeStep() const { return fadeStep_; }
  TXAlphaForm* Shadow() const { return shadow_; }
  ui::TFrame* CaptionFrame() const { return captionFrame_; }

  void Loaded() override;
  void WndProc(ui::TMessage& message) override;
  void Dispatch(ui::TMessage& message) override;

  virtual void UpdateSkinData();
  virtual void ApplySkinData();
  virtual void Moved();
  // With skin data whose AlphaStyle is set, the window is cut to SkinnedRegion.
  virtual void UpdateRegion();
  // The frame strips and the visible controls' region moved inside the frame, in window coordinates.
  ui::TRegion SkinnedRegion();
  virtual void ShowShadow();

  int CaptionHeight() const;
  void SkinDataChanged();
  void ReleaseShadow();
  void CreateCaptionFrame();
  void FreeCaptionFrame();
  // Moves the form inside the monitor's work area (null: the form's own monitor).
  void KeepInWorkArea(const ui::TMonitor* monitor = nullptr);

  ui::TNotifyEvent OnMoved;

 protected:
  void Notification(rtl::TComponent* component, rtl::TOperation operation) override;
  void CreateParams(ui::TCreateParams& params) override;
  void BeforeResize() override;
  void DoShow() override;
  void DoHide() override;
  ui::LRESULT NonClientHitTest(ui::TPoint screen) override;
  void CalcClientArea(ui::TRect& rect) override;
  void PaintNonClient(ui::TCanvas& canvas) override;
  virtual void Activated() {}
  virtual void Deactivated() {}
  // The pause after each fade value: the screen is brought up to date, then the thread sleeps 10 ms.
  virtual void FadePause();

 private:
  // Whether fades and the shadow can be seen: they need a compositor. Logged once.
  static bool LayeredSupported();
  // The frame's activation: its colour, the shadow's, a frame repaint and word to the children.
  void NcActivate(bool active);
  void FadeIn();
  void FadeOut();
  // Runs the action once after the interval, unless the form is gone by then.
  void StartFormTimer(uint32_t interval, std::function<void()> action);
  bool SkinPainted() const;

  rtl::Owned<TXFormStyle> xstyle_;
  bool fading_ = false;
  bool fadedOut_ = false;  // the alpha was left at 1 by the last hide
  bool noActivate_ = false;
  bool fadeEffect_ = false;
  bool reenableAfterCancel_ = false;
  bool ncActive_ = false;
  uint8_t fadeTarget_ = 255;
  uint8_t fadeStep_ = 5;
  TXAlphaForm* shadow_ = nullptr;       // owned as a component of the form
  ui::TFrame* captionFrame_ = nullptr;  // owned as a component of the form
};

// Registers the classes, and the skin resolver that finds a skinned form's skin through its style.
void RegisterSkinnedFormClasses();

}  // namespace vl
