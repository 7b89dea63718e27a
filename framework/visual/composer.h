// The composer lays a flow of labels and link labels out on a parent, row by row: each item makes its
// control at the running position and moves it on by the control's width; a new line goes back to the
// origin's X and down. The composer owns the controls it made (Restart and Start free them), while the
// parent only shows them, so either may go first.
#pragma once

#include <cstdint>

#include "framework/core/classes.h"
#include "framework/core/collections.h"
#include "platform/ui/widgets/controls.h"

namespace vl {

struct IXComposer;

// An item that makes its control for a composer.
struct IXComposableControlFactory : public virtual IInterface {
  RTL_INTERFACE(IXComposableControlFactory, "{8C1F4A52-6B3D-4E7A-9F20-5D4C3B2A1E90}")
  // Makes the control on Parent at Position and moves Position.X past it; the control has no owner.
  virtual ui::TControl* CreateControl(IXComposer* composer, ui::TWinControl* parent, ui::TPoint& position,
                                      const String& skinName) = 0;
};

// Every operation but Start gives the composer back, so that calls chain.
struct IXComposer : public virtual IInterface {
  RTL_INTERFACE(IXComposer, "{3E7B9D14-2A6C-4F58-B1E3-7C9A0D5F2B61}")
  // Frees the controls made so far and starts at Origin on Parent; Mode 1 scales the layout to the screen.
  // Gives whether it does.
  virtual bool Start(ui::TControl* parent, ui::TPoint origin, int mode) = 0;
  // Frees the controls made so far and goes back to the origin.
  virtual IXComposer* Restart() = 0;
  // The skin name of the controls made from now on.
  virtual IXComposer* UseSkin(const String& skinName) = 0;
  // Makes the item's control at the running position; nothing unless the parent is a windowed control.
  virtual IXComposer* Add(const IPtr<IXComposableControlFactory>& item) = 0;
  // Back to the origin's X, Delta pixels down; the fixed forms go down by the pixels scaled to the screen.
  virtual IXComposer* NewLine(int delta) = 0;
  virtual IXComposer* NewLine1() = 0;
  virtual IXComposer* NewLine5() = 0;
  virtual IXComposer* NewLine8() = 0;
  virtual IXComposer* NewLine15() = 0;
  virtual IXComposer* NewLine20() = 0;
  // Gives the nearest parent up the chain that does not fill its own parent (alClient) the client height
  // that shows every row: the running Y plus the tops of the client-aligned controls in between.
  virtual IXComposer* FitParentHeight() = 0;
  virtual ui::TControl* GetParent() = 0;
  virtual bool GetScaledLayout() = 0;
  // The largest X that any row reached.
  virtual int GetMaxX() = 0;
};

class TXComposer : public rtl::TComponent, public virtual IXComposer, public virtual rtl::IXObjectRef {
  RTL_CLASS(TXComposer, rtl::TComponent)
 public:
  // An owner that is a windowed control is the first parent.
  explicit TXComposer(rtl::TComponent* owner);
  ~TXComposer() override;

  bool Start(ui::TControl* parent, ui::TPoint origin, int mode) override;
  IXComposer* Restart() override;
  IXComposer* UseSkin(const String& skinName) override;
  IXComposer* Add(const IPtr<IXComposableControlFactory>& item) override;
  IXComposer* NewLine(int delta) override;
  IXComposer* NewLine1() override;
  IXComposer* NewLine5() override;
  IXComposer* NewLine8() override;
  IXComposer* NewLine15() override;
  IXComposer* NewLine20() override;
  IXComposer* FitParentHeight() override;
  ui::TControl* GetParent() override { return parent_.Get(); }
  bool GetScaledLayout() override { return scaledLayout_; }
  int GetMaxX() override { return maxX_; }

  const String& SkinName() const { return skinName_; }
  ui::TPoint Origin() const { return origin_; }
  ui::TPoint NextPosition() const { return nextPosition_; }
  // The controls made since the last start; a control freed elsewhere leaves the list.
  TXComponentList<ui::TControl>* CreatedControls() const { return createdControls_.get(); }

  // Uncounted: the composer's owner frees it.
  int32_t QueryInterface(const TGUID& iid, void** obj) override;
  int32_t _AddRef() override { return -1; }
  int32_t _Release() override { return -1; }
  rtl::TObject* GetObject() override { return this; }
  IInterface* AsInterface() override { return static_cast<rtl::IXObjectRef*>(this); }

 private:
  String skinName_;
  rtl::Weak<ui::TControl> parent_;
  bool scaledLayout_ = false;
  rtl::Owned<TXComponentList<ui::TControl>> createdControls_;
  ui::TPoint origin_;
  ui::TPoint nextPosition_;
  int maxX_ = 0;
};

// An item of a composer, counted and handed out as its factory interface.
class TXComposableControl : public TXManagedObject, public virtual IXComposableControlFactory {
  RTL_CLASS(TXComposableControl, TXManagedObject)
 public:
  TXComposableControl() = default;
};

// Plain text, in a font of the caller's (not owned; null keeps the label's own).
class TXComposableLabel : public TXComposableControl {
  RTL_CLASS(TXComposableLabel, TXComposableControl)
 public:
  explicit TXComposableLabel(const String& text, ui::TFont* font = nullptr) : text_(text), font_(font) {}
  ui::TControl* CreateControl(IXComposer* composer, ui::TWinControl* parent, ui::TPoint& position,
                              const String& skinName) override;

 private:
  String text_;
  ui::TFont* font_;
};

// A link label's text with its link or action code.
class TXComposableLinkLabel : public TXComposableControl {
  RTL_CLASS(TXComposableLinkLabel, TXComposableControl)
 public:
  TXComposableLinkLabel(const String& text, const String& link) : text_(text), link_(link) {}
  int32_t ActionCode() const { return actionCode_; }
  void SetActionCode(int32_t value) { actionCode_ = value; }
  ui::TControl* CreateControl(IXComposer* composer, ui::TWinControl* parent, ui::TPoint& position,
                              const String& skinName) override;

 private:
  String text_;
  String link_;
  int32_t actionCode_ = 0;
};

// Counted items, ready for Add.
IPtr<IXComposableControlFactory> ComposableLabel(const String& text, ui::TFont* font = nullptr);
IPtr<IXComposableControlFactory> ComposableLinkLabel(const String& text, const String& link,
                                                     int32_t actionCode = 0);

void RegisterComposerClasses();

}  // namespace vl
