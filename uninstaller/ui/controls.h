// The uninstaller's skinned label and button, and the label with a drop shadow. The label draws through
// its skin data when the skin has one by its name, in the text colour of its state; otherwise as the
// platform's label does.
#pragma once

#include "framework/visual/skindata.h"
#include "platform/ui/stdctrls/buttons.h"
#include "platform/ui/stdctrls/labels.h"
#include "uninstaller/base/graphics.h"
#include "uninstaller/ui/colordata.h"

namespace xu {

RTL_ENUM(TXTextMinimizeType, uint8_t, miNone, miPathEllipsis, miEndEllipsis, miHeight)

class TXLabelSkinData : public vl::TXSkinData {
  RTL_CLASS(TXLabelSkinData, vl::TXSkinData)
 public:
  explicit TXLabelSkinData(rtl::TComponent* owner);
  TXColorData* TextColor() const { return textColor_.get(); }
  void SetTextColor(TXColorData* value) { textColor_->Assign(value); }

  // The text's rectangle, measured or drawn (in the text colour of the state index) with the skin text
  // routine.
  void Measure(ui::TCanvas& canvas, ui::TControl* control, const ui::TRect& rect, ui::TRect& outRect,
               TXTextEllipsis ellipsis, TXAlignment alignment, TXTextLayout layout, bool showAccelChar,
               StringView text);
  void Draw(ui::TCanvas& canvas, ui::TControl* control, const ui::TRect& rect, TXTextEllipsis ellipsis,
            TXAlignment alignment, TXTextLayout layout, bool showAccelChar, int stateIndex, StringView text);

 private:
  rtl::Owned<TXColorData> textColor_;
};

class TXButtonSkinData : public vl::TXSkinData {
  RTL_CLASS(TXButtonSkinData, vl::TXSkinData)
 public:
  explicit TXButtonSkinData(rtl::TComponent* owner) : vl::TXSkinData(owner) {}
};

// The state index of a label's text colour: 1 disabled, 2 enabled under the mouse, 3 otherwise.
inline int LabelStateIndex(bool enabled, bool mouseOver) { return !enabled ? 1 : mouseOver ? 2 : 3; }

class TXuCustomLabel : public ui::TCustomLabel {
  RTL_CLASS(TXuCustomLabel, ui::TCustomLabel)
 public:
  explicit TXuCustomLabel(rtl::TComponent* owner);

  TXLabelSkinData* SkinData() const { return skinData_; }
  const String& SkinDataName() const { return skinDataName_; }
  // Looks the skin data up again by the new name.
  void SetSkinDataName(const String& value);
  bool MouseOver() const { return mouseOver_; }
  TXTextMinimizeType MinimizeType() const { return minimizeType_; }
  void SetMinimizeType(TXTextMinimizeType value);

  void Dispatch(ui::TMessage& message) override;

  ui::TNotifyEvent OnMouseEnter, OnMouseLeave;

 protected:
  void Notification(rtl::TComponent* component, rtl::TOperation operation) override;
  void DrawLabelText(ui::TCanvas& canvas, rtl::StringView text, ui::TRect& rect, uint32_t flags) override;
  void AdjustBounds() override;
  void UpdateSkinData();

 private:
  TXLabelSkinData* skinData_ = nullptr;
  String skinDataName_ = u"XLabel";
  bool mouseOver_ = false;
  TXTextMinimizeType minimizeType_ = miNone;
};

class TXuLabel : public TXuCustomLabel {
  RTL_CLASS(TXuLabel, TXuCustomLabel)
 public:
  explicit TXuLabel(rtl::TComponent* owner) : TXuCustomLabel(owner) {}
};

class TXEffectLabel : public TXuLabel {
  RTL_CLASS(TXEffectLabel, TXuLabel)
 public:
  explicit TXEffectLabel(rtl::TComponent* owner) : TXuLabel(owner) {}
  ui::TColor ShadowColor() const { return shadowColor_; }
  void SetShadowColor(ui::TColor value);
  int ShadowDistance() const { return shadowDistance_; }
  void SetShadowDistance(int value);

 protected:
  void DrawLabelText(ui::TCanvas& canvas, rtl::StringView text, ui::TRect& rect, uint32_t flags) override;
  void AdjustBounds() override;

 private:
  ui::TColor shadowColor_ = ui::clBtnShadow;
  int shadowDistance_ = 0;
};

class TXuButton : public ui::TButton {
  RTL_CLASS(TXuButton, ui::TButton)
 public:
  explicit TXuButton(rtl::TComponent* owner) : ui::TButton(owner) {}
  TXButtonSkinData* SkinData() const { return skinData_; }
  const String& SkinDataName() const { return skinDataName_; }
  void SetSkinDataName(const String& value);
  void Dispatch(ui::TMessage& message) override;

 protected:
  void Notification(rtl::TComponent* component, rtl::TOperation operation) override;

 private:
  void UpdateSkinData();
  TXButtonSkinData* skinData_ = nullptr;
  String skinDataName_ = u"Button";
};

void RegisterControlClasses();

}  // namespace xu
