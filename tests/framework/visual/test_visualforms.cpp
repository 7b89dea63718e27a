/*
 * Checks the base classes for forms and frames: which hooks they run, what they tell their
 * observers and how an observer can stop an action. A user action is first sent out as a request,
 * which the log refuses if its code is listed in refuse; only an allowed one is followed by a
 * notice of the action itself. The hooks are recorded by small derived classes, so that the order
 * of hooks and notices can be compared as lists. Some tests take down the shared skins or
 * application objects, which are made again when next needed.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include <string>
#include <vector>

#include "framework/core/app.h"
#include "framework/core/language.h"
#include "framework/visual/skins.h"
#include "framework/visual/visualforms.h"
#include "platform/ui/loop.h"
#include "platform/ui/widgets/popups.h"
#include "tests/framework/visual/notification_log.h"

namespace vl {
namespace {

// A form that logs its hooks.
class THookForm : public TXCustomForm {
 public:
  explicit THookForm(rtl::TComponent* owner) : TXCustomForm(owner) {}
  // Set by the test and not owned; null turns logging off. Keeping the list outside the form lets
  // the DoneForm entry be read after the form is gone.
  std::vector<std::string>* log = nullptr;
  int languageChanges = 0;

 protected:
  void InitForm() override { ++inits; }
  void DoneForm() override {
    if (log) log->push_back("DoneForm");
  }
  void BeforeShow() override {
    if (log) log->push_back("BeforeShow");
  }
  void BeforeHide() override {
    if (log) log->push_back("BeforeHide");
  }
  void LanguageChanged() override { ++languageChanges; }

 public:
  // This is 1 after MakeOwned, so InitForm runs once the derived members exist; a virtual call
  // from the base constructor would not reach the override.
  int inits = 0;
};

TEST(FormBases, ARefusedCloseKeepsTheFormOpen) {
  test::NotificationLog w;  // outlives what it watches
  auto form = rtl::MakeOwned<THookForm>(nullptr);
  form->Attach(&TXCustomAspect::StaticClass(), w.Method());
  form->Show();
  // Showing the form has already been logged, so the list is emptied before the part under test.
  w.lines.clear();
  w.refuse = {xacClose};
  EXPECT_FALSE(form->CloseQuery());
  // CloseQuery and Close each ask once, which gives two equal request lines and no action line.
  form->Close();
  EXPECT_TRUE(form->Visible());
  EXPECT_EQ(w.lines, (std::vector<std::string>(2, "TXRequestActionAspect -3")));

  w.lines.clear();
  w.refuse.clear();
  // An allowed close goes through three steps: the request, the action and then the hiding of the
  // form.
  form->Close();
  EXPECT_FALSE(form->Visible());
  EXPECT_EQ(w.lines,
            (std::vector<std::string>{"TXRequestActionAspect -3", "TXActionAspect -3", "TXHiddenAspect"}));
}

TEST(FormBases, ClosingTheMainFormEndsTheProgram) {
  auto form = rtl::MakeOwned<THookForm>(nullptr);
  ui::Application()->SetMainForm(form.get());
  // For the main form, an accepted CloseQuery is enough to set the program terminating, even
  // without Close.
  EXPECT_TRUE(form->CloseQuery());
  EXPECT_TRUE(VLCoreApp().Terminating());
  // The application must not keep a pointer to a form that is about to be freed.
  ui::Application()->SetMainForm(nullptr);
  form.reset();  // it and the skins observe through the application's engine
  FinalizeSkins();
  // The quit request is left to the loop: take it, and start the application objects afresh.
  if (ui::PendingQuit()) ui::Run();
  // This comes last because the form and the skins still use these objects while they go. Without
  // it, later tests would find the program already terminating.
  FinalizeAppObjects();
}

// The whole value must match: 0xF012 and 0xF002 differ from the move and size commands only in
// their low bits and give 0. Masking those bits off, as is common for system commands, would turn
// them into requests.
TEST(FormBases, SystemCommandsAreRequestsByTheirWholeValue) {
  test::NotificationLog w;  // outlives what it watches
  // clang-format off
  const std::pair<ui::WPARAM, int32_t> codes[] = {
      {0xF000, xacSize}, {0xF010, xacMove}, {0xF012, 0}, {0xF020, xacMinimize}, {0xF030, xacMaximize},
      {0xF060, 0}, {0xF002, 0},
  };
  // clang-format on
  for (auto [command, code] : codes) EXPECT_EQ(SysCommandRequestCode(command), code) << command;

  auto form = rtl::MakeOwned<THookForm>(nullptr);
  form->Show();
  form->Attach(&TXCustomAspect::StaticClass(), w.Method());
  w.refuse = {xacMinimize};
  // A refused request leaves the state as it was, and no action line follows.
  form->Perform(ui::WM_SYSCOMMAND, ui::SC_MINIMIZE);
  EXPECT_EQ(form->WindowState(), ui::wsNormal);
  EXPECT_EQ(w.lines, (std::vector<std::string>{"TXRequestActionAspect -7"}));
  w.lines.clear();
  w.refuse.clear();
  form->Perform(ui::WM_SYSCOMMAND, ui::SC_MAXIMIZE);
  EXPECT_EQ(form->WindowState(), ui::wsMaximized);
  EXPECT_EQ(w.lines, (std::vector<std::string>{"TXRequestActionAspect -6", "TXActionAspect -6"}));
  w.lines.clear();
  form->Perform(ui::WM_SYSCOMMAND, 0xF012);  // a caption drag is not offered
  EXPECT_TRUE(w.lines.empty());
}

TEST(FormBases, ARefusedSizingKeepsTheCurrentBounds) {
  test::NotificationLog w;  // outlives what it watches
  auto form = rtl::MakeOwned<THookForm>(nullptr);
  form->SetBounds(10, 20, 200, 100);
  form->Attach(&TXCustomAspect::StaticClass(), w.Method());
  w.refuse = {xacSize};
  ui::TRect proposed = ui::Rect(10, 20, 400, 300);
  // The handler gets the rectangle by pointer and may rewrite it. On refusal it returns 1 and puts
  // back the current bounds as edges: 10 + 200 = 210 and 20 + 100 = 120.
  EXPECT_EQ(form->Perform(ui::WM_SIZING, 8, reinterpret_cast<ui::LPARAM>(&proposed)), 1);
  EXPECT_EQ(proposed, ui::Rect(10, 20, 210, 120));
  EXPECT_EQ(w.lines, (std::vector<std::string>{"TXRequestActionAspect -5"}));
  w.lines.clear();
  w.refuse.clear();
  proposed = ui::Rect(10, 20, 400, 300);
  // When allowed, the result is 0 and the proposed rectangle stays untouched.
  EXPECT_EQ(form->Perform(ui::WM_SIZING, 8, reinterpret_cast<ui::LPARAM>(&proposed)), 0);
  EXPECT_EQ(proposed, ui::Rect(10, 20, 400, 300));
  EXPECT_EQ(w.lines, (std::vector<std::string>{"TXRequestActionAspect -5", "TXActionAspect -5"}));
}

TEST(FormBases, AMoveIsAnnouncedOnceTheFormHasItsNewPlace) {
  test::NotificationLog w;  // outlives what it watches
  auto form = rtl::MakeOwned<THookForm>(nullptr);
  form->SetBounds(10, 20, 200, 100);
  form->Show();
  // The value -1 means that no move was announced. The callback reads Left() at the moment of the
  // notice, so 60 proves that the form was updated first.
  int leftSeen = -1;
  w.onAspect = [&](rtl::TObject* a) {
    if (dynamic_cast<TXMovingAspect*>(a)) leftSeen = form->Left();
  };
  form->Attach(&TXChangedAspect::StaticClass(), w.Method());
  // The window manager moves the window.
  form->Peer()->move(60, 70);
  EXPECT_EQ(form->Left(), 60);
  ASSERT_EQ(w.lines, (std::vector<std::string>{"TXMovingAspect"}));
  EXPECT_EQ(leftSeen, 60);
  w.lines.clear();
  // The message alone triggers the notice, although the size has not changed.
  form->Perform(ui::WM_SIZE);
  EXPECT_EQ(w.lines, (std::vector<std::string>{"TXSizeChangedAspect"}));
}

TEST(FormBases, ShowingAndHidingRunTheHooksAndKeepTheApplicationList) {
  test::NotificationLog w;  // outlives what it watches
  std::vector<std::string> log;
  auto form = rtl::MakeOwned<THookForm>(nullptr);
  form->log = &log;
  EXPECT_EQ(form->inits, 1);
  for (TClass c :
       {&TXShownAspect::StaticClass(), &TXHiddenAspect::StaticClass(), &TXDestroyingAspect::StaticClass()})
    form->Attach(c, w.Method());
  // A form is in the application's list only while it is visible and ShowTaskBar is on. The steps
  // below change each condition in turn.
  auto listed = [&] { return VLApp().Components()->IndexOf(form.get()) >= 0; };
  EXPECT_FALSE(listed());
  form->Show();
  EXPECT_TRUE(listed());
  form->SetShowTaskBar(false);
  EXPECT_FALSE(listed());
  form->SetShowTaskBar(true);
  EXPECT_TRUE(listed());
  form->Hide();
  EXPECT_FALSE(listed());
  EXPECT_EQ(log, (std::vector<std::string>{"BeforeShow", "BeforeHide"}));
  EXPECT_EQ(w.lines, (std::vector<std::string>{"TXShownAspect", "TXHiddenAspect"}));
  // Turned off while the form is hidden, the setting still holds at the next Show.
  form->SetShowTaskBar(false);
  form->Show();
  EXPECT_FALSE(listed());

  w.lines.clear();
  log.clear();
  // The form is visible at this point, yet destroying it runs neither BeforeHide nor a hidden
  // notice, only the destroying notice and DoneForm.
  form.reset();
  EXPECT_EQ(w.lines, (std::vector<std::string>{"TXDestroyingAspect"}));
  EXPECT_EQ(log, (std::vector<std::string>{"DoneForm"}));
}

TEST(FormBases, FormsAndFramesFollowTheLanguage) {
  // Other objects may have registered procedures too, so the counts are compared with this
  // starting value and not with zero.
  int before = LanguageChangedProcCount();
  auto form = rtl::MakeOwned<THookForm>(nullptr);
  EXPECT_EQ(LanguageChangedProcCount(), before + 1);
  // Read after construction, because the hook may already have run by then.
  int n = form->languageChanges;
  NotifyLanguageChanged();
  EXPECT_EQ(form->languageChanges, n + 1);
  form.reset();
  EXPECT_EQ(LanguageChangedProcCount(), before);
  NotifyLanguageChanged();  // nothing calls into the freed form
}

TEST(FormBases, AFormWithoutIconTakesTheSkinsSmallApplicationPicture) {
  auto form = rtl::MakeOwned<THookForm>(nullptr);
  // No form file is loaded here, so Loaded is called by hand; it fills in the missing icon.
  form->Loaded();
  EXPECT_EQ(form->Icon()->Width(), 16);
  EXPECT_EQ(form->Font()->Name(), u"Segoe UI");

  FinalizeSkins();
  // With this loader the skins have no application picture, so a new form has nothing to take and
  // its icon stays empty.
  SetIconResourceLoader([](StringView, int) -> rtl::Owned<ui::TIcon> { return nullptr; });
  InitializeSkins();
  SetIconResourceLoader({});
  auto bare = rtl::MakeOwned<THookForm>(nullptr);
  bare->Loaded();
  EXPECT_TRUE(bare->Icon()->Empty());
  bare.reset();
  form.reset();
  // Drops the skins made without icons, so that the next use loads them with the default loader.
  FinalizeSkins();
}

TEST(FormBases, TheFormsInterfacesAndObservers) {
  test::NotificationLog w;  // outlives what it watches
  auto form = rtl::MakeOwned<THookForm>(nullptr);
  IPtr<IXForm> f = rtl::Supports<IXForm>(form.get());
  ASSERT_TRUE(f);
  // Bounds takes a width and a height, whereas Rect takes the right and bottom edges.
  f->GetFormOptions()->SetBoundsRect(ui::Bounds(5, 6, 70, 80));
  EXPECT_EQ(form->BoundsRect(), ui::Bounds(5, 6, 70, 80));
  f->GetFormOptions()->SetCaption(u"Clock");
  EXPECT_EQ(form->Caption(), u"Clock");
  EXPECT_FALSE(f->IsVisible());
  f->Show();
  EXPECT_TRUE(f->IsVisible());
  EXPECT_FALSE(f->IsModal());
  // A form's observable is its skin, so observers of the form are attached there.
  EXPECT_EQ(f->GetObservable(), form->Skin());
  // The interface reference is let go before the form is freed further down.
  f.Reset();

  // A form observing another form passes its notifications on to its own observers, until it goes.
  auto other = rtl::MakeOwned<THookForm>(nullptr);
  form->Attach(&TXCustomAspect::StaticClass(), w.Method());
  // The log watches only form, so the line that appears when other is shown must have passed
  // through form.
  form->Observe(other.get(), &TXShownAspect::StaticClass());
  other->Show();
  EXPECT_EQ(w.lines, (std::vector<std::string>{"TXShownAspect"}));
  form.reset();
  // If the freed form were still registered with other, these calls would reach a dead object.
  other->Hide();
  other->Show();
}

// Records the hooks in the order they run. Unlike in THookForm the log is a member, so it cannot
// be read once the frame is freed.
class THookFrame : public TXCustomFrame {
 public:
  explicit THookFrame(rtl::TComponent* owner) : TXCustomFrame(owner) {}
  std::vector<std::string> log;
  void Notify(IXNotification* n) override {
    log.push_back("Notify");
    TXCustomFrame::Notify(n);
  }

 protected:
  void InitFrame() override { log.push_back("InitFrame"); }
  void DoneFrame() override { log.push_back("DoneFrame"); }
  void FrameShown() override { log.push_back("FrameShown"); }
  void FrameHidden() override { log.push_back("FrameHidden"); }
  void LanguageChanged() override { log.push_back("LanguageChanged"); }
};

TEST(FrameBases, ParentsVisibilityAndLanguage) {
  test::NotificationLog w;  // outlives what it watches
  auto form = rtl::MakeOwned<ui::TForm>(nullptr);
  auto* frame = rtl::New<THookFrame>(form.get());
  EXPECT_EQ(frame->log, (std::vector<std::string>{"InitFrame", "LanguageChanged"}));
  frame->Attach(&TXCustomAspect::StaticClass(), w.Method());
  frame->log.clear();
  // Setting a null parent runs no hook.
  frame->SetParent(nullptr);
  EXPECT_TRUE(frame->log.empty());
  // Getting a parent brings the language up to date before the frame counts as shown, and
  // FrameShown comes although the form itself is not visible yet.
  frame->Embed(form.get(), ui::alClient);
  EXPECT_EQ(frame->log, (std::vector<std::string>{"LanguageChanged", "FrameShown"}));
  EXPECT_EQ(frame->Align(), ui::alClient);
  form->Show();
  frame->log.clear();
  frame->Hide();
  frame->Show();
  EXPECT_EQ(frame->log, (std::vector<std::string>{"FrameHidden", "FrameShown"}));
  EXPECT_EQ(w.lines, (std::vector<std::string>{"TXHiddenAspect", "TXShownAspect"}));
  frame->log.clear();
  w.lines.clear();
  // Freed while still shown, the frame sends the destroying notice without a hidden one before it.
  rtl::Free(frame);
  EXPECT_EQ(w.lines, (std::vector<std::string>{"TXDestroyingAspect"}));
}

TEST(FrameBases, ObservedActionsReachTheVirtualNotifyOthersAreForwarded) {
  test::NotificationLog w;  // outlives what it watches
  auto source = rtl::MakeOwned<THookForm>(nullptr);
  auto frame = rtl::MakeOwned<THookFrame>(nullptr);
  frame->Attach(&TXCustomAspect::StaticClass(), w.Method());
  frame->Observe(source.get(), &TXActionAspect::StaticClass());
  frame->Observe(source.get(), &TXShownAspect::StaticClass());
  frame->log.clear();
  source->Show();
  source->Perform(ui::WM_SYSCOMMAND, ui::SC_MAXIMIZE);
  // Two notices came in, but only the action went through Notify; the shown notice was passed on
  // to the log without it.
  EXPECT_EQ(frame->log, (std::vector<std::string>{"Notify"}));
  EXPECT_EQ(w.lines, (std::vector<std::string>{"TXShownAspect", "TXActionAspect -6"}));
  frame.reset();
  // The frame is gone, so this further action must not call into it.
  source->Perform(ui::WM_SYSCOMMAND, ui::SC_RESTORE);
}

TEST(FrameBases, APopupFrameIsNeverActivatedByAClick) {
  auto frame = rtl::MakeOwned<TXPopupFrame>(nullptr);
  TXCreateParams p = frame->CreateParams();
  EXPECT_EQ(p.Style, 0x82000000u);
  EXPECT_EQ(p.ExStyle, 0x80u);
  // The mask checks only these bits; others in the class style may be set or not.
  EXPECT_EQ(p.WindowClassStyle & 0x20800u, 0x20800u);
  // This answer keeps the window from being activated but does not discard the mouse message.
  EXPECT_EQ(frame->Perform(ui::WM_MOUSEACTIVATE), ui::MA_NOACTIVATE);
  frame->SetBounds(30, 40, 120, 60);
  frame->SetVisible(false);
  frame->Show();
  ASSERT_NE(frame->Peer(), nullptr);
  // The frame has no parent, so its widget is a window of its own and its bounds are the window's
  // geometry.
  EXPECT_TRUE(frame->Peer()->isWindow());
  EXPECT_TRUE(frame->Peer()->isVisible());
  EXPECT_TRUE(ui::IsNoActivatePopup(frame.get()));
  EXPECT_EQ(frame->Peer()->geometry(), QRect(30, 40, 120, 60));
  frame->Hide();
  EXPECT_FALSE(frame->Peer()->isVisible());
}

}  // namespace
}  // namespace vl
