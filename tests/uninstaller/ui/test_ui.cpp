// The uninstaller's controls, command frames, message box, dialog component and shown-forms rule.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "framework/core/strings_x.h"
#include "platform/ui/stdctrls/buttons.h"
#include "platform/ui/stdctrls/labels.h"
#include "uninstaller/ui/colordata.h"
#include "uninstaller/ui/commandframes.h"
#include "uninstaller/ui/dialogs.h"
#include "uninstaller/ui/imagectrls.h"
#include "uninstaller/ui/windata.h"

namespace xu {
namespace {

// Encodes a caption in the form the language loader expects. The buttons later show the plain
// text, so loading reverses this step.
std::string Packed(const std::string& text) { return rtl::StringToUtf8(vl::BytesToDigitGroups(text, 36)); }

// The current language holds these captions for the test's lifetime.
class WithWords {
 public:
  explicit WithWords(const std::string& lines) { Load(lines); }
  // The current language is shared by the whole program, so it is emptied here to keep these
  // captions out of later tests.
  ~WithWords() { CurrentXuLg().Clear(); }
  // Static, so a test can switch the language while its WithWords object is still alive. Clearing
  // first drops words that the new text does not name.
  static void Load(const std::string& lines) {
    rtl::TMemoryStream s;
    s.WriteBuffer(lines.data(), static_cast<int64_t>(lines.size()));
    CurrentXuLg().Clear();
    CurrentXuLg().LoadWords(s, true);
  }
};

// Builds one "name=value" line per caption, ending in CR LF. The delete and cancel captions vary
// between tests; the other three are fixed.
std::string Words(const std::string& del, const std::string& cancel) {
  return "ycooicumubky=" + Packed(del) + "\r\nycmrxtrdrmcs=" + Packed(cancel) +
         "\r\nycuwlbrdgkyh=" + Packed("OK") + "\r\nycplrnlljwwi=" + Packed("Rename") +
         "\r\nycmdrfptoudk=" + Packed("Overwrite") + "\r\n";
}

// A button reduced to comparable values. The defaulted equality lets a test check a whole frame,
// order included, with one comparison.
struct TButtonView {
  String Caption;
  int64_t Tag;
  bool Cancel;
  bool operator==(const TButtonView&) const = default;
};

// Controls that are not buttons are skipped, and the result keeps the order in which the frame
// holds its controls.
std::vector<TButtonView> ButtonsOf(const vl::TXCommandFrame& frame) {
  std::vector<TButtonView> v;
  for (int i = 0; i < frame.ControlCount(); ++i)
    if (auto* b = dynamic_cast<ui::TButton*>(frame.Controls(i)))
      v.push_back({b->Caption(), b->Tag(), b->Cancel()});
  return v;
}

TEST(UninstallerCommandFrames, EachSetHasItsCaptionsTagsAndCancelButtonAndFollowsTheLanguage) {
  // Declared before the form, so it is destroyed after it: the frames are gone by the time the
  // language is cleared.
  WithWords words(Words("Delete", "Cancel"));
  auto form = rtl::MakeOwned<ui::TForm>(nullptr);
  auto* okCancel = vl::TXCommandFrame::CreateForParent<TXCmdOKCancel>(form.get(), false);
  auto* deleteCancel = vl::TXCommandFrame::CreateForParent<TXCmdDeleteCancel>(form.get(), false);
  auto* three = vl::TXCommandFrame::CreateForParent<TXCmdRenameOverwriteCancel>(form.get(), false);
  EXPECT_EQ(ButtonsOf(*okCancel), (std::vector<TButtonView>{{u"OK", 1, false}, {u"Cancel", 2, true}}));
  // Cancel has tag 7 beside Delete but 2 in the other two sets, so code that looks at the tag must
  // know which set was shown.
  EXPECT_EQ(ButtonsOf(*deleteCancel),
            (std::vector<TButtonView>{{u"Delete", 6, false}, {u"Cancel", 7, true}}));
  EXPECT_EQ(ButtonsOf(*three), (std::vector<TButtonView>{
                                   {u"Rename", 1, false}, {u"Overwrite", 4, false}, {u"Cancel", 2, true}}));

  // A new language renames the buttons at once; a long caption widens them all alike.
  WithWords::Load(Words("Remove everything that was left behind", "Abort"));
  // Reads the same frame again without recreating it, so the captions must have been replaced in
  // the existing buttons.
  const std::vector<TButtonView> now = ButtonsOf(*deleteCancel);
  EXPECT_EQ(now[0].Caption, u"Remove everything that was left behind");
  EXPECT_EQ(now[1].Caption, u"Abort");
  EXPECT_GT(deleteCancel->Controls(0)->Width(), 75);
  EXPECT_EQ(deleteCancel->Controls(0)->Width(), deleteCancel->Controls(1)->Width());
  // The right edge of the last button must stay inside the frame, so widening the buttons has to
  // move or enlarge their surroundings too.
  EXPECT_LE(deleteCancel->Controls(1)->Left() + deleteCancel->Controls(1)->Width(), deleteCancel->Width());
}

TEST(UninstallerColorData, StatesStartAsButtonFaceAndAssignCopiesThemAll) {
  auto a = rtl::MakeOwned<TXColorData>();
  for (int i = 1; i <= 12; ++i) EXPECT_EQ(a->ByState(i), ui::clBtnFace);
  // Each state gets its own value, from 0x10 up to 0xC0, so a state copied to the wrong place
  // would be noticed.
  for (int i = 1; i <= 12; ++i) a->SetByState(i, i * 0x10);
  auto b = rtl::MakeOwned<TXColorData>();
  b->Assign(a.get());
  for (int i = 1; i <= 12; ++i) EXPECT_EQ(b->ByState(i), i * 0x10);
  // States run from 1 to 12. Numbers just outside that range read as the button face colour
  // instead of failing.
  EXPECT_EQ(b->ByState(0), ui::clBtnFace);
  EXPECT_EQ(b->ByState(13), ui::clBtnFace);
  // The published names follow the state order.
  const rtl::PropInfo* hotOn = rtl::GetPropInfo(b.get(), u"colHotOn");
  ASSERT_NE(hotOn, nullptr);
  // State 9 was set to 0x90, and reading it by its published name must give that number.
  EXPECT_EQ(rtl::GetOrdProp(b.get(), *hotOn), 9 * 0x10);

  auto f = rtl::MakeOwned<TXuFormColorData>();
  EXPECT_EQ(f->Alpha(), 255);
  EXPECT_EQ(f->colOn(), ui::clBtnFace);
  auto g = rtl::MakeOwned<TXuFormColorData>();
  g->SetAlpha(7);
  g->SetcolOn(0x123456);
  // Both values differ from the defaults checked above, so the copy has to carry the alpha value
  // as well as the colour.
  f->Assign(g.get());
  EXPECT_EQ(f->Alpha(), 7);
  EXPECT_EQ(f->colOn(), 0x123456);
}

TEST(UninstallerMargins, AChangeIsToldOnlyWhenAValueDiffers) {
  auto m = rtl::MakeOwned<TXMargins>();
  int changes = 0;
  m->SetOnChange([&](rtl::TObject*) { ++changes; });
  m->SetLeft(4);
  m->SetLeft(4);
  m->SetValue(3, 9);
  m->SetValue(4, 1);  // no such side
  // The two changes are the first SetLeft(4) and SetValue(3, 9). Repeating the 4 and naming side 4
  // tell nobody. Side 3 is the bottom one.
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(m->Bottom(), 9);
}

TEST(UninstallerImages, TheMessageSetsHoldFourSizesAndTheImageControlPicksByWantedSize) {
  TXStoredSkinImages* info = WinData().InfoImages();
  ASSERT_EQ(info->Images()->Count(), 4);
  // The sets are stored from the largest to the smallest, which is why index 2 below is the 32
  // pixel picture.
  const int sizes[] = {64, 48, 32, 16};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(info->Images()->GetItem(i)->Data()->Width(), sizes[i]);
    EXPECT_EQ(info->Images()->GetItem(i)->Data()->DataClass(), u"TPngImage");
  }
  // The resampled copies keep their corners transparent and their middle opaque.
  ui::TPicture picture;
  ASSERT_TRUE(info->Images()->GetItem(2)->Data()->ToPicture(picture));
  auto* png = dynamic_cast<ui::TPngImage*>(picture.Graphic());
  ASSERT_NE(png, nullptr);
  ASSERT_TRUE(png->HasAlpha());
  // Row 0, column 0 is the corner; row 16 is halfway down the 32 pixel picture. The limits 16 and
  // 240 allow for slight blending from the resampling.
  EXPECT_LT(png->AlphaScanline(0)[0], 16);
  EXPECT_GT(png->AlphaScanline(16)[4], 240);

