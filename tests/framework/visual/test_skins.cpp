/*
 * Checks how style skins are looked up by name, how a skin change reaches observers and a form's
 * window, and how the standard message and application pictures are made. The tests share one skin
 * engine and one set of standard images, so a test that adds a skin frees it again, and a test
 * that swaps the icon loader clears it. FinalizeSkins and InitializeSkins give a test pictures
 * made from scratch, and the image getters make them on demand. Notifications are compared through
 * the lines and senders that a NotificationLog collects.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include <string>
#include <vector>

#include "framework/visual/skins.h"
#include "platform/ui/widgets/forms.h"
#include "tests/framework/visual/notification_log.h"

namespace vl {
namespace {

TEST(StyleSkins, FindStyleSkinNeverAnswersNull) {
  TXVLSkinEngine* engine = SkinEngine();
  TXStyleSkin* builtIn = engine->DefaultStyleSkin();
  ASSERT_NE(builtIn, nullptr);
  EXPECT_EQ(engine->Skins()->GetItem(0), builtIn);
  EXPECT_EQ(builtIn->SkinName(), u"Windows");
  EXPECT_EQ(builtIn->StyleName(), u"Windows");
  EXPECT_EQ(builtIn->Style(), &ui::SystemStyle());

  // This name differs from the built-in one only in case. "windows" must find this skin and
  // "WINDOWS" must fall back to the built-in one, which shows that names match by exact case.
  auto lower = rtl::MakeOwned<TXStyleSkin>(nullptr);
  lower->SetSkinName(u"windows");
  lower->SetStyleName(u"NoSuchStyle");
  // A style the manager does not know gives the active style.
  EXPECT_EQ(lower->Style(), ui::StyleManager().ActiveStyle());
  engine->Skins()->Add(lower.get());
  // clang-format off
  const std::pair<const char16_t*, TXStyleSkin*> cases[] = {
      {u"", builtIn}, {u"Windows", builtIn}, {u"windows", lower.get()}, {u"WINDOWS", builtIn}, {u"Other", builtIn},
  };
  // clang-format on
  for (const auto& [name, want] : cases)
    EXPECT_EQ(engine->FindStyleSkin(name), want) << rtl::StringToUtf8(name);
  lower.reset();  // a freed skin leaves the list
  EXPECT_EQ(engine->Skins()->Count(), 1);
  EXPECT_EQ(engine->FindStyleSkin(u"windows"), builtIn);
}

TEST(StyleSkins, ASkinTellsItsObserversOfEachChangeWithoutSender) {
  auto skin = rtl::MakeOwned<TXStyleSkin>(nullptr);
  test::NotificationLog r;
  // Attaching for TXSkinAspect is enough to receive the TXSkinChangedAspect notices.
  skin->Observable()->Attach(&TXSkinAspect::StaticClass(), r.Method());
  skin->SetSkinName(u"A");
  skin->SetStyleName(u"Windows");
  // Setting the same style name again still notifies, so three setter calls give three lines.
  skin->SetStyleName(u"Windows");
  EXPECT_EQ(r.lines, (std::vector<std::string>(3, "TXSkinChangedAspect")));
  EXPECT_EQ(r.senders, (std::vector<rtl::TObject*>(3, nullptr)));
}

// A form that counts its window creations.
class TCountingForm : public ui::TForm {
 public:
  explicit TCountingForm(rtl::TComponent* owner) : ui::TForm(owner) {}
  int created = 0;
  std::vector<ui::UINT> messages;
  void Dispatch(ui::TMessage& m) override {
    // Recorded before the inherited dispatch, so a message sent from within the handling of
    // another is listed after it.
    if (m.Msg == ui::CM_STYLECHANGED || m.Msg == ui::CM_RECREATEWND) messages.push_back(m.Msg);
    ui::TForm::Dispatch(m);
  }

 protected:
  void CreateWnd() override {
    ui::TForm::CreateWnd();
    // The count is 1 after the first Show and grows by one with each recreation of the window.
    ++created;
  }
};

TEST(StyleSkins, SettingAFormsSkinNameRecreatesItsWindowEveryTime) {
  auto form = rtl::MakeOwned<TCountingForm>(nullptr);
  auto skin = rtl::MakeOwned<TXControlSkin>(form.get());
  // Without a name the control skin resolves to the default style skin.
  EXPECT_EQ(skin->StyleSkin(), SkinEngine()->DefaultStyleSkin());
  EXPECT_EQ(skin->GetSender(), form.get());
  test::NotificationLog r;
  skin->Attach(&TXSkinAspect::StaticClass(), r.Method());
  form->Show();
  ASSERT_EQ(form->created, 1);
  // This pointer is only compared later, never followed, because recreation replaces the widget.
  QWidget* before = form->Peer();
  for (int i = 0; i < 2; ++i) skin->SetSkinName(u"Windows");  // the same name twice
  EXPECT_EQ(form->created, 3);
  EXPECT_NE(form->Peer(), before);
  // The new window of a shown form is shown too.
  EXPECT_TRUE(form->Peer()->isVisible());
  EXPECT_EQ(r.lines.size(), 2u);
  EXPECT_EQ(r.senders[0], nullptr);
  EXPECT_EQ(form->messages, (std::vector<ui::UINT>{ui::CM_STYLECHANGED, ui::CM_RECREATEWND,
                                                   ui::CM_STYLECHANGED, ui::CM_RECREATEWND}));
  // An unknown name is kept as it was set; only the lookup falls back to the default skin.
  skin->SetSkinName(u"Unknown");
  EXPECT_EQ(skin->SkinName(), u"Unknown");
  EXPECT_EQ(skin->StyleSkin(), SkinEngine()->DefaultStyleSkin());
  // The log was declared after the skin and would be destroyed before it. Resetting here lets the
  // skin go while its observer still exists.
  skin.reset();
}

TEST(StyleSkins, AControlThatIsNoFormKeepsItsWindow) {
  auto form = rtl::MakeOwned<ui::TForm>(nullptr);
  auto* panel = rtl::New<ui::TCustomControl>(form.get());
  panel->SetParent(form.get());
  form->Show();
  QWidget* before = panel->Peer();
  auto skin = rtl::MakeOwned<TXControlSkin>(panel);
  skin->SetSkinName(u"Windows");
  EXPECT_EQ(panel->Peer(), before);
}

TEST(StandardImages, BoxesFallBackToTheEmptyBoxWhenFreed) {
  auto skin = rtl::MakeOwned<TXVLSkin>(nullptr);
  EXPECT_EQ(skin->InfoBox(), EmptyImagesBox());
  // Neither box has an owner. The test frees both itself while the skin still refers to them.
  auto* info = rtl::New<TXImagesBox>(nullptr);
  auto* named = rtl::New<TXImagesBox>(nullptr);
  named->SetName(u"Digits");
  skin->SetInfoBox(info);
  skin->ImagesBoxes()->Add(named);
  EXPECT_EQ(skin->FindImagesBox(u"Digits"), named);
  EXPECT_EQ(skin->FindImagesBox(u"digits"), EmptyImagesBox());
  EXPECT_EQ(skin->FindImagesBox(u"Hands"), EmptyImagesBox());
  // The skin must notice the freeing: InfoBox then answers the shared empty box, whose image list
  // can still be read, instead of a dangling pointer.
  rtl::Free(info);
  EXPECT_EQ(skin->InfoBox(), EmptyImagesBox());
  EXPECT_EQ(skin->InfoBox()->Images()->Count(), 0);
  rtl::Free(named);
  EXPECT_EQ(skin->ImagesBoxes()->Count(), 0);
  skin->SetWarningBox(nullptr);
  EXPECT_EQ(skin->WarningBox(), EmptyImagesBox());
}

// The picture of an item, decoded.
rtl::Owned<ui::TPicture> PictureOf(TXImageItem* item) {
  auto p = rtl::MakeOwned<ui::TPicture>();
  // The item's data is converted into a new picture that the caller owns, so a pointer from
  // Graphic() is valid only while that picture lives.
  ImageObjectToPicture(item->Data())->Convert(*p);
  return p;
}

TEST(StandardImages, StartUpFillsEveryMessageBoxAtFourSizes) {
  for (TXImageCollection* images :
       {GetInfoImages(), GetQuestionImages(), GetErrorImages(), GetWarningImages()}) {
    ASSERT_EQ(images->Count(), 4);
    const int sizes[] = {64, 48, 32, 16};
    for (int i = 0; i < 4; ++i) {
      TXImageItem* item = images->GetItem(i);
      EXPECT_EQ(item->GetDisplayName(), rtl::IntToStr(sizes[i]));
      auto picture = PictureOf(item);
      auto* png = dynamic_cast<ui::TPngImage*>(picture->Graphic());
      ASSERT_NE(png, nullptr);
      EXPECT_EQ(png->Width(), sizes[i]);
      EXPECT_EQ(png->Height(), sizes[i]);
      ASSERT_TRUE(png->HasAlpha());
      // A round or pointed picture: clear corners, an opaque middle.
      EXPECT_EQ(png->AlphaScanline(0)[0], 0);
      EXPECT_EQ(png->AlphaScanline(sizes[i] / 2)[sizes[i] / 2], 255);
    }
  }
  // The boxes are different pictures.
  auto info = PictureOf(GetInfoImages()->GetItem(0)), error = PictureOf(GetErrorImages()->GetItem(0));
  auto* a = static_cast<ui::TPngImage*>(info->Graphic());
  auto* b = static_cast<ui::TPngImage*>(error->Graphic());
  // A pixel takes three bytes in the order blue, green, red, so pixel 12 of row 32 starts at byte
  // 36 and its red is byte 38.
  EXPECT_GT(a->Scanline(32)[12 * 3], a->Scanline(32)[12 * 3 + 2]);  // blue over red
  EXPECT_LT(b->Scanline(32)[12 * 3], b->Scanline(32)[12 * 3 + 2]);

  TXImageCollection* app = GetApplicationImages();
  ASSERT_EQ(app->Count(), 3);
  EXPECT_EQ(app->GetItem(0)->GetDisplayName(), u"Application");
  EXPECT_EQ(app->GetItem(0)->Data()->DataClass(), u"TIcon");
  EXPECT_EQ(app->GetItem(1)->GetDisplayName(), u"Application16");
  EXPECT_EQ(app->GetItem(1)->Data()->Width(), 16);
  EXPECT_EQ(app->GetItem(2)->GetDisplayName(), u"Application48");
  EXPECT_EQ(app->GetItem(2)->Data()->Width(), 48);
}

// Drawing the message pictures waits for the first use of a message box.
TEST(StandardImages, MessagePicturesAreDrawnOnFirstUse) {
  // An earlier test may already have had the pictures drawn, so this one starts afresh.
  FinalizeSkins();
  InitializeSkins();
  // Read through SkinWinData because GetInfoImages would itself count as the first use and draw
  // the picture.
  TXImageObject* info64 = SkinWinData()->InfoImages()->Images()->GetItem(0)->Data();
  EXPECT_EQ(info64->DataStream()->Size(), 0);
  EXPECT_EQ(GetApplicationImages()->Count(), 3);
  EXPECT_EQ(info64->DataStream()->Size(), 0);
  // Asking for the warnings also draws the information pictures, so one first use serves more than
  // its own box.
  ASSERT_EQ(GetWarningImages()->Count(), 4);
  EXPECT_GT(info64->DataStream()->Size(), 0);
  // Finalised before their first use, the skins make the pictures again on the next.
  FinalizeSkins();
  InitializeSkins();
  FinalizeSkins();
  EXPECT_EQ(GetErrorImages()->Count(), 4);
  EXPECT_GT(GetErrorImages()->GetItem(3)->Data()->DataStream()->Size(), 0);
}

TEST(StandardImages, AMissingIconResourceLeavesItsItemsOut) {
  FinalizeSkins();
  // The icons are loaded during InitializeSkins, so the failing loader must be set before that
  // call and can be cleared right after it.
  SetIconResourceLoader([](StringView, int) -> rtl::Owned<ui::TIcon> { return nullptr; });
  InitializeSkins();
  SetIconResourceLoader({});
  EXPECT_EQ(GetApplicationImages()->Count(), 0);
  // The message pictures need no icon resource, so they are complete although the loader returned
  // nothing.
  EXPECT_EQ(GetInfoImages()->Count(), 4);
  FinalizeSkins();
  // Finalising left every box's user on the empty box; the next use makes all again.
  EXPECT_EQ(GetApplicationImages()->Count(), 3);
}

}  // namespace
}  // namespace vl
