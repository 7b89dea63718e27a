/*
 * Builds one form that shows the library's controls side by side, section under section, and keeps
 * a list of them by name. The constructor loads the English texts, creates the form and calls the
 * section methods with a running top; each method places a title and then its controls. Controls
 * made through Add are owned by the form and entered in items_, where Find and the gallery test
 * look them up. States that need the pointer are not set here: those controls are plain ones that
 * the test points at or presses.
 */
#include "tests/gallery/lib/gallery.h"

#include "framework/visual/buttons.h"
#include "framework/visual/commandframes.h"
#include "framework/visual/grouppanels.h"
#include "framework/visual/imagecontrols.h"
#include "framework/visual/labels.h"
#include "framework/visual/panels.h"
#include "framework/visual/progress.h"
#include "framework/visual/skinpanels.h"
#include "framework/visual/skins.h"
#include "platform/ui/stdctrls/labels.h"
#include "tests/support/english.h"

namespace zt::gallery {

namespace {
// The column step leaves a gap of 20 beside a button 90 wide and of 10 beside a check box 100
// wide.
constexpr int kColumn = 110, kLeft = 12, kRowHeight = 30;
}  // namespace

// The order matters: the texts are loaded before the controls exist, and the form is created
// before the section methods, which use it as owner and parent.
TGallery::TGallery() {
  // The program's English texts, for the command frame's buttons.
  wizard_ = vl::test::LoadEnglish(nullptr);
  form_ = rtl::New<ui::TForm>(nullptr);

  form_->SetCaption(u"Control gallery");
  form_->SetBorderStyle(ui::bsSingle);
  form_->SetColor(ui::clBtnFace);
  // The widest row is that of the group boxes, whose scroll box ends at 652 + 180 = 832; the
  // lowest placed controls are the images, ending at 690.
  form_->SetClientSize(900, 790);
  // Sections take top by value, so the spacing is kept here alone. The sections start at 8, 72,
  // 162, 226, 306, 416, 496 and 616; a section that grows needs a larger step after it, or the
  // next one overlaps it.
  int top = 8;
  AddButtons(top);
  top += 2 * kRowHeight + 4;
  AddCheckBoxes(top);
  top += 3 * kRowHeight;
  AddLabels(top);
  top += 2 * kRowHeight + 4;
  AddPanels(top);
  top += 80;
  AddGroupBoxes(top);
  top += 110;
  AddSkinPanels(top);
  top += 80;
  AddGroupPanels(top);
  top += 120;
  AddProgressAndImages(top);
  AddCommandFrame();
}

TGallery::~TGallery() {
  // The form takes the controls it owns with it, and goes before the texts that were loaded ahead
  // of it. The pointers in items_ are not to be used after this.
  rtl::Free(form_);
  rtl::Free(wizard_);
}

// Compares whole names, case included, and returns the first match. The callers in this file use
// the result unchecked, so a name changed in a table must be changed there too.
ui::TControl* TGallery::Find(const std::string& name) const {
  for (const TGalleryItem& item : items_)
    if (item.Name == name) return item.Control;
  return nullptr;
}

template <class T>
T* TGallery::Add(const std::string& name, ui::TWinControl* parent, int left, int top, int width, int height) {
  // The form is the owner whatever the parent is, so freeing the form frees the control; the
  // parent decides where it appears and what left and top are measured from.
  T* c = rtl::New<T>(form_);
  c->SetBounds(left, top, width, height);
  c->SetParent(parent);
  // Entering the control here makes the test check that it paints. Names should be unique, as Find
  // stops at the first.
  items_.push_back({name, c});
  return c;
}

// Titles bypass Add and so stay out of Items(). The callers add 18 to top afterwards to start
// their controls below the title.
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
  // The names are the keys for Find. Focused, hot and pressed get no special setting; the test
  // brings those states about.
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
  // The cast holds because the loop above created that entry as a TXButton.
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
    // Grayed is allowed just for the box that shows the mixed state, and before that state is set.
    box->SetAllowGrayed(b.state == ui::cbGrayed);
    box->SetState(b.state);
    box->SetEnabled(b.enabled);
    left += kColumn;
  }
  // The focus rests on a check box, so that the default button shows as such.
  form_->SetActiveControl(static_cast<ui::TWinControl*>(Find("checkbox.focused")));
  top += kRowHeight;
  left = kLeft;
  // It has a second row to itself, since the six boxes above already reach 12 + 5 * 110 + 100 =
  // 662. Its bottom at 68 below the section start fits in the 90 the constructor allows.
  auto* right = Add<vl::TXCheckBox>("checkbox.captionleft", form_, left, top, 100, 20);
  right->SetCaption(u"Caption left");
  right->SetAlignment(ui::taLeftJustify);
  right->SetChecked(true);
}

