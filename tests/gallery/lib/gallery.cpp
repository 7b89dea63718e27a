#include "tests/gallery/lib/gallery.h"

#include "framework/visual/buttons.h"
#include "framework/visual/panels.h"
#include "platform/ui/stdctrls/labels.h"

namespace zt::gallery {

namespace {
constexpr int kColumn = 110, kLeft = 12, kRowHeight = 30;
}  // namespace

TGallery::TGallery() : form_(rtl::New<ui::TForm>(nullptr)) {
  form_->SetCaption(u"Control gallery");
  form_->SetBorderStyle(ui::bsSingle);
  form_->SetColor(ui::clBtnFace);
  form_->SetClientSize(720, 560);
  int top = 8;
  AddButtons(top);
  top += 2 * kRowHeight + 10;
  AddCheckBoxes(top);
  top += 3 * kRowHeight + 10;
  AddPanels(top);
}

TGallery::~TGallery() { rtl::Free(form_); }

ui::TControl* TGallery::Find(const std::string& name) const {
  for (const TGalleryItem& item : items_)
    if (item.Name == name) return item.Control;
  return nullptr;
}

ui::TRect TGallery::ClientBounds(const ui::TControl* control) {
  ui::TRect r = control->BoundsRect();
  for (const ui::TWinControl* p = control->Parent(); p && p->Parent(); p = p->Parent()) {
    const ui::TPoint o{p->Left() + p->ClientOffset().X, p->Top() + p->ClientOffset().Y};
    r = {r.Left + o.X, r.Top + o.Y, r.Right + o.X, r.Bottom + o.Y};
  }
  return r;
}

template <class T>
T* TGallery::Add(const std::string& name, ui::TWinControl* parent, int left, int top, int width, int height) {
  T* c = rtl::New<T>(form_);
  c->SetBounds(left, top, width, height);
  c->SetParent(parent);
  items_.push_back({name, c});
  return c;
}

void TGallery::AddSection(const char16_t* title, int top) {
  auto* label = rtl::New<ui::TLabel>(form_);
  label->SetCaption(title);
  label->SetLeft(kLeft);
  label->SetTop(top);
  label->SetParent(form_);
}

void TGallery::AddButtons(int top) {
  AddSection(u"Buttons", top);
  top += 18;
  const struct {
    const char* name;
    const char16_t* caption;
  } buttons[] = {{"button.normal", u"&Normal"},    {"button.default", u"Default"},
                 {"button.disabled", u"Disabled"}, {"button.focused", u"Focused"},
                 {"button.hot", u"Hot"},           {"button.pressed", u"Pressed"}};
  int left = kLeft;
  for (const auto& b : buttons) {
    auto* button = Add<vl::TXButton>(b.name, form_, left, top, 90, 25);
    button->SetCaption(b.caption);
    left += kColumn;
  }
  static_cast<vl::TXButton*>(Find("button.default"))->SetDefault(true);
  Find("button.disabled")->SetEnabled(false);
}

void TGallery::AddCheckBoxes(int top) {
  AddSection(u"Check boxes", top);
  top += 18;
  const struct {
    const char* name;
    const char16_t* caption;
    ui::TCheckBoxState state;
    bool enabled;
  } boxes[] = {{"checkbox.unchecked", u"Unchecked", ui::cbUnchecked, true},
               {"checkbox.checked", u"Checked", ui::cbChecked, true},
               {"checkbox.mixed", u"Mixed", ui::cbGrayed, true},
               {"checkbox.disabled", u"Disabled", ui::cbChecked, false},
               {"checkbox.hot", u"Hot", ui::cbUnchecked, true},
               {"checkbox.focused", u"Focused", ui::cbChecked, true}};
  int left = kLeft;
  for (const auto& b : boxes) {
    auto* box = Add<vl::TXCheckBox>(b.name, form_, left, top, 100, 20);
    box->SetCaption(b.caption);
    box->SetAllowGrayed(b.state == ui::cbGrayed);
    box->SetState(b.state);
    box->SetEnabled(b.enabled);
    left += kColumn;
  }
  // The focus rests on a check box, so that the default button shows as such.
  form_->SetActiveControl(static_cast<ui::TWinControl*>(Find("checkbox.focused")));
  top += kRowHeight;
  left = kLeft;
  auto* right = Add<vl::TXCheckBox>("checkbox.captionleft", form_, left, top, 100, 20);
  right->SetCaption(u"Caption left");
  right->SetAlignment(ui::taLeftJustify);
  right->SetChecked(true);
}

void TGallery::AddPanels(int top) {
  AddSection(u"Panels", top);
  top += 18;
  auto* raised = Add<vl::TXPanel>("panel.raised", form_, kLeft, top, 150, 50);
  raised->SetCaption(u"Raised");
  auto* lowered = Add<vl::TXPanel>("panel.lowered", form_, kLeft + 160, top, 150, 50);
  lowered->SetCaption(u"Lowered");
  lowered->SetBevelOuter(ui::bvLowered);
  auto* coloured = Add<vl::TXPanel>("panel.coloured", form_, kLeft + 320, top, 150, 50);
  coloured->SetCaption(u"White, framed");
  coloured->SetColor(ui::clWhite);
  coloured->SetBevelInner(ui::bvLowered);
  coloured->SetBorderWidth(2);
}

}  // namespace zt::gallery
