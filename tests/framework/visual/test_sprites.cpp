/*
 * Checks sprites from their parts upwards: the animation that steps through frames, the linear
 * movement that works out positions, and the sprite item that joins both to a window, a box of
 * images and a clickable hit. The last test saves a sprite and a map area as XML and loads them
 * into new objects. No test waits for a timer: NextFrame and Tick are called directly, so results
 * do not depend on timing. Drags, clicks and hit tests are window messages sent straight to the
 * windows.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include <string>
#include <vector>

#include "framework/core/random.h"
#include "framework/persistence/xmldoc.h"
#include "framework/visual/maps.h"
#include "framework/visual/sprites.h"
#include "platform/os/shell.h"
#include "platform/ui/widgets/forms.h"
#include "tests/framework/visual/picture_items.h"

namespace vl {
namespace {

// Adds a one-colour frame of 8 by 6 pixels, the client size a sprite's window must take on when it
// shows the frame.
void AddFrame(TXImageCollection& images, ui::TColor colour) {
  test::AddColourPicture(images, u"", colour, 8, 6);
}

TEST(Sprites, AnAnimationHasATimerOnlyWithTwoFramesAndAnIntervalAndCyclesItsFrames) {
  auto a = rtl::MakeOwned<TXSpriteAnimation>();
  std::vector<int> shown;
  a->OnFrame = [&](int frame) { shown.push_back(frame); };
  a->SetInterval(50);
  a->SetActive(true);
  a->SetFrameCount(1);
  EXPECT_FALSE(a->HasTimer());
  EXPECT_EQ(shown, std::vector<int>{0}) << "the first frame shows at once";
  a->SetFrameCount(3);
  EXPECT_TRUE(a->HasTimer());
  // Without an interval the timer goes, but NextFrame still steps the animation when called
  // directly.
  a->SetInterval(0);
  EXPECT_FALSE(a->HasTimer());
  for (int i = 0; i < 4; ++i) a->NextFrame();
  // The trace is 0 from SetFrameCount(1), 0 again from SetFrameCount(3), then 1, 2, 0, 1 from the
  // four steps, the third of which wraps after the last frame.
  EXPECT_EQ(shown, (std::vector<int>{0, 0, 1, 2, 0, 1}));
  shown.clear();
  // With no frames there is nothing to wrap to: NextFrame must stay silent and the current frame
  // is -1.
  a->SetFrameCount(0);
  a->NextFrame();
  EXPECT_TRUE(shown.empty()) << "no frames show nothing";
  EXPECT_EQ(a->Frame(), -1);
}

// A sprite window of 20 x 10 moving over a parent of 200 x 100.
struct Stage {
  Stage() {
    parent->SetBounds(0, 0, 200, 100);
    window->SetParent(parent.get());
    window->SetBounds(0, 0, 20, 10);
    // The movement reports each new position through OnMove and the window is moved here, with its
    // size kept at 20 by 10. The lambda holds this, so the Stage must stay where it was built.
    movement->OnMove = [this](int x, int y) { window->SetBounds(x, y, 20, 10); };
    movement->Start(nullptr, window);
  }
  // The order of the members matters: the window needs the parent as its owner, and the movement,
  // destroyed first, never outlives the window it moves.
  rtl::Owned<ui::TForm> parent = rtl::MakeOwned<ui::TForm>(nullptr);
  ui::TWinControl* window = rtl::New<ui::TWinControl>(parent.get());
  rtl::Owned<TXLinearSpriteMovement> movement = rtl::MakeOwned<TXLinearSpriteMovement>();
};

TEST(Sprites, ALinearMovementWrapsOrBouncesAtTheEdges) {
  // clang-format off
  const struct { int x, y, moveX, moveY; bool bounceVert, bounceHorz; int wantX, wantY, wantMoveX, wantMoveY; } table[] = {
      {-15, 50, -10, 0, false, false, 200, 50, -10, 0},   // gone on the left: back at the right edge
      {195, 50, 10, 0, false, false, -20, 50, 10, 0},     // gone on the right: back at minus its width
      {185, 50, 10, 0, false, false, 195, 50, 10, 0},     // partly out still goes on
      {5, 50, -10, 0, true, false, 0, 50, 10, 0},         // bounces at the left edge
      {175, 50, 10, 0, true, false, 180, 50, -10, 0},     // flush with the right edge
      {50, -5, 0, -10, false, false, 50, 100, 0, -10},    // the same vertically, wrapping
      {50, 85, 0, 10, false, true, 50, 90, 0, -10},       // and bouncing with the other flag
      {50, 85, 0, 10, true, false, 50, 95, 0, 10},        // the left-right flag does not bounce vertically
  };
  // clang-format on
  for (const auto& row : table) {
    // A new stage for each row keeps a reversed step or a flag of one case out of the next.
    Stage s;
    s.window->SetBounds(row.x, row.y, 20, 10);
    s.movement->SetMoveX(row.moveX);
    s.movement->SetMoveY(row.moveY);
    // The flags are named after the edge and not the direction: BounceVert turns the horizontal
    // step at the left and right edges, while BounceHorz turns the vertical step.
    s.movement->SetBounceVert(row.bounceVert);
    s.movement->SetBounceHorz(row.bounceHorz);
    // Wrapping waits until the window is wholly outside: -15 - 10 = -25 puts its right edge at -5,
    // so it comes back at 200. Bouncing acts as soon as an edge is crossed: 175 + 10 = 185 is cut
    // to 200 - 20 = 180 and the step becomes -10.
    s.movement->Tick();
    EXPECT_EQ(s.window->Left(), row.wantX) << row.x << "," << row.y;
    EXPECT_EQ(s.window->Top(), row.wantY) << row.x << "," << row.y;
    EXPECT_EQ(s.movement->MoveX(), row.wantMoveX);
    EXPECT_EQ(s.movement->MoveY(), row.wantMoveY);
  }
}

TEST(Sprites, AStaticMovementHasNoTimerWhateverItsInterval) {
  Stage s;
  s.movement->SetInterval(30);
  s.movement->SetActive(true);
  EXPECT_FALSE(s.movement->HasTimer());
  // A step in one direction is enough for a timer, and going back to zero removes it.
  s.movement->SetMoveX(2);
  EXPECT_TRUE(s.movement->HasTimer());
  s.movement->SetMoveX(0);
  EXPECT_FALSE(s.movement->HasTimer());
}

TEST(Sprites, StartPositionsComeFromTheReferenceControlTheAreaOrTheRandomSource) {
  Stage s;
  auto clock = rtl::MakeOwned<ui::TForm>(nullptr);
  clock->SetBounds(300, 400, 207, 61);
  // clang-format off
  const struct { TXSpritePosition pos; int x, y; } table[] = {
      {xpoNone, 300, 400}, {xpoCtrlCenter, 300, 400}, {xpoCtrlLeftTop, 310, 205}, {xpoCtrlLeftBottom, 310, 266},
      {xpoCtrlRightTop, 517, 205}, {xpoCtrlRightBottom, 517, 266}, {xpoScreenCenter, 90, 45},
  };
  // clang-format on
  s.movement->SetPosX(10);
  // PosX and PosY are offsets from the chosen corner. Left top gives 300 + 10 = 310 and 400 - 195
  // = 205; right bottom gives 300 + 207 + 10 = 517 and 400 + 61 - 195 = 266. The screen centre
  // ignores them and uses the parent's area: (200 - 20) / 2 = 90 and (100 - 10) / 2 = 45.
  s.movement->SetPosY(-195);
  for (const auto& row : table) {
    s.movement->SetPosType(row.pos);
    // Start places the window at once, without a tick.
    s.movement->Start(clock.get(), s.window);
    EXPECT_EQ(s.window->Left(), row.x) << int(row.pos);
    EXPECT_EQ(s.window->Top(), row.y) << int(row.pos);
  }
  // Two values are supplied, so Start may draw at most two; a third draw would read from an empty
  // vector.
  std::vector<uint32_t> values{7, 11};
  VLRandom().SetSource([&] {
    const uint32_t v = values.front();
    values.erase(values.begin());
    return v;
  });
  s.movement->SetPosType(xpoRandom);
  s.movement->Start(clock.get(), s.window);
  // The source refers to the local values and VLRandom is shared, so it must be taken out before
  // the test ends.
  VLRandom().SetSource(nullptr);
  EXPECT_LT(s.window->Left(), 200);
  EXPECT_LT(s.window->Top(), 100);
}

// A sprite and a box of three frames that are not joined yet; a test calls SetImages when it needs
// them together. The box is declared last and so destroyed first, which means the item must cope
// with losing the box it shows.
struct Sprite {
  Sprite() {
    for (ui::TColor c : {ui::clRed, ui::clLime, ui::clBlue}) AddFrame(*box->Images(), c);
  }
  rtl::Owned<TXSpriteCollection> sprites = rtl::MakeOwned<TXSpriteCollection>(nullptr);
  // The collection owns the item, so this pointer is valid only as long as sprites.
  TXSpriteItem* item = sprites->Add();
  rtl::Owned<TXImagesBox> box = rtl::MakeOwned<TXImagesBox>(nullptr);
};

TEST(Sprites, ASpriteFollowsItsFormAfterTheFormMovedUnlessItsPlaceIsRandom) {
  auto clock = rtl::MakeOwned<TXCustomForm>(nullptr);
  clock->SetBounds(300, 400, 207, 61);
  for (TXSpritePosition pos : {xpoCtrlLeftTop, xpoRandom}) {
    Sprite s;
    auto* movement = dynamic_cast<TXLinearSpriteMovement*>(s.item->Movement());
    ASSERT_NE(movement, nullptr);
    movement->SetPosType(pos);
    movement->SetPosX(10);
    movement->SetPosY(-195);
    s.item->SetImages(s.box.get());
    s.item->StartMovement(clock.get());
    // The starting place is kept because a random one cannot be known beforehand.
    const int x = s.item->Window()->Left(), y = s.item->Window()->Top();
    // The user drags the form: its window reports the new place.
    clock->SetBounds(100, 300, 207, 61);
    clock->Perform(ui::WM_MOVE, 0, ui::MakeLParam(100, 300));
    if (pos == xpoCtrlLeftTop) {
      EXPECT_EQ(x, 310);
      EXPECT_EQ(y, 205);
      // The offsets are applied again to the form's new place: 100 + 10 = 110 and 300 - 195 = 105.
      EXPECT_EQ(s.item->Window()->Left(), 110);
      EXPECT_EQ(s.item->Window()->Top(), 105);
    } else {
      EXPECT_EQ(s.item->Window()->Left(), x);
      EXPECT_EQ(s.item->Window()->Top(), y);
    }
  }
}

TEST(Sprites, AFormFreedBeforeItsSpriteLeavesTheMovementWithoutAReference) {
  Sprite s;
  auto* movement = dynamic_cast<TXLinearSpriteMovement*>(s.item->Movement());
  ASSERT_NE(movement, nullptr);
  movement->SetPosType(xpoCtrlRightTop);
  auto clock = rtl::MakeOwned<TXCustomForm>(nullptr);
  s.item->StartMovement(clock.get());
  EXPECT_EQ(movement->Control(), clock.get());
  // The movement does not own the form, so freeing the form must clear the reference, or a later
  // placement would read a freed object.
  clock.reset();
  EXPECT_EQ(movement->Control(), nullptr);
  s.item->StartMovement(nullptr);  // detaching from nothing
}

TEST(Sprites, ASpriteWithoutFramesShowsNothingAndOneWithFramesShowsTheFirstAtOnce) {
  Sprite s;
  // A sprite can lack frames in two ways, with no box or with an empty one, and Show must leave
  // the window hidden in both.
  s.item->SetImages(nullptr);
  s.item->Show();
  EXPECT_FALSE(s.item->Window()->Visible());
  auto empty = rtl::MakeOwned<TXImagesBox>(nullptr);
  s.item->SetImages(empty.get());
  s.item->Show();
  EXPECT_FALSE(s.item->Window()->Visible());

  s.item->SetImages(s.box.get());
  // Assigning the box is enough to select frame 0 and size the window, even before Show.
  EXPECT_EQ(s.item->Animation()->Frame(), 0);
  EXPECT_EQ(s.item->Window()->ClientWidth(), 8);
  EXPECT_EQ(s.item->Window()->ClientHeight(), 6);
  s.item->Show();
  EXPECT_TRUE(s.item->Window()->Visible());
  EXPECT_TRUE(s.item->Window()->Layered());
  s.item->Hide();
  EXPECT_FALSE(s.item->Window()->Visible());
}

TEST(Sprites, ClassNamesPickTheAnimationAndMovementAndUnknownNamesKeepTheOldOnes) {
  Sprite s;
  EXPECT_EQ(s.item->AnimationClass(), u"TXSpriteAnimation");
  EXPECT_EQ(s.item->MovementClass(), u"TXLinearSpriteMovement");
  TXCustomSpriteMovement* before = s.item->Movement();
  // The names are one that no class has, one of an animation and one of a class that is neither.
  // The pointer comparison shows that the old movement was kept and not replaced by an equal one.
  for (const char16_t* name : {u"TXNoSuchMovement", u"TXSpriteAnimation", u"TXHitItem"}) {
    s.item->SetMovementClass(name);
    EXPECT_EQ(s.item->Movement(), before) << rtl::StringToUtf8(name);
  }
  s.item->SetAnimationClass(u"TXLinearSpriteMovement");
  EXPECT_EQ(s.item->AnimationClass(), u"TXSpriteAnimation");
}

TEST(Sprites, EverySuitableClassNameMakesAFreshInstanceBoundToTheSprite) {
  Sprite s;
  // The movement a new sprite starts with already moves its window.
  EXPECT_EQ(s.item->Movement()->Window(), s.item->Window());
  EXPECT_EQ(s.item->Movement()->Control(), nullptr);

  auto* old = dynamic_cast<TXLinearSpriteMovement*>(s.item->Movement());
  ASSERT_NE(old, nullptr);
  // This marks the old instance: a fresh movement answers xpoNone, so settings are not carried
  // over when the class name is set, even to the same name.
  old->SetPosType(xpoScreenCenter);
  s.item->SetMovementClass(u"TXLinearSpriteMovement");
  auto* fresh = dynamic_cast<TXLinearSpriteMovement*>(s.item->Movement());
  ASSERT_NE(fresh, nullptr);
  // From here on the old pointer may only be compared, because the sprite has dropped that
  // instance.
  EXPECT_NE(fresh, old);
  EXPECT_EQ(fresh->PosType(), xpoNone);
  EXPECT_EQ(fresh->Window(), s.item->Window());
  s.item->Window()->SetBounds(40, 50, 20, 20);
  fresh->SetMoveX(3);
  fresh->Tick();  // its moves reach the window
  // The tick adds the step to the window's own left edge: 40 + 3 = 43.
  EXPECT_EQ(s.item->Window()->Left(), 43);

  TXSpriteAnimation* animation = s.item->Animation();
  animation->SetInterval(250);
  s.item->SetAnimationClass(u"TXSpriteAnimation");
  EXPECT_NE(s.item->Animation(), animation);
  EXPECT_EQ(s.item->Animation()->Interval(), 0u);
  s.item->SetImages(s.box.get());  // its frames reach the window
  EXPECT_EQ(s.item->Window()->ClientWidth(), 8);
}

TEST(Sprites, AClickRunsTheSpritesHitAndASpriteOfKindNoneCannotBeClicked) {
  std::vector<std::vector<std::string>> opened;
  // While this is in scope, launches come here, so a click is recorded and no browser starts.
  os::ScopedLauncher launcher([&](const os::TLaunch& l) {
    opened.push_back(l.Argv);
    return true;
  });
  Sprite s;
  s.item->SetImages(s.box.get());
  auto hit = rtl::MakeOwned<TXHitItem>(nullptr);
  hit->SetHit(xhtWeb);
  hit->SetArgs(u"https://zentick.example/sprite");
  hit->SetHint(u"Visit");
  s.item->SetHit(hit.get());
  s.item->Show();
  TXAlphaImageActionForm* w = s.item->Window();
  EXPECT_EQ(w->Hint(), u"Visit");
  EXPECT_TRUE(w->ShowHint());
  EXPECT_EQ(w->Cursor(), crXPoint);
  // WM_NCHITTEST carries screen coordinates, hence the window's left and top are added; the button
  // messages below carry client coordinates.
  EXPECT_EQ(w->Perform(ui::WM_NCHITTEST, 0, ui::MakeLParam(w->Left() + 1, w->Top() + 1)), ui::HTCLIENT);
  w->Perform(ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, ui::MakeLParam(1, 1));
  w->Perform(ui::WM_LBUTTONUP, 0, ui::MakeLParam(1, 1));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].back(), "https://zentick.example/sprite");

  hit->SetHit(xhtNone);
  s.item->SetHit(hit.get());
  EXPECT_EQ(w->Perform(ui::WM_NCHITTEST, 0, ui::MakeLParam(w->Left() + 1, w->Top() + 1)), ui::HTNOWHERE);
  // The click is sent although the hit test already denies the window, to show that a click that
  // does arrive launches nothing either.
  w->Perform(ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, ui::MakeLParam(1, 1));
  w->Perform(ui::WM_LBUTTONUP, 0, ui::MakeLParam(1, 1));
  EXPECT_EQ(opened.size(), 1u);
}

TEST(Sprites, SpritesAndMapAreasTravelThroughTheObjectDocumentByTheirPublishedNames) {
  auto sprites = rtl::MakeOwned<TXSpriteCollection>(nullptr);
  TXSpriteItem* s = sprites->Add();
  s->SetImagesName(u"Birds");
  // An interval of 80 and the position type below differ from a new sprite's 0 and xpoNone, so
  // finding them after loading proves that they came from the text.
  s->Animation()->SetInterval(80);
  auto* movement = dynamic_cast<TXLinearSpriteMovement*>(s->Movement());
  ASSERT_NE(movement, nullptr);
  movement->SetPosType(xpoCtrlLeftTop);
  movement->SetPosY(-195);
  movement->SetBounceVert(true);
  s->Hit()->SetHit(xhtWeb);
  s->Hit()->SetArgs(u"https://zentick.example/");

  auto data = rtl::MakeOwned<TXMapDataObject>();
  TXHitAreaItem* area = data->Areas()->Add();
  area->SetName(u"menu");
  area->SetHit(xhtCustom);
  area->SetAreaRect({10, 20, 110, 45});

  rtl::RawByteString spritesXml, mapXml;
  SavePublishedToXMLText(s, false, spritesXml);
  SavePublishedToXMLText(data.get(), false, mapXml);
  // Classes and enumeration values are written by name, and the rectangle as left, top, right,
  // bottom.
  for (const char* text :
       {"AnimationClass", "TXLinearSpriteMovement", "xpoCtrlLeftTop", "BounceVert", "xhtWeb"})
    EXPECT_NE(spritesXml.find(text), std::string::npos) << text << " in " << spritesXml;
  for (const char* text : {"10,20,110,45", "xhtCustom", "menu"})
    EXPECT_NE(mapXml.find(text), std::string::npos) << text << " in " << mapXml;

  auto copies = rtl::MakeOwned<TXSpriteCollection>(nullptr);
  TXSpriteItem* copy = copies->Add();
  LoadPublishedFromXMLText(copy, spritesXml);
  EXPECT_EQ(copy->ImagesName(), u"Birds");
  EXPECT_EQ(copy->Animation()->Interval(), 80u);
  // Fetched after loading, because setting the movement class makes a new instance and an earlier
  // pointer could be stale.
  auto* moved = dynamic_cast<TXLinearSpriteMovement*>(copy->Movement());
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->PosType(), xpoCtrlLeftTop);
  EXPECT_EQ(moved->PosY(), -195);
  EXPECT_TRUE(moved->BounceVert());
  EXPECT_EQ(copy->Hit()->Hit(), xhtWeb);
  EXPECT_EQ(copy->Hit()->Args(), u"https://zentick.example/");

  auto mapCopy = rtl::MakeOwned<TXMapDataObject>();
  LoadPublishedFromXMLText(mapCopy.get(), mapXml);
  ASSERT_EQ(mapCopy->Areas()->Count(), 1);
  EXPECT_EQ(mapCopy->Areas()->GetItem(0)->AreaRect(), (ui::TRect{10, 20, 110, 45}));
  EXPECT_EQ(mapCopy->Areas()->GetItem(0)->Hit(), xhtCustom);
  EXPECT_EQ(mapCopy->Areas()->GetItem(0)->Name(), u"menu");
}

}  // namespace
}  // namespace vl
