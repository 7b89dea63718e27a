/*
 * Exercises the row of result buttons that a command frame lays out: its geometry, captions, keys
 * and the path of a click. A click starts with the button's tag, lets a linked form replace it,
 * then reaches a dialog as command 104 or ends, closes or hides the form. Two fakes log both ends
 * of that path, the form its link and click messages, the dialog its commands. The fixtures fill
 * the shared language table before each test and clear it afterwards. Commands arrive late, so
 * tests advance the virtual clock before reading them.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/language.h"
#include "framework/core/strings_x.h"
#include "framework/visual/commandframes.h"
#include "framework/visual/skindata.h"
#include "framework/visual/windowutils.h"
#include "platform/ui/loop.h"
#include "tests/platform/ui/form_test.h"

namespace vl {
namespace {

using rtl::String;

// Makes the current language's table the given texts, as a language file stores them; the language-changed
// callbacks run.
void UseTexts(const std::vector<std::pair<uint32_t, std::string>>& texts) {
  // One line per text: the id as eight hex digits, an equals sign, then the text's bytes as digit
  // groups in kLgTextRadix. Id 0x1A, for example, gives a line that starts with 0000001A=.
  std::string words;
  for (const auto& [id, text] : texts) {
    // Eight digits, the equals sign and the terminating zero need 10 bytes, so 12 are enough for
    // any 32-bit id.
    char hex[12];
    std::snprintf(hex, sizeof hex, "%08X=", id);
    words += hex + rtl::StringToUtf8(BytesToDigitGroups(text, kLgTextRadix)) + "\n";
  }
  rtl::TMemoryStream stream;
  stream.WriteBuffer(words.data(), static_cast<int64_t>(words.size()));
  // Emptied first, so that an id absent from the given texts keeps no caption from an earlier
  // call.
  CurrentLg().Words().Clear();
  CurrentLg().LoadWords(stream, true);
}

// Short captions, all narrower than a button's text room, so that the created layout stays.
const std::vector<std::pair<uint32_t, std::string>> kShortTexts = {
    {kTxtCmdOK, "OK"},
    {kTxtCmdClose, "Close"},
    {kTxtCmdCheckNow, "Check"},
    {kTxtCmdNoThanks, "Skip"},
    {kTxtCmdRetry, "Retry"},
    {kTxtCmdCancel, "Stop"},
    {kTxtCmdYes, "Yes"},
    {kTxtCmdNo, "No"},
    {kTxtCmdRun, "Run"},
    {kTxtCmdOpen, "Open"},
    {kTxtCmdOpenFolder, "Folder"},
};

// A dialog component of the dialog layer: a gear that logs the int commands it receives.
class TFakeDialog : public gears::TXGear, public IXFrameDialog {
 public:
  // The handler is set in the constructor, so a command is logged from the moment the gear exists.
  // Each entry is the command number, a blank and the arguments: command 104 with the argument 2
  // becomes "104 2". The checks in the handler hold for every command a test causes: no sender, a
  // custom hit and no hit name.
  explicit TFakeDialog(rtl::TComponent* owner) : gears::TXGear(owner) {
    SetOnIntCommand([this](rtl::TObject* sender, int32_t, TXHitType hit, const String& hitName,
                           int32_t command, const String& args) {
      commands.push_back(std::to_string(command) + " " + rtl::StringToUtf8(args));
      EXPECT_EQ(sender, nullptr);
      EXPECT_EQ(hit, xhtCustom);
      EXPECT_TRUE(hitName.empty());
    });
  }
  ui::TCustomForm* form = nullptr;  // the dialog's form
  bool showsFrames = true;          // frames link to the form
  std::vector<std::string> commands;
  gears::TXGear* DialogGear() override { return this; }
  // Returning null makes the dialog one without a frame link, although the form field may still be
  // set.
  ui::TCustomForm* FrameLinkForm() override { return showsFrames ? form : nullptr; }
};

// A form of the dialog layer: records the frame messages and answers clicks as told.
class TDialogForm : public ui::TForm, public IXDialogForm {
 public:
  explicit TDialogForm(rtl::TComponent* owner) : ui::TForm(owner) {}
  IXFrameDialog* dialog = nullptr;
  // Goes back as the result of the click message. 0 leaves the button's tag in force, another
  // value replaces it, and a result that is not positive is not delivered.
  ui::LRESULT answer = 0;
  // The raw WParam of each message: for a link the address of the frame, for a click the tag of
  // the button.
  std::vector<ui::WPARAM> links, clicks;
  IXFrameDialog* LinkedDialog() override { return dialog; }
  // A link message is recorded and still goes on to the base class. A click message stops here,
  // because the base class could otherwise overwrite the answer.
  void Dispatch(ui::TMessage& m) override {
    if (m.Msg == XM_CMDFRAMELINK) links.push_back(m.WParam);
    if (m.Msg == XM_CMDFRAMECLICK) {
      clicks.push_back(m.WParam);
      m.Result = answer;
      return;
    }
    ui::TForm::Dispatch(m);
  }
};

// Gives each test short captions and a virtual clock. Frames must be created after SetUp, as they
// read their captions from the language table.
struct CommandFrameTest : ::testing::Test {
  ui::VirtualClock clock;
  void SetUp() override { UseTexts(kShortTexts); }
  void TearDown() override {
    // Drains what the test left pending while the clock and the language table still exist.
    ui::RunUntilIdle();
    CurrentLg().Words().Clear();
  }
};

// Counts from 0 in the order of the frame's controls, which is left to right in the sets tested
// here. The result is null for a control that is not a button, and callers use it unchecked, so
// the index must be one of a button.
ui::TButton* ButtonAt(ui::TWinControl* frame, int index) {
  return dynamic_cast<ui::TButton*>(frame->Controls(index));
}

// The frame is 451 wide and the buttons are packed from the right with a margin and gaps of 6
// pixels. The last button starts at 451 - 6 - 75 = 370, the one before it at 370 - 6 - 75 = 289
// and the third from the right at 208. A tag is the result its button delivers, so the table also
// pins the results of each set.
TEST_F(CommandFrameTest, TheSevenButtonSets) {
  struct Button {
    const char16_t* caption;
    int tag;
    bool cancel;
    int left;
  };
  struct Case {
    const rtl::ClassInfo* cls;
    std::vector<Button> buttons;
  };
  // clang-format off
  const Case cases[] = {
      {&TXCmdOK::StaticClass(),                  {{u"OK", 1, false, 370}}},
      {&TXCmdClose::StaticClass(),               {{u"Close", 1, false, 370}}},
      {&TXCmdCheckNowNoThanks::StaticClass(),    {{u"Check", 1, false, 289}, {u"Skip", 2, true, 370}}},
      {&TXCmdRetryCancel::StaticClass(),         {{u"Retry", 4, false, 289}, {u"Stop", 2, true, 370}}},
      {&TXCmdYesNo::StaticClass(),               {{u"Yes", 6, false, 289}, {u"No", 7, true, 370}}},
      {&TXCmdRunOpenFolderCancel::StaticClass(), {{u"Run", 1, false, 208}, {u"Folder", 6, false, 289},
                                                  {u"Stop", 2, true, 370}}},
      {&TXCmdOpenOpenFolderCancel::StaticClass(),{{u"Open", 1, false, 208}, {u"Folder", 6, false, 289},
                                                  {u"Stop", 2, true, 370}}},
  };
  // clang-format on
  auto owner = rtl::MakeOwned<rtl::TComponent>(nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(rtl::StringToUtf8(c.cls->Name()));
    // Created through the class reference, as code does that knows the class only at run time. The
    // cast is valid because the table holds command frame classes only.
    auto* frame = static_cast<TXCommandFrame*>(c.cls->NewComponent(owner.get()));
    EXPECT_EQ(frame->Name(), u"XCommandFrame");
    EXPECT_EQ(frame->BoundsRect(), ui::Bounds(0, 0, 451, 35));
    EXPECT_EQ(frame->Align(), ui::alBottom);
    EXPECT_EQ(frame->CheckBoxResult(), 0);
    // Fatal on a mismatch, since the loop below indexes the controls by the expected count.
    ASSERT_EQ(frame->ControlCount(), static_cast<int>(c.buttons.size()));
    for (size_t i = 0; i < c.buttons.size(); ++i) {
      auto* button = dynamic_cast<TXButton*>(frame->Controls(static_cast<int>(i)));
      ASSERT_NE(button, nullptr);
      const Button& want = c.buttons[i];
      EXPECT_EQ(button->Caption(), want.caption);
      EXPECT_EQ(button->Tag(), want.tag);
      EXPECT_EQ(button->Cancel(), want.cancel);
      EXPECT_FALSE(button->Default());
      EXPECT_EQ(button->BoundsRect(), ui::Bounds(want.left, 6, 75, 23));
      EXPECT_EQ(button->Anchors(), (ui::TAnchors{ui::akRight, ui::akBottom}));
      // The buttons belong to the frame, so freeing it frees them too.
      EXPECT_EQ(button->Owner(), frame);
    }
    // Freed in each round, so that the next frame gets the plain name again instead of one with a
    // number.
    rtl::Free(frame);
  }
}

// A frame takes the first free name under its owner, and that holds for a later SetName as well:
// asking for the name that the first frame has yields XCommandFrame1, not an error.
TEST_F(CommandFrameTest, NamesAreUniqueAmongTheOwnersComponents) {
  auto owner = rtl::MakeOwned<rtl::TComponent>(nullptr);
  auto* first = rtl::New<TXCmdOK>(owner.get());
  auto* second = rtl::New<TXCmdYesNo>(owner.get());
  EXPECT_EQ(first->Name(), u"XCommandFrame");
  EXPECT_EQ(second->Name(), u"XCommandFrame1");
  second->SetName(u"XCommandFrame");
  EXPECT_EQ(second->Name(), u"XCommandFrame1");
}

TEST_F(CommandFrameTest, CreateForParentScalesBeforeTheCaptionsAndShortensABottomFrame) {
  auto form = rtl::MakeOwned<ui::TForm>(nullptr);
  // The second argument asks for scaling, which the frame reports through ScaleOnCreate.
  auto* plain = TXCommandFrame::CreateForParent<TXCmdYesNo>(form.get(), true);
  EXPECT_TRUE(plain->ScaleOnCreate());
  // The row loses its top margin: anchored to the bottom, the buttons keep their distance from it.
  EXPECT_EQ(plain->Height(), 29);
  // Only the top moves, from 6 to 0, matching the 6 pixels that the height lost (35 - 6 = 29).
  // Left and size are those of the unshortened frame.
  EXPECT_EQ(ButtonAt(plain, 1)->BoundsRect(), ui::Bounds(370, 0, 75, 23));
  // Created directly, a frame is neither scaled nor shortened, even right after a CreateForParent
  // call.
  auto* made = rtl::New<TXCmdYesNo>(form.get());
  EXPECT_FALSE(made->ScaleOnCreate()) << "the flag is for one frame only";
  EXPECT_EQ(made->Height(), 35);

  // The overload that takes a class reference cannot be checked at compile time, so a class that
  // is no command frame is refused with an exception.
  EXPECT_THROW(TXCommandFrame::CreateForParent(ui::TForm::StaticClass(), form.get(), true),
               rtl::EInvalidOperation);

  ui::SetLogicalPixelsPerInch(144);
  // The density is set for the whole process. The guard puts it back on every way out, so that
  // later tests measure at the usual one.
  auto reset = rtl::OnScopeExit([] { ui::SetLogicalPixelsPerInch(0); });
  auto* scaled = TXCommandFrame::CreateForParent<TXCmdYesNo>(form.get(), true);
  // At 144 dpi the scale is 1.5: the height 35 becomes 52.5 before rounding, and the top margin
  // taken away is 6 * 1.5 = 9.
  EXPECT_EQ(scaled->Height(), ui::MulDiv(35, 144, 96) - 9);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(ButtonAt(scaled, i)->Width(), ScaleByDpi(75));
    EXPECT_EQ(ButtonAt(scaled, i)->Top(), 0);
  }
}

// The form is found through the chain of parents, here across a panel, and not through the owner:
// the form owns the frame throughout, yet ParentForm is null whenever the frame has no parent.
TEST_F(CommandFrameTest, ParentFormFollowsTheParent) {
  auto form = rtl::MakeOwned<ui::TForm>(nullptr);
  auto* panel = rtl::New<ui::TCustomControl>(form.get());
  panel->SetParent(form.get());
  auto* frame = rtl::New<TXCmdOK>(form.get());
  EXPECT_EQ(frame->ParentForm(), nullptr);
  frame->SetParent(panel);
  EXPECT_EQ(frame->ParentForm(), form.get());
  frame->SetParent(nullptr);
  EXPECT_EQ(frame->ParentForm(), nullptr);
}

// Where a click's result goes, with the frame owned by a dialog or by a form, and the form linked to the
// dialog or not.
TEST_F(CommandFrameTest, AClickDeliversItsResult) {
  enum OwnerKind { kDialog, kForm };
  struct Case {
    const char* name;
    OwnerKind owner;
    // Together with formHasDialog this covers both routes to a link: from the dialog that owns the
    // frame, or from the form that owns it and names a dialog.
    bool showsFrames;    // the dialog's form is the link of its frames
    bool formHasDialog;  // the form names the dialog as its own
    bool mainForm;
    intptr_t tag;
    ui::LRESULT answer;  // the linked form's answer to the click
    // The members from here on have defaults, so that a row may stop after the last one it needs.
    bool onForm = true;  // the frame lies on the form
    // Expected:
    std::vector<std::string> commands;
    // Independent of onForm: a frame that lies on no form is still linked through its dialog and
    // still reports the click, but no command follows.
    bool linked = false;  // the frame linked to the form and told it of the click
    bool hidden = false;
    bool closed = false;
  };
  // clang-format off
  const Case cases[] = {
      {"the linked form's answer wins",  kDialog, true,  false, false, 1, 2,  true, {"104 2"}, true},
      {"no answer keeps the tag",        kDialog, true,  false, false, 6, 0,  true, {"104 6"}, true},
      {"tag 0 does nothing",             kDialog, true,  false, false, 0, 0,  true, {}, true},
      {"a negative tag does nothing",    kDialog, true,  false, false, -3, 0, true, {}, true},
      {"a negative answer does nothing", kDialog, true,  false, false, 1, -5, true, {}, true},
      {"a dialog without frame link",    kDialog, false, false, false, 4, 0,  true, {"104 4"}, false},
      {"without a form nothing happens", kDialog, true,  false, false, 1, 0,  false, {}, true},
      {"the form's dialog gets it",      kForm,   true,  true,  false, 7, 0,  true, {"104 7"}, true},
      {"the main form closes",           kForm,   true,  false, true,  1, 0,  true, {}, false, false, true},
      {"any other form hides",           kForm,   true,  false, false, 1, 0,  true, {}, false, true},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dialog = rtl::MakeOwned<TFakeDialog>(nullptr);
    auto form = rtl::MakeOwned<TDialogForm>(nullptr);
    form->SetBounds(10, 10, 300, 200);
    dialog->form = form.get();
    dialog->showsFrames = c.showsFrames;
    // Left null otherwise, which makes the form look like one without a dialog even though the
    // dialog object exists.
    if (c.formHasDialog) form->dialog = dialog.get();
    form->answer = c.answer;
    bool closed = false;
    // Hiding does not run this handler, so the flag tells closing apart from hiding.
    form->OnClose = [&](rtl::TObject*, ui::TCloseAction& action) {
      closed = true;
      action = ui::caNone;  // the test's application goes on
    };
    ui::TCustomForm* oldMain = ui::Application()->MainForm();
    if (c.mainForm) ui::Application()->SetMainForm(form.get());
    // Declared after the form and so run before the form is destroyed: the application does not
    // keep a freed form as its main form.
    auto restore = rtl::OnScopeExit([&] { ui::Application()->SetMainForm(oldMain); });

    rtl::TComponent* owner = c.owner == kDialog ? static_cast<rtl::TComponent*>(dialog.get()) : form.get();
    auto* frame = rtl::New<TXCmdOK>(owner);
    if (c.onForm) frame->SetParent(form.get());
    form->Show();
    // Replaces the tag the button was created with, so that one frame class can serve every row,
    // including those with a zero or negative result.
    ButtonAt(frame, 0)->SetTag(c.tag);
    // The link is made before any click, and the form hears of it exactly once, with the frame
    // itself as the parameter.
    EXPECT_EQ(frame->LinkedForm(), c.linked ? form.get() : nullptr);
    EXPECT_EQ(form->links, c.linked ? std::vector<ui::WPARAM>{reinterpret_cast<ui::WPARAM>(frame)}
                                    : std::vector<ui::WPARAM>{});
    // Runs the frame's click path at once: a linked form has already answered when Click returns,
    // while the command for the dialog is still pending.
    ButtonAt(frame, 0)->Click();
    EXPECT_EQ(form->clicks,
              c.linked ? std::vector<ui::WPARAM>{static_cast<ui::WPARAM>(c.tag)} : std::vector<ui::WPARAM>{});
    EXPECT_TRUE(dialog->commands.empty()) << "the command arrives later";
    // Lets the delayed command fire. The effects on the form are checked after it as well, so that
    // they may come at once or late.
    clock.Advance(100);
    EXPECT_EQ(dialog->commands, c.commands);
    EXPECT_EQ(!form->Visible(), c.hidden);
    EXPECT_EQ(closed, c.closed);
    if (c.owner == kDialog) rtl::Free(frame);  // before the form that it may lie on
  }
}

// With no dialog and no link, a click in a modal form sets the modal result. Retry carries the tag
// 4, which is what mrRetry stands for here.
TEST_F(CommandFrameTest, AModalFormWithoutALinkEndsWithTheTag) {
  auto form = rtl::MakeOwned<ui::TForm>(nullptr);
  auto* frame = rtl::New<TXCmdRetryCancel>(form.get());
  frame->SetParent(form.get());
  // Clicks while the form runs modally, then a guard that ends the loop should the click not.
  ui::HWND window = ui::AllocateHWnd([&](ui::TMessage& m) {
    if (m.Msg == ui::WM_USER) ButtonAt(frame, 0)->Click();
    // The test for mrNone keeps the guard from overwriting a result that the click has set. If the
    // click had no effect, ShowModal returns 99 and the test fails instead of hanging.
    if (m.Msg == ui::WM_USER + 1 && form->Modal() && form->ModalResult() == ui::mrNone)
      form->SetModalResult(99);
  });
  auto free = rtl::OnScopeExit([&] { ui::DeallocateHWnd(window); });
  // Both messages are posted before ShowModal, so they wait in the queue until the modal loop
  // takes them, the click first and the guard second.
  ui::PostMessage(window, ui::WM_USER);
  ui::PostMessage(window, ui::WM_USER + 1);
  EXPECT_EQ(form->ShowModal(), ui::mrRetry);
}

// Two frames of one dialog share a linked form; one lies on it and the other on a different form.
// Freeing the linked form has to clear the link in both, as well as the parent of the first.
TEST_F(CommandFrameTest, ALinkedFormFreedFirstIsNeverTouched) {
  auto dialog = rtl::MakeOwned<TFakeDialog>(nullptr);
  // Held by a plain pointer because the test frees it midway. The frames survive that, since the
  // dialog owns them.
  auto* linked = rtl::New<TDialogForm>(nullptr);
  auto other = rtl::MakeOwned<ui::TForm>(nullptr);
  dialog->form = linked;
  auto* onLinked = rtl::New<TXCmdOK>(dialog.get());
  onLinked->SetParent(linked);
  auto* elsewhere = rtl::New<TXCmdOK>(dialog.get());
  elsewhere->SetParent(other.get());
  ASSERT_EQ(elsewhere->LinkedForm(), linked);
  rtl::Free(linked);
  EXPECT_EQ(onLinked->LinkedForm(), nullptr);
  EXPECT_EQ(onLinked->ParentForm(), nullptr);
  EXPECT_EQ(elsewhere->LinkedForm(), nullptr);
  ButtonAt(onLinked, 0)->Click();
  ButtonAt(elsewhere, 0)->Click();
  clock.Advance(100);
  // One command only. The first frame lost its form together with the link and so does nothing,
  // while the second still lies on a form and sends its own tag 1.
  EXPECT_EQ(dialog->commands, (std::vector<std::string>{"104 1"}));
}

// The tab order is rotated, not sorted: with results 1, 6 and 2 from left to right, choosing 6
// gives that button 0, the next one 1 and wraps round to give the first one 2.
TEST_F(CommandFrameTest, SetDefaultButtonMakesOneDefaultAndStartsTheTabOrderThere) {
  auto form = rtl::MakeOwned<ui::TForm>(nullptr);
  auto* frame = rtl::New<TXCmdRunOpenFolderCancel>(form.get());
  frame->SetParent(form.get());
  ui::TButton* run = ButtonAt(frame, 0);
  ui::TButton* folder = ButtonAt(frame, 1);
  ui::TButton* cancel = ButtonAt(frame, 2);
  struct Case {
    int32_t result;
    ui::TButton* wantDefault;
    int runOrder, folderOrder, cancelOrder;
  };
  // The rows build on each other, since the frame is not reset between them: the row for 99
  // expects the default that the row before it set.
  const Case cases[] = {
      {6, folder, 2, 0, 1},
      {2, cancel, 1, 2, 0},
      {99, cancel, 0, 1, 2},  // no such button: the default stays, the tab order starts at the first
      {1, run, 0, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    frame->SetDefaultButton(c.result);
    for (ui::TButton* b : {run, folder, cancel}) EXPECT_EQ(b->Default(), b == c.wantDefault) << b->Tag();
    EXPECT_EQ(run->TabOrder(), c.runOrder);
    EXPECT_EQ(folder->TabOrder(), c.folderOrder);
    EXPECT_EQ(cancel->TabOrder(), c.cancelOrder);
  }
}

// The frame is told which result depends on a check box, and EnableButtonByCheckBox then copies
// the box's state to the button with that tag. The sender is passed in as an event would pass it,
// so an object that is no check box has to be tolerated.
TEST_F(CommandFrameTest, ACheckBoxEnablesTheButtonOfItsResult) {
  auto form = rtl::MakeOwned<ui::TForm>(nullptr);
  auto* frame = rtl::New<TXCmdYesNo>(form.get());
  auto* box = rtl::New<ui::TCheckBox>(form.get());
  ui::TButton* yes = ButtonAt(frame, 0);
  ui::TButton* no = ButtonAt(frame, 1);
  struct Case {
    int32_t checkBoxResult;
    rtl::TObject* sender;
    bool checked;
    bool yesEnabled, noEnabled;
  };
  // State carries over from row to row. Each "unchanged" row therefore repeats the enabled flags
  // of the row above it, and reordering the rows would break their expectations.
  const Case cases[] = {
      {6, box, false, false, true},       {6, box, true, true, true},
      {6, form.get(), false, true, true},                                // not a check box: unchanged
      {7, box, false, true, false},       {-1, box, true, true, false},  // none: unchanged
      {3, box, true, true, false},                                       // no such button
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.checkBoxResult);
    frame->SetCheckBoxResult(c.checkBoxResult);
    box->SetChecked(c.checked);
    frame->EnableButtonByCheckBox(c.sender);
    EXPECT_EQ(yes->Enabled(), c.yesEnabled);
    EXPECT_EQ(no->Enabled(), c.noEnabled);
  }
}

// A frame that records the buttons whose tag a message changed.
class TRetagProbe : public TXCmdRunOpenFolderCancel {
 public:
  explicit TRetagProbe(rtl::TComponent* owner) : TXCmdRunOpenFolderCancel(owner) {}
  std::vector<ui::TControl*> retagged;

 protected:
  void ButtonTagChanged(ui::TControl* button) override { retagged.push_back(button); }
};

// The three messages name a button by its tag in WParam. LParam holds the new state for show and
// enable, and the new tag for retag.
TEST_F(CommandFrameTest, MessagesShowEnableAndRetagButtonsByTag) {
  auto dialog = rtl::MakeOwned<TFakeDialog>(nullptr);
  auto form = rtl::MakeOwned<ui::TForm>(nullptr);
  auto* frame = rtl::New<TRetagProbe>(dialog.get());
  frame->SetParent(form.get());
  ui::TButton* run = ButtonAt(frame, 0);
  ui::TButton* cancel = ButtonAt(frame, 2);
  // Gives a button the very tag that the negative rows ask for, so that these rows show the
  // refusal and not merely a missing button.
  run->SetTag(-1);
  const ui::WPARAM minusOne = static_cast<ui::WPARAM>(-1);
  struct Case {
    ui::UINT msg;
    ui::WPARAM tag;
    ui::LPARAM on;
    bool runVisible, runEnabled, cancelVisible, cancelEnabled;
  };
  // clang-format off
  const Case cases[] = {
      {XM_CMDFRAMESHOW,   2, 0,     true, true, false, true},
      {XM_CMDFRAMESHOW,   2, 0x100, true, true, false, true},  // only the low byte counts
      {XM_CMDFRAMESHOW,   2, 1,     true, true, true, true},
      {XM_CMDFRAMEENABLE, 2, 0,     true, true, true, false},
      {XM_CMDFRAMEENABLE, 2, 0xFF,  true, true, true, true},
      {XM_CMDFRAMESHOW,   minusOne, 0, true, true, true, true},  // a negative tag never matches
      {XM_CMDFRAMEENABLE, minusOne, 0, true, true, true, true},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.msg) + " " + std::to_string(c.on));
    // Perform handles the message before it returns, so the buttons can be checked without running
    // the loop. Cancel stays hidden from the first row on, which is how the second shows that
    // 0x100 counts as off.
    frame->Perform(c.msg, c.tag, c.on);
    EXPECT_EQ(run->Visible(), c.runVisible);
    EXPECT_EQ(run->Enabled(), c.runEnabled);
    EXPECT_EQ(cancel->Visible(), c.cancelVisible);
    EXPECT_EQ(cancel->Enabled(), c.cancelEnabled);
  }
  // Negative tags are refused here too: the button keeps -1, and the hook is not called, as the
  // list checked below holds the cancel button alone.
  frame->Perform(XM_CMDFRAMERETAG, minusOne, 9);
  EXPECT_EQ(run->Tag(), -1);
  frame->Perform(XM_CMDFRAMERETAG, 2, 5);
  EXPECT_EQ(cancel->Tag(), 5);
  EXPECT_EQ(frame->retagged, std::vector<ui::TControl*>{cancel});
  // The click reads the tag at that moment, so the dialog receives the new result 5. Its form
  // field is null, so no linked form is asked first.
  cancel->Click();
  clock.Advance(100);
  EXPECT_EQ(dialog->commands, (std::vector<std::string>{"104 5"}));
}

// Buttons share one width, that of the widest caption plus 20 pixels, but at least 75. A new
// layout uses a right margin of 8 and gaps of 7, where the created one has 6 for both.
TEST_F(CommandFrameTest, WideCaptionsWidenAllButtonsTogether) {
  const std::string longNo = "No, and never ask me again";
  auto owner = rtl::MakeOwned<rtl::TComponent>(nullptr);
  auto* frame = rtl::New<TXCmdYesNo>(owner.get());
  frame->SetWidth(500);  // the right margin is taken from the frame's width at that moment
  ui::TButton* yes = ButtonAt(frame, 0);
  ui::TButton* no = ButtonAt(frame, 1);
  // The frame grew by 500 - 451 = 49 pixels and both buttons moved along: 289 + 49 = 338 and 370 +
  // 49 = 419.
  EXPECT_EQ(yes->BoundsRect(), ui::Bounds(338, 6, 75, 23)) << "anchored right";
  EXPECT_EQ(no->BoundsRect(), ui::Bounds(419, 6, 75, 23));

  UseTexts({{kTxtCmdYes, "Yes"}, {kTxtCmdNo, longNo}});
  const int w = MeasureTextWidth(*SkinFontDefault(), rtl::Utf8ToString(longNo)) + 20;
  // The expectations below hold only if the caption is too wide for a 75 pixel button in the font
  // in use, so the test stops here if it is not.
  ASSERT_GT(w, 75);
  EXPECT_EQ(no->Caption(), rtl::Utf8ToString(longNo));
  EXPECT_EQ(no->BoundsRect(), ui::Bounds(500 - 8 - w, 6, w, 23));
  EXPECT_EQ(yes->BoundsRect(), ui::Bounds(500 - 8 - w - 7 - w, 6, w, 23));

  // Short captions again: back to 75 pixels, laid out with the wider gap and margin.
  UseTexts(kShortTexts);
  // Now 500 - 8 - 75 = 417, and 417 - 7 - 75 = 335 for the other button, instead of the 419 and
  // 338 from before the wide caption.
  EXPECT_EQ(no->BoundsRect(), ui::Bounds(500 - 8 - 75, 6, 75, 23));
  EXPECT_EQ(yes->BoundsRect(), ui::Bounds(500 - 8 - 75 - 7 - 75, 6, 75, 23));
}

TEST_F(CommandFrameTest, CaptionsFollowTheLanguageUntilTheFrameIsFreed) {
  // Compared as a difference, because other objects may have registered callbacks of their own
  // before this test.
  const int callbacks = LanguageChangedProcCount();
  auto owner = rtl::MakeOwned<rtl::TComponent>(nullptr);
  auto* frame = rtl::New<TXCmdOpenOpenFolderCancel>(owner.get());
  EXPECT_EQ(LanguageChangedProcCount(), callbacks + 1);
  UseTexts({{kTxtCmdOpen, "Auf"}, {kTxtCmdOpenFolder, "Ordner"}, {kTxtCmdCancel, "Nein"}});
  EXPECT_EQ(ButtonAt(frame, 0)->Caption(), u"Auf");
  EXPECT_EQ(ButtonAt(frame, 1)->Caption(), u"Ordner");
  EXPECT_EQ(ButtonAt(frame, 2)->Caption(), u"Nein");
  // A change of language touches the captions only; the result a button delivers stays.
  EXPECT_EQ(ButtonAt(frame, 2)->Tag(), 2);
  rtl::Free(frame);
  EXPECT_EQ(LanguageChangedProcCount(), callbacks);
  UseTexts(kShortTexts);  // would reach the freed frame (the sanitizer stops it)
}

// The user's keys: Escape presses the cancel button, Enter the default one while the focus is on no button.
struct CommandFrameKeys : ui::test::FormTest {
  ui::VirtualClock clock;
  void SetUp() override {
    // The base fixture goes first, since it provides the form and the window that the tests work
    // on.
    ui::test::FormTest::SetUp();
    UseTexts(kShortTexts);
  }
  void TearDown() override {
    ui::test::FormTest::TearDown();
    CurrentLg().Words().Clear();
  }
};

// The focus lies on a check box, so neither key can reach a button by focus. Escape finds No by
// its Cancel flag and delivers 7; Enter finds Yes as the default and delivers 6.
TEST_F(CommandFrameKeys, EscapePressesNoAndEnterTheDefault) {
  auto dialog = rtl::MakeOwned<TFakeDialog>(nullptr);
  auto* frame = rtl::New<TXCmdYesNo>(dialog.get());
  frame->SetParent(form);
  // No button is the default after creation, so without this call Enter would have nothing to
  // press.
  frame->SetDefaultButton(6);
  auto* box = Make<ui::TCheckBox>(10, 10);
  box->SetCaption(u"Do not ask again");
  ShowActive();
  box->SetFocus();
  ASSERT_TRUE(box->Focused());
  Press(Qt::Key_Escape);
  clock.Advance(100);
  EXPECT_EQ(dialog->commands, (std::vector<std::string>{"104 7"}));
  Press(Qt::Key_Return);
  clock.Advance(100);
  // The log grows and is not cleared, so this also shows that Escape delivered its result once
  // only.
  EXPECT_EQ(dialog->commands, (std::vector<std::string>{"104 7", "104 6"}));
  rtl::Free(frame);
}

}  // namespace
}  // namespace vl
