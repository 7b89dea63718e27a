/*
 * Checks how controls, forms and the application object work together with the Qt widgets beneath
 * them: messages and handles, parents, painting, the mouse, closing, modal runs and exceptions
 * from handlers. Small probe controls record what reaches them, while helpers paint a control into
 * an image or send mouse events straight to its widget, so input and drawing take the real path
 * through the form. Tests that set handlers on the shared application object clear them at their
 * end.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

#include <string>
#include <vector>

#include "platform/ui/loop.h"
#include "platform/ui/widgets/forms.h"

namespace ui {
namespace {

// Filled by destructors, so it has to outlive the controls. Every test that makes a panel adds to
// it, and the one that reads it must clear it first.
std::vector<std::string> g_log;

// A graphic control that fills itself with its colour and records its mouse messages.
class TSwatch : public TGraphicControl {
 public:
  explicit TSwatch(rtl::TComponent* owner) : TGraphicControl(owner) {}
  std::vector<std::string> events;

 protected:
  void Paint() override {
    Canvas()->Brush()->SetColor(Color());
    Canvas()->FillRect(ClientRect());
  }
  // The coordinates are logged as they arrive, which shows whether they were converted to the
  // swatch's own.
  void MouseDown(TMouseButton, TShiftState, int x, int y) override {
    events.push_back("down " + std::to_string(x) + "," + std::to_string(y));
  }
  void Click() override { events.push_back("click"); }
};

// A windowed control that paints a frame and handles a message number of its own.
class TPanelProbe : public TCustomControl {
 public:
  static constexpr UINT kProbeMessage = WM_USER + 7;
  explicit TPanelProbe(rtl::TComponent* owner) : TCustomControl(owner) {}
  ~TPanelProbe() override { g_log.push_back("panel destructor"); }
  // Answers its own message without passing it on; everything else must go to the base class, or
  // the control would lose its normal handling.
  void Dispatch(TMessage& m) override {
    if (m.Msg == kProbeMessage) {
      m.Result = 42;
      return;
    }
    TCustomControl::Dispatch(m);
  }

 protected:
  void Paint() override {
    Canvas()->Brush()->SetColor(clBlue);
    // Draws only the border, so the pixels inside show whether the background was painted before
    // the control.
    Canvas()->FrameRect(ClientRect());
  }
};

// A child that reaches its parent when it goes, as skinned controls do.
class TLeaf : public TWinControl {
 public:
  explicit TLeaf(rtl::TComponent* owner) : TWinControl(owner) {}
  // Logs both the order of destruction and whether the parent link still holds at that moment.
  ~TLeaf() override {
    g_log.push_back(std::string("leaf destructor, parent ") + (Parent() ? "set" : "gone"));
  }
};

QImage Render(TWinControl& c) {
  QImage img(c.Width(), c.Height(), QImage::Format_ARGB32_Premultiplied);
  // Black is used by none of the controls, so a spot nobody painted stands out in the pixel
  // checks.
  img.fill(Qt::black);
  c.Peer()->render(&img);
  return img;
}

TColor At(const QImage& img, int x, int y) {
  QRgb px = img.pixel(x, y);
  return RGB(static_cast<uint8_t>(qRed(px)), static_cast<uint8_t>(qGreen(px)),
             static_cast<uint8_t>(qBlue(px)));
}

void Press(QWidget* w, QPoint p, QEvent::Type type = QEvent::MouseButtonPress) {
  // On a release the button is named as the cause but is no longer among those held down, as in a
  // real event.
  QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), Qt::LeftButton,
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}

TEST(Controls, MessagesTakeOnePathAndAHandleIsAWindowOfTheLoop) {
  auto form = rtl::MakeOwned<TForm>(nullptr);
  auto* panel = rtl::New<TPanelProbe>(form.get());
  panel->SetParent(form.get());
  // Perform hands the message to the control directly, so it needs no window, and the next line
  // checks that none was made.
  EXPECT_EQ(panel->Perform(TPanelProbe::kProbeMessage), 42);
  EXPECT_FALSE(panel->HandleAllocated());
  // A handle can be sent to like any window of the loop, and reaches the same handler table.
  HWND h = panel->Handle();
  EXPECT_TRUE(form->HandleAllocated()) << "a child's window needs its parent's";
  EXPECT_EQ(SendMessage(h, TPanelProbe::kProbeMessage), 42);
  EXPECT_EQ(GetClassName(h), panel->ClassName());
  EXPECT_EQ(panel->Peer()->parentWidget(), form->Peer());

  // A control without a parent has no window to live in.
  auto* loose = rtl::New<TPanelProbe>(form.get());
  // The form owns this panel but is not its parent, and only a parent gives a window a place.
  EXPECT_THROW(loose->HandleNeeded(), rtl::EInvalidOperation);
}

TEST(Controls, ChildrenLeaveTheirParentWhileItIsWholeAndTheirWindowsGoFirst) {
  g_log.clear();
  auto* form = rtl::New<TForm>(nullptr);
  // The form owns both panel and leaf, while the leaf's parent is the panel: ownership and
  // parentage are separate trees here.
  auto* panel = rtl::New<TPanelProbe>(form);
  panel->SetParent(form);
  auto* leaf = rtl::New<TLeaf>(form);
  leaf->SetParent(panel);
  form->Show();
  ASSERT_NE(leaf->Peer(), nullptr);
  // Taken while the leaf lives, since afterwards only the number is left to ask about.
  HWND leafHandle = leaf->Handle();
  rtl::Free(form);
  EXPECT_FALSE(IsWindow(leafHandle));
  // Owned components go in reverse order of creation: the leaf still sees its parent, the panel.
  EXPECT_EQ(g_log, (std::vector<std::string>{"leaf destructor, parent gone", "panel destructor"}));
}

TEST(Controls, ReparentingMovesTheWindowAndAControlCannotContainItsParent) {
  auto form = rtl::MakeOwned<TForm>(nullptr);
  auto* a = rtl::New<TPanelProbe>(form.get());
  auto* b = rtl::New<TPanelProbe>(form.get());
  a->SetParent(form.get());
  b->SetParent(form.get());
  form->HandleNeeded();
  a->SetParent(b);
  EXPECT_EQ(a->Peer()->parentWidget(), b->Peer());
  // The form is left with b alone, as a now counts among b's children.
  EXPECT_EQ(form->ControlCount(), 1);
  EXPECT_THROW(b->SetParent(a), rtl::EInvalidOperation);
  // The refused call must leave the old parent in place.
  EXPECT_EQ(b->Parent(), form.get());
}

TEST(Controls, PaintingDrawsTheBackgroundTheControlAndItsGraphicChildrenInZOrder) {
  auto form = rtl::MakeOwned<TForm>(nullptr);
  form->SetBounds(0, 0, 100, 80);
  form->SetColor(clWhite);
  auto* panel = rtl::New<TPanelProbe>(form.get());
  panel->SetBounds(10, 10, 60, 50);
  panel->SetColor(clYellow);
  panel->SetParent(form.get());
  auto* under = rtl::New<TSwatch>(form.get());
  // Bounds are relative to the panel at 10,10. In the form this swatch covers 15 to 34 both ways
  // and the other 25 to 44, so 28,28 lies in both and 40,40 only in the upper one.
  under->SetBounds(5, 5, 20, 20);
  under->SetColor(clRed);
  under->SetParent(panel);
  auto* over = rtl::New<TSwatch>(form.get());
  over->SetBounds(15, 15, 20, 20);
  over->SetColor(clLime);
  over->SetParent(panel);
  form->Show();

  QImage img = Render(*form);
  EXPECT_EQ(At(img, 2, 2), clWhite);     // the form's background
  EXPECT_EQ(At(img, 10, 10), clBlue);    // the panel's frame
  EXPECT_EQ(At(img, 12, 40), clYellow);  // the panel's background
  EXPECT_EQ(At(img, 16, 16), clRed);     // the lower swatch
  EXPECT_EQ(At(img, 28, 28), clLime);    // the upper one covers where they overlap
  over->SendToBack();
  img = Render(*form);
  EXPECT_EQ(At(img, 28, 28), clRed);
  EXPECT_EQ(At(img, 40, 40), clLime);
  over->SetVisible(false);
  img = Render(*form);
  EXPECT_EQ(At(img, 40, 40), clYellow);
}

TEST(Controls, TheMouseReachesTheTopmostGraphicChildInItsOwnCoordinates) {
  auto form = rtl::MakeOwned<TForm>(nullptr);
  form->SetBounds(0, 0, 100, 80);
  auto* swatch = rtl::New<TSwatch>(form.get());
  swatch->SetBounds(20, 30, 40, 20);
  swatch->SetParent(form.get());
  std::vector<std::string> formClicks;
  form->OnClick = [&](rtl::TObject*) { formClicks.push_back("form click"); };
  form->Show();

  // The swatch starts at 20,30, so 25,35 in the form is 5,5 in the swatch. The events go to the
  // form's widget, as a graphic control has no window of its own.
  Press(form->Peer(), QPoint(25, 35));
  Press(form->Peer(), QPoint(26, 36), QEvent::MouseButtonRelease);
  EXPECT_EQ(swatch->events, (std::vector<std::string>{"down 5,5", "click"}));
  EXPECT_TRUE(formClicks.empty());

  // Released outside: the press was the swatch's, but it is no click.
  swatch->events.clear();
  Press(form->Peer(), QPoint(25, 35));
  Press(form->Peer(), QPoint(90, 70), QEvent::MouseButtonRelease);
  EXPECT_EQ(swatch->events, (std::vector<std::string>{"down 5,5"}));

  Press(form->Peer(), QPoint(5, 5));
  Press(form->Peer(), QPoint(5, 5), QEvent::MouseButtonRelease);
  EXPECT_EQ(formClicks, std::vector<std::string>{"form click"});
}

// A frameless form that draws its own frame and caption.
class TSkinForm : public TForm {
 public:
  explicit TSkinForm(rtl::TComponent* owner) : TForm(owner) { SetBorderStyle(bsNone); }

 protected:
  LRESULT NonClientHitTest(TPoint screen) override {
    TPoint p = ScreenToClient(screen);
    // The right edge is tested before the caption, so the top right corner sizes rather than
    // moves. With a width of 100 the edge starts at 96: 98 gives HTRIGHT and 40 falls through to
    // the client area.
    if (p.X >= Width() - 4) return HTRIGHT;
    if (p.Y < 10) return HTCAPTION;
    return HTCLIENT;
  }
};

TEST(Controls, AFramelessFormsHitTestChoosesTheSizingCursor) {
  auto form = rtl::MakeOwned<TSkinForm>(nullptr);
  form->SetBounds(0, 0, 100, 80);
  form->SetCursor(crHandPoint);
  form->Show();
  QWidget* w = form->Peer();
  EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
  auto move = [&](QPoint p) {
    QMouseEvent e(QEvent::MouseMove, QPointF(p), QPointF(w->mapToGlobal(p)), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
  };
  move(QPoint(98, 40));
  EXPECT_EQ(w->cursor().shape(), Qt::SizeHorCursor);
  move(QPoint(40, 40));
  EXPECT_EQ(w->cursor().shape(), Qt::PointingHandCursor);
}

TEST(Forms, CloseAsksFirstThenHidesOrFreesLater) {
  auto* form = rtl::New<TForm>(nullptr);
  bool allow = false;
  form->OnCloseQuery = [&](rtl::TObject*, bool& canClose) { canClose = allow; };
  form->Show();
  // The message takes the same path as Close and asks the query too; the refusal keeps the form
  // visible.
  EXPECT_EQ(form->Perform(WM_CLOSE), 0);
  EXPECT_TRUE(form->Visible());
  allow = true;
  // With no OnClose set, closing only hides the form, so it can be shown again below.
  form->Close();
  EXPECT_FALSE(form->Visible());

  bool destroyed = false;
  form->OnDestroy = [&](rtl::TObject*) { destroyed = true; };
  form->OnClose = [](rtl::TObject*, TCloseAction& action) { action = caFree; };
  form->Show();
  form->Close();
  EXPECT_FALSE(destroyed) << "freed from the loop, not inside the close";
  // The form is freed here and must not be used afterwards.
  RunUntilIdle();
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(Screen()->FormCount(), 0);
}

TEST(Forms, ShowModalRunsMessagesUntilAResultIsSet) {
  auto form = rtl::MakeOwned<TForm>(nullptr);
  int begun = 0, ended = 0;
  Application()->OnModalBegin = [&](rtl::TObject*) { ++begun; };
  Application()->OnModalEnd = [&](rtl::TObject*) { ++ended; };
  // ShowModal does not return until a result is set, so something run by its own loop has to set
  // it; this also proves that the modal loop delivers timers.
  HWND timer = AllocateHWnd([&](TMessage& m) {
    if (m.Msg == WM_TIMER) form->SetModalResult(mrOk);
  });
  SetTimer(timer, 1, 20, TimerKind::OneShot);
  EXPECT_EQ(form->ShowModal(), mrOk);
  EXPECT_FALSE(form->Visible());
  EXPECT_EQ(begun, 1);
  EXPECT_EQ(ended, 1);
  DeallocateHWnd(timer);
  // The handlers refer to locals of this test, while the application object lives on.
  Application()->OnModalBegin = nullptr;
  Application()->OnModalEnd = nullptr;
}

TEST(Forms, StayOnTopAndToolWindowsKeepTheirPlatformMeaning) {
  auto form = rtl::MakeOwned<TForm>(nullptr);
  form->SetFormStyle(fsStayOnTop);
  form->SetShowInTaskBar(false);
  form->Show();
  Qt::WindowFlags f = form->Peer()->windowFlags();
  EXPECT_TRUE(f & Qt::WindowStaysOnTopHint);
  // Qt::Tool is made of several bits that other window types share, so the whole mask is compared;
  // a plain test for non-zero would pass too easily.
  EXPECT_EQ(f & Qt::Tool, Qt::Tool);
  form->SetFormStyle(fsNormal);
  // Qt hides a widget when its window flags change, so the form has to show it again itself.
  EXPECT_FALSE(form->Peer()->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(form->Peer()->isVisible()) << "changing the style keeps a shown window shown";
}

TEST(Application, ExceptionsFromHandlersReachOnExceptionExceptTheSilentOne) {
  std::vector<std::string> seen;
  Application()->OnException = [&](rtl::TObject*, std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const rtl::Exception& x) {
      seen.push_back(rtl::StringToUtf8(x.Message()));
    }
  };
  auto form = rtl::MakeOwned<TForm>(nullptr);
  form->SetBounds(0, 0, 50, 50);
  int n = 0;
  form->OnClick = [&](rtl::TObject*) {
    // The first click throws an ordinary error and the second EAbort. Neither may escape through
    // the event call that Press makes, and only the first is reported.
    if (n++ == 0) throw rtl::EInvalidOperation(u"broken handler");
    throw EAbort(u"quietly");
  };
  form->Show();
  for (int i = 0; i < 2; ++i) {
    Press(form->Peer(), QPoint(5, 5));
    Press(form->Peer(), QPoint(5, 5), QEvent::MouseButtonRelease);
  }
  EXPECT_EQ(seen, std::vector<std::string>{"broken handler"});
  Application()->OnException = nullptr;
}

}  // namespace
}  // namespace ui
