/*
 * Exercises the dialog classes at two levels. The placement tests call PlaceFormAt directly with
 * made-up monitors and need no window. The others create a dialog, run it and watch its hooks,
 * events, result and form. ShowModal blocks, so a modal test sets OnExecute, which fires before
 * the loop starts, and from there posts through Later the call that ends the run. A closed dynamic
 * form is released at once but freed when the message loop next runs, which is why tests hold it
 * by weak reference and call RunUntilIdle before expecting it gone.
 */
#include "framework/dialogs/dialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/core/language.h"
#include "framework/visual/commandframes.h"
#include "framework/visual/skindata.h"
#include "framework/visual/windowutils.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/loop.h"
#include "platform/ui/stdctrls/buttons.h"
#include "tests/framework/dialogs/later.h"

namespace vl::dialogs {
namespace {

using ui::TMonitor;
using ui::TPoint;
using ui::TRect;

// A dialog over a plain form that records its hooks.
class TLoggingDialog : public TXCustomWinDialog {
 public:
  explicit TLoggingDialog(rtl::TComponent* owner) : TXCustomWinDialog(owner) {
    SetFormClass(&TXWinForm::StaticClass());
  }
  std::vector<std::string>* log = nullptr;
  // Read in Init, so setting it after construction has no effect. TStatic sets it in its
  // constructor body, which is still before Init runs.
  bool staticForm = false;