  struct Case {
    int Wanted, Width;
  };
  // The largest picture not above the wanted size is taken: for 20, the sizes 64, 48 and 32 are
  // too big and 16 remains. If none fits, as for 8, the smallest is used, and 0 gives the largest.
  for (const Case c : {Case{32, 32}, Case{20, 16}, Case{0, 64}, Case{100, 64}, Case{8, 16}}) {
    auto image = rtl::MakeOwned<TXuImage>(nullptr);
    image->SetAutoSize(true);
    image->SetImageSize(c.Wanted);
    image->SetImages(info);
    ASSERT_NE(image->Image(), nullptr);
    EXPECT_EQ(image->Image()->Width(), c.Width) << c.Wanted;
  }
  auto image = rtl::MakeOwned<TXuImage>(nullptr);
  image->SetImages(info);
  auto empty = rtl::MakeOwned<TXStoredSkinImages>(nullptr);
  image->SetImages(empty.get());
  // An empty set must remove the picture chosen from the earlier set, not leave it standing.
  EXPECT_EQ(image->Image(), nullptr);
  // With a bevel the control grows by one pixel each way.
  image->SetAutoSize(true);
  image->SetBevelStyle(bsxLowered);
  image->SetImageSize(20);
  image->SetImages(info);
  // Wanted size 20 picks the 16 pixel picture, and the bevel adds one pixel on each side: 1 + 16 +
  // 1 = 18.
  EXPECT_EQ(image->Width(), 18);
  EXPECT_EQ(image->Height(), 18);
}

// ---- Message box -------------------------------------------------------------------------------------

// What the runner saw of the box: the form is gone once the box returns.
struct TBoxView {
  bool HasIcon = false, HasLabel = false, HasBox = false;
  int IconImageWidth = 0;  // 0: no image shown
  ui::TRect Label{};
  String BoxCaption;
  String Caption;
  int ClientWidth = 0;
};

// The icon and the label are found by component name, so renaming them in the box makes their
// flags false. The check box is found by type.
TBoxView ViewOf(ui::TCustomForm& form) {
  TBoxView v;
  v.Caption = form.Caption();
  v.ClientWidth = form.ClientWidth();
  for (int i = 0; i < form.ComponentCount(); ++i) {
    auto* c = dynamic_cast<ui::TControl*>(form.Components(i));
    if (!c) continue;
    if (auto* image = dynamic_cast<TXuImage*>(c); image && c->Name() == u"IconImage") {
      v.HasIcon = true;
      v.IconImageWidth = image->Image() ? image->Image()->Width() : 0;
    }
    if (c->Name() == u"MessageLabel") {
      v.HasLabel = true;
      v.Label = c->BoundsRect();
    }
    if (auto* box = dynamic_cast<ui::TCheckBox*>(c)) {
      v.HasBox = true;
      v.BoxCaption = box->Caption();
      // This runs before the runner returns, so the box reads back the opposite of the state it
      // started with.
      box->SetChecked(!box->Checked());  // the user clicks it
    }
  }
  return v;
}

class MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The runner takes the place of the modal loop: no input is awaited, and the value it returns
    // becomes the result of the box. It captures the fixture, so TearDown has to remove it before
    // the fixture goes.
    SetMessageBoxRunner([this](ui::TCustomForm& form) {
      view = ViewOf(form);
      ++runs;
      return answer;
    });
  }
  void TearDown() override { SetMessageBoxRunner(nullptr); }
  WithWords words{Words("Delete", "Cancel")};
  TBoxView view;
  int runs = 0;
  ui::TModalResult answer = 6;
};

