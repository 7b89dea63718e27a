/*
 * Drives a hit map, a control that paints state pictures area by area and acts on the area
 * clicked, and reads back pixels, area states and recorded commands. Fixture builds a form, the
 * map and its data, and a test connects them with SetMapData, before which the map answers no
 * hits. The states live in the data object, so each message builds on what earlier ones left
 * there. The last test sends Qt mouse events in place of control messages, to cover the way from
 * the widget to the form.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

#include <string>
#include <vector>

#include "framework/visual/maps.h"
#include "platform/os/shell.h"
#include "platform/ui/loop.h"
#include "platform/ui/widgets/forms.h"

namespace vl {
namespace {

// The lowest byte is red, so kOff is pure red and kOn pure blue. One colour for each picture lets
// a single pixel tell which one was painted.
constexpr ui::TColor kOff = 0x0000FF, kHot = 0x00FF00, kOn = 0xFF0000, kPress = 0x00FFFF, kDis = 0x808080;

// A picture of one colour, stored as a PNG image object.
void AddPicture(TXImageCollection& images, const String& name, ui::TColor colour, int w = 40, int h = 20) {
  ui::TBitmap b;
  b.SetSize(w, h);
  b.Canvas()->Brush()->SetColor(colour);
  b.Canvas()->FillRect(ui::Rect(0, 0, w, h));
  auto png = rtl::MakeOwned<ui::TPngImage>();
  png->Assign(&b);
  TXImageItem* item = images.Add();
  item->SetName(name);
  ASSERT_TRUE(item->Data()->LoadFrom(png.get()));
}

// A 40 x 20 map: the base area drags the window; area 1 is the menu (0,0)-(20,20), area 2 a web link
// (10,0)-(30,20) that overlaps it, area 3 a disabled area (30,0)-(40,10).
struct Fixture {
  Fixture() {
    // The base area is item 0 and gets no rectangle. The menu, the link and the disabled area
    // follow as items 1, 2 and 3, and the tests use these indices.
    data->Areas()->Add()->SetHit(xhtCaption);
    Area(u"menu", xhtCustom, {0, 0, 20, 20})->SetCommand(u"menu");
    Area(u"site", xhtWeb, {10, 0, 30, 20})->SetArgs(u"https://zentick.example/");
    Area(u"off", xhtCustom, {30, 0, 40, 10})->IncludeState(xsnDisabled);
    // The map finds its pictures by these names, the part before _map being the state they are
    // shown for.
    for (auto [name, colour] : {std::pair{u"Off_map", kOff},
                                {u"Hot_map", kHot},
                                {u"On_map", kOn},
                                {u"Press_map", kPress},
                                {u"Dis_map", kDis}})
      AddPicture(*data->Images(), name, colour);
    form->SetBounds(0, 0, 60, 40);
    map->SetParent(form.get());
    map->SetBounds(0, 0, 40, 20);
    form->Show();
  }
  TXHitAreaItem* Area(const String& name, TXHitType hit, ui::TRect r) {
    TXHitAreaItem* a = data->Areas()->Add();
    a->SetName(name);
    a->SetHit(hit);
    a->SetAreaRect(r);
    return a;
  }
  // Renders the widget into an image of its own, so the screen does not matter. The black ground
  // stays visible where the map paints nothing.
  ui::TColor At(int x, int y) {
    QImage img(map->Width(), map->Height(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::black);
    map->Peer()->render(&img);
    const QRgb p = img.pixel(x, y);
    return ui::RGB(static_cast<uint8_t>(qRed(p)), static_cast<uint8_t>(qGreen(p)),
                   static_cast<uint8_t>(qBlue(p)));
  }
  void Send(ui::UINT msg, int x, int y, ui::WPARAM keys = 0) {
    map->Perform(msg, keys, ui::MakeLParam(x, y));
  }
  void Click(int x, int y) {
    Send(ui::WM_LBUTTONDOWN, x, y, ui::MK_LBUTTON);
    Send(ui::WM_LBUTTONUP, x, y);
  }

  // Members are destroyed in reverse order, so the form goes first and takes the map it owns with
  // it, while the data the map points to still exists.
  rtl::Owned<TXMapDataObject> data = rtl::MakeOwned<TXMapDataObject>();
  rtl::Owned<ui::TForm> form = rtl::MakeOwned<ui::TForm>(nullptr);
  TXMap* map = rtl::New<TXMap>(form.get());
};

TEST(HitMap, TheHitTestTakesTheFirstAreaWithItsEdgesAndElseTheBaseArea) {
  Fixture f;
  EXPECT_EQ(f.map->Perform(ui::WM_NCHITTEST, 0, ui::MakeLParam(5, 5)), ui::HTNOWHERE) << "no data yet";
  f.map->SetMapData(f.data.get());
  // clang-format off
  const struct { int x, y; ui::LRESULT code; } table[] = {
      {0, 0, ui::HTCLIENT}, {19, 19, ui::HTCLIENT}, {15, 5, ui::HTCLIENT},  // menu, also where the link overlaps
      {20, 5, ui::HTCLIENT}, {29, 19, ui::HTCLIENT},                         // the link alone
      {35, 15, ui::HTCAPTION}, {39, 19, ui::HTCAPTION},                      // below the disabled area: base
  };
  // clang-format on
  for (const auto& row : table) {
    // This message carries screen coordinates, unlike the mouse messages sent below, which are
    // relative to the map.
    const ui::TPoint screen = f.map->ClientToScreen({row.x, row.y});
    EXPECT_EQ(f.map->Perform(ui::WM_NCHITTEST, 0, ui::MakeLParam(screen.X, screen.Y)), row.code)
        << row.x << "," << row.y;
  }
  // The first area answers where two overlap; the hot state goes to the last one.
  f.Send(ui::WM_MOUSEMOVE, 15, 5);
  EXPECT_FALSE(f.data->Areas()->GetItem(1)->HasState(xsnHot));
  EXPECT_TRUE(f.data->Areas()->GetItem(2)->HasState(xsnHot));
  EXPECT_EQ(f.map->Cursor(), crXPoint);
  f.Send(ui::WM_MOUSEMOVE, 35, 15);
  EXPECT_FALSE(f.data->Areas()->GetItem(2)->HasState(xsnHot));
  EXPECT_TRUE(f.data->Areas()->GetItem(0)->HasState(xsnHot));
  EXPECT_EQ(f.map->Cursor(), crXMove);
}

TEST(HitMap, PaintsTheBasePictureAndEachAreaInItsState) {
  Fixture f;
  f.map->SetMapData(f.data.get());
  EXPECT_EQ(f.At(35, 15), kOff);
  f.Send(ui::WM_MOUSEMOVE, 25, 5);  // over the link only
  EXPECT_EQ(f.At(25, 5), kHot);
  // The hot picture fills the rectangle of the link and nothing more, so the menu still shows the
  // off picture.
  EXPECT_EQ(f.At(5, 5), kOff);
  f.Send(ui::WM_LBUTTONDOWN, 5, 5, ui::MK_LBUTTON);
  EXPECT_EQ(f.At(5, 5), kPress);
  f.Send(ui::WM_LBUTTONUP, 5, 5);
  // The release completes the click and switches the area on, so the picture goes from pressed to
  // on and not back to off.
  EXPECT_EQ(f.At(5, 5), kOn);
  EXPECT_EQ(f.At(35, 5), kDis) << "the disabled area";
  f.map->SetEnabled(false);
  EXPECT_EQ(f.At(35, 15), kDis) << "a disabled map shows its disabled picture";
}

TEST(HitMap, ClicksRunTheAreasHitOnEveryClickButNotOnADisabledArea) {
  Fixture f;
  f.map->SetMapData(f.data.get());
  std::vector<std::string> commands;
  f.map->OnHitCommand = [&](rtl::TObject* sender, int monitor, TXHitType hit, const String& name,
                            const String& command, const String& args) {
    EXPECT_EQ(sender, f.map);
    EXPECT_EQ(monitor, 0);
    commands.push_back(std::to_string(hit) + " " + rtl::StringToUtf8(name) + " " +
                       rtl::StringToUtf8(command));
  };
  int selected = 0;
  f.map->OnAreaSelected = [&](rtl::TObject*, TXHitAreaItem*) { ++selected; };
  f.Click(5, 5);
  f.Click(5, 5);
  // The leading 30 is the numeric value of xhtCustom. The second click repeats the command
  // although the area is already on.
  EXPECT_EQ(commands, (std::vector<std::string>{"30 menu menu", "30 menu menu"}));
  EXPECT_EQ(selected, 2);

  std::vector<std::vector<std::string>> opened;
  os::ScopedLauncher launcher([&](const os::TLaunch& l) {
    opened.push_back(l.Argv);
    return true;
  });
  // The x of 25 is past the right edge of the menu at 20, so the link answers, and its address
  // goes to the launcher instead of a real browser.
  f.Click(25, 5);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].back(), "https://zentick.example/");

  commands.clear();
  f.Click(35, 5);
  EXPECT_TRUE(commands.empty());
  EXPECT_FALSE(f.data->Areas()->GetItem(3)->HasState(xsnOn));

  // Without data the mouse is ignored.
  f.map->SetMapData(nullptr);
  f.Click(5, 5);
  // Two clicks on the menu and one on the link make 3. The disabled area and the click without
  // data add nothing.
  EXPECT_EQ(selected, 3);
}

TEST(HitMap, AutoSizeTakesTheOffPictureAndEmptyPicturesPaintNothing) {
  Fixture f;
  f.map->SetMapData(f.data.get());
  EXPECT_EQ(f.map->Width(), 40) << "left alone";
  // After the renaming the new picture is the single one called Off_map, so a size of 17 by 9 can
  // come from nowhere else.
  f.data->Images()->GetItem(0)->SetName(u"Dis_map");
  AddPicture(*f.data->Images(), u"Off_map", kOff, 17, 9);
  f.map->SetAutoSize(true);
  f.map->SetMapData(f.data.get());
  EXPECT_EQ(f.map->Width(), 17);
  EXPECT_EQ(f.map->Height(), 9);

  auto empty = rtl::MakeOwned<TXMapDataObject>();
  empty->Areas()->Add();
  // Areas without any picture still take part in hit tests, so moving and clicking have to work
  // with nothing to paint.
  empty->Areas()->Add()->SetAreaRect({0, 0, 5, 5});
  f.map->SetMapData(empty.get());
  f.Send(ui::WM_MOUSEMOVE, 2, 2);
  f.Click(2, 2);
  EXPECT_EQ(f.At(2, 2), ui::clBlack);
  EXPECT_EQ(empty->GetImageWidth(), 0);
  // This data object dies before the fixture does, so the map has to let go of it first.
  f.map->SetMapData(nullptr);
}

}  // namespace
}  // namespace vl

namespace vl {
namespace {

// A form that records the non-client presses it is sent.
class TRecordingForm : public ui::TForm {
 public:
  explicit TRecordingForm(rtl::TComponent* owner) : ui::TForm(owner) {}
  std::vector<ui::WPARAM> presses;
  void Dispatch(ui::TMessage& m) override {
    // The WParam of this message is the hit code. The message is passed on afterwards, so the form
    // still handles it.
    if (m.Msg == ui::WM_NCLBUTTONDOWN) presses.push_back(m.WParam);
    ui::TForm::Dispatch(m);
  }
};

TEST(HitMap, APressOnACaptionAreaGoesToTheFormAsANonClientPressAndTheMapHearsNothing) {
  Fixture f;
  auto form = rtl::MakeOwned<TRecordingForm>(nullptr);
  form->SetBounds(0, 0, 60, 40);
  // The map moves to the recording form as its parent but stays owned by the form of the fixture.
  f.map->SetParent(form.get());
  f.map->SetMoveParentForm(true);
  f.map->SetMapData(f.data.get());
  form->Show();
  // Enters as a Qt event at the widget, so the translation into control messages is tested too,
  // which Perform would skip. On a release the set of buttons still held is empty.
  auto press = [&](QPoint p, QEvent::Type type) {
    QWidget* w = f.map->Peer();
    QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), Qt::LeftButton,
                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
  };
  press(QPoint(35, 15), QEvent::MouseButtonPress);
  press(QPoint(35, 15), QEvent::MouseButtonRelease);
  // Lets queued messages arrive before the records are checked.
  ui::RunUntilIdle();
  EXPECT_EQ(form->presses, std::vector<ui::WPARAM>{ui::HTCAPTION});
  EXPECT_FALSE(f.data->Areas()->GetItem(0)->HasState(xsnOn)) << "no client click on the caption";

  press(QPoint(5, 5), QEvent::MouseButtonPress);
  press(QPoint(5, 5), QEvent::MouseButtonRelease);
  ui::RunUntilIdle();
  EXPECT_EQ(form->presses.size(), 1u);
  EXPECT_TRUE(f.data->Areas()->GetItem(1)->HasState(xsnOn)) << "a client area is clicked as before";
  // The recording form is destroyed before the fixture, so the map is detached from it and left to
  // its owner.
  f.map->SetParent(nullptr);
}

}  // namespace
}  // namespace vl
