/*
 * Checks the window frame a form gets when its own skin names a style other than the active one.
 * The fixture installs a style manager with two made-up styles whose border widths, caption
 * heights and colours differ, so an offset or a pixel tells which style was used. A message to a
 * form reaches the style engine, which makes the form's hook on demand and lets it answer; the
 * tests then read the outcome from the form, from a bitmap of the frame or from the hook itself.
 * Manager, skin list and hook registry are shared by the whole process, so whatever a test changes
 * there has to be put back.
 */
#include <gtest/gtest.h>

#include <QMenu>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/visual/formstylehook.h"
#include "framework/visual/visualforms.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/loop.h"

namespace vl {
namespace {

// A style with its own frame colours and metrics, which hands messages to the engine.
class TTestStyle : public ui::TCustomStyleServices {
 public:
  TTestStyle(const char16_t* name, ui::TColor caption, ui::TColor frame, int border, int caption_height)
      : name_(name), caption_(caption), frame_(frame), border_(border), captionHeight_(caption_height) {}
  rtl::String Name() const override { return name_; }
  bool IsSystemStyle() const override { return false; }
  bool HandlesMessages() const override { return true; }
  bool Enabled() const override { return enabled; }
  bool GetElementColor(const ui::TElementDetails& d, ui::TElementColor which,
                       ui::TColor& color) const override {
    // Just the fill colour of the window's caption and frame parts is replaced. Another element,
    // part or colour kind falls through to the base class, so a colour outside these two groups
    // says nothing about the test style.
    if (d.Element == ui::TThemedElement::Window && which == ui::ecFillColor) {
      if (d.Part == ui::WP_CAPTION || d.Part == ui::WP_SMALLCAPTION) {
        color = caption_;
        return true;
      }
      if (d.Part == ui::WP_FRAMELEFT || d.Part == ui::WP_FRAMERIGHT || d.Part == ui::WP_FRAMEBOTTOM) {
        color = frame_;
        return true;
      }
    }
    return ui::TCustomStyleServices::GetElementColor(d, which, color);
  }
  ui::TSize GetElementSize(const ui::TElementDetails& d) const override {
    // The side borders give a width, the caption and the bottom border a height, and the other
    // dimension stays 0. Amber thus answers {4, 0} for its left border, {0, 24} for its caption
    // and {0, 4} for its bottom.
    if (d.Element == ui::TThemedElement::Window) {
      if (d.Part == ui::WP_CAPTION) return {0, captionHeight_};
      if (d.Part == ui::WP_FRAMELEFT || d.Part == ui::WP_FRAMERIGHT) return {border_, 0};
      if (d.Part == ui::WP_FRAMEBOTTOM) return {0, border_};
    }
    return ui::TCustomStyleServices::GetElementSize(d);
  }
  bool GetElementRegion(const ui::TElementDetails&, const ui::TRect& rect,
                        ui::TRegion& region) const override {
    // Counted before the shaped test, so a request that is refused counts as well. Tests can
    // therefore compare the counter before and after a step to see whether a region was asked for.
    ++regionCalls;
    if (!shaped) return false;
    // Three columns are cut from the left and the right while the height stays: a rect from 0 to
    // 300 gives a region from 3 to 297.
    region = ui::TRegion::FromRects({{rect.Left + 3, rect.Top, rect.Right - 3, rect.Bottom}}, rect);
    return true;
  }

  bool enabled = true;
  bool shaped = false;
  // Mutable because the region is asked for through a const method.
  mutable int regionCalls = 0;

