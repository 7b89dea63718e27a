/*
 * Tests message boxes at two levels: layout computed from given sizes, and real boxes driven while
 * they run. A test that calls for a box first posts an action through Later, because the call
 * returns only once the box is answered. The action finds the box among the screen's forms, copies
 * what it shows into captured locals, and clicks or closes it; the test checks those locals
 * afterwards. Where the box is posted instead, the action follows and the test runs the message
 * loop itself.
 */
#include "framework/dialogs/messagebox.h"

#include <gtest/gtest.h>

#include <fstream>

#include "framework/core/language.h"
#include "framework/dialogs/forms.h"
#include "framework/persistence/settings.h"
#include "framework/visual/commandframes.h"
#include "framework/visual/imagecontrols.h"
#include "framework/visual/windowutils.h"
#include "platform/ui/stdctrls/buttons.h"
#include "platform/ui/stdctrls/labels.h"
#include "tests/framework/dialogs/later.h"
#include "tests/support/temp_dir.h"

namespace vl {
namespace {

using dialogs::Later;

// ---- Layout

TEST(MessageBoxLayout, PlacesTextIconCheckBoxAndWidthAsMeasured) {
  struct Case {
    const char* what;
    TXMessageBoxParts parts;
    int width, height;
    ui::TRect label;
    int checkTop;
  };
  TXMessageBoxParts plain;
  plain.TextWidth = 200;
  plain.TextHeight = 45;
  plain.ButtonsWidth = 90;
  plain.CaptionWidth = 100;
  plain.PanelHeight = 37;
  // Each variant copies an earlier one and changes what its case is about, so check also has the
  // icon and single line of oneLine.
  TXMessageBoxParts icon = plain;
  icon.IconWidth = icon.IconHeight = 32;
  TXMessageBoxParts oneLine = icon;
  oneLine.TextHeight = 13;
  TXMessageBoxParts longCaption = plain;
  longCaption.CaptionWidth = 500;
  TXMessageBoxParts check = oneLine;
  check.CheckBoxHeight = 17;
  TXMessageBoxParts wideButtons = plain;
  wideButtons.ButtonsWidth = 400;
  // At 144 dpi: margins 24 and 12, an icon of 48; the label centres on the icon as shown.
  TXMessageBoxParts big = oneLine;
  big.Margin = 24;
  big.CheckGap = 12;
  big.IconWidth = big.IconHeight = 48;
  big.TextHeight = 20;
  // For the single line beside the icon, the width is 16 + 32 + 16 + 200 + 16 = 280 and the
  // label's top 16 + (32 - 13) / 2 = 25, the half dropped. Buttons count with both margins, 400 +
  // 32 = 432, while a caption of 500 counts as it is.
  const Case cases[] = {
      {"no icon: text at the margin", plain, 232, 37 + 45 + 32, ui::Rect(16, 16, 216, 61), 0},
      {"icon: text beside it, as high as the higher", icon, 280, 37 + 45 + 32, ui::Rect(64, 16, 264, 61), 0},
      {"one line beside the icon stands at its middle", oneLine, 280, 37 + 32 + 32, ui::Rect(64, 25, 264, 38),
       0},
      {"a long caption widens the box", longCaption, 500, 37 + 45 + 32, ui::Rect(16, 16, 216, 61), 0},
      {"the check box adds its height and a gap", check, 280, 37 + 32 + 32 + 17 + 8,
       ui::Rect(64, 25, 264, 38), 64},
      {"wide buttons widen the box", wideButtons, 432, 37 + 45 + 32, ui::Rect(16, 16, 216, 61), 0},
      {"scaled: centred on the scaled icon", big, 200 + 48 + 24 + 48, 37 + 48 + 48, ui::Rect(96, 38, 296, 58),
       0},
  };
  for (const Case& c : cases) {
    const TXMessageBoxLayout l = LayOutMessageBox(c.parts);
    EXPECT_EQ(l.ClientWidth, c.width) << c.what;
    EXPECT_EQ(l.ClientHeight, c.height) << c.what;
    EXPECT_EQ(l.Label, c.label) << c.what;
    // A checkTop of 0 marks a case without a check box, whose check box fields are not looked at.
    if (c.checkTop) {
      EXPECT_EQ(l.CheckBoxTop, c.checkTop) << c.what;
      EXPECT_EQ(l.CheckBoxWidth, c.width - 16) << c.what;
    }
  }
}

// ---- The running box

// The message box being shown, found among the screen's forms by its label.
TXWinForm* ShownBox() {
  for (int i = 0; i < ui::Screen()->FormCount(); ++i) {
    auto* form = dynamic_cast<TXWinForm*>(ui::Screen()->Forms(i));
    if (form && form->Visible() && form->FindComponent(u"MessageLabel")) return form;
  }
  return nullptr;
}

// Searches depth first, testing a child before going into it, and gives null when nothing matches.
// The recursion reaches controls that sit in containers on the box.
template <class T>
T* Find(ui::TWinControl* parent) {
  for (int i = 0; i < parent->ControlCount(); ++i) {
    if (auto* c = dynamic_cast<T*>(parent->Controls(i))) return c;
    if (auto* w = dynamic_cast<ui::TWinControl*>(parent->Controls(i)))
      if (T* c = Find<T>(w)) return c;
  }
  return nullptr;
}

// The same walk as Find, with the tag as a further condition. The tests pass a modal result such
// as mrNo, so they rely on a button's tag being its result.
ui::TButton* ButtonWithTag(ui::TWinControl* parent, int tag) {
  for (int i = 0; i < parent->ControlCount(); ++i) {
    if (auto* b = dynamic_cast<ui::TButton*>(parent->Controls(i)); b && b->Tag() == tag) return b;
    if (auto* w = dynamic_cast<ui::TWinControl*>(parent->Controls(i)))
      if (ui::TButton* b = ButtonWithTag(w, tag)) return b;
  }
  return nullptr;
}

struct MessageBoxTest : ::testing::Test {
  Later later;
  // Lets queued messages run out, so that a box or action left over from one test does not turn up
  // in the next.
  void TearDown() override { ui::RunUntilIdle(); }
};

TEST_F(MessageBoxTest, ButtonsGiveTheirResultAndTheBoxIsBuiltAsAsked) {
  ui::Application()->SetTitle(u"Zentick");
  String caption, labelText;
  bool hasIcon = false, stayOnTop = false;
  later.Post([&] {
    TXWinForm* box = ShownBox();
    ASSERT_NE(box, nullptr);
    caption = box->Caption();
    stayOnTop = box->FormStyle() == ui::fsStayOnTop;
    labelText = static_cast<ui::TLabel*>(box->FindComponent(u"MessageLabel"))->Caption();
    hasIcon = box->FindComponent(u"IconImage") != nullptr;
    ButtonWithTag(box, ui::mrNo)->Click();
  });
  // The action clicks No while the argument here is Yes, so a result that merely echoed the
  // argument would fail.
  EXPECT_EQ(
      MessageBoxProc()(u"Delete all reminders?", u"", kIconQuestion, ui::mrYes, TXCmdYesNo::StaticClass()),
      ui::mrNo);
  EXPECT_EQ(caption, u"Zentick") << "an empty caption is the application's title";
  EXPECT_TRUE(stayOnTop);
  EXPECT_EQ(labelText, u"Delete all reminders?");
  EXPECT_TRUE(hasIcon);
  EXPECT_EQ(ShownBox(), nullptr);
}

// Neither call passes Cancel as its fourth argument, so Cancel has to come from the way the box
// was left.
TEST_F(MessageBoxTest, EscapeAndTheWindowsCloseAnswerCancel) {
  later.Post([&] {
    TXWinForm* box = ShownBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->FindComponent(u"IconImage"), nullptr) << "no icon asked";
    box->Perform(ui::CM_DIALOGKEY, ui::VK_ESCAPE, 0);
  });
  EXPECT_EQ(MessageBoxProc()(u"Escape", u"Box", {}, ui::mrRetry, TXCmdRetryCancel::StaticClass()),
            ui::mrCancel);
  later.Post([&] { ShownBox()->Close(); });
  EXPECT_EQ(
      MessageBoxProc()(u"Closed from its window", u"Box", {}, ui::mrOk, TXCmdRetryCancel::StaticClass()),
      ui::mrCancel);
}

TEST_F(MessageBoxTest, CheckBoxEnablesItsButtonAndReturnsItsState) {
  // Both flags start at the opposite of what is expected, so the test fails if the action never
  // runs.
  bool enabledBefore = true, enabledAfter = false;
  String checkCaption;
  later.Post([&] {
    TXWinForm* box = ShownBox();
    ASSERT_NE(box, nullptr);
    auto* check = Find<ui::TCheckBox>(box);
    ASSERT_NE(check, nullptr);
    checkCaption = check->Caption();
    ui::TButton* ok = ButtonWithTag(box, ui::mrOk);
    enabledBefore = ok->Enabled();
    check->SetChecked(true);
    // The handler is run by hand, if there is one, so the test does not depend on SetChecked
    // raising it.
    if (check->OnClick) check->OnClick(check);
    enabledAfter = ok->Enabled();
    ok->Click();
  });
  bool checked = false;
  EXPECT_EQ(MessageBoxCheckProc()(u"Accept?", u"", u"", kIconWarning, ui::mrOk, ui::mrOk,
                                  TXCmdOK::StaticClass(), checked),
            ui::mrOk);
  EXPECT_FALSE(enabledBefore) << "OK waits for the tick";
  EXPECT_TRUE(enabledAfter);
  EXPECT_TRUE(checked);
  EXPECT_EQ(checkCaption, CurrentLg().GetText(kTxtDontShowAgain));
}

TEST_F(MessageBoxTest, ProceduresCanBeReplacedAndFailuresLeaveNothingBehind) {
  // MessageBoxProc() gives access to the shared procedure itself, so the assignment below affects
  // later callers too. The copy must be put back before the test ends, as the replacement refers
  // to the local calls.
  const TXMessageBoxProc saved = MessageBoxProc();
  int calls = 0;
  MessageBoxProc() = [&](const String& text, const String&, const TXMessageIcon& icon, int32_t,
                         const rtl::ClassInfo&) {
    ++calls;
    EXPECT_EQ(text, u"Through the replacement");
    EXPECT_EQ(std::get<int32_t>(icon), kIconError);
    return 42;
  };
  EXPECT_EQ(MessageBoxProc()(u"Through the replacement", u"", kIconError, 1, TXCmdOK::StaticClass()), 42);
  MessageBoxProc() = saved;
  EXPECT_EQ(calls, 1);

  // A frame class that makes no frame fails inside the build: the error reaches the caller and the
  // half-built box is gone.
  const int formsBefore = ui::Screen()->FormCount();
  bool checked = false;
  EXPECT_ANY_THROW(ShowMessageBox(false, u"x", u"", u"", {}, 1, -1, ui::TButton::StaticClass(), checked));
  // Counted instead of looked up with ShownBox, which skips invisible forms and could miss a
  // half-built one.
  EXPECT_EQ(ui::Screen()->FormCount(), formsBefore);
}

TEST_F(MessageBoxTest, APostedBoxShowsOnceTheCurrentMessageIsDone) {
  String shown;
  PostMessageBox(u"Could not save", kIconWarning);
  EXPECT_EQ(ShownBox(), nullptr) << "nothing shows from inside the caller";
  later.Post([&] {
    TXWinForm* box = ShownBox();
    ASSERT_NE(box, nullptr);
    shown = static_cast<ui::TLabel*>(box->FindComponent(u"MessageLabel"))->Caption();
    box->Close();
  });
  // An empty shown means the action has not read the label yet, so the string doubles as the
  // signal to stop.
  ui::RunUntil([&] { return !shown.empty(); }, 5000);
  EXPECT_EQ(shown, u"Could not save");
}

// A program with windows tells the user in a box that its settings could not be written, naming the file.
TEST_F(MessageBoxTest, SettingsThatCannotBeSavedAreToldInABox) {
  zt::test::TempDir dir("zt-dialogs-settings");
  // The stream is a temporary that closes at the end of this statement, so the file is in place
  // before the save is tried.
  std::ofstream(dir.Path("file")) << "x";  // a file where the settings' folder should be
  const String file = dir.RtlPath("file/settings.ini");
  auto ini = rtl::MakeOwned<TXIni>(nullptr);
  // The save has to return without waiting for the user: no action is posted yet that could close
  // a box shown from inside it.
  EXPECT_FALSE(ini->SaveToFile(file, true));
  String shown;
  later.Post([&] {
    TXWinForm* box = ShownBox();
    ASSERT_NE(box, nullptr) << "no box for the failed save";
    shown = static_cast<ui::TLabel*>(box->FindComponent(u"MessageLabel"))->Caption();
    box->Close();
  });
  ui::RunUntil([&] { return !shown.empty(); }, 5000);
  EXPECT_NE(shown.find(file), String::npos) << rtl::StringToUtf8(shown);
}

TEST_F(MessageBoxTest, ALongTextWrapsAtHalfTheScreen) {
  String words;
  for (int i = 0; i < 200; ++i) words += u"word ";
  int labelWidth = 0, labelHeight = 0, lineHeight = 0;
  later.Post([&] {
    TXWinForm* box = ShownBox();
    ASSERT_NE(box, nullptr);
    auto* label = static_cast<ui::TLabel*>(box->FindComponent(u"MessageLabel"));
    // The sizes are taken before the box closes, and the line height in the label's own font so
    // that the two heights compare.
    labelWidth = label->Width();
    labelHeight = label->Height();
    int w = 0;
    MeasureText(*label->Font(), u"word", w, lineHeight);
    box->Close();
  });
  MessageBoxProc()(words, u"", kIconInformation, ui::mrOk, TXCmdOK::StaticClass());
  // On a screen 1920 wide the label must be over 480 and at most 960: held to the limit, yet not
  // squeezed into a narrow column.
  EXPECT_LE(labelWidth, ui::Screen()->Width() / 2);
  EXPECT_GT(labelWidth, ui::Screen()->Width() / 4);
  EXPECT_GT(labelHeight, 3 * lineHeight) << "the text wrapped over several lines";
}

}  // namespace
}  // namespace vl
