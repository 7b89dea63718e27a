/*
 * Runs the skin engine against a real clock form, popup menu and silent media player, and checks
 * what loading a package does to each. A test describes a skin with SkinSpec, MakePack builds it,
 * PackageOf turns it into bytes through the filer, and Load hands those bytes to the engine.
 * Temporary files go to a folder of the fixture's own, so tunes that are written or left behind
 * can be listed. Tests of failing loads first load a good skin and then check that its pack,
 * window, links and tune are still in place.
 */
#include <gtest/gtest.h>

#include <QBitmap>
#include <QRegion>
#include <QWidget>
#include <filesystem>

#include "clock/skin/clockform.h"
#include "clock/skin/engine.h"
#include "clock/skin/filer.h"
#include "clock/ui/clockcontrol.h"
#include "framework/visual/maps.h"
#include "framework/visual/sprites.h"
#include "platform/os/shell.h"
#include "platform/ui/loop.h"
#include "platform/ui/media/mediaplayer.h"
#include "platform/ui/widgets/menus.h"
#include "tests/clock/skin/skin_fixture.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace zentick;
namespace fs = std::filesystem;

// The defaults repeat what FillSmallPack builds, so Package({}) is a 20 x 10 face with the clock
// at (5, 5), two links and a tune. Tests name just the fields they change, in declaration order as
// designated initializers require.
struct SkinSpec {
  int width = 20, height = 10;
  int clockX = 5, clockY = 5;
  bool links = true;
  bool sound = true;
  bool corners = true;
  rtl::String tuneName = u"tune.mid";
};

// FillSmallPack has to run first: it adds the background image that is item 0 here, and the links
// and tune that the switches take away. Without sound only the data is cleared; the tune's file
// name stays in the pack.
rtl::Owned<TXClockPack> MakePack(const SkinSpec& spec) {
  auto pack = rtl::MakeOwned<TXClockPack>(nullptr);
  zt::test::FillSmallPack(pack.get(), spec.tuneName);
  if (!spec.links) pack->Links()->Clear();
  if (!spec.sound) pack->Sound()->Data()->DataStream()->Clear();
  zt::test::MakePng(pack->ClockMap()->Images()->GetItem(0)->Data(), spec.width, spec.height, spec.corners);
  pack->ClockMap()->SetClockX(spec.clockX);
  pack->ClockMap()->SetClockY(spec.clockY);
  return pack;
}

std::vector<uint8_t> PackageOf(TXClockPack* pack) {
  rtl::TMemoryStream s;
  auto filer = rtl::MakeOwned<TXClockPackFiler>();
  filer->Init(pack);
  // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to return
  // one.
  EXPECT_TRUE(filer->SaveToStream(s));
  return s.Bytes();
}

// The temporary pack lives until the end of the full expression, so the raw pointer stays valid
// throughout PackageOf.
std::vector<uint8_t> Package(const SkinSpec& spec) { return PackageOf(MakePack(spec).get()); }

class SkinEngineTest : public ::testing::Test {
 protected:
  SkinEngineTest() {
    // Set before the engine exists, so the folder it makes for tunes lies under tmp_ and TempFiles
    // can see it.
    env_.Set("TMPDIR", tmp_.Path());
    ui::media::SetOutput(ui::media::Output::Silent);
    form_ = rtl::MakeOwned<TClockForm>(nullptr);
    menu_ = rtl::MakeOwned<ui::TPopupMenu>(nullptr);
    // These items stand for the program's own menu. They come before link_, so LinkCaptions leaves
    // them out.
    for (const char16_t* caption : {u"Show", u"-", u"Exit"}) {
      auto* item = rtl::New<ui::TMenuItem>(menu_.get());
      item->SetCaption(caption);
      menu_->Items()->Add(item);
    }
    // The separator that marks where the skin's links begin; it is the last item until a skin is
    // loaded.
    link_ = rtl::New<ui::TMenuItem>(menu_.get());
    link_->SetCaption(u"-");
    menu_->Items()->Add(link_);
    sponsored_ = rtl::New<ui::TMenuItem>(menu_.get());
    engine_ = rtl::MakeOwned<TXClockPackEngine>();
    engine_->Bind(form_.get(), form_->Map, form_->Clock, form_->MediaPlayer1, link_, sponsored_,
                  [this](rtl::TObject* r) {
                    // Counted before the throw, so a refused call counts too.
                    ++callbacks_;
                    if (throwInCallback_) throw rtl::Exception(u"reminders refused");
                  });
  }
  // The engine goes first because it is bound to the form, the player and the menu items. The
  // output mode is set back because it is not part of the fixture and would carry over to later
  // tests.
  ~SkinEngineTest() override {
    engine_.reset();
    form_.reset();
    menu_.reset();
    ui::media::SetOutput(ui::media::Output::Device);
  }

