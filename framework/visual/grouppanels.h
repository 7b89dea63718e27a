// Group panels: a panel under a header strip that rolls the panel up to the strip and down again, can show
// a check box and selects the panel when clicked. The catalogue's item panels are made of them.
#pragma once

#include <cstdint>

#include "framework/visual/buttons.h"
#include "framework/visual/skinpanels.h"
#include "platform/ui/stdctrls/speedbuttons.h"

namespace vl {

class TXCustomGroupPanel;

// The header strip: its click selects its group panel and its double click rolls it up or down.
class TXCustomGroupToolPanel : public TXSkinPanel {
  RTL_CLASS(TXCustomGroupToolPanel, TXSkinPanel)
 public:
  explicit TXCustomGroupToolPanel(rtl::TComponent* owner);

  // The group panel that owns the header; null for none.
  TXCustomGroupPanel* GroupPanel() const;

  virtual void ToggleRollUp();
  // The check box was clicked; nothing here.
  virtual void CheckBoxClicked() {}
  // The strip was clicked: its group panel becomes the selected one.
  virtual void HeaderClicked();
  // The group panel's state shown in the header; nothing here.
  virtual void SetChecked(bool value) {}
  virtual void SetShowCheckBox(bool value) {}
  virtual void SetRollUpGlyph(bool rolledUp) {}
  virtual void SetColors(ui::TColor color, ui::TColor fontColor);
  // Places the header's controls after a change of its size.
  virtual void Resize() {}

 protected:
  void Click() override;
  void DblClick() override;
  void Resized() override;
};

// The header with a check box at the left and a flat roll button at the right.
class TXGroupToolPanel : public TXCustomGroupToolPanel {
  RTL_CLASS(TXGroupToolPanel, TXCustomGroupToolPanel)
 public:
  explicit TXGroupToolPanel(rtl::TComponent* owner);

  TXCheckBox* CheckBox() const { return checkBox_; }
  ui::TSpeedButton* RollButton() const { return rollButton_; }

  // Takes the check box's state to the group panel.
  void CheckBoxClicked() override;
  void SetChecked(bool value) override;
  void SetShowCheckBox(bool value) override;
  // The down arrow while rolled up, the up arrow otherwise.
  void SetRollUpGlyph(bool rolledUp) override;
  // The roll button keeps to the right edge, as far from it as from the top.
  void Resize() override;
  void Loaded() override;

 private:
  // The roll button's place and size at the screen's resolution.
  void PlaceRollButton();

  TXCheckBox* checkBox_;          // owned by the header
  ui::TSpeedButton* rollButton_;  // owned by the header
};

// A panel under a header that rolls it up to the header's height and down to its full height again.
class TXCustomGroupPanel : public ui::TPanel {
  RTL_CLASS(TXCustomGroupPanel, ui::TPanel)
 public:
  explicit TXCustomGroupPanel(rtl::TComponent* owner);

  // The height rolled down; follows the height while rolled down.
  int32_t FullHeight() const { return fullHeight_; }
  void SetFullHeight(int32_t value);
  // The full height for content of that height under the header.
  void SetContentHeight(int32_t value);
  bool RollUpState() const { return rollUpState_; }
  void SetRollUpState(bool value);
  bool Checked() const { return checked_; }
  void SetChecked(bool value);
  bool ShowCheckBox() const { return showCheckBox_; }
  void SetShowCheckBox(bool value);
  bool Selected() const { return selected_; }
  void SetSelected(bool value);
  TXCustomGroupToolPanel* Header() const { return header_.Get(); }
  int HeaderHeight() const { return header_ ? header_->Height() : 0; }

  // Never lower than the header.
  void SetBounds(int left, int top, int width, int height) override;

  const ui::TNotifyEvent& OnSelect() const { return onSelect_; }
  void SetOnSelect(ui::TNotifyEvent value) { onSelect_ = std::move(value); }
  const ui::TNotifyEvent& OnDeselect() const { return onDeselect_; }
  void SetOnDeselect(ui::TNotifyEvent value) { onDeselect_ = std::move(value); }
  const ui::TNotifyEvent& OnCheckChanged() const { return onCheckChanged_; }
  void SetOnCheckChanged(ui::TNotifyEvent value) { onCheckChanged_ = std::move(value); }
  const ui::TNotifyEvent& OnRollUpChanged() const { return onRollUpChanged_; }
  void SetOnRollUpChanged(ui::TNotifyEvent value) { onRollUpChanged_ = std::move(value); }

 protected:
  // Puts the header (owned by the panel) at the top and shows the panel's state in it.
  void AttachHeader(TXCustomGroupToolPanel* header);
  void Resized() override;

 private:
  void Fire(const ui::TNotifyEvent& event) {
    if (event) event(this);
  }
  // The header across the panel's width, its controls placed.
  void PlaceHeader();

  int32_t fullHeight_ = 0;
  bool rollUpState_ = false;
  bool checked_ = false;
  bool showCheckBox_ = false;
  bool selected_ = false;
  ui::TNotifyEvent onSelect_, onDeselect_, onCheckChanged_, onRollUpChanged_;
  rtl::Weak<TXCustomGroupToolPanel> header_;  // a component of the panel
};

class TXGroupPanel : public TXCustomGroupPanel {
  RTL_CLASS(TXGroupPanel, TXCustomGroupPanel)
 public:
  explicit TXGroupPanel(rtl::TComponent* owner);
  TXGroupToolPanel* ToolPanel() const { return static_cast<TXGroupToolPanel*>(Header()); }
};

// Opaque, without bevels, its header opaque too.
class TXIGroupPanel : public TXGroupPanel {
  RTL_CLASS(TXIGroupPanel, TXGroupPanel)
 public:
  explicit TXIGroupPanel(rtl::TComponent* owner);
};

// As TXIGroupPanel with no visible header: rolled up, it has no height at all.
class TXISingleGroupPanel : public TXIGroupPanel {
  RTL_CLASS(TXISingleGroupPanel, TXIGroupPanel)
 public:
  explicit TXISingleGroupPanel(rtl::TComponent* owner);
};

void RegisterGroupPanelClasses();

}  // namespace vl