void TGallery::AddPanels(int top) {
  AddSection(u"Panels", top);
  top += 18;
  // No bevel is set on this one, so it shows the class's own default, against which the other two
  // can be compared.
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

void TGallery::AddLabels(int top) {
  AddSection(u"Labels", top);
  top += 18;
  auto label = [&](const std::string& name, const char16_t* caption, int left, ui::TWinControl* parent) {
    // Width and height are 0 because the label takes its size from the caption.
    auto* l = Add<vl::TXLabel>(name, parent, left, top, 0, 0);
    l->SetCaption(caption);
    l->SetLeft(left);
    // Add was given the form's top, which is wrong inside another parent. The glowing label would
    // sit at 180 in a ground only 30 high; 8 puts it within.
    l->SetTop(parent == form_ ? top : 8);
    return l;
  };
  label("label.normal", u"A plain label", kLeft, form_);
  label("label.disabled", u"Disabled label", kLeft + kColumn, form_)->SetEnabled(false);
  auto* cut = label("label.ellipsis", u"A caption far too long for its place", kLeft + 2 * kColumn, form_);
  // Automatic sizing goes off first, or the label would keep the full width of its caption and
  // have nothing to shorten.
  cut->SetAutoSize(false);
  cut->SetBounds(cut->Left(), cut->Top(), 100, 16);
  cut->SetEllipsis(vl::xepEndEllipsis);
  auto* link = Add<vl::TXLinkLabel>("link.normal", form_, kLeft + 3 * kColumn, top, 0, 0);
  link->SetCaption(u"A link");
  link->SetLink(u"https://www.example.com/");
  auto* hot = Add<vl::TXLinkLabel>("link.hot", form_, kLeft + 4 * kColumn, top, 0, 0);
  hot->SetCaption(u"Link, pointed at");
  hot->SetLink(u"https://www.example.com/");
  // A glowing caption on a dark ground.
  auto* dark = Add<vl::TXPanel>("label.glowground", form_, kLeft + 5 * kColumn + 20, top - 6, 150, 30);
  dark->SetColor(0x604020);
  dark->SetBevelOuter(ui::bvNone);
  auto* glow = label("label.glow", u"Glowing label", 20, dark);
  glow->SetGlowSize(2);
}

void TGallery::AddGroupBoxes(int top) {
  AddSection(u"Group boxes", top);
  top += 18;
  const struct {
    const char* name;
    const char16_t* caption;
    vl::TXFrameStyle style;
    bool enabled;
  } boxes[] = {{"groupbox.frame", u"&Frame", vl::xfsGroupBox, true},
               {"groupbox.divider", u"Divider", vl::xfsDivider, true},
               {"groupbox.none", u"None", vl::xfsNone, true},
               {"groupbox.disabled", u"Disabled", vl::xfsGroupBox, false}};
  int left = kLeft;
  for (const auto& b : boxes) {
    auto* box = Add<vl::TXGroupBox>(b.name, form_, left, top, 150, 80);
    box->SetCaption(b.caption);
    box->SetFrameStyle(b.style);
    box->SetEnabled(b.enabled);
    // This check box is created without Add: it is content of the group box, not an exhibit, so it
    // has no name and is not in Items(). Its bounds are relative to the box.
    auto* inside = rtl::New<vl::TXCheckBox>(form_);
    inside->SetCaption(u"Inside");
    inside->SetBounds(10, 10, 100, 20);
    inside->SetParent(box);
    inside->SetEnabled(b.enabled);
    left += 160;
  }
  auto* scroll = Add<vl::TXScrollBox>("scrollbox", form_, left, top, 180, 80);
  // The last row starts at 4 + 20 * 7 = 144, well beyond the box's height of 80, so there is
  // something to scroll.
  for (int i = 0; i < 8; ++i) {
    auto* row = rtl::New<vl::TXLabel>(form_);
    row->SetCaption(u"Row " + rtl::IntToStr(i + 1) + u" of the scroll box");
    row->SetLeft(6);
    row->SetTop(4 + 20 * i);
    row->SetParent(scroll);
  }
}

void TGallery::AddSkinPanels(int top) {
  AddSection(u"Skin panels", top);
  top += 18;
  const struct {
    const char* name;
    const char16_t* caption;
    ui::TBevelShape shape;
    ui::TBevelCut cut;
  } panels[] = {{"skinpanel.box", u"Box, lowered", ui::bsBox, ui::bvLowered},
                {"skinpanel.frame", u"Frame", ui::bsFrame, ui::bvRaised},
                {"skinpanel.topline", u"Top line", ui::bsTopLine, ui::bvLowered},
                {"skinpanel.bottomline", u"Bottom line", ui::bsBottomLine, ui::bvRaised}};
  int left = kLeft;
  for (const auto& p : panels) {
    auto* panel = Add<vl::TXSkinPanel>(p.name, form_, left, top, 150, 50);
    panel->SetCaption(p.caption);
    panel->SetBevelShape(p.shape);
    panel->SetBevelStyle(p.cut);
    // The outer and inner bevels follow from the shape, not from the table's cut. A frame is
    // raised outside and lowered inside, a box is only lowered, and the two line shapes have no
    // panel bevel that would hide the line.
    panel->SetBevelOuter(p.shape == ui::bsBox     ? ui::bvLowered
                         : p.shape == ui::bsFrame ? ui::bvRaised
                                                  : ui::bvNone);
    panel->SetBevelInner(p.shape == ui::bsFrame ? ui::bvLowered : ui::bvNone);
    panel->TitleBorder()->SetLeft(8);
    panel->SetAlignment(ui::taLeftJustify);
    left += 160;
  }
}

void TGallery::AddGroupPanels(int top) {
  AddSection(u"Group panels", top);
  top += 18;
  auto* open = Add<vl::TXGroupPanel>("grouppanel.open", form_, kLeft, top, 250, 90);
  // The caption belongs to the tool panel, which is the group panel's header.
  open->ToolPanel()->SetCaption(u"Rolled down, checked");
  open->SetShowCheckBox(true);
  open->SetChecked(true);
  auto* content = rtl::New<vl::TXLabel>(form_);
  content->SetCaption(u"What the panel holds");
  content->SetLeft(10);
  content->SetTop(40);
  content->SetParent(open);
  auto* closed = Add<vl::TXGroupPanel>("grouppanel.collapsed", form_, kLeft + 270, top, 250, 90);
  closed->ToolPanel()->SetCaption(u"Rolled up");
  // The panel is created 90 high like its neighbour; the test expects rolling up to leave just the
  // header height.
  closed->SetRollUpState(true);
}

void TGallery::AddProgressAndImages(int top) {
  AddSection(u"Progress bars and images", top);
  top += 18;
  auto* bar = Add<vl::TXProgressBar>("progress.normal", form_, kLeft, top, 200, 18);
  // The test relies on this value: it wants the bar filled up to 38 percent of its width and empty
  // from 45 percent on.
  bar->SetPosition(40);
  auto* marquee = Add<vl::TXProgressBar>("progress.marquee", form_, kLeft, top + 30, 200, 18);
  marquee->SetStyle(ui::pbstMarquee);
  const struct {
    const char* name;
    vl::TXImagePosition position;
    ui::TBevelCut bevel, imageBevel;
  } images[] = {{"image.default", vl::ipDefault, ui::bvNone, ui::bvNone},
                {"image.bestfit", vl::ipBestFit, ui::bvLowered, ui::bvRaised},
                {"image.stretch", vl::ipStretch, ui::bvRaised, ui::bvNone}};
  // Starts at 242, clear of the bars, which end at 212.
  int left = kLeft + 230;
  for (const auto& i : images) {
    auto* image = Add<vl::TXImage>(i.name, form_, left, top, 70, 56);
    image->SetIconSize(48);
    image->SetPosition(i.position);
    image->SetBevelStyle(i.bevel);
    image->SetImageBevelStyle(i.imageBevel);
    image->SetResample(true);
    // All three show the same picture, so they differ only by position and bevels.
    image->SelectImage(vl::GetInfoImages());
    left += 80;
  }
}

void TGallery::AddCommandFrame() {
  auto* frame = rtl::New<vl::TXCmdYesNo>(form_);
  frame->SetParent(form_);
  frame->SetDefaultButton(6);
  // The frame is given no bounds, so it does not go through Add and has to be entered in the list
  // by hand.
  items_.push_back({"commandframe", frame});
}

}  // namespace zt::gallery
