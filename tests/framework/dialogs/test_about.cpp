/*
 * Checks the about dialog by showing it and reading the controls of its live form: the default
 * lines, lines from a provider, the update button, the icon at two resolutions and two ways to
 * close. Modeless tests show the dialog, inspect the form and close it, which releases the form.
 * Modal tests must queue their clicks through Later before calling ShowModal, because that call
 * does not return until the box is closed. The pixel density is shared by the process, so the
 * fixture sets it back after each test.
 */
#include "framework/dialogs/about.h"

#include <gtest/gtest.h>

#include "framework/core/app.h"
#include "framework/core/language.h"
#include "framework/visual/buttons.h"
#include "framework/visual/imagecontrols.h"
#include "framework/visual/labels.h"
#include "framework/visual/panels.h"
#include "framework/visual/skindata.h"
#include "framework/visual/skins.h"
#include "framework/visual/windowutils.h"
#include "platform/ui/loop.h"
#include "tests/framework/dialogs/later.h"

namespace vl {
namespace {

using dialogs::Later;

struct AboutTest : ::testing::Test {
  Later later;
  rtl::Owned<TXAboutDialog> dialog{rtl::New<TXAboutDialog>(nullptr)};
  // The dialog goes first, while the density it was shown at is still set. The loop then runs so
  // that forms it released are freed here and not in the next test.
  void TearDown() override {
    dialog.reset();
    ui::SetLogicalPixelsPerInch(ui::kLogicalDpi);
    ui::RunUntilIdle();
  }
  TXAboutFrm* Form() const { return dialog->DialogForm(); }
  // The labels the product frame's composer made, in order.
  std::vector<TXLabel*> Lines() const {
    std::vector<TXLabel*> out;
    TXComponentList<ui::TControl>* made = Form()->ProductFrame->ProductComposer->CreatedControls();
    // A control that is not a label becomes a null entry, which keeps the count and order true to
    // what the composer made.
    for (int i = 0; i < made->Count(); ++i) out.push_back(dynamic_cast<TXLabel*>(made->GetItem(i)));
    return out;
  }
};

TEST_F(AboutTest, WithoutAProviderTheBoxShowsTheTitleInBoldAndTheVersionInTheSmallFont) {
  ASSERT_TRUE(dialog->Show());
  ASSERT_NE(Form(), nullptr);
  const std::vector<TXLabel*> lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  ASSERT_TRUE(lines[0] && lines[1]);
  // The caption carries a trailing space, as do the other composed lines checked in these tests.
  EXPECT_EQ(lines[0]->Caption(), ui::Application()->Title() + u" ");
  EXPECT_EQ(lines[0]->Font()->Size(), SkinFontBold10()->Size());
  EXPECT_TRUE(lines[0]->Font()->Style().Contains(ui::fsBold));
  EXPECT_EQ(lines[1]->Caption(), CurrentLg().GetText(kTxtVersionLabel) + u": " + VLApp().GetVersion() + u" ");
  EXPECT_EQ(lines[1]->Font()->Size(), SkinFontSmall()->Size());
  EXPECT_GT(lines[1]->Top(), lines[0]->Top());
  EXPECT_EQ(lines[0]->Left(), 66);

  // The box is as wide as designed and as high as the product frame and the button bar.
  TXAboutFrm* form = Form();
  EXPECT_EQ(form->ClientWidth(), 360);
  EXPECT_GE(form->ProductFrame->Height(), 80);
  EXPECT_EQ(form->ProductFrame->Align(), ui::alTop);
  EXPECT_EQ(form->ClientHeight(), form->ProductFrame->Height() + form->ActionPanel->Height());
  EXPECT_EQ(form->Caption(), CurrentLg().GetText(kTxtAboutCaption));
  // The close button sits at the right with its margins; the update button is hidden.
  EXPECT_EQ(form->CloseBtn->Width(), 75);
  EXPECT_EQ(form->CloseBtn->Left() + form->CloseBtn->Width(), 360 - 6);
  EXPECT_EQ(form->CloseBtn->Height(), 32 - 3 - 6);
  EXPECT_FALSE(form->UpdatesBtn->Visible());
  dialog->Close(ui::mrOk);
  EXPECT_FALSE(dialog->HasForm()) << "the about dialog is dynamic";
}

TEST_F(AboutTest, AProviderFillsTheComposerAndShowUpdatesShowsTheButton) {
  int calls = 0;
  // A provider takes the place of the default title and version lines and is called once by Show.
  // Its second NewLine reserves height below the last label.
  dialog->Options()->ProductLines = [&](IXComposer* composer) {
    ++calls;
    composer->Restart()->Add(ComposableLabel(u"one"))->NewLine(40)->Add(ComposableLabel(u"two"));
    composer->NewLine(80)->FitParentHeight();
  };
  dialog->Options()->ShowUpdates = true;
  ASSERT_TRUE(dialog->Show());
  EXPECT_EQ(calls, 1);
  const std::vector<TXLabel*> lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1]->Caption(), u"two ");
  TXAboutFrm* form = Form();
  EXPECT_EQ(form->ProductFrame->Height(), 15 + 40 + 80 + 6) << "the frame grew to hold the lines";
  EXPECT_EQ(form->ClientHeight(), form->ProductFrame->Height() + form->ActionPanel->Height());
  EXPECT_TRUE(form->UpdatesBtn->Visible());
  EXPECT_EQ(form->UpdatesBtn->Left(), 6);
  // The button fills the space from the left margin of 6 up to 6 pixels before the close button.
  EXPECT_EQ(form->UpdatesBtn->Left() + form->UpdatesBtn->Width(), form->CloseBtn->Left() - 6);
  dialog->Close(ui::mrOk);
}