TEST_F(MessageBoxTest, TheIconIdDecidesTheIconAndTheTextMovesBesideIt) {
  struct Case {
    int32_t Icon;
    bool HasControl;
    int ImageWidth;  // 0: no image shown
  };
  // No icon id means no control. An id without a picture, 40000, keeps the control and its space
  // but shows nothing in it.
  for (const Case c :
       {Case{0, false, 0}, Case{kIconWarning, true, 32}, Case{kIconError, true, 32}, Case{40000, true, 0}}) {
    EXPECT_EQ(MessageBox(u"Short.", u"Title", c.Icon, TXCmdDeleteCancel::StaticClass(), 7), 6);
    ASSERT_TRUE(view.HasLabel);
    EXPECT_EQ(view.HasIcon, c.HasControl) << c.Icon;
    // With an icon the text starts at 64: a margin of 16, the icon's 32 and a gap of 16. Without
    // one it starts at the margin.
    EXPECT_EQ(view.Label.Left, c.HasControl ? 16 + 32 + 16 : 16) << c.Icon;
    if (!view.HasIcon) continue;
    // In the check that follows, top plus bottom is twice the label's centre. The icon spans 16 to
    // 48, so its own sum is 64, and a difference of 1 allows for rounding.
    EXPECT_EQ(view.IconImageWidth, c.ImageWidth) << c.Icon;
    // A text lower than the icon is centred against it.
    EXPECT_NEAR(view.Label.Top + view.Label.Bottom, 16 * 2 + 32, 1);
  }
  EXPECT_EQ(view.Caption, u"Title");
}