  bool Load(const std::vector<uint8_t>& bytes) {
    rtl::TMemoryStream s;
    if (!bytes.empty()) s.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    // Writing leaves the position at the end, so without this the engine would find nothing to
    // read.
    s.SetPosition(0);
    return engine_->LoadFromStream(s);
  }
  std::vector<rtl::String> LinkCaptions() const {
    std::vector<rtl::String> out;
    ui::TMenuItem* root = menu_->Items();
    for (int i = root->IndexOf(link_) + 1; i < root->Count(); ++i) out.push_back(root->Items(i)->Caption());
    return out;
  }
  // Every file under the temporary folder, the private folder's included.
  std::vector<std::string> TempFiles() const {
    std::vector<std::string> out;
    for (auto& e : fs::recursive_directory_iterator(tmp_.Path()))
      if (!e.is_directory()) out.push_back(e.path().string());
    return out;
  }

  // Members are destroyed in reverse order, so the folder, declared first, outlives everything
  // that may still use it.
  zt::test::TempDir tmp_;
  zt::test::ScopedEnv env_;
  rtl::Owned<TClockForm> form_;
  rtl::Owned<ui::TPopupMenu> menu_;
  ui::TMenuItem* link_ = nullptr;
  ui::TMenuItem* sponsored_ = nullptr;
  rtl::Owned<TXClockPackEngine> engine_;
  int callbacks_ = 0;
  bool throwInCallback_ = false;
};

TEST_F(SkinEngineTest, LoadingShapesTheWindowAndListsTheLinks) {
  ASSERT_TRUE(Load(Package({.width = 207, .height = 61})));
  EXPECT_EQ(form_->ClientWidth(), 207);
  EXPECT_EQ(form_->ClientHeight(), 61);
  EXPECT_EQ(form_->Clock->Left(), 5);
  EXPECT_EQ(form_->Clock->Top(), 5);
  EXPECT_EQ(LinkCaptions(), (std::vector<rtl::String>{u"Home", u"Mail"}));
  EXPECT_EQ(callbacks_, 1);
  // The tune lies in a folder of the process's own, under its base name.
  const std::string music = rtl::StringToUtf8(engine_->MusicFileName());
  ASSERT_FALSE(music.empty());
  EXPECT_EQ(fs::path(music).filename(), "tune.mid");
  // The path is temporary folder, then private folder, then tune.mid, so two steps up lead back to
  // the temporary folder.
  EXPECT_EQ(fs::path(music).parent_path().parent_path(), fs::path(tmp_.Path()));
}

TEST_F(SkinEngineTest, ASecondSkinReplacesTheFirstOnesItems) {
  ASSERT_TRUE(Load(Package({})));
  const std::string firstTune = rtl::StringToUtf8(engine_->MusicFileName());
  // Differs from the first skin in size, clock position, links and sound, so anything left over
  // from the first one shows.
  ASSERT_TRUE(
      Load(Package({.width = 30, .height = 12, .clockX = 2, .clockY = 1, .links = false, .sound = false})));
  EXPECT_TRUE(LinkCaptions().empty());
  EXPECT_EQ(form_->ClientWidth(), 30);
  EXPECT_EQ(form_->Clock->Left(), 2);
  EXPECT_FALSE(fs::exists(firstTune));
  EXPECT_TRUE(engine_->MusicFileName().empty());
  // Without a tune this has to leave the player idle and not start the earlier one.
  engine_->PlayMusic();
  EXPECT_NE(form_->MediaPlayer1->Mode(), ui::mpPlaying);
  EXPECT_TRUE(TempFiles().empty());
}