 protected:
  void Init() override {
    if (staticForm) SetDynamicDlg(false);
  }
  void Note(const char* what) {
    if (log) log->push_back(what);
  }
  void FormCreated() override { Note("created"); }
  void DoShow() override { Note("show"); }
  void DoHide() override { Note("hide"); }
  void DoClose() override { Note("close"); }
};

struct DialogTest : ::testing::Test {
  Later later;
  std::vector<std::string> log;
  // The failure handler is global and may capture locals of a finished test, so it is removed
  // here.
  void TearDown() override {
    SetDialogFailureMessageProc(nullptr);
    ui::RunUntilIdle();
  }
  // Made without an owner, so the test that calls this must see to it that the dialog is freed.
  template <class D>
  D* Make() {
    D* d = rtl::New<D>(nullptr);
    return d;
  }
};

// ---- Placement
// ----------------------------------------------------------------------------------------------

TXPlaceScreen OneMonitor(TRect work = ui::Rect(0, 0, 1920, 1040)) {
  // The work area is by default 40 pixels lower than the screen is high, so centring on it differs
  // from centring on the screen: for a form 200 high, 420 against 440.
  TXPlaceScreen s;
  s.Monitors = {TMonitor{0, true, ui::Rect(0, 0, 1920, 1080), work}};
  s.VirtualScreen = ui::Rect(0, 0, 1920, 1080);
  return s;
}

TEST(Placement, FlagsPutTheFormWhereTheyAsk) {
  const TRect form = ui::Rect(50, 60, 50 + 300, 60 + 200);  // 300 x 200 at (50, 60)
  const TRect control = ui::Rect(400, 500, 480, 520);
  struct Case {
    const char* what;
    uint8_t flags;
    TPoint point;
    bool withControl;
    TPoint expected;
  };
  // The bits read as 0x08 left edge at X, 0x10 right edge at X, 0x02 top at Y, 0x04 bottom at Y,
  // 0x01 out of sight, 0x20 centre and 0x40 relative to the control. So 0x14 at (400, 500) gives
  // 400 - 300 = 100 and 500 - 200 = 300. An axis with no bit keeps the form's own value, while no
  // bits at all means centre.
  const Case cases[] = {
      {"top-left at the point", 0x0A, {100, 200}, false, {100, 200}},
      {"bottom-right at the point", 0x14, {400, 500}, false, {100, 300}},
      {"only X given keeps Y", 0x08, {100, 200}, false, {100, 60}},
      {"only Y bottom given keeps X", 0x04, {100, 500}, false, {50, 300}},
      {"out of sight below the virtual screen", 0x01, {100, 200}, false, {50, 1100}},
      {"centre (no flag)", 0x00, {0, 0}, false, {810, 420}},
      {"centre wins over the other bits", 0x2A, {100, 200}, false, {810, 420}},
      {"never left of or above the virtual screen", 0x0A, {-40, -30}, false, {0, 0}},
      {"right of and below the control", 0x40, {5, 6}, true, {485, 526}},
      {"left of and above the control", 0x4A, {5, 6}, true, {395, 294}},
      {"control bit without a control uses the point", 0x4A, {100, 200}, false, {100, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // With 0x40 the point is an offset from the control: 480 + 5 = 485 and 520 + 6 = 526. Out of
    // sight is 20 pixels below the virtual screen, 1080 + 20 = 1100.
    TPoint p = PlaceFormAt(c.flags, c.point, form, c.withControl ? &control : nullptr, OneMonitor());
    EXPECT_EQ(p.X, c.expected.X);
    EXPECT_EQ(p.Y, c.expected.Y);
  }
}

TEST(Placement, CentringUsesTheFirstMonitorUnlessTheDesktopIsAsked) {
  TXPlaceScreen s;
  s.Monitors = {TMonitor{0, false, ui::Rect(-1280, 0, 0, 1024), ui::Rect(-1280, 0, 0, 1024)},
                TMonitor{1, true, ui::Rect(0, 0, 1920, 1080), ui::Rect(0, 40, 1920, 1080)}};
  s.VirtualScreen = ui::Rect(-1280, 0, 1920, 1080);
  s.PointMonitor = 1;
  const TRect form = ui::Rect(0, 0, 2000, 200);  // wider than the first monitor
  // The first monitor: raised to 0 where the arithmetic goes negative.
  TPoint p = PlaceFormAt(kPlaceCenter, {10, 10}, form, nullptr, s);
  EXPECT_EQ(p.X, 0);
  EXPECT_EQ(p.Y, (1024 - 200) / 2);
  // The point's monitor: its origin plus half its work area, with no clamp.
  s.CentreOnPointMonitor = true;
  p = PlaceFormAt(kPlaceCenter, {10, 10}, form, nullptr, s);
  EXPECT_EQ(p.X, (1920 - 2000) / 2);
  // Counted from the monitor's top at 0 and not from the work area's top at 40, so 420 and not
  // 460.
  EXPECT_EQ(p.Y, (1040 - 200) / 2);
}

// ---- Modal runs
// -----------------------------------------------------------------------------------------------

TEST_F(DialogTest, ResultCommandClosesWithItsNumberOrCancel) {
  // args is the text sent with the command. Text that is no number, or none at all, ends the run
  // with mrCancel.
  struct Case {
    const char16_t* args;
    ui::TModalResult result;
  };
  for (const Case c :
       {Case{u"6", 6}, Case{u"x", ui::mrCancel}, Case{u"1", ui::mrOk}, Case{u"", ui::mrCancel}}) {
    auto* d = Make<TLoggingDialog>();
    d->SetOnExecute([&](rtl::TObject*) {
      later.Post([d, &c] { d->PostIntCommand(nullptr, 0, xhtCustom, u"", kDialogResultCommand, c.args); });
    });
    EXPECT_EQ(d->ShowModal(), c.result)
        << std::string(c.args, c.args + std::char_traits<char16_t>::length(c.args));
    EXPECT_EQ(d->ModalResult(), c.result);
    rtl::Free(d);
  }
}

TEST_F(DialogTest, ExecuteIsTrueOnlyForOk) {
  // mrYes is in the list to show that a positive answer other than OK still gives false.
  for (ui::TModalResult r : {ui::mrOk, ui::mrCancel, ui::mrYes}) {
    auto* d = Make<TLoggingDialog>();
    d->SetOnExecute([&](rtl::TObject*) { later.Post([d, r] { d->Close(r); }); });
    EXPECT_EQ(d->Execute(), r == ui::mrOk) << r;
    rtl::Free(d);
  }
}

TEST_F(DialogTest, DynamicRunMakesTheFormRunsTheHooksInOrderAndReleasesItOnce) {
  auto* d = Make<TLoggingDialog>();
  d->log = &log;
  d->SetCaption(u"Pick one");
  // Becomes null when the form is destroyed, so the test can tell a released form from a freed
  // one.
  rtl::Weak<ui::TCustomForm> form;
  String captionSeen;
  d->SetOnExecute([&](rtl::TObject* sender) {
    log.push_back("execute");
    form = dynamic_cast<ui::TCustomForm*>(sender);
    captionSeen = form->Caption();
    EXPECT_EQ(form->BorderStyle(), ui::bsDialog);
    later.Post([d] { d->Close(7); });
  });
  d->SetOnExecuted([&](rtl::TObject* sender) {
    log.push_back("executed");
    EXPECT_EQ(sender, form.Get());
  });
  EXPECT_EQ(d->ShowModal(), 7);
  EXPECT_EQ(captionSeen, u"Pick one");
  // Close ran once, from inside the loop; the run released the form after its loop ended.
  EXPECT_EQ(log, (std::vector<std::string>{"created", "execute", "show", "close", "hide", "executed"}));
  EXPECT_EQ(d->Form(), nullptr);
  EXPECT_FALSE(d->Close(1)) << "Close without a form";
  ui::RunUntilIdle();
  EXPECT_FALSE(form) << "the released form is freed";
  // A second run makes a fresh form and tells the descendant once more.
  log.clear();
  d->log = &log;
  d->SetOnExecute([&](rtl::TObject*) { later.Post([d] { d->Close(2); }); });
  // The first handler compares its sender with the first form, which is gone by now, so it must
  // not run again.
  d->SetOnExecuted(nullptr);
  EXPECT_EQ(d->ShowModal(), ui::mrCancel);
  EXPECT_EQ(log.front(), "created");
  rtl::Free(d);
}

TEST_F(DialogTest, StaticDialogKeepsItsFormForItsLifetime) {
  class TStatic : public TLoggingDialog {
   public:
    explicit TStatic(rtl::TComponent* owner) : TLoggingDialog(owner) { staticForm = true; }
  };
  // The form exists before a run is started, and both runs below use and hide this same form
  // instead of making a new one.
  auto* d = Make<TStatic>();
  ASSERT_NE(d->Form(), nullptr) << "made by the constructor";
  rtl::Weak<ui::TCustomForm> form(d->Form());
  for (ui::TModalResult r : {ui::mrOk, ui::mrNo}) {
    d->SetOnExecute([&](rtl::TObject*) { later.Post([d, r] { d->Close(r); }); });
    EXPECT_EQ(d->ShowModal(), r);
    ui::RunUntilIdle();
    EXPECT_EQ(d->Form(), form.Get());
    EXPECT_FALSE(d->Form()->Visible());
  }
  rtl::Free(d);
  ui::RunUntilIdle();
  EXPECT_FALSE(form);
}

TEST_F(DialogTest, ShowModalWhileRunningModallyAnswersZero) {
  auto* d = Make<TLoggingDialog>();
  // Starts at a value ShowModal is not expected to give, so a 0 below must come from the inner
  // call.
  ui::TModalResult inner = -1;
  d->SetOnExecute([&](rtl::TObject*) {
    later.Post([&, d] {
      inner = d->ShowModal();
      d->Close(3);
    });
  });
  EXPECT_EQ(d->ShowModal(), 3);
  EXPECT_EQ(inner, 0);
  rtl::Free(d);
}

TEST_F(DialogTest, FailureGivesCancelAndTheMessageUnlessSilent) {
  for (bool silent : {false, true}) {
    SCOPED_TRACE(silent);
    int shown = 0;
    SetDialogFailureMessageProc([&](const String& text, int32_t icon, int32_t defaultResult) {
      ++shown;
      EXPECT_EQ(text, CurrentLg().GetText(kTxtDialogFailure));
      EXPECT_EQ(icon, 32515);
      EXPECT_EQ(defaultResult, ui::mrOk);
    });
    auto* d = Make<TLoggingDialog>();
    d->SetoptSilentError(silent);
    // Thrown before the loop starts. ShowModal does not pass the exception on but turns it into
    // mrCancel, with or without the message.
    d->SetOnExecute([](rtl::TObject*) { throw rtl::Exception(u"broken form"); });
    EXPECT_EQ(d->ShowModal(), ui::mrCancel);
    EXPECT_EQ(d->ModalResult(), ui::mrCancel);
    EXPECT_EQ(shown, silent ? 0 : 1);
    rtl::Free(d);
  }
}

TEST_F(DialogTest, DialogFreedDuringItsOwnModalRunEndsItWithCancel) {
  auto* d = Make<TLoggingDialog>();
  rtl::Weak<ui::TCustomForm> form;
  bool executed = false;
  d->SetOnExecute([&](rtl::TObject* sender) {
    form = dynamic_cast<ui::TCustomForm*>(sender);
    // d dangles after this call has run, so the rest of the test reads just form and executed and
    // does not free the dialog again.
    later.Post([d] { rtl::Free(d); });
  });
  d->SetOnExecuted([&](rtl::TObject*) { executed = true; });
  EXPECT_EQ(d->ShowModal(), ui::mrCancel);  // ASan would catch any touch of the freed dialog
  EXPECT_FALSE(executed);
  ui::RunUntilIdle();
  EXPECT_FALSE(form) << "the form is released, and only once";
}

TEST_F(DialogTest, ModelessShowAndClose) {
  auto* d = Make<TLoggingDialog>();
  d->log = &log;
  ASSERT_TRUE(d->Show());
  ASSERT_NE(d->Form(), nullptr);
  EXPECT_TRUE(d->IsFormVisible());
  EXPECT_FALSE(d->IsModal());
  // Showing again while visible does not run DoShow again unless asked to rearrange.
  d->Show();
  d->SetoptAlwaysRearrange(true);
  d->Show();
  // The first Show makes and shows the form, the second finds it visible and runs no hook, the
  // third repeats the show hook because of the option. That gives one created and two show
  // entries.
  EXPECT_EQ(log, (std::vector<std::string>{"created", "show", "show"}));
  rtl::Weak<ui::TCustomForm> form(d->Form());
  EXPECT_TRUE(d->Close(5));
  EXPECT_EQ(d->ModalResult(), 5);
  EXPECT_FALSE(form->Visible());
  EXPECT_EQ(d->Form(), nullptr);
  rtl::Free(d);
  ui::RunUntilIdle();
  EXPECT_FALSE(form);
}

TEST_F(DialogTest, AutoWidthWidensToTheCaptionButNeverBelowTheFirstWidth) {
  auto* d = Make<TLoggingDialog>();
  d->SetAutoWidth(true);
  ASSERT_TRUE(d->Show());
  ui::TCustomForm* form = d->Form();
  const int first = form->ClientWidth();  // remembered when the caption was first applied
  const String wide(u"A caption far wider than the form it sits on, and wider still, so that it must grow");
  d->SetCaption(wide);
  // Room for the caption text in the skin's caption font plus the width of two caption buttons.
  const int expected = MeasureTextWidth(*SkinFontCaption(), wide) + 2 * WindowValues().CaptionButtonWidth;
  ASSERT_GT(expected, first);
  EXPECT_EQ(form->ClientWidth(), expected);
  d->SetCaption(u"Hi");
  EXPECT_EQ(form->ClientWidth(), first);
  // Narrows the form by hand, so the next caption has to bring it back to the remembered width and
  // not to the current one.
  form->SetClientSize(first / 2, 80);
  d->SetCaption(u"Hello");
  EXPECT_EQ(form->ClientWidth(), first) << "never below the first width";
  EXPECT_EQ(form->Caption(), u"Hello");
  rtl::Free(d);
}

// ---- Frame dialogs
// ------------------------------------------------------------------------------------------

// A content frame of 300 x 150 at 96 pixels per inch.
class TContent : public ui::TFrame {
  RTL_CLASS(TContent, ui::TFrame)
 public:
  explicit TContent(rtl::TComponent* owner) : ui::TFrame(owner) { SetBounds(0, 0, 300, 150); }
};
RTL_DEFINE_CLASS(TContent) {}

class TFrameDialog : public TXCustomDialog {
 public:
  explicit TFrameDialog(rtl::TComponent* owner) : TXCustomDialog(owner) {
    // With both classes given, the dialog fills its form with a content frame and a command frame
    // holding an OK button.
    SetContentFrameClass(&TContent::StaticClass());
    SetCommandFrameClass(&TXCmdOK::StaticClass());
  }
};

TEST_F(DialogTest, FrameDialogSizesToItsFrameAndEndsByItsButton) {
  auto* d = Make<TFrameDialog>();
  rtl::Weak<ui::TFrame> content;
  rtl::Weak<TXCommandFrame> commands;
  int shown = 0, hidden = 0;
  // OnShow names the dialog as sender, unlike OnExecute in the tests above, which names the form.
  d->SetOnShow([&](rtl::TObject* sender) {
    ++shown;
    EXPECT_EQ(sender, d);
  });
  d->SetOnHide([&](rtl::TObject*) { ++hidden; });
  d->SetOnExecute([&](rtl::TObject*) {
    // Both frames exist and sit on the form by the time OnExecute fires.
    content = d->ContentFrame();
    commands = d->CommandFrame();
    ASSERT_TRUE(content && commands);
    EXPECT_EQ(content->Parent(), d->Form());
    EXPECT_EQ(commands->Parent(), d->Form());
    later.Post([&, d] {
      ui::TCustomForm* form = d->Form();
      EXPECT_TRUE(d->IsModal());
      EXPECT_EQ(form->ClientWidth(), 300);
      EXPECT_EQ(form->ClientHeight(), 150 + commands->Height());
      // The OK button of the command frame ends the run through the dialog's result command.
      for (int i = 0; i < commands->ControlCount(); ++i)
        if (auto* b = dynamic_cast<ui::TButton*>(commands->Controls(i))) b->Click();
    });
  });
  EXPECT_EQ(d->ShowModal(), ui::mrOk);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(hidden, 1);
  EXPECT_FALSE(content) << "the frames go with the form";
  EXPECT_FALSE(commands);
  EXPECT_EQ(d->ContentFrame(), nullptr);
  rtl::Free(d);
}

TEST_F(DialogTest, SkinnedFormTakesTheDialogLinkItsStyleAndItsMoves) {
  auto* d = Make<TFrameDialog>();
  d->XStyle()->SetoptShowTaskBar(false);
  int moves = 0;
  d->SetOnMove([&](rtl::TObject* sender) {
    ++moves;
    EXPECT_EQ(sender, d->Form());
  });
  ASSERT_TRUE(d->Show());
  auto* form = dynamic_cast<TXForm*>(d->Form());
  ASSERT_NE(form, nullptr) << "a frame dialog shows a skinned form";
  EXPECT_EQ(form->Dialog(), d);
  EXPECT_EQ(d->StyledForm(), form);
  EXPECT_EQ(form->BorderStyle(), ui::bsDialog);
  EXPECT_EQ(form->Position(), ui::poScreenCenter);
  EXPECT_FALSE(form->ShowTaskBar());
  // A later change of the dialog's style reaches the form it shows.
  d->XStyle()->SetSkinDataName(u"Other");
  EXPECT_EQ(form->XStyle()->SkinDataName(), u"Other");
  EXPECT_GT(moves, 0) << "placing the shown form moved it";
  // Placing may move the form more than once, so the count is compared with what it was.
  const int before = moves;
  form->Moved();
  EXPECT_EQ(moves, before + 1);
  // The form released by Close forgets the dialog, which may be freed before the form is.
  rtl::Weak<TXForm> released(form);
  d->Close(ui::mrOk);
  rtl::Free(d);
  if (released) {
    EXPECT_EQ(released->Dialog(), nullptr);
  }
  ui::RunUntilIdle();
  EXPECT_FALSE(released);
}

TEST_F(DialogTest, DesignSizeIsScaledAndResizeMayChangeIt) {
  const int saved = ui::LogicalPixelsPerInch();
  ui::SetLogicalPixelsPerInch(144);
  auto* d = Make<TFrameDialog>();
  // Without a command frame the form's height is the content frame's alone: 150 * 144 / 96 = 225.
  d->SetCommandFrameClass(nullptr);
  ASSERT_TRUE(d->Show());
  ui::TCustomForm* form = d->Form();
  d->SetDesignWidth(400);
  EXPECT_EQ(form->ClientWidth(), 600);
  EXPECT_EQ(form->ClientHeight(), 225) << "the frame's height, scaled with it";
  // The handler gets the sizes already scaled and by reference, and what it leaves there is used:
  // the width 400 becomes 600 and then 610, the height 100 becomes 150 and is replaced by 99.
  d->SetOnResize([](rtl::TObject*, int& w, int& h) {
    w += 10;
    h = 99;
  });
  d->SetDesignHeight(100);
  EXPECT_EQ(form->ClientWidth(), 610);
  EXPECT_EQ(form->ClientHeight(), 99);
  rtl::Free(d);
  // The density is shared by the process, so later tests need the old value back.
  ui::SetLogicalPixelsPerInch(saved);
}

TEST_F(DialogTest, PlacingMovesTheFormAndRealignHasTheLastWord) {
  struct Case {
    uint8_t flags;
    TPoint expected;
    int realigned;  // OnRealign calls by the show and the second placing
  };
  // For 0x0A the handler shifts the point's X from 100 to 105, once in Show and once in
  // UpdatePlace. For 0x01 X keeps the 7 set below, and does not become 12, because OnRealign is
  // not called.
  const Case cases[] = {{0x0A, {105, 200}, 2}, {0x01, {7, ui::Screen()->Height() + 20}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    auto* d = Make<TFrameDialog>();
    d->SetPlaceFlags(c.flags);
    d->SetPlacePoint({100, 200});
    int realigned = 0;
    d->SetOnRealign([&](rtl::TObject*, int& x, int&) {
      ++realigned;
      x += 5;
    });
    ASSERT_TRUE(d->Show());
    // Moves the form off its place so that UpdatePlace has something to correct.
    d->Form()->SetLeft(7);
    d->UpdatePlace();
    EXPECT_EQ(d->Form()->Left(), c.expected.X);
    EXPECT_EQ(d->Form()->Top(), c.expected.Y);
    EXPECT_EQ(realigned, c.realigned);
    rtl::Free(d);
  }
}

TEST_F(DialogTest, HostedDialogNeverResizesOrPlacesAForm) {
  auto* host = rtl::New<ui::TForm>(nullptr);
  host->SetBounds(33, 44, 500, 400);
  auto* d = Make<TFrameDialog>();
  d->SetHost(host);
  // These flags with the point below would put a form of the dialog's own at (300, 300), so a host
  // that stays at (33, 44) shows they were not applied.
  d->SetPlaceFlags(0x0A);
  d->SetPlacePoint({300, 300});
  d->SetOnExecute([&](rtl::TObject*) { later.Post([d] { d->Close(4); }); });
  EXPECT_EQ(d->ShowModal(), 4);
  EXPECT_EQ(host->BoundsRect(), ui::Rect(33, 44, 533, 444));
  rtl::Free(d);
  // The dialog does not own its host: the host outlives it and is freed here, after it.
  rtl::Free(host);
}

// ---- Cancel dialog
// --------------------------------------------------------------------------------------------

TEST_F(DialogTest, CancelingClosesWithCancelAndTellsOnce) {
  class TCancel : public TXCustomCancelDialog {
   public:
    explicit TCancel(rtl::TComponent* owner) : TXCustomCancelDialog(owner) {
      SetFormClass(&TXWinForm::StaticClass());
    }
  };
  auto* d = Make<TCancel>();
  int told = 0;
  d->SetOnCanceled([&](rtl::TObject* sender) {
    ++told;
    EXPECT_EQ(sender, d);
  });
  d->SetOnExecute([&](rtl::TObject*) {
    later.Post([d] {
      d->SetCanceled(true);
      // Sets the same value again, which tells nobody. The first call has already asked for the
      // close with mrCancel.
      d->SetCanceled(true);
    });
  });
  EXPECT_EQ(d->ShowModal(), ui::mrCancel);
  EXPECT_TRUE(d->Canceled());
  EXPECT_EQ(told, 1);
  rtl::Free(d);
}

}  // namespace
}  // namespace vl::dialogs
