/*
 * Checks forms by sending them messages and reading back their size, colours, alpha values and hit
 * codes. Most tests share a fixture that holds one form, skin data with a 24 pixel top border, a
 * compositor probe that answers yes and a virtual clock, so that fades, posted commands and timers
 * run without real waiting. Small subclasses record what cannot be read back later, such as fade
 * steps, commands sent to a dialog and the hooks of a form's life. Tests and handlers may free the
 * form themselves, so the fixture watches it through a weak reference and frees it only if it is
 * still there.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/app.h"
#include "framework/core/language.h"
#include "framework/dialogs/forms.h"
#include "platform/ui/loop.h"
#include "platform/ui/stdctrls/panels.h"
#include "platform/ui/widgets/toplevel.h"

namespace vl {
namespace {

using ui::TMessage;

// A form whose fade pauses record the alpha instead of sleeping; the log outlives the form.
class TFadeProbeForm : public TXForm {
 public:
  explicit TFadeProbeForm(rtl::TComponent* owner) : TXForm(owner) {}
  std::vector<int>* log = nullptr;

 protected:
  // Runs once for each step of a fade, so the log holds the alpha values in the order they were
  // reached.
  void FadePause() override {
    if (log) log->push_back(AlphaBlendValue());
  }
};

// A dialog stand-in: records the int commands it receives.
class TProbeDialog : public gears::TXGear {
 public:
  explicit TProbeDialog(rtl::TComponent* owner) : gears::TXGear(owner) {}
  std::vector<std::string> commands;

 protected:
  // Joins the command, its arguments, the hit type and the hit name into one text. Command 104
  // with the argument "2" and no hit name gives "104 2 ", then the hit number, then " []".
  void DoIntCommand(rtl::TObject*, int32_t, TXHitType hit, const String& hitName, int32_t command,
                    const String& args) override {
    commands.push_back(std::to_string(command) + " " + rtl::StringToUtf8(args) + " " + std::to_string(hit) +
                       " [" + rtl::StringToUtf8(hitName) + "]");
  }
};

// A dialog whose style is mirrored to the form it shows.
class TStyledDialog : public rtl::TComponent, public IXFormStyleOwner {
 public:
  explicit TStyledDialog(rtl::TComponent* owner) : rtl::TComponent(owner) {}
  TXForm* form = nullptr;
  // Returns null until a test sets the form; up to then a style owned by this dialog can only
  // store its values.
  TXForm* StyledForm() override { return form; }
};

// Holds the form under test with its surroundings. The skin data is a member, so it is still alive
// when TearDown frees the form that may point to it.
struct SkinnedFormTest : ::testing::Test {
  ui::VirtualClock clock;
  // Without a compositor, forms show neither fade nor shadow, so the fixture answers yes whatever
  // the machine has.
  ui::ScopedCompositorProbe compositor{[] { return true; }};
  rtl::Owned<TXCustomFormSkinData> data = rtl::MakeOwned<TXCustomFormSkinData>(nullptr);
  TXForm* form = nullptr;
  rtl::Weak<TXForm> alive;

  void SetUp() override {
    // The top differs from the other sides, so a mix-up of caption strip and side borders shows in
    // the sizes.
    data->Border()->SetLeft(4);
    data->Border()->SetTop(24);
    data->Border()->SetRight(4);
    data->Border()->SetBottom(4);
    // colOff colours the inactive frame and colOn the active one.
    data->Color()->SetcolOff(ui::RGB(10, 20, 30));
    data->Color()->SetcolOn(ui::RGB(40, 50, 60));
    form = Make<TXForm>();
  }
  // Makes a form at 100,100 with size 300 by 200 and points the weak reference at it. Only the
  // latest form is watched, so a test that wants another one frees the first itself.
  template <class T>
  T* Make() {
    T* f = rtl::New<T>(nullptr);
    alive = f;
    f->SetBounds(100, 100, 300, 200);
    return f;
  }
  void TearDown() override {
    // The form may already have been freed by the test or by a handler, and then the weak
    // reference is null.
    if (TXForm* f = alive.Get()) rtl::Free(f);
    ui::RunUntilIdle();
  }
  // The point is given relative to the window's corner, but WM_NCHITTEST carries screen
  // coordinates, so the form's position is added.
  ui::LRESULT HitAt(int x, int y) {
    return form->Perform(ui::WM_NCHITTEST, 0, ui::MakeLParam(form->Left() + x, form->Top() + y));
  }
  static bool Listed(rtl::TComponent* c) { return c && VLApp().Components()->IndexOf(c) >= 0; }
};

// Logs the hooks of the form's life into a log that outlives it.
class THookProbeForm : public TXWinForm {
 public:
  explicit THookProbeForm(rtl::TComponent* owner) : TXWinForm(owner) {}
  // Static because the first hooks run while the form is being constructed, before a test could
  // set a member. It must be set before a form is made, as the hooks use it without a null check.
  static std::vector<std::string>* log;

 protected:
  void InitForm() override { log->push_back("init"); }
  void DoneForm() override { log->push_back("done"); }
  void BeforeShow() override { log->push_back("show"); }
  void BeforeHide() override { log->push_back("hide"); }
  void LanguageChanged() override { log->push_back("language"); }
};
std::vector<std::string>* THookProbeForm::log = nullptr;

// Counts the framework messages a child control hears.
class TMessageProbe : public ui::TGraphicControl {
 public:
  explicit TMessageProbe(rtl::TComponent* owner) : ui::TGraphicControl(owner) {}
  int skins = 0, caption = 0, active = 0;
  // Counts first and then passes each message on, so the control still behaves as usual.
  void Dispatch(TMessage& m) override {
    if (m.Msg == XM_SKINSCHANGED) ++skins;
    if (m.Msg == XM_CAPTIONCHANGED) ++caption;
    if (m.Msg == XM_NCACTIVECHANGED) ++active;
    ui::TGraphicControl::Dispatch(m);
  }
};

// Walks the borders of the hit areas in a 200 by 100 window. At x = 100, y = 3 is still the sizing
// edge, 4 to 23 are caption and 24 is client. At the bottom, y = 96 is still client and 97 is the
// edge.
TEST(FormFrameHitTest, AnswersCornersEdgesCaptionAndClientOfASizeableFrame) {
  auto owned = rtl::MakeOwned<TXBorders>();
  TXBorders& borders = *owned;
  borders.SetLeft(4);
  borders.SetTop(24);
  borders.SetRight(4);
  borders.SetBottom(4);
  const int w = 200, h = 100;  // the sizing frame is 4 pixels at 96 dpi
  struct Case {
    int x, y;
    ui::LRESULT code;
  };
  for (const Case& c : std::vector<Case>{{0, 0, ui::HTTOPLEFT},
                                         {3, 50, ui::HTLEFT},
                                         {3, 97, ui::HTBOTTOMLEFT},
                                         {199, 0, ui::HTTOPRIGHT},
                                         {197, 50, ui::HTRIGHT},
                                         {197, 99, ui::HTBOTTOMRIGHT},
                                         {100, 3, ui::HTTOP},
                                         {100, 97, ui::HTBOTTOM},
                                         {100, 4, ui::HTCAPTION},
                                         {100, 23, ui::HTCAPTION},
                                         {100, 24, ui::HTCLIENT},
                                         {4, 50, ui::HTCLIENT},
                                         {195, 96, ui::HTCLIENT}}) {
    EXPECT_EQ(FormFrameHitTest(borders, true, w, h, ui::TPoint{c.x, c.y}), c.code) << c.x << "," << c.y;
    // Without sizing, the same points all answer client, corners and caption strip included.
    EXPECT_EQ(FormFrameHitTest(borders, false, w, h, ui::TPoint{c.x, c.y}), ui::HTCLIENT);
  }
}

TEST_F(SkinnedFormTest, SkinDataDrawsTheFrameAndRemovingItRestoresThePlatformForm) {
  // The client size is the fixed quantity: it stays 280 by 150 when the skin comes and when it
  // goes, and the window grows around it.
  form->SetClientSize(280, 150);
  data->SetAlphaStyle(true);
  data->Color()->SetAlpha(230);
  data->AlphaColor()->SetAlpha(90);
  form->XStyle()->SetSkinData(data.get());

  EXPECT_EQ(form->BorderStyle(), ui::bsNone);
  EXPECT_EQ(form->ClientOffset(), (ui::TPoint{4, 24}));
  EXPECT_EQ(form->ClientWidth(), 280);
  EXPECT_EQ(form->ClientHeight(), 150);
  // The borders add 4 + 4 to the width, 280 + 8 = 288, and 24 + 4 to the height, 150 + 28 = 178.
  EXPECT_EQ(form->Width(), 288);
  EXPECT_EQ(form->Height(), 178);
  EXPECT_EQ(form->Color(), ui::RGB(10, 20, 30));
  ASSERT_NE(form->Shadow(), nullptr);
  // The shadow is a window of its own with the alpha of AlphaColor, while the form takes the alpha
  // of Color.
  EXPECT_EQ(form->Shadow()->AlphaBlendValue(), 90);
  EXPECT_EQ(form->AlphaBlendValue(), 230);
  EXPECT_EQ(HitAt(100, 10), ui::HTCAPTION);
  EXPECT_EQ(HitAt(1, 1), ui::HTTOPLEFT);

  // Not sizeable: the whole window is client, caption strip included.
  form->XStyle()->SetBorderStyle(ui::bsDialog);
  // The form itself stays borderless because the skin draws the frame; the style only remembers
  // the wanted border, and that decides the hit test.
  EXPECT_EQ(form->BorderStyle(), ui::bsNone);
  EXPECT_EQ(HitAt(100, 10), ui::HTCLIENT);
  form->XStyle()->SetBorderStyle(ui::bsSizeable);

  form->XStyle()->SetSkinData(nullptr);
  // The border style comes back from the style object, not from the form, which had bsNone until
  // now.
  EXPECT_EQ(form->BorderStyle(), ui::bsSizeable);
  EXPECT_EQ(form->Color(), ui::clBtnFace);
  EXPECT_EQ(form->Shadow(), nullptr);
  EXPECT_EQ(form->AlphaBlendValue(), 255);
  EXPECT_EQ(form->ClientOffset(), (ui::TPoint{0, 0}));
  EXPECT_EQ(form->ClientWidth(), 280);
  EXPECT_EQ(form->ClientHeight(), 150);
}

// With this paint type the platform border stays and follows the style, yet the client area still
// starts at the skin's left and top border widths.
TEST_F(SkinnedFormTest, PlatformPaintedSkinDataKeepsThePlatformBorderButInsetsTheClient) {
  data->SetPaintType(ptWindows);
  form->XStyle()->SetSkinData(data.get());
  EXPECT_EQ(form->BorderStyle(), ui::bsSizeable);
  EXPECT_EQ(form->ClientOffset(), (ui::TPoint{4, 24}));
  form->XStyle()->SetBorderStyle(ui::bsSingle);
  EXPECT_EQ(form->BorderStyle(), ui::bsSingle);
}

// The style must drop its link when the data is destroyed; the hit test afterwards would otherwise
// work with freed borders.
TEST_F(SkinnedFormTest, FreedSkinDataIsForgotten) {
  auto* own = rtl::New<TXCustomFormSkinData>(nullptr);
  form->XStyle()->SetSkinData(own);
  rtl::Free(own);
  EXPECT_EQ(form->XStyle()->SkinData(), nullptr);
  EXPECT_NE(HitAt(100, 10), ui::HTCAPTION);
}

TEST_F(SkinnedFormTest, StyleSettersReachTheFormAndADialogsForm) {
  form->XStyle()->SetPosition(ui::poScreenCenter);
  EXPECT_EQ(form->Position(), ui::poScreenCenter);
  form->XStyle()->SetDefaultMonitor(dmPrimary);
  EXPECT_EQ(form->DefaultMonitor(), dmPrimary);
  form->XStyle()->SetoptShowTaskBar(false);
  EXPECT_FALSE(form->ShowTaskBar());

  auto dialog = rtl::MakeOwned<TStyledDialog>(nullptr);
  auto owned = rtl::MakeOwned<TXFormStyle>();
  TXFormStyle& style = *owned;
  // This style belongs to a dialog and not to a form, so it reaches the form through StyledForm,
  // and there through the form's own style.
  style.SetOwner(dialog.get());
  style.SetBorderStyle(ui::bsDialog);  // no form yet: only stored
  EXPECT_EQ(style.BorderStyle(), ui::bsDialog);
  dialog->form = form;
  style.SetBorderStyle(ui::bsSingle);
  EXPECT_EQ(form->XStyle()->BorderStyle(), ui::bsSingle);
  EXPECT_EQ(form->BorderStyle(), ui::bsSingle);
  style.SetSkinData(data.get());
  EXPECT_EQ(form->XStyle()->SkinData(), data.get());
  EXPECT_EQ(form->BorderStyle(), ui::bsNone);

  // Assigning the style to itself applies it again.
  form->SetBorderStyle(ui::bsSizeable);
  // The direct setter has just changed the border without the style knowing. Assigning must
  // therefore not return early when source and target are the same object, or bsNone would not
  // come back.
  form->XStyle()->Assign(form->XStyle());
  EXPECT_EQ(form->BorderStyle(), ui::bsNone);
}

// Goes through all four pairs of dialog and handler answer. The handler's answer decides only
// whether the form stays visible; a linked dialog gets its command in both cases.
TEST_F(SkinnedFormTest, CloseCommandPostsCancelToTheDialogWhateverTheHandlerSays) {
  for (bool withDialog : {false, true}) {
    for (bool handled : {false, true}) {
      SCOPED_TRACE(std::to_string(withDialog) + std::to_string(handled));
      if (!alive.Get()) form = Make<TXForm>();
      auto dialog = rtl::MakeOwned<TProbeDialog>(nullptr);
      if (withDialog) form->SetDialog(dialog.get());
      form->OnCloseCommand = [&](rtl::TObject*, bool& h) { h = handled; };
      form->Show();
      form->Perform(ui::WM_SYSCOMMAND, ui::SC_CLOSE);
      // The command is posted and not sent directly, so it reaches the dialog only once the clock
      // has moved on.
      clock.Advance(100);
      EXPECT_EQ(form->Visible(), handled);
      EXPECT_EQ(dialog->commands, withDialog
                                      ? std::vector<std::string>{"104 2 " + std::to_string(xhtCustom) + " []"}
                                      : std::vector<std::string>{});
      form->Hide();
      // The dialog is destroyed at the end of this pass while the form may go on to the next one,
      // so the link is cut first.
      form->SetDialog(nullptr);
    }
  }
}

TEST_F(SkinnedFormTest, AFreedDialogIsDroppedAndOnlyTheWholeCommandCounts) {
  auto* dialog = rtl::New<TProbeDialog>(nullptr);
  form->SetDialog(dialog);
  EXPECT_EQ(form->LinkedDialog(), nullptr);  // the probe is no frame dialog
  rtl::Free(dialog);
  EXPECT_EQ(form->Dialog(), nullptr);

  int minimize = 0, maximize = 0;
  form->OnMinimizeCommand = [&](rtl::TObject*, bool& h) {
    ++minimize;
    h = true;
  };
  form->OnMaximizeCommand = [&](rtl::TObject*, bool& h) {
    ++maximize;
    h = true;
  };
  form->Perform(ui::WM_SYSCOMMAND, ui::SC_MINIMIZE);
  // The extra low bits make this a different value from SC_MINIMIZE, so the handler is not called
  // and the count stays at 1.
  form->Perform(ui::WM_SYSCOMMAND, ui::SC_MINIMIZE | 2);
  form->Perform(ui::WM_SYSCOMMAND, ui::SC_MAXIMIZE);
  EXPECT_EQ(minimize, 1);
  EXPECT_EQ(maximize, 1);
}

// The handler destroys the form while the form is still inside its own message handling. After the
// handler returns, the form must not read its members or post to the dialog, so no command arrives
// even after the clock moves.
TEST_F(SkinnedFormTest, AFormFreedByItsCloseHandlerIsNotTouchedAgain) {
  auto dialog = rtl::MakeOwned<TProbeDialog>(nullptr);
  form->SetDialog(dialog.get());
  form->OnCloseCommand = [&](rtl::TObject* sender, bool&) { rtl::Free(static_cast<TXForm*>(sender)); };
  form->Perform(ui::WM_SYSCOMMAND, ui::SC_CLOSE);
  EXPECT_EQ(alive.Get(), nullptr);
  clock.Advance(100);
  EXPECT_TRUE(dialog->commands.empty());
}

TEST_F(SkinnedFormTest, AnchorPointPlacesTheAnchoredCornerWhenShown) {
  // The anchors choose the corner that is pinned to the point. With right and bottom, a form of
  // 300 by 200 pinned to 500,400 lands at left 200 and top 200.
  form->SetAnchors(ui::TAnchors{ui::akRight, ui::akBottom});
  form->SetAnchorPoint(ui::TPoint{500, 400});
  form->Show();
  EXPECT_EQ(form->Left() + form->Width(), 500);
  EXPECT_EQ(form->Top() + form->Height(), 400);
  form->Hide();

  // Only with both coordinates set, and only for a designed position.
  form->SetBounds(100, 100, 300, 200);
  // A coordinate of 0 counts as not set, so the whole anchor point is ignored.
  form->SetAnchorPoint(ui::TPoint{500, 0});
  form->Show();
  EXPECT_NE(form->Left() + form->Width(), 500);
  form->Hide();
  form->SetAnchorPoint(ui::TPoint{500, 400});
  form->SetPosition(ui::poDefault);
  form->Show();
  EXPECT_NE(form->Left() + form->Width(), 500);
}

// A form is listed only while it is both visible and meant for the task bar, and the list follows
// a change of either at once.
TEST_F(SkinnedFormTest, ShownFormStandsInTheComponentListWhileItAsksToBeThere) {
  form->Show();
  EXPECT_TRUE(Listed(form));
  form->SetShowTaskBar(false);
  EXPECT_FALSE(Listed(form));
  form->SetShowTaskBar(true);
  EXPECT_TRUE(Listed(form));
  form->Hide();
  EXPECT_FALSE(Listed(form));
  form->Show();
  // The form's pointer must not be used after Free, so the test compares the number of entries
  // instead.
  const int before = VLApp().Components()->Count();
  rtl::Free(form);
  EXPECT_EQ(VLApp().Components()->Count(), before - 1);
}

// The form starts at alpha 1 and waits for the clock before it fades. Hiding it in between takes
// the shadow away, but the pending fade still runs through.
TEST_F(SkinnedFormTest, FadeInStepsUpToTheTargetAndAHideMeanwhileLeavesNoShadow) {
  std::vector<int> steps;
  rtl::Free(form);
  auto* probe = Make<TFadeProbeForm>();
  probe->log = &steps;
  data->SetAlphaStyle(true);
  probe->XStyle()->SetSkinData(data.get());
  probe->SetFadeEffect(true);
  probe->SetAlphaBlendValue(255);

  probe->Show();
  EXPECT_EQ(probe->AlphaBlendValue(), 1);
  EXPECT_TRUE(probe->Fading());
  probe->Hide();  // before the fade starts: the shadow goes with the form
  ASSERT_NE(probe->Shadow(), nullptr);
  EXPECT_FALSE(probe->Shadow()->Visible());
  clock.Advance(20);
  EXPECT_FALSE(probe->Fading());
  EXPECT_EQ(probe->FadeStep(), 10);
  // With a target of 255 and a step of 10, the pauses see 10, 20 and so on up to 240, which is 24
  // values; the fade then ends on exactly 255.
  ASSERT_EQ(steps.size(), 24u);
  for (size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(steps[i], 10 * static_cast<int>(i + 1));
  EXPECT_EQ(probe->AlphaBlendValue(), 255);
}

TEST_F(SkinnedFormTest, FadeOutEndsAtOneAndTheNextShowRestoresTheAlpha) {
  std::vector<int> steps;
  rtl::Free(form);
  auto* probe = Make<TFadeProbeForm>();
  probe->log = &steps;
  probe->SetFadeEffect(true);
  probe->Show();
  // Lets the fade-in finish, so that clearing the log leaves only the steps of the fade-out.
  clock.Advance(20);
  steps.clear();
  probe->SetAlphaBlendValue(100);
  probe->Hide();
  // Hide fades before it returns, so the clock is not advanced here. From 100 with a step of 4 the
  // pauses see 96, 92 and so on down to 8, and the alpha then ends at 1.
  EXPECT_EQ(probe->FadeStep(), 4);
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.front(), 96);
  EXPECT_EQ(steps.back(), 8);
  EXPECT_EQ(probe->AlphaBlendValue(), 1);

  probe->SetFadeEffect(false);
  probe->Show();
  // The form was left at alpha 1, so the show has to bring back the remembered 100 even with the
  // fade switched off.
  EXPECT_EQ(probe->AlphaBlendValue(), 100);
}

// Frees the form with both the start of its fade and its re-enabling still pending. The clock then
// passes both times, and a timer that still called the form would use freed memory or add to the
// steps.
TEST_F(SkinnedFormTest, AFormFreedBeforeItsTimersFireIsNeverCalled) {
  std::vector<int> steps;
  rtl::Free(form);
  auto* probe = Make<TFadeProbeForm>();
  probe->log = &steps;
  probe->SetFadeEffect(true);
  probe->SetReenableAfterCancel(true);
  probe->Show();
  probe->Perform(0x001F);  // WM_CANCELMODE
  rtl::Free(probe);
  clock.Advance(200);
  EXPECT_TRUE(steps.empty());
}

TEST_F(SkinnedFormTest, CancelModeReenablesTheFormAfter100ms) {
  form->SetReenableAfterCancel(true);
  form->Perform(0x001F);
  // Disabled after the message, so the form can only be enabled again by the timer that the
  // message started.
  form->SetEnabled(false);
  clock.Advance(99);
  EXPECT_FALSE(form->Enabled());
  clock.Advance(1);
  EXPECT_TRUE(form->Enabled());
}

// Stands outside the fixture because it needs a probe that answers no. Both fade and alpha style
// are asked for, and neither may leave the form with a changed alpha or a shadow.
TEST(SkinnedFormNoCompositor, FormsShowAtOnceWithoutFadeOrShadow) {
  ui::ScopedCompositorProbe none([] { return false; });
  auto data = rtl::MakeOwned<TXCustomFormSkinData>(nullptr);
  data->SetAlphaStyle(true);
  auto form = rtl::MakeOwned<TXForm>(nullptr);
  form->XStyle()->SetSkinData(data.get());
  form->SetFadeEffect(true);
  form->Show();
  EXPECT_FALSE(form->Fading());
  EXPECT_EQ(form->AlphaBlendValue(), 255);
  EXPECT_EQ(form->Shadow(), nullptr);
  form->Hide();
  EXPECT_EQ(form->AlphaBlendValue(), 255);
}

TEST_F(SkinnedFormTest, ChildrenHearOfSkinsCaptionAndActivationAndTheFrameTakesItsColour) {
  form->XStyle()->SetSkinData(data.get());
  auto* probe = rtl::New<TMessageProbe>(form);
  probe->SetParent(form);
  // The skin data was set before the probe existed, so the one message counted comes from being
  // given its parent.
  EXPECT_EQ(probe->skins, 1);
  form->SetCaption(u"Title");
  EXPECT_EQ(probe->caption, 1);

  // The second argument is the new state, 1 for active and 0 for inactive; each change sends the
  // children one message and switches the form's colour.
  form->Perform(ui::WM_ACTIVATE, 1);
  EXPECT_TRUE(form->NCActive());
  EXPECT_EQ(form->Color(), ui::RGB(40, 50, 60));
  EXPECT_EQ(probe->active, 1);
  form->Perform(ui::WM_ACTIVATE, 0);
  EXPECT_EQ(form->Color(), ui::RGB(10, 20, 30));
  EXPECT_EQ(probe->active, 2);

  ui::TBitmap frame;
  frame.SetSize(form->Width(), form->Height());
  form->Perform(ui::WM_ACTIVATE, 1);
  data->PaintNonClient(form, *frame.Canvas());
  // Pixel 1,1 lies inside the 4 pixel left border and the 24 pixel top one, so it shows the frame
  // colour, here the active one.
  EXPECT_EQ(frame.Canvas()->Pixel(1, 1), ui::RGB(40, 50, 60));
}

TEST_F(SkinnedFormTest, CaptionFrameOfTheStyleSitsAboveTheUnchangedClientArea) {
  form->SetClientSize(400, 150);
  form->XStyle()->SetCaptionFrameClass(&TXCommandFrame::StaticClass());
  // The caption frame is checked only after this call, which passes null: a caption frame needs no
  // skin data.
  form->XStyle()->SetSkinData(nullptr);
  ASSERT_NE(form->CaptionFrame(), nullptr);
  EXPECT_EQ(form->CaptionFrame()->Parent(), form);
  EXPECT_GT(form->CaptionHeight(), 0);
  // The client area grows by the height of the caption frame, so the part below it keeps its 150
  // pixels.
  EXPECT_EQ(form->ClientHeight(), 150 + form->CaptionHeight());

  form->XStyle()->SetCaptionFrameClass(nullptr);
  form->XStyle()->SetSkinData(nullptr);
  EXPECT_EQ(form->CaptionFrame(), nullptr);
  EXPECT_EQ(form->ClientHeight(), 150);
}

TEST_F(SkinnedFormTest, SkinStyleAndNameFindTheFormsSkinDataInItsSkin) {
  auto skin = rtl::MakeOwned<xskin::TXSkin>(nullptr);
  skin->SetSkinName(u"Blue");
  SkinList()->Add(skin.get());
  // The skin owns this data, so freeing the skin below destroys it too and the style's link has to
  // become null.
  auto* blue = rtl::New<TXCustomFormSkinData>(skin.get());
  blue->SetName(u"Form");
  skin->SkinDatas()->Add(blue);
  auto* plain = rtl::New<TXSkinData>(skin.get());
  plain->SetName(u"Plain");
  skin->SkinDatas()->Add(plain);

  form->XStyle()->SetSkinStyle(u"Blue");
  EXPECT_EQ(form->XStyle()->FormSkin(), skin.get());
  // No data name has been set yet, but the entry called Form is found.
  EXPECT_EQ(form->XStyle()->SkinData(), blue);
  EXPECT_EQ(form->BorderStyle(), ui::bsNone);
  // Data of another class, or no data at all, under the name leaves the link as it was.
  form->XStyle()->SetSkinDataName(u"Plain");
  form->XStyle()->SetSkinDataName(u"Missing");
  EXPECT_EQ(form->XStyle()->SkinData(), blue);

  skin.reset();
  EXPECT_EQ(form->XStyle()->SkinData(), nullptr);
}

// The first case sticks out by 100 to the right and 50 below, so 700,550 becomes 600,500. The
// third is 1000 wide in an area of 800: aligning its right side gives -200, and the left side,
// handled last, brings it to 0. The width is not changed.
TEST_F(SkinnedFormTest, KeepInWorkAreaMovesTheFormInsideRightAndBottomFirst) {
  ui::TMonitor monitor;
  monitor.WorkareaRect = ui::Rect(0, 0, 800, 600);
  struct Case {
    ui::TRect bounds;
    ui::TPoint expected;
  };
  for (const Case& c : std::vector<Case>{{ui::Rect(700, 550, 900, 650), {600, 500}},
                                         {ui::Rect(-50, -20, 150, 80), {0, 0}},
                                         {ui::Rect(100, 100, 1100, 200), {0, 100}},
                                         {ui::Rect(10, 20, 110, 120), {10, 20}}}) {
    form->SetBoundsRect(c.bounds);
    form->KeepInWorkArea(&monitor);
    EXPECT_EQ(form->Left(), c.expected.X);
    EXPECT_EQ(form->Top(), c.expected.Y);
    EXPECT_EQ(form->Width(), c.bounds.Width());
  }
}

// The window's shape is built from the borders and the controls, so empty client area is left out.
// The right border is set to 0 here to show that a side without width adds no strip.
TEST_F(SkinnedFormTest, RegionIsTheFrameStripsAndTheControls) {
  data->SetAlphaStyle(true);
  data->Border()->SetRight(0);
  form->XStyle()->SetSkinData(data.get());
  auto* panel = rtl::New<ui::TPanel>(form);
  panel->SetBounds(20, 20, 50, 30);
  panel->SetParent(form);
  form->Show();
  ui::TRegion region = form->SkinnedRegion();
  EXPECT_TRUE(region.Contains(1, 100));                   // left strip
  EXPECT_TRUE(region.Contains(150, 10));                  // top strip
  EXPECT_FALSE(region.Contains(form->Width() - 1, 100));  // no right strip
  // The panel covers 20 to 70 across and 20 to 50 down in the client, which the borders move to 24
  // to 74 and 44 to 74 in the window; the point 44,59 lies inside.
  EXPECT_TRUE(region.Contains(4 + 40, 24 + 35));          // the panel, moved by the borders
  EXPECT_FALSE(region.Contains(150, 100));                // nothing else of the client
}

}  // namespace
}  // namespace vl

namespace vl {
namespace {

TEST(WinForm, HooksRunThroughTheFormsLifeAndTheLanguageCallbackEndsWithIt) {
  std::vector<std::string> log;
  // Must come before the form is made, since its construction already writes to the log.
  THookProbeForm::log = &log;
  auto* form = rtl::New<THookProbeForm>(nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"init", "language"}));  // registering reads the texts at once
  form->Show();
  form->Hide();
  NotifyLanguageChanged();
  rtl::Free(form);
  // The form is gone, so this second change must add nothing; the list ends with "done".
  NotifyLanguageChanged();
  EXPECT_EQ(log, (std::vector<std::string>{"init", "language", "show", "hide", "language", "done"}));
}

TEST(AlphaForm, IsABlackHalfTransparentWindowOutOfTheTaskBarThatTellsOfTheMouseLeaving) {
  auto shadow = rtl::MakeOwned<TXAlphaForm>(nullptr);
  EXPECT_EQ(shadow->BorderStyle(), ui::bsNone);
  EXPECT_EQ(shadow->Color(), ui::clBlack);
  EXPECT_TRUE(shadow->AlphaBlend());
  EXPECT_EQ(shadow->AlphaBlendValue(), 128);
  EXPECT_FALSE(shadow->ShowTaskBar());
  int left = 0;
  shadow->OnLeave = [&](rtl::TObject*) { ++left; };
  // The message is sent directly, so the test needs no real mouse pointer over the window.
  shadow->Perform(ui::CM_MOUSELEAVE);
  EXPECT_EQ(left, 1);
}

}  // namespace
}  // namespace vl
