/*
 * Keeps a running position that the composer lends by reference to each item, so the item that
 * makes a control also decides how far the row advances. Start sets the parent and origin, Add and
 * the NewLine calls then move the position, and FitParentHeight reads its Y, so it belongs after
 * the last row has been closed. An item gives up its hold on the control it returns, and the
 * composer's list takes it over.
 */
#include "framework/visual/composer.h"

#include <algorithm>

#include "framework/visual/labels.h"
#include "framework/visual/windowutils.h"

namespace vl {

namespace {

// A label made the way every item makes one: no owner, the composer's skin, on the parent, below the row's
// Y by the composer's gap.
template <class L>
rtl::Owned<L> NewComposedLabel(IXComposer* composer, ui::TWinControl* parent, const ui::TPoint& position,
                               const String& skinName) {
  rtl::Owned<L> label = rtl::MakeOwned<L>(nullptr);
  label->Skin()->SetSkinName(skinName);
  label->SetParent(parent);
  constexpr int kGap = 5;
  label->SetLeft(position.X);
  // Only the label's top gets the gap; position.Y stays put, so the labels of a row line up.
  // Unscaled, a row at Y 40 puts them at 45.
  label->SetTop(position.Y + (composer->GetScaledLayout() ? ScaleByDpi(kGap) : kGap));
  return label;
}

}  // namespace

// ---- TXComposer ------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXComposer) { b.Implements<IXComposer>(); }

TXComposer::TXComposer(rtl::TComponent* owner)
    : rtl::TComponent(owner), createdControls_(rtl::MakeOwned<TXComponentList<ui::TControl>>(true)) {
  // With any other owner, or none, parent_ stays empty and Add makes nothing until Start names a
  // parent.
  if (auto* parent = dynamic_cast<ui::TWinControl*>(owner)) parent_ = parent;
}

TXComposer::~TXComposer() = default;

int32_t TXComposer::QueryInterface(const TGUID& iid, void** obj) {
  // IInterface is reached through IXObjectRef, the same path AsInterface takes, so both give the
  // same pointer.
  if (iid == IInterface::IID)
    *obj = static_cast<IInterface*>(static_cast<rtl::IXObjectRef*>(this));
  else if (iid == rtl::IXObjectRef::IID)
    *obj = static_cast<rtl::IXObjectRef*>(this);
  else
    *obj = GetInterfaceEntry(iid);
  return *obj ? rtl::S_OK : rtl::E_NOINTERFACE;
}

// The skin name survives a new start. Any mode but 1 leaves the layout unscaled.
bool TXComposer::Start(ui::TControl* parent, ui::TPoint origin, int mode) {
  createdControls_->Clear();
  origin_ = origin;
  nextPosition_ = origin;
  maxX_ = 0;
  parent_ = parent;
  scaledLayout_ = mode == 1;
  return scaledLayout_;
}

// Parent, skin and scaling carry over, so the same items can be added again at once.
IXComposer* TXComposer::Restart() {
  createdControls_->Clear();
  nextPosition_ = origin_;
  return this;
}

IXComposer* TXComposer::UseSkin(const String& skinName) {
  skinName_ = skinName;
  return this;
}

IXComposer* TXComposer::Add(const IPtr<IXComposableControlFactory>& item) {
  auto* parent = dynamic_cast<ui::TWinControl*>(parent_.Get());
  if (parent && item) {
    // The item changes nextPosition_ itself: from X 10, labels 40 and 30 wide leave it at 50, then
    // 80.
    if (ui::TControl* control = item->CreateControl(this, parent, nextPosition_, skinName_))
      createdControls_->Add(control);
  }
  maxX_ = std::max(maxX_, nextPosition_.X);
  return this;
}

// Delta isn't derived from the height of the row, so the caller must pick one that clears it. With
// origin X 10, NewLine(15) at (80, 20) gives (10, 35).
IXComposer* TXComposer::NewLine(int delta) {
  nextPosition_.X = origin_.X;
  nextPosition_.Y += delta;
  return this;
}

// The fixed forms scale even when Start was given a mode other than 1.
IXComposer* TXComposer::NewLine1() { return NewLine(ScaleByDpi(1)); }
IXComposer* TXComposer::NewLine5() { return NewLine(ScaleByDpi(5)); }
IXComposer* TXComposer::NewLine8() { return NewLine(ScaleByDpi(8)); }
IXComposer* TXComposer::NewLine15() { return NewLine(ScaleByDpi(15)); }
IXComposer* TXComposer::NewLine20() { return NewLine(ScaleByDpi(20)); }

IXComposer* TXComposer::FitParentHeight() {
  int tops = 0;
  ui::TControl* control = parent_.Get();
  // A client-aligned control takes its size from its parent, so the height has to be set further
  // up. With a running Y of 120 and a client-aligned panel at Top 30, the control above gets a
  // client height of 150.
  while (control && control->Align() == ui::alClient) {
    tops += control->Top();
    control = control->Parent();
  }
  if (control) control->SetClientSize(control->ClientWidth(), nextPosition_.Y + tops);
  return this;
}

// ---- Items -----------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXComposableControl) { b.Implements<IXComposableControlFactory>(); }
RTL_DEFINE_CLASS(TXComposableLabel) {}
RTL_DEFINE_CLASS(TXComposableLinkLabel) {}

ui::TControl* TXComposableLabel::CreateControl(IXComposer* composer, ui::TWinControl* parent,
                                               ui::TPoint& position, const String& skinName) {
  rtl::Owned<TXLabel> label = NewComposedLabel<TXLabel>(composer, parent, position, skinName);
  // The item keeps only the pointer, so the caller's font must still exist when the item is added.
  if (font_) label->Font()->Assign(font_);
  label->SetCaption(text_ + u" ");
  // The width is read last, once font and caption are in place; the trailing space in the caption
  // keeps the next item apart.
  position.X += label->Width();
  return label.release();
}

ui::TControl* TXComposableLinkLabel::CreateControl(IXComposer* composer, ui::TWinControl* parent,
                                                   ui::TPoint& position, const String& skinName) {
  rtl::Owned<TXLinkLabel> label = NewComposedLabel<TXLinkLabel>(composer, parent, position, skinName);
  label->SetCaption(text_ + u" ");
  label->SetLink(link_);
  label->SetActionCode(actionCode_);
  label->SetCursor(ui::crHandPoint);
  position.X += label->Width();
  return label.release();
}

IPtr<IXComposableControlFactory> ComposableLabel(const String& text, ui::TFont* font) {
  return CreateCounted<TXComposableLabel>(cmInterlocked, text, font);
}

IPtr<IXComposableControlFactory> ComposableLinkLabel(const String& text, const String& link,
                                                     int32_t actionCode) {
  // Held by its own class here because the factory interface has no SetActionCode.
  IPtr<TXComposableLinkLabel> item = CreateCounted<TXComposableLinkLabel>(cmInterlocked, text, link);
  item->SetActionCode(actionCode);
  return item;
}

void RegisterComposerClasses() { rtl::RegisterClasses({&TXComposer::StaticClass()}); }

}  // namespace vl