TEST_F(MessageBoxTest, TheBoxIsWideEnoughForCaptionTextAndButtonsAndWrapsLongText) {
  MessageBox(u"x", u"A caption much longer than the text it stands above", 0, TXCmdOKCancel::StaticClass(),
             1);
  // Saved now because the next box overwrites the view.
  const int captionWide = view.ClientWidth;
  EXPECT_GT(captionWide, 200);
  MessageBox(u"x", u"", 0, TXCmdRenameOverwriteCancel::StaticClass(), 1);
  // Three buttons of 75 pixels and two gaps of 6 need at least 237 pixels, whatever the short text
  // takes.
  EXPECT_GE(view.ClientWidth, 3 * 75 + 2 * 6);
  std::u16string longText;
  for (int i = 0; i < 400; ++i) longText += u"word ";
  MessageBox(longText, u"", kIconInformation, TXCmdOKCancel::StaticClass(), 1);
  ASSERT_TRUE(view.HasLabel);
  // The 2000 characters must wrap at no more than half the screen width, so the label grows in
  // height instead.
  EXPECT_LE(view.Label.Width(), ui::Screen()->Width() / 2);
  EXPECT_GT(view.Label.Height(), 3 * 13);
  EXPECT_GE(view.ClientWidth, view.Label.Right + 16);
}

TEST_F(MessageBoxTest, TheCheckBoxStartsAsToldAndItsStateComesBack) {
  // Loading clears the language first, so the button captions have to be given again along with
  // the one for the check box.
  WithWords::Load(Words("Delete", "Cancel") + "ytunugjdwopc=" + Packed("Do not ask again") + "\r\n");
  bool checked = false;
  // An empty caption argument falls back to the language's own words. The box starts unticked, the
  // runner flips it, and checked comes back true.
  EXPECT_EQ(MessageBoxCheck(u"Sure?", u"", kIconQuestion, TXCmdOKCancel::StaticClass(), 1, u"", checked), 6);
  ASSERT_TRUE(view.HasBox);
  EXPECT_EQ(view.BoxCaption, u"Do not ask again");
  EXPECT_TRUE(checked);
  // Starts from the true left by the call before, so the flip now gives false. The caption passed
  // in wins over the language's.
  MessageBoxCheck(u"Sure?", u"", 0, TXCmdOKCancel::StaticClass(), 1, u"Remember", checked);
  EXPECT_EQ(view.BoxCaption, u"Remember");
  EXPECT_FALSE(checked);
}

// ---- Dialog component and shown forms ------------------------------------------------------------------