 private:
  rtl::String name_;
  ui::TColor caption_, frame_;
  int border_, captionHeight_;
};

// Makes a control's hook on the control's first message, as a style engine does, and asks it first.
class THookEngine : public ui::TStyleEngine {
 public:
  // Keyed by the control's address and owner of the hooks. Nothing here follows a control's
  // destruction, so entries stay until the map is cleared by a test or by the fixture's
  // destructor.
  std::map<ui::TControl*, std::unique_ptr<ui::TStyleHook>> hooks;
  // The hook's answer is passed straight back, so false means the message was not handled here.
  // The default window procedure in the third argument is not used.
  bool HandleMessage(ui::TControl* control, ui::TMessage& m, const ui::TWndMethod&) override {
    auto it = hooks.find(control);
    if (it == hooks.end()) {
      auto* windowed = dynamic_cast<ui::TWinControl*>(control);
      ui::TStyleHookFactory factory = ui::FindStyleHook(control->ClassName());
      // Without a registered factory or a windowed control nothing is stored, and the message is
      // reported as unhandled. The next message looks the factory up again, so a class registered
      // later still gets its hook.
      if (!factory || !windowed) return false;
      it = hooks.emplace(control, factory(windowed)).first;
    }
    return it->second->HandleMessage(m);
  }
  // Gives null for a control that has no hook yet and for one whose hook is of another class,
  // which is why the tests assert on the result before using it.
  TXFormStyleHook* HookOf(ui::TControl* control) {
    auto it = hooks.find(control);
    return it == hooks.end() ? nullptr : dynamic_cast<TXFormStyleHook*>(it->second.get());
  }
};

constexpr ui::TColor kAmberCaption = ui::RGB(255, 191, 0), kAmberFrame = ui::RGB(200, 120, 0),
                     kTealCaption = ui::RGB(0, 128, 128), kTealFrame = ui::RGB(0, 80, 80);

class TTwoStyles : public ui::TStyleManager {
 public:
  TTestStyle amber{u"Amber", kAmberCaption, kAmberFrame, 4, 24};
  TTestStyle teal{u"Teal", kTealCaption, kTealFrame, 7, 32};
  THookEngine engine;
  ui::TCustomStyleServices* Style(rtl::StringView name) override {
    if (name == u"Amber") return &amber;
    if (name == u"Teal") return &teal;
    return name == u"Windows" ? &ui::SystemStyle() : nullptr;
  }
  // The system style stays the active one in every test here, so amber or teal can reach a form
  // through its skin alone.
  ui::TCustomStyleServices* ActiveStyle() override { return &ui::SystemStyle(); }
  bool EngineIsBase() override { return false; }
  ui::TStyleEngine* Engine() override { return &engine; }
};

class FormStyleHook : public ::testing::Test {
 protected:
  FormStyleHook() {
    ui::SetStyleManager(&manager);
    // Each skin carries the same text as its style name and as its own name, so a form that sets
    // the skin name Amber ends up with the style Amber. The skin list is given a plain pointer
    // while the fixture's vector keeps the ownership.
    for (const char16_t* name : {u"Amber", u"Teal"}) {
      auto skin = rtl::MakeOwned<TXStyleSkin>(nullptr);
      skin->SetStyleName(name);
      skin->SetSkinName(name);
      SkinEngine()->Skins()->Add(skin.get());
      skins.push_back(std::move(skin));
    }
  }
  ~FormStyleHook() override {
    // Hooks go first, while the skins and the style manager they work with still exist, then the
    // skins, and the manager is uninstalled last. The manager is a member, so the global pointer
    // to it must be cleared before it is destroyed.
    manager.engine.hooks.clear();
    skins.clear();
    ui::SetStyleManager(nullptr);
  }

  // A shown-size form of the family whose skin names the style, with its window made.
  rtl::Owned<TXCustomForm> MakeForm(const char16_t* skinName, ui::TFormBorderStyle border = ui::bsSizeable) {
    auto form = rtl::MakeOwned<TXCustomForm>(nullptr);
    form->SetBorderStyle(border);
    form->SetBounds(100, 100, 300, 200);
    form->SetCaption(u"Styled");
    // The skin is named before the window is made, so that the window's first messages already
    // find the style and the hook is created for it. The frame change that follows has the frame
    // worked out again with border, caption and skin all in place.
    form->Skin()->SetSkinName(skinName);
    form->HandleNeeded();
    form->FrameChanged();
    return form;
  }

  // The form's frame painted through its window procedure, as the window paints it.
  static rtl::Owned<ui::TBitmap> PaintFrame(ui::TCustomForm* form) {
    auto bitmap = rtl::MakeOwned<ui::TBitmap>();
    bitmap->SetSize(form->Width(), form->Height());
    // Fuchsia belongs to neither test style, so a pixel that still has it after the paint message
    // was not touched by the frame painting.
    bitmap->Canvas()->Brush()->SetColor(ui::clFuchsia);
    bitmap->Canvas()->FillRect({0, 0, form->Width(), form->Height()});
    // The canvas travels as a pointer in WParam, so the frame lands in the bitmap instead of on
    // the screen. The bitmap has the size of the whole window, and its pixel (0, 0) is the
    // window's corner, not the client area's.
    form->Perform(ui::WM_NCPAINT, reinterpret_cast<ui::WPARAM>(bitmap->Canvas()), 0);
    return bitmap;
  }