// Damaged and hostile packages change nothing and write nothing.
TEST_F(SkinEngineTest, RefusedSkinsKeepTheCurrentOne) {
  ASSERT_TRUE(Load(Package({})));
  TXClockPack* current = engine_->Pack();
  const std::vector<std::string> files = TempFiles();

  // 40 pixels wide, so a damaged copy that was applied after all would change the client width
  // from 20.
  const std::vector<uint8_t> good = Package({.width = 40, .height = 40});
  std::vector<std::pair<const char*, std::vector<uint8_t>>> cases;
  cases.emplace_back("truncated", std::vector<uint8_t>(good.begin(), good.begin() + good.size() * 2 / 3));
  std::vector<uint8_t> flipped = good;
  // One changed bit in the middle keeps the length right, so the size alone cannot give the damage
  // away.
  flipped[good.size() / 2] ^= 0x01;
  cases.emplace_back("bit flipped", flipped);
  // A tune name with folders in it, which would lead out of the private folder if it were joined
  // to the path as it stands.
  cases.emplace_back("music name", Package({.tuneName = u"../../.config/autostart/x.desktop"}));
  {
    auto pack = MakePack({});
    // The header claims 100000 x 100000, ten thousand million pixels, in a few dozen bytes, so the
    // refusal cannot rest on the size of the data.
    zt::test::SetBytes(pack->ClockMap()->Images()->GetItem(0)->Data()->DataStream(),
                       zt::test::PngHeaderOnly(100000, 100000));
    cases.emplace_back("huge picture", PackageOf(pack.get()));
  }
  {
    vl::TXRStreamHeader h = ClockSkinHeader();
    h.Name = "Language";
    auto pack = MakePack({});
    rtl::TMemoryStream s;
    auto filer = rtl::MakeOwned<TXClockPackFiler>();
    // The filer also writes this header, so the package is whole and differs from a skin only in
    // its name field.
    filer->SetExpectedHeader(h);
    filer->Init(pack.get());
    ASSERT_TRUE(filer->SaveToStream(s));
    cases.emplace_back("foreign header", s.Bytes());
  }
  for (auto& [what, bytes] : cases) {
    EXPECT_FALSE(Load(bytes)) << what;
    EXPECT_EQ(engine_->Pack(), current) << what;
    EXPECT_EQ(form_->ClientWidth(), 20) << what;
    EXPECT_EQ(LinkCaptions().size(), 2u) << what;
    EXPECT_EQ(TempFiles(), files) << what;
  }
  // The one call belongs to the first, good load; none of the refused packages got as far as the
  // callback.
  EXPECT_EQ(callbacks_, 1);
}

TEST_F(SkinEngineTest, AFailedApplyPutsThePreviousSkinBack) {
  ASSERT_TRUE(Load(Package({})));
  TXClockPack* current = engine_->Pack();
  // The package itself is sound, so the load fails only when the callback throws, while the skin
  // is being applied.
  throwInCallback_ = true;
  EXPECT_FALSE(Load(Package({.width = 50, .height = 20, .links = false})));
  throwInCallback_ = false;
  // The same object has to come back, not an equal copy.
  EXPECT_EQ(engine_->Pack(), current);
  EXPECT_EQ(form_->ClientWidth(), 20);
  EXPECT_EQ(LinkCaptions(), (std::vector<rtl::String>{u"Home", u"Mail"}));
  EXPECT_FALSE(engine_->MusicFileName().empty());
  EXPECT_TRUE(fs::exists(rtl::StringToUtf8(engine_->MusicFileName())));
}

TEST_F(SkinEngineTest, LinkItemsOpenOnlyWebAndMailAddresses) {
  auto pack = MakePack({});
  pack->Links()->Clear();
  pack->Links()->Add(u"Web", u"https://zentick.example/");
  pack->Links()->Add(u"File", u"file:///etc/passwd");
  pack->Links()->Add(u"Program", u"/usr/bin/xterm");
  pack->Links()->Add(u"Mail", u"mailto:hello@zentick.example");
  ASSERT_TRUE(Load(PackageOf(pack.get())));
  std::vector<std::string> launched;
  // Takes the launches while it is in scope: each one is recorded by its last argument and
  // reported as successful, and no program starts.
  os::ScopedLauncher launcher([&](const os::TLaunch& l) {
    launched.push_back(l.Argv.back());
    return true;
  });
  ui::TMenuItem* root = menu_->Items();
  // Starts at the separator itself, which has no address and so must launch nothing.
  for (int i = root->IndexOf(link_); i < root->Count(); ++i) engine_->LinkMenuItemClick(root->Items(i));
  // "Show" belongs to the program and not to the skin, so clicking it here must launch nothing
  // either.
  engine_->LinkMenuItemClick(root->Items(0));
  EXPECT_EQ(launched, (std::vector<std::string>{"https://zentick.example/", "mailto:hello@zentick.example"}));
}

TEST_F(SkinEngineTest, TheWindowTakesTheShapeOfItsBackground) {
  ASSERT_TRUE(Load(Package({.width = 20, .height = 10, .corners = true})));
  form_->UpdateWindowRegion();
  QRegion mask = form_->Peer()->mask();
  // Pixels count from 0, so (19, 9) is the last corner of a 20 x 10 face. The corners are
  // transparent and fall outside the mask, while the neighbour (1, 0) is opaque and stays inside.
  EXPECT_FALSE(mask.contains(QPoint(0, 0)));
  EXPECT_FALSE(mask.contains(QPoint(19, 9)));
  EXPECT_TRUE(mask.contains(QPoint(1, 0)));
  EXPECT_TRUE(mask.contains(QPoint(10, 5)));

  // A bitmap background keeps the whole rectangle.
  auto pack = MakePack({.width = 20, .height = 10});
  vl::TXImageObject* bg = pack->ClockMap()->Images()->GetItem(0)->Data();
  auto bmp = rtl::MakeOwned<ui::TBitmap>();
  bmp->SetSize(20, 10);
  ASSERT_TRUE(bg->LoadFrom(bmp.get()));
  ASSERT_TRUE(Load(PackageOf(pack.get())));
  form_->UpdateWindowRegion();
  mask = form_->Peer()->mask();
  // A Qt widget without a mask reports an empty region, which contains no point, so these checks
  // need a full rectangle that was really set.
  EXPECT_TRUE(mask.contains(QPoint(0, 0)));
  EXPECT_TRUE(mask.contains(QPoint(19, 9)));
}