class TXThrowingForm : public TXuWinForm {
  RTL_CLASS(TXThrowingForm, TXuWinForm)
 public:
  explicit TXThrowingForm(rtl::TComponent* owner) : TXuWinForm(owner) {}
  // Fails in place of running the form, so the exception has to be dealt with inside the dialog's
  // Execute.
  ui::TModalResult ShowModal() override { throw std::runtime_error("broken form"); }
};
RTL_DEFINE_CLASS(TXThrowingForm) {}

class TXClosingForm : public TXuWinForm {
  RTL_CLASS(TXClosingForm, TXuWinForm)
 public:
  explicit TXClosingForm(rtl::TComponent* owner) : TXuWinForm(owner) {}
  // Shows and hides the form without waiting for a user, and notes in between whether the
  // application window counts as visible.
  ui::TModalResult ShowModal() override {
    Show();
    visibleInRun = AppWindowVisible();
    Hide();
    return ui::mrOk;
  }
  // Static because the dialog creates the form from its class, which leaves the test no instance
  // to ask.
  static inline bool visibleInRun = false;
};
RTL_DEFINE_CLASS(TXClosingForm) {}

// Uses the message box fixture because the failure is itself reported in a message box, which the
// runner must answer and count.
TEST_F(MessageBoxTest, AFailingDialogGivesTwoAndShowsTheFailureUnlessSilent) {
  auto dialog = rtl::MakeOwned<TXuCustomWinDialog>(nullptr);
  dialog->SetFormClass(&TXThrowingForm::StaticClass());
  EXPECT_EQ(dialog->Execute(), ui::mrCancel);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(view.Caption, ui::Application()->Title());
  EXPECT_TRUE(view.HasIcon);
  // The form is released after the failure too, so the same dialog can be given another form class
  // further down.
  EXPECT_FALSE(dialog->HasForm());
  dialog->SetoptSilentError(true);
  EXPECT_EQ(dialog->Execute(), ui::mrCancel);
  // The count stays at 1: the silent option suppresses the box, while the result is still a
  // cancel.
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(dialog->optSilentError());

  dialog->SetFormClass(&TXClosingForm::StaticClass());
  EXPECT_EQ(dialog->Execute(), ui::mrOk);
  EXPECT_TRUE(dialog->ExecuteOK());
  EXPECT_TRUE(TXClosingForm::visibleInRun);
  EXPECT_FALSE(AppWindowVisible());
}

TEST(UninstallerShownForms, TheAppWindowIsVisibleExactlyWhileAFormWantingATaskBarEntryShows) {
  std::vector<bool> told;
  SetAppWindowProc([&](bool visible) { told.push_back(visible); });
  auto a = rtl::MakeOwned<TXuWinForm>(nullptr);
  auto b = rtl::MakeOwned<TXuWinForm>(nullptr);
  auto quiet = rtl::MakeOwned<TXuWinForm>(nullptr);
  quiet->SetShowTaskBar(false);
  quiet->Show();
  EXPECT_FALSE(AppWindowVisible());
  a->Show();
  b->Show();
  EXPECT_TRUE(AppWindowVisible());
  // The quiet form is on screen as well but is not listed, because it wants no task bar entry.
  EXPECT_EQ(ShownForms().size(), 2u);
  a->Hide();
  // Hiding one form is not enough while b still counts.
  EXPECT_TRUE(AppWindowVisible());
  b->SetShowTaskBar(false);  // the option taken away while shown
  EXPECT_FALSE(AppWindowVisible());
  b->SetShowTaskBar(true);
  EXPECT_TRUE(AppWindowVisible());
  // The form is destroyed while it is still shown, without a call to Hide, and has to take itself
  // off the list.
  b.reset();  // a form that goes leaves the list
  EXPECT_FALSE(AppWindowVisible());
  EXPECT_TRUE(ShownForms().empty());
  EXPECT_FALSE(told.empty());
  // The last notification must agree with the final state, which is hidden.
  EXPECT_FALSE(told.back());
  // The callback refers to a local vector, so it is removed before the test returns.
  SetAppWindowProc(nullptr);
}

}  // namespace
}  // namespace xu
