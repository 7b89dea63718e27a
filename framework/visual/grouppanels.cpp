/*
 * Rolls a panel up to its header strip and down again, and keeps its checked and selected flags.
 * The panel holds the state: a click in the header ends in a setter of the panel, which drops an
 * unchanged value, stores a new one, updates the header where it shows that state and then fires
 * the matching event, if there is one. The header finds its panel through Owner(), and the panel
 * keeps a weak pointer to the header.
 */
#include "framework/visual/grouppanels.h"

#include <algorithm>

#include "framework/visual/windowutils.h"

namespace vl {

// ---- Headers ---------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXCustomGroupToolPanel) {}

TXCustomGroupToolPanel::TXCustomGroupToolPanel(rtl::TComponent* owner) : TXSkinPanel(owner) {
  SetName(u"SubPanel");
  SetCaption(u"");
}

// Looks at the owner, not the parent: a header made with another owner gets null here and its
// clicks change no group panel.
TXCustomGroupPanel* TXCustomGroupToolPanel::GroupPanel() const {
  return dynamic_cast<TXCustomGroupPanel*>(Owner());
}

void TXCustomGroupToolPanel::ToggleRollUp() {
  if (TXCustomGroupPanel* panel = GroupPanel()) panel->SetRollUpState(!panel->RollUpState());
}

void TXCustomGroupToolPanel::HeaderClicked() {
  if (TXCustomGroupPanel* panel = GroupPanel()) panel->SetSelected(true);
}

void TXCustomGroupToolPanel::SetColors(ui::TColor color, ui::TColor fontColor) {
  SetColor(color);
  Font()->SetColor(fontColor);
}

void TXCustomGroupToolPanel::Click() {
  TXSkinPanel::Click();
  HeaderClicked();
}

void TXCustomGroupToolPanel::DblClick() {
  TXSkinPanel::DblClick();
  ToggleRollUp();
}

void TXCustomGroupToolPanel::Resized() {
  TXSkinPanel::Resized();
  Resize();
}

RTL_DEFINE_CLASS(TXGroupToolPanel) {
  b.Object(u"CheckBox", &TXGroupToolPanel::CheckBox, nullptr);
  b.Object(u"RollButton", &TXGroupToolPanel::RollButton, nullptr);
}

TXGroupToolPanel::TXGroupToolPanel(rtl::TComponent* owner)
    : TXCustomGroupToolPanel(owner),
      checkBox_(rtl::New<TXCheckBox>(this)),
      rollButton_(rtl::New<ui::TSpeedButton>(this)) {
  SetHeight(ScaleByDpi(21));
  rollButton_->SetParent(this);
  rollButton_->SetFlat(true);
  PlaceRollButton();
  rollButton_->OnClick = [this](rtl::TObject*) { ToggleRollUp(); };
  checkBox_->SetParent(this);
  checkBox_->SetCaption(u"");
  checkBox_->SetBounds(ScaleByDpi(4), ScaleByDpi(2), checkBox_->Height(), checkBox_->Height());
  checkBox_->OnClick = [this](rtl::TObject*) { CheckBoxClicked(); };
  // With no scaling and a check box 17 high, the box ends at 4 + 17 = 21 and the title starts at
  // 25. Hiding the box later does not move the title.
  TitleBorder()->SetLeft(static_cast<uint16_t>(checkBox_->BoundsRect().Right + ScaleByDpi(4)));
  SetRollUpGlyph(false);
  Resize();
}

// Sets only the top and the size and keeps the old left, so Resize has to follow to move the
// button to the right edge.
void TXGroupToolPanel::PlaceRollButton() {
  const int size = ScaleByDpi(17);
  rollButton_->SetBounds(rollButton_->Left(), ScaleByDpi(2), size, size);
}

// The panel hands the same value back to the header; if that raises another click, the panel's
// test for an unchanged value ends the round.
void TXGroupToolPanel::CheckBoxClicked() {
  if (TXCustomGroupPanel* panel = GroupPanel()) panel->SetChecked(checkBox_->Checked());
}

void TXGroupToolPanel::SetChecked(bool value) { checkBox_->SetChecked(value); }

void TXGroupToolPanel::SetShowCheckBox(bool value) { checkBox_->SetVisible(value); }

void TXGroupToolPanel::SetRollUpGlyph(bool rolledUp) {
  rollButton_->SetGlyph(rolledUp ? ArrowDownBitmap() : ArrowUpBitmap());
}

// With a width of 200, a button 17 wide and a top of 2, the left is 181, which leaves 2 free at
// the right.
void TXGroupToolPanel::Resize() { rollButton_->SetLeft(Width() - rollButton_->Width() - rollButton_->Top()); }

void TXGroupToolPanel::Loaded() {
  TXCustomGroupToolPanel::Loaded();
  PlaceRollButton();
  Resize();
}

// ---- Group panels ----------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXCustomGroupPanel) {}

TXCustomGroupPanel::TXCustomGroupPanel(rtl::TComponent* owner) : ui::TPanel(owner) { fullHeight_ = Height(); }

// Pushes the flags once, since later the setters tell the header only about changes. The header
// must be owned by this panel, or GroupPanel() will not find it.
void TXCustomGroupPanel::AttachHeader(TXCustomGroupToolPanel* header) {
  header_ = header;
  header->SetParent(this);
  header->SetChecked(checked_);
  header->SetShowCheckBox(showCheckBox_);
  header->SetRollUpGlyph(rollUpState_);
  PlaceHeader();
}

void TXCustomGroupPanel::PlaceHeader() {
  TXCustomGroupToolPanel* header = Header();
  if (!header) return;
  header->SetBounds(0, 0, Width(), header->Height());
  header->Resize();
}

// While rolled up, the value is only kept for the next roll down; while rolled down, it becomes
// the height at once.
void TXCustomGroupPanel::SetFullHeight(int32_t value) {
  fullHeight_ = value;
  if (!rollUpState_) SetHeight(value);
}

void TXCustomGroupPanel::SetContentHeight(int32_t value) { SetFullHeight(value + HeaderHeight()); }

void TXCustomGroupPanel::SetRollUpState(bool value) {
  if (value == rollUpState_) return;
  // The flag must change before the height: Resized copies the height to fullHeight_ while the
  // flag is false, so rolling up would otherwise lose the full height. A panel 121 high with a
  // header of 21 keeps 121, shrinks to 21 and returns to 121.
  rollUpState_ = value;
  if (TXCustomGroupToolPanel* header = Header()) header->SetRollUpGlyph(value);
  if (value) {
    fullHeight_ = Height();
    SetHeight(HeaderHeight());
  } else {
    SetHeight(fullHeight_);
  }
  Fire(onRollUpChanged_);
}

void TXCustomGroupPanel::SetChecked(bool value) {
  if (value == checked_) return;
  checked_ = value;
  if (TXCustomGroupToolPanel* header = Header()) header->SetChecked(value);
  Fire(onCheckChanged_);
}

void TXCustomGroupPanel::SetShowCheckBox(bool value) {
  if (value == showCheckBox_) return;
  showCheckBox_ = value;
  if (TXCustomGroupToolPanel* header = Header()) header->SetShowCheckBox(value);
}

// Changes this panel alone; where just one panel may be selected, the OnSelect handler has to
// deselect the others.
void TXCustomGroupPanel::SetSelected(bool value) {
  if (value == selected_) return;
  selected_ = value;
  Fire(value ? onSelect_ : onDeselect_);
}

void TXCustomGroupPanel::SetBounds(int left, int top, int width, int height) {
  ui::TPanel::SetBounds(left, top, width, std::max(height, HeaderHeight()));
}

void TXCustomGroupPanel::Resized() {
  ui::TPanel::Resized();
  if (!rollUpState_) fullHeight_ = Height();
  PlaceHeader();
}

RTL_DEFINE_CLASS(TXGroupPanel) {
  b.Integer(u"FullHeight", &TXGroupPanel::FullHeight, &TXGroupPanel::SetFullHeight);
  b.Boolean(u"RollUpState", &TXGroupPanel::RollUpState, &TXGroupPanel::SetRollUpState, false);
  b.Boolean(u"Checked", &TXGroupPanel::Checked, &TXGroupPanel::SetChecked, false);
  b.Boolean(u"ShowCheckBox", &TXGroupPanel::ShowCheckBox, &TXGroupPanel::SetShowCheckBox, false);
  b.Event(u"OnSelect", &TXGroupPanel::OnSelect, &TXGroupPanel::SetOnSelect);
  b.Event(u"OnDeselect", &TXGroupPanel::OnDeselect, &TXGroupPanel::SetOnDeselect);
  b.Event(u"OnCheckChanged", &TXGroupPanel::OnCheckChanged, &TXGroupPanel::SetOnCheckChanged);
  b.Event(u"OnRollUpChanged", &TXGroupPanel::OnRollUpChanged, &TXGroupPanel::SetOnRollUpChanged);
  b.Object(u"ToolPanel", &TXGroupPanel::ToolPanel, nullptr);
}

TXGroupPanel::TXGroupPanel(rtl::TComponent* owner) : TXCustomGroupPanel(owner) {
  // ToolPanel() casts Header() without a check, so the header attached here must be a
  // TXGroupToolPanel.
  AttachHeader(rtl::New<TXGroupToolPanel>(this));
}

RTL_DEFINE_CLASS(TXIGroupPanel) {}

TXIGroupPanel::TXIGroupPanel(rtl::TComponent* owner) : TXGroupPanel(owner) {
  SetParentBackground(false);
  SetBevelInner(ui::bvNone);
  SetBevelOuter(ui::bvNone);
  ToolPanel()->SetTransparent(false);
}

RTL_DEFINE_CLASS(TXISingleGroupPanel) {}

TXISingleGroupPanel::TXISingleGroupPanel(rtl::TComponent* owner) : TXIGroupPanel(owner) {
  // HeaderHeight() is then 0, so SetContentHeight(100) asks for a full height of exactly 100.
  ToolPanel()->SetHeight(0);
}

void RegisterGroupPanelClasses() {
  rtl::RegisterClasses({&TXCustomGroupToolPanel::StaticClass(), &TXGroupToolPanel::StaticClass(),
                        &TXCustomGroupPanel::StaticClass(), &TXGroupPanel::StaticClass(),
                        &TXIGroupPanel::StaticClass(), &TXISingleGroupPanel::StaticClass()});
}

}  // namespace vl