// Work that waits for the face: each kind once, sprites before the tune, and a hidden window runs none.
TEST_F(SkinEngineTest, WorkAfterTheFirstPaintWaitsForTheFace) {
  ASSERT_TRUE(Load(Package({})));
  std::vector<std::string> ran;
  form_->Show();
  form_->AfterPainted(TAfterPaint::Music, [&] { ran.push_back("music"); });
  form_->AfterPainted(TAfterPaint::Sprites, [&] { ran.push_back("old sprites"); });
  // Replaces the work queued under the same kind one line above, so "old sprites" must never run.
  form_->AfterPainted(TAfterPaint::Sprites, [&] { ran.push_back("sprites"); });
  EXPECT_TRUE(ran.empty());
  // The paint happens only while the event loop runs, which is why nothing had run before this
  // line.
  ASSERT_TRUE(ui::RunUntil([&] { return ran.size() == 2; }, 2000));
  EXPECT_EQ(ran, (std::vector<std::string>{"sprites", "music"}));
  // Painted already: at once.
  form_->AfterPainted(TAfterPaint::Music, [&] { ran.push_back("now"); });
  EXPECT_EQ(ran.back(), "now");

  ran.clear();
  // Hiding and showing again makes the face count as unpainted, so the work below is queued and
  // not run at once.
  form_->Hide();
  form_->Show();
  form_->AfterPainted(TAfterPaint::Music, [&] { ran.push_back("music"); });
  form_->AfterPainted(TAfterPaint::Sprites, [&] { ran.push_back("sprites"); });
  form_->CancelAfterPainted(TAfterPaint::Music);
  ASSERT_TRUE(ui::RunUntil([&] { return !ran.empty(); }, 2000));
  // The condition is never true, so the loop runs for its full time and cancelled music that still
  // came would be caught.
  ui::RunUntil([] { return false; }, 100);
  EXPECT_EQ(ran, std::vector<std::string>{"sprites"});
}

TEST_F(SkinEngineTest, SpritesShowWithTheClockAndGoWithIt) {
  ASSERT_TRUE(Load(Package({})));
  vl::TXSpriteItem* sprite = engine_->Pack()->Sprites()->GetItem(0);
  // The sprite may have no window yet, so the pointer is tested before its visibility.
  auto spriteShown = [&] { return sprite->Window() && sprite->Window()->Visible(); };
  engine_->ShowClock();
  EXPECT_TRUE(ui::RunUntil(spriteShown, 2000));
  engine_->HideClock();
  EXPECT_FALSE(spriteShown());
  // Gives work still waiting in the loop the chance to bring the sprite back, which it must not
  // do.
  ui::RunUntil([] { return false; }, 100);
  EXPECT_FALSE(spriteShown());
}

TEST_F(SkinEngineTest, MusicRepeatsAndStopsWithTheWindow) {
  ASSERT_TRUE(Load(Package({})));
  // Copied now, because the file is expected to be gone by the end and its path is still needed
  // for that check.
  const std::string tune = rtl::StringToUtf8(engine_->MusicFileName());
  engine_->PlayMusic();
  ASSERT_EQ(form_->MediaPlayer1->Mode(), ui::mpPlaying);
  // Stopping the player and calling PlayerNotify by hand plays the part of a tune that has reached
  // its end.
  form_->MediaPlayer1->Stop();
  engine_->PlayerNotify(form_->MediaPlayer1);
  EXPECT_EQ(form_->MediaPlayer1->Mode(), ui::mpPlaying);
  // Has to be set again after the restart, since the next repeat also starts from a notification.
  EXPECT_TRUE(form_->MediaPlayer1->Notify());

  // Asking the form whether it may close already ends the music and removes the tune's file; the
  // form itself is not closed here.
  ASSERT_TRUE(form_->CloseQuery());
  EXPECT_NE(form_->MediaPlayer1->Mode(), ui::mpPlaying);
  EXPECT_FALSE(fs::exists(tune));
}

}  // namespace