  TTwoStyles manager;
  std::vector<rtl::Owned<TXStyleSkin>> skins;
};

TEST_F(FormStyleHook, IsRegisteredForTheFormsAndMadeOnlyForAStyleThatHandlesMessages) {
  ui::TStyleHookFactory factory = ui::FindStyleHook(u"TXCustomForm");
  ASSERT_TRUE(factory);
  auto system = MakeForm(u"");
  // The system style hands no message to the engine: no hook, and the form keeps the desktop's frame.
  system->Show();
  // Lets the messages of showing the form run to their end, so that a hook made late would be in
  // the map by the time it is checked.
  ui::RunUntilIdle();
  PaintFrame(system.get());
  EXPECT_EQ(system->ClientOffset(), (ui::TPoint{0, 0}));
  EXPECT_TRUE(system->CaptionStyle());
  EXPECT_TRUE(manager.engine.hooks.empty());

  auto styled = MakeForm(u"Amber");
  ASSERT_NE(manager.engine.HookOf(styled.get()), nullptr);
  EXPECT_EQ(manager.engine.HookOf(styled.get())->OwnerSkin(), styled->Skin());
  // The system form is still alive here, so a count of one also shows that it gained no hook in
  // the meantime.
  EXPECT_EQ(manager.engine.hooks.size(), 1u);

  // The registry outlives this test, and later tests need the class registered again. The check in
  // between is an EXPECT, which does not leave the test on failure, so the registration is reached
  // either way.
  FinalizeFormStyleHook();
  EXPECT_FALSE(ui::FindStyleHook(u"TXCustomForm"));
  RegisterFormStyleHook();
}

TEST_F(FormStyleHook, TwoFormsWearTheStylesTheirOwnSkinsName) {
  auto amber = MakeForm(u"Amber");
  auto teal = MakeForm(u"Teal");
  // The client area lies inside each style's own border and caption.
  EXPECT_EQ(amber->ClientOffset(), (ui::TPoint{4, 24}));
  // The border counts on both sides of the width but only below the height, as the caption takes
  // the top: 300 - 8 = 292 and 200 - 24 - 4 = 172 for Amber, 200 - 32 - 7 = 161 for Teal.
  EXPECT_EQ(amber->ClientWidth(), 300 - 2 * 4);
  EXPECT_EQ(amber->ClientHeight(), 200 - 24 - 4);
  EXPECT_EQ(teal->ClientOffset(), (ui::TPoint{7, 32}));
  EXPECT_EQ(teal->ClientHeight(), 200 - 32 - 7);

  auto a = PaintFrame(amber.get());
  auto t = PaintFrame(teal.get());
  // Left of the caption's text, on the left border, on the bottom border.
  EXPECT_EQ(a->Canvas()->Pixel(150, 1), kAmberCaption);
  EXPECT_EQ(a->Canvas()->Pixel(1, 100), kAmberFrame);
  EXPECT_EQ(a->Canvas()->Pixel(150, 198), kAmberFrame);
  EXPECT_EQ(t->Canvas()->Pixel(150, 1), kTealCaption);
  // Column 5 is inside Teal's 7 pixel border but would lie past Amber's 4. Row 195 likewise
  // belongs to a bottom border of 7, which covers 193 to 199, and not to one of 4, so the width is
  // tested along with the colour.
  EXPECT_EQ(t->Canvas()->Pixel(5, 100), kTealFrame);
  EXPECT_EQ(t->Canvas()->Pixel(150, 195), kTealFrame);
  // The client area is left to the client's painting.
  EXPECT_EQ(a->Canvas()->Pixel(150, 100), ui::ColorToRGB(ui::clFuchsia));

  // Caption text in the caption, buttons at its right.
  TXFormStyleHook* hook = manager.engine.HookOf(amber.get());
  ASSERT_NE(hook, nullptr);
  const ui::TRect close = hook->ButtonRect(TXFormStyleHook::TCaptionButton::Close);
  // The close button ends 2 pixels before the right border begins: 300 - 4 - 2 = 294, in window
  // coordinates.
  EXPECT_EQ(close.Right, 300 - 4 - 2);
  EXPECT_LT(hook->ButtonRect(TXFormStyleHook::TCaptionButton::Maximize).Right, close.Left);
}

TEST_F(FormStyleHook, TheBorderIsTheStylesEvenWhenTheStyleElementsLeaveItOut) {
  auto form = rtl::MakeOwned<TXCustomForm>(nullptr);
  form->SetStyleElements({});
  form->SetBounds(0, 0, 200, 120);
  // The platform's own hook leaves the frame and the background alone without those elements.
  ui::TStyleHook generic(form.get());
  EXPECT_FALSE(generic.OverridePaintNC());
  EXPECT_FALSE(generic.OverrideEraseBkgnd());
  form->Skin()->SetSkinName(u"Teal");
  form->HandleNeeded();
  form->FrameChanged();
  TXFormStyleHook* hook = manager.engine.HookOf(form.get());
  ASSERT_NE(hook, nullptr);
  EXPECT_TRUE(hook->OverridePaintNC());
  EXPECT_TRUE(hook->OverrideEraseBkgnd());
  EXPECT_EQ(form->ClientOffset(), (ui::TPoint{7, 32}));
  auto frame = PaintFrame(form.get());
  EXPECT_EQ(frame->Canvas()->Pixel(2, 60), kTealFrame);
  // Teal's right border covers columns 193 to 199 of the 200, so 2 and 197 sample both sides.
  EXPECT_EQ(frame->Canvas()->Pixel(197, 60), kTealFrame);
}

TEST_F(FormStyleHook, AnswersTheHitTestOfItsFrame) {
  auto form = MakeForm(u"Amber");
  // Both forms have the same bounds and the same style, so the button and icon places read from
  // the sizeable form's hook can be tried on the dialog, where the same points must count as plain
  // caption.
  auto dialog = MakeForm(u"Amber", ui::bsDialog);
  TXFormStyleHook* hook = manager.engine.HookOf(form.get());
  ASSERT_NE(hook, nullptr);
  const ui::TRect close = hook->ButtonRect(TXFormStyleHook::TCaptionButton::Close);
  const ui::TRect max = hook->ButtonRect(TXFormStyleHook::TCaptionButton::Maximize);
  const ui::TRect min = hook->ButtonRect(TXFormStyleHook::TCaptionButton::Minimize);
  struct Case {
    ui::TCustomForm* form;
    ui::TPoint window;
    ui::LRESULT want;
  };
  // Points are relative to the window's corner. With Amber's border of 4, (1, 1) is in the left
  // and top edges at once and (298, 198) in the right and bottom ones, which makes them corners.
  // Column 300 is the first one outside a window 300 wide.
  const Case cases[] = {
      {form.get(), {1, 1}, ui::HTTOPLEFT},
      {form.get(), {298, 198}, ui::HTBOTTOMRIGHT},
      {form.get(), {1, 100}, ui::HTLEFT},
      {form.get(), {150, 199}, ui::HTBOTTOM},
      {form.get(), {100, 12}, ui::HTCAPTION},
      {form.get(), {close.Left + 2, close.Top + 2}, ui::HTCLOSE},
      {form.get(), {max.Left + 2, max.Top + 2}, ui::HTMAXBUTTON},
      {form.get(), {min.Left + 2, min.Top + 2}, ui::HTMINBUTTON},
      {form.get(), {hook->IconRect().Left + 1, hook->IconRect().Top + 1}, ui::HTSYSMENU},
      {form.get(), {150, 100}, ui::HTCLIENT},
      {form.get(), {300, 100}, ui::HTNOWHERE},
      // A dialog is not sized by its border, and has neither icon nor minimise and maximise buttons.
      {dialog.get(), {1, 100}, ui::HTBORDER},
      {dialog.get(), {min.Left + 2, min.Top + 2}, ui::HTCAPTION},
      {dialog.get(), {hook->IconRect().Left + 1, hook->IconRect().Top + 1}, ui::HTCAPTION},
  };
  for (const Case& k : cases) {
    // The hit test message takes screen coordinates, so the form's position is added: (1, 100) on
    // a form at (100, 100) is sent as (101, 200).
    const ui::TPoint screen{k.form->Left() + k.window.X, k.form->Top() + k.window.Y};
    EXPECT_EQ(k.form->Perform(ui::WM_NCHITTEST, 0, ui::MakeLParam(screen.X, screen.Y)), k.want)
        << k.window.X << "," << k.window.Y;
  }
}

rtl::Owned<ui::TIcon> SolidIcon(ui::TColor color) {
  auto bitmap = rtl::MakeOwned<ui::TBitmap>();
  bitmap->SetSize(16, 16);
  bitmap->Canvas()->Brush()->SetColor(color);
  bitmap->Canvas()->FillRect({0, 0, 16, 16});
  auto icon = rtl::MakeOwned<ui::TIcon>();
  icon->SetImages({bitmap.get()});
  return icon;
}

TEST_F(FormStyleHook, TheCaptionIconIsTheFormsOwnElseTheSkinsApplication16) {
  const ui::TColor red = ui::RGB(220, 0, 0), blue = ui::RGB(0, 0, 220);
  struct Case {
    bool application16;  // the skin has the picture
    bool ownIcon;
    ui::TColor want;
  };
  const Case cases[] = {
      {true, false, red},
      {true, true, blue},
      {false, false, kAmberCaption},  // no picture: the caption shows through
  };
  for (const Case& k : cases) {
    // The loader has to be in place before the skins are initialised, so they are torn down, given
    // the loader of this case and set up again. The fixture's own skins are then added once more,
    // or the name Amber would not lead to a skin.
    FinalizeSkins();
    SetIconResourceLoader([&](StringView, int size) -> rtl::Owned<ui::TIcon> {
      // In the case without the picture just size 16 is refused. The other sizes still give a red
      // icon, so a fallback to one of them would show up as red where the caption's amber is
      // expected.
      return k.application16 || size != 16 ? SolidIcon(red) : nullptr;
    });
    InitializeSkins();
    for (auto& skin : skins) SkinEngine()->Skins()->Add(skin.get());
    auto form = MakeForm(u"Amber");
    // The icon is assigned after the window and its hook were made, so the hook has to notice an
    // icon that arrives later.
    if (k.ownIcon) form->Icon()->Assign(SolidIcon(blue).get());
    TXFormStyleHook* hook = manager.engine.HookOf(form.get());
    ASSERT_NE(hook, nullptr);
    const ui::TRect r = hook->IconRect();
    auto frame = PaintFrame(form.get());
    // Samples the middle of a 16 pixel icon, away from its edges.
    EXPECT_EQ(frame->Canvas()->Pixel(r.Left + 8, r.Top + 8), k.want) << k.application16 << k.ownIcon;
    EXPECT_EQ(hook->CaptionIcon() != nullptr, k.application16 || k.ownIcon);
    // The form goes at the end of this pass and the next one may get the same address, so its hook
    // must not stay in the map to be found for the new form.
    manager.engine.hooks.clear();
  }
  // The loader refers to variables of this test and is taken out before they go.
  SetIconResourceLoader({});
  FinalizeSkins();
}

// The bar holds File, Edit and Help at indexes 0, 1 and 2. File has a sub-item and so opens a
// menu, while the other two are clicked directly and log their names.
TEST_F(FormStyleHook, AMenusHotKeyOpensItWithOrWithoutAlt) {
  auto form = MakeForm(u"Amber");
  TXFormStyleHook* hook = manager.engine.HookOf(form.get());
  ASSERT_NE(hook, nullptr);
  auto menu = rtl::MakeOwned<ui::TMenuItem>(nullptr);
  auto* file = rtl::New<ui::TMenuItem>(menu.get());
  file->SetCaption(u"&File");
  menu->Add(file);
  auto* open = rtl::New<ui::TMenuItem>(menu.get());
  open->SetCaption(u"Open");
  file->Add(open);
  auto* edit = rtl::New<ui::TMenuItem>(menu.get());
  edit->SetCaption(u"&&Edit");  // an ampersand shown, no hot key
  menu->Add(edit);
  auto* help = rtl::New<ui::TMenuItem>(menu.get());
  help->SetCaption(u"&Help");
  menu->Add(help);
  std::vector<std::string> clicked;
  help->SetOnClick([&](rtl::TObject*) { clicked.push_back("help"); });
  edit->SetOnClick([&](rtl::TObject*) { clicked.push_back("edit"); });

  hook->MainMenuBar()->SetMenu(menu.get());
  // The bar lies under the caption.
  const int bar = hook->MenuBarRect().Height();
  EXPECT_GT(bar, 0);
  EXPECT_EQ(form->ClientOffset(), (ui::TPoint{4, 24 + bar}));

  struct Case {
    char16_t key;
    ui::LPARAM keyData;
    ui::LRESULT want;
  };
  const Case cases[] = {
      {u'h', 0, 1},                      // no Alt
      {u'H', ui::KF_ALTDOWN_LPARAM, 1},  // with Alt
      {u'e', 0, 0},                      // "&&" is no hot key
      {u'x', ui::KF_ALTDOWN_LPARAM, 0},  // no such item
  };
  for (const Case& k : cases)
    EXPECT_EQ(form->Perform(ui::CM_DIALOGCHAR, k.key, k.keyData), k.want) << static_cast<char>(k.key);
  // Both spellings of the key clicked Help once, so case does not matter, and Edit was not clicked
  // by the e.
  EXPECT_EQ(clicked, (std::vector<std::string>{"help", "help"}));

  // A menu with items opens under its bar item.
  EXPECT_EQ(form->Perform(ui::CM_DIALOGCHAR, u'f', 0), 1);
  EXPECT_TRUE(file->QtMenu()->isVisible());
  EXPECT_EQ(hook->MainMenuBar()->HotItem(), 0);
  // The opened menu is closed before the mouse press, so that the press is tried on a bar with
  // nothing open.
  file->QtMenu()->hide();

  // A press on the bar opens the item under it.
  const ui::TRect helpRect = hook->MainMenuBar()->ItemRect(2);
  // Item rectangles are relative to the window, so the form's position is added to get the screen
  // point that the message carries. The third click joins the two from the hot keys.
  form->Perform(ui::WM_NCLBUTTONDOWN, ui::HTMENU,
                ui::MakeLParam(form->Left() + helpRect.Left + 2, form->Top() + helpRect.Top + 2));
  EXPECT_EQ(clicked.size(), 3u);

  // The bar goes with the menu's last item.
  menu->Clear();
  // The menu is set again after it was emptied, so the bar takes up its new contents. With no
  // items left the client area moves back up to the caption.
  hook->MainMenuBar()->SetMenu(menu.get());
  EXPECT_EQ(form->ClientOffset(), (ui::TPoint{4, 24}));
  EXPECT_EQ(form->Perform(ui::CM_DIALOGCHAR, u'h', 0), 0);
}

TEST_F(FormStyleHook, TheMessageFilterAndTheStylesAvailabilityDecideWhatIsHandled) {
  auto form = MakeForm(u"Amber");
  TXFormStyleHook* hook = manager.engine.HookOf(form.get());
  ASSERT_NE(hook, nullptr);
  auto bitmap = rtl::MakeOwned<ui::TBitmap>();
  bitmap->SetSize(300, 200);
  struct Case {
    ui::TStyleHookFilter filter;
    bool enabled;
    bool paint, hitTest;  // handled
  };
  const Case cases[] = {
      {ui::TStyleHookFilter::All, true, true, true},
      {ui::TStyleHookFilter::Painting, true, true, false},
      {ui::TStyleHookFilter::Nothing, true, false, false},
      {ui::TStyleHookFilter::All, false, false, false},  // the form's own style is not available
  };
  // Messages go to the hook itself and not through the form, because its return value is what
  // tells handled from unhandled. The hit point (100, 10) lies within Amber's 24 pixel caption and
  // clear of the borders.
  for (const Case& k : cases) {
    hook->SetFilter(k.filter);
    manager.amber.enabled = k.enabled;
    ui::TMessage paint{ui::WM_NCPAINT, reinterpret_cast<ui::WPARAM>(bitmap->Canvas()), 0, 0};
    ui::TMessage hit{ui::WM_NCHITTEST, 0, ui::MakeLParam(form->Left() + 100, form->Top() + 10), 0};
    EXPECT_EQ(hook->HandleMessage(paint), k.paint) << static_cast<int>(k.filter) << k.enabled;
    EXPECT_EQ(hook->HandleMessage(hit), k.hitTest) << static_cast<int>(k.filter) << k.enabled;
  }
  manager.amber.enabled = true;
  hook->SetFilter(ui::TStyleHookFilter::All);
}

TEST_F(FormStyleHook, ShowingTakesTheDesktopsCaptionAwayUnlessTheStyleIsTheSystems) {
  auto form = MakeForm(u"Amber");
  form->Show();
  ui::RunUntilIdle();
  EXPECT_FALSE(form->CaptionStyle());
  // A new window has the caption again until it shows.
  form->Perform(ui::CM_RECREATEWND);
  ui::RunUntilIdle();
  EXPECT_FALSE(form->CaptionStyle());
  form->Hide();

  // An MDI child keeps it; so does a form whose style is the system's, were it ever hooked.
  auto child = MakeForm(u"Amber");
  child->SetFormStyle(ui::fsMDIChild);
  // WParam 1 says the window is being shown. The same message serves both hooks below, as neither
  // of them is expected to handle it.
  ui::TMessage show{ui::WM_SHOWWINDOW, 1, 0, 0};
  EXPECT_FALSE(manager.engine.HookOf(child.get())->HandleMessage(show));
  EXPECT_TRUE(child->CaptionStyle());
  auto system = MakeForm(u"");
  // The engine makes no hook for a form with the system style, so one is built by hand. It is
  // declared after the form and is therefore destroyed before it.
  TXFormStyleHook direct(system.get());
  EXPECT_FALSE(direct.HandleMessage(show));
  EXPECT_TRUE(system->CaptionStyle());
}

TEST_F(FormStyleHook, TheWindowIsReshapedOnlyWhenItsSizeChanges) {
  // Must be set before the form is made, as the first region is asked for while its window comes
  // into being.
  manager.teal.shaped = true;
  auto form = MakeForm(u"Teal");
  const int first = manager.teal.regionCalls;
  // One request, although MakeForm also announces a frame change after creating the window: the
  // size was the same both times.
  EXPECT_EQ(first, 1);
  form->FrameChanged();  // the frame changed, the size did not
  // Only the position differs from the bounds set by MakeForm. The next call widens the window
  // from 300 to 320, which asks for one more region.
  form->SetBounds(120, 90, 300, 200);
  EXPECT_EQ(manager.teal.regionCalls, first);
  form->SetBounds(120, 90, 320, 200);
  EXPECT_EQ(manager.teal.regionCalls, first + 1);
  // A borderless form keeps whatever shape it has.
  auto bare = MakeForm(u"Teal", ui::bsNone);
  // Taken after the form was made, so the comparison covers the resizing alone.
  const int before = manager.teal.regionCalls;
  bare->SetBounds(0, 0, 50, 50);
  EXPECT_EQ(manager.teal.regionCalls, before);
  EXPECT_EQ(bare->ClientOffset(), (ui::TPoint{0, 0}));
}

TEST_F(FormStyleHook, AMaximisedFormsCaptionIsPaintedLikeARestoredOnes) {
  auto normal = MakeForm(u"Amber");
  auto maximised = MakeForm(u"Amber");
  maximised->SetWindowState(ui::wsMaximized);
  // Maximising may alter the size, so the bounds are set back to those of the other form. The two
  // bitmaps can then be compared pixel by pixel.
  maximised->SetBounds(100, 100, 300, 200);
  TXFormStyleHook* hook = manager.engine.HookOf(normal.get());
  ASSERT_NE(hook, nullptr);
  auto a = PaintFrame(normal.get());
  auto b = PaintFrame(maximised.get());
  // Icon and caption text sit in the same place; only the maximise button becomes a restore button.
  const int buttons = hook->ButtonRect(TXFormStyleHook::TCaptionButton::Minimize).Left;
  int differing = 0;
  // Covers Amber's 24 caption rows up to the leftmost button, which leaves the maximise and
  // restore pictures out. Differences are counted instead of stopping at the first, so a failure
  // shows how far the two frames are apart.
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < buttons; ++x) differing += a->Canvas()->Pixel(x, y) != b->Canvas()->Pixel(x, y);
  EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace vl