TEST_F(AboutTest, TheIconIsTheLargePictureAboveNinetySixDpi) {
  TXImageCollection* app = GetApplicationImages();
  ASSERT_GT(app->Count(), 0);
  TXImageItem* large = app->FindByName(u"Application48");
  ASSERT_NE(large, nullptr);
  struct Case {
    int dpi;
    int size;
    TXImageObject* picture;
  };
  // At 144 dpi the icon's side is 32 * 144 / 96 = 48, and the picture expected is the one found by
  // name instead of the collection's first.
  const Case cases[] = {{96, 32, app->GetItem(0)->Data()}, {144, 48, large->Data()}};
  for (const Case& c : cases) {
    ui::SetLogicalPixelsPerInch(c.dpi);
    EXPECT_EQ(dialog->Options()->ProductOptions()->GetIcon(), c.picture) << c.dpi;
    ASSERT_TRUE(dialog->Show());
    TXContainedImage* icon = Form()->ProductFrame->ProgramIcon;
    EXPECT_EQ(icon->Width(), c.size) << c.dpi;
    EXPECT_EQ(icon->Height(), c.size) << c.dpi;
    ASSERT_NE(icon->OwnImage(), nullptr) << c.dpi;
    EXPECT_EQ(icon->OwnImage()->Width(), c.picture->Width()) << c.dpi;
    EXPECT_EQ(icon->OwnImage()->DataClass(), c.picture->DataClass()) << c.dpi;
    EXPECT_EQ(Form()->ClientWidth(), ScaleByDpi(360)) << c.dpi;
    dialog->Close(ui::mrOk);
  }
  // Without product options there is no icon at all.
  rtl::Owned<TXCustomAboutProductOptions> none(rtl::New<TXCustomAboutProductOptions>(nullptr));
  EXPECT_EQ(none->GetIcon(), nullptr);
}

TEST_F(AboutTest, CheckForUpdatesPostsItsActionAndTheBoxStaysOpenUntilClosed) {
  std::vector<int32_t> codes;
  // The method is a plain function with a data pointer, so the lambda captures nothing and gets
  // codes back through its first parameter.
  auto subscription = AppEngine()->Subscribe<TXActionAspect>(
      TXNotificationMethod{[](void* list, IXNotification* n) {
                             if (auto* a = AspectOf<TXActionAspect>(n))
                               static_cast<std::vector<int32_t>*>(list)->push_back(a->Code());
                           },
                           &codes});
  dialog->Options()->ShowUpdates = true;
  bool stillOpen = false;
  later.Post([&] {
    Form()->UpdatesBtn->Click();
    EXPECT_TRUE(codes.empty()) << "posted, not sent";
    // A second post lets the modal loop turn once more after the click, so IsModal is read when
    // the click has had its chance to close the box.
    later.Post([&] {
      stillOpen = dialog->IsModal();
      Form()->CloseBtn->Click();
    });
  });
  EXPECT_EQ(dialog->ShowModal(), ui::mrOk);
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(codes, std::vector<int32_t>{xacCheckForUpdates});
  EXPECT_FALSE(dialog->HasForm());
}

TEST_F(AboutTest, CloseGivesOneAndTheWindowsCloseGivesTwo) {
  struct Case {
    const char* what;
    std::function<void(TXAboutFrm*)> end;
    ui::TModalResult result;
  };
  const Case cases[] = {
      {"Close", [](TXAboutFrm* f) { f->CloseBtn->Click(); }, ui::mrOk},
      {"the window's close", [](TXAboutFrm* f) { f->Close(); }, ui::mrCancel},
  };
  for (const Case& c : cases) {
    // c is captured by reference, which holds because ShowModal returns before the loop moves on.
    // Form() is called when the post runs, as there is no form yet at this point.
    later.Post([&] { c.end(Form()); });
    EXPECT_EQ(dialog->ShowModal(), c.result) << c.what;
    EXPECT_FALSE(dialog->HasForm()) << c.what;
  }
}

}  // namespace
}  // namespace vl
