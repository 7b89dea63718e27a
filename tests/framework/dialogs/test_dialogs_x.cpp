// The dialog layer on a real X desktop: message boxes answer the keys a person presses, a form dialog
// cancelled with Escape keeps its data, a dialog freed during its own modal run ends it; the screenshots
// stay in the test run's output folder for people to look at.
#include <gtest/gtest.h>

#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "framework/dialogs/dialogs.h"
#include "framework/dialogs/formdialogs.h"
#include "framework/dialogs/forms.h"
#include "framework/dialogs/messagebox.h"
#include "framework/visual/commandframes.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/loop.h"
#include "platform/ui/stdctrls/buttons.h"
#include "platform/ui/stdctrls/edits.h"
#include "tests/framework/dialogs/later.h"
#include "tests/support/english.h"
#include "tests/support/fresh_process.h"
#include "tests/support/xserver.h"

namespace vl {
namespace {

using dialogs::Later;
using zt::test::TRgb;
using zt::test::TScreenshot;
using zt::test::XDesktop;

std::string Save(const TScreenshot& shot, const std::string& name) {
  const std::filesystem::path dir = ZT_DIALOGS_SHOT_DIR;
  std::filesystem::create_directories(dir);
  const std::string path = (dir / (name + ".png")).string();
  shot.SavePng(path);
  return path;
}

// The active top-level form, once the window manager gave it the focus.
ui::TCustomForm* WaitForActiveForm() {
  ui::TCustomForm* found = nullptr;
  ui::RunUntil(
      [&] {
        for (int i = 0; i < ui::Screen()->FormCount(); ++i) {
          ui::TCustomForm* f = ui::Screen()->Forms(i);
          if (f->Visible() && f->Peer() && f->Peer()->isActiveWindow()) found = f;
        }
        return found != nullptr;
      },
      10000);
  return found;
}

class DialogsOnX : public ::testing::Test {
 protected:
  XDesktop x{{.Width = 900, .Height = 600, .Compositor = true}};
  void SetUp() override {
    if (!x.Ready()) GTEST_SKIP() << x.Why();
  }
  // Presses the keys (names separated by blanks) one after the other.
  bool Press(const std::string& keys) const {
    std::vector<std::string> args{"key", "--clearmodifiers", "--delay", "60"};
    size_t from = 0;
    while (from < keys.size()) {
      const size_t to = std::min(keys.find(' ', from), keys.size());
      args.push_back(keys.substr(from, to - from));
      from = to + 1;
    }
    return x.XDoTool(args) == 0;
  }
  // Shows the box, saves its picture, presses the key; the box's result.
  int32_t ShowAndPress(const std::function<int32_t()>& show, const std::string& name,
                       const std::string& key) {
    Later later;
    later.Post([&] {
      ui::TCustomForm* box = WaitForActiveForm();
      ASSERT_NE(box, nullptr) << name;
      ui::RunUntil([] { return false; }, 300);  // the fade-in and the compositor
      auto shot = x.Shot();
      ASSERT_TRUE(shot);
      Save(*shot, name);
      // Something is drawn where the text and the buttons are: the box is not blank.
      const ui::TPoint o = box->ClientOrigin();
      const TRgb face = shot->At(o.X + box->ClientWidth() - 3, o.Y + 3);
      EXPECT_LT(shot->ShareNear(o.X, o.Y, o.X + box->ClientWidth(), o.Y + box->ClientHeight(), face, 10),
                0.97)
          << name;
      EXPECT_TRUE(Press(key)) << name;
    });
    return show();
  }
};

// The first button of the set, which the boxes make the default.
int32_t DefaultOf(const rtl::ClassInfo& frame) {
  if (&frame == &TXCmdYesNo::StaticClass()) return ui::mrYes;
  if (&frame == &TXCmdRetryCancel::StaticClass()) return ui::mrRetry;
  return ui::mrOk;
}

TEST_F(DialogsOnX, MessageBoxesShowEachIconAndAnswerTheKeys) {
  zt::test::InFreshProcess([&] {
    test::LoadEnglish();
    ui::Application()->SetTitle(u"Zentick");
    struct Case {
      const char* name;
      TXMessageIcon icon;
      const rtl::ClassInfo* frame;
      const char* key;
      int32_t result;
    };
    const Case cases[] = {
        {"messagebox-information", kIconInformation, &TXCmdOK::StaticClass(), "Return", ui::mrOk},
        {"messagebox-question", kIconQuestion, &TXCmdYesNo::StaticClass(), "Return", ui::mrYes},
        {"messagebox-error", kIconError, &TXCmdRetryCancel::StaticClass(), "Escape", ui::mrCancel},
        // An OK box has no Escape button: Escape does nothing, Return then answers.
        {"messagebox-warning", kIconWarning, &TXCmdOK::StaticClass(), "Escape Return", ui::mrOk},
        {"messagebox-question-escape", kIconQuestion, &TXCmdYesNo::StaticClass(), "Escape", ui::mrNo},
    };
    for (const Case& c : cases) {
      const int32_t result = ShowAndPress(
          [&] {
            return MessageBoxProc()(
                u"The skin could not be opened.\nIt may be damaged, or made for a newer "
                u"version of the clock.",
                u"", c.icon, DefaultOf(*c.frame), *c.frame);
          },
          c.name, c.key);
      EXPECT_EQ(result, c.result) << c.name;
    }
  });
}

TEST_F(DialogsOnX, MessageBoxWithItsCheckBoxAtTwoResolutions) {
  zt::test::InFreshProcess([&] {
    test::LoadEnglish();
    for (int dpi : {96, 144}) {
      ui::SetLogicalPixelsPerInch(dpi);
      bool checked = false;
      Later tick;
      // Space ticks the focused check box; the OK button it enables then takes Return.
      const int32_t result = ShowAndPress(
          [&] {
            return MessageBoxCheckProc()(
                u"Reminders that fired while the clock was not running are shown now.", u"Missed reminders",
                u"", kIconInformation, ui::mrOk, ui::mrOk, TXCmdOK::StaticClass(), checked);
          },
          "messagebox-check-" + std::to_string(dpi), "space Return");
      EXPECT_EQ(result, ui::mrOk) << dpi;
      EXPECT_TRUE(checked) << dpi;
    }
    ui::SetLogicalPixelsPerInch(96);
  });
}

class TTextData : public TXDialogData {
  RTL_CLASS(TTextData, TXDialogData)
 public:
  explicit TTextData(rtl::TComponent* owner) : TXDialogData(owner) {}
  String Text;
};
RTL_DEFINE_CLASS(TTextData) {}

// A form with an edit, OK (default) and Cancel (the Escape button), over which a dialog edits a text.
class TEditForm : public TXCustomForm, public virtual IXDataExchanger {
  RTL_CLASS(TEditForm, TXCustomForm)
 public:
  explicit TEditForm(rtl::TComponent* owner) : TXCustomForm(owner) {
    SetCaption(u"Edit note");
    SetBorderStyle(ui::bsDialog);
    SetClientSize(320, 110);
    edit = rtl::New<ui::TEdit>(this);
    edit->SetParent(this);
    edit->SetBounds(12, 12, 296, 24);
    auto* ok = rtl::New<ui::TButton>(this);
    ok->SetParent(this);
    ok->SetCaption(u"OK");
    ok->SetDefault(true);
    ok->SetModalResult(ui::mrOk);
    ok->SetBounds(152, 70, 75, 25);
    auto* cancel = rtl::New<ui::TButton>(this);
    cancel->SetParent(this);
    cancel->SetCaption(u"Cancel");
    cancel->SetCancel(true);
    cancel->SetModalResult(ui::mrCancel);
    cancel->SetBounds(233, 70, 75, 25);
    SetActiveControl(edit);
  }
  void PutData(rtl::TObject* data) override { edit->SetText(static_cast<TTextData*>(data)->Text); }
  void GetData(rtl::TObject* data) override { static_cast<TTextData*>(data)->Text = edit->Text(); }
  ui::TEdit* edit;
};
RTL_DEFINE_CLASS(TEditForm) { b.Implements<IXDataExchanger>(); }

class TEditDialog : public TXFormDialog<TXDialogData, TTextData, TEditForm> {
 public:
  explicit TEditDialog(rtl::TComponent* owner) : TXFormDialog(owner) {}

 protected:
  void Init() override {
    SetData(rtl::New<TTextData>(this));
    Data()->Text = u"Dentist";
  }
  void CreateForm() override { SetForm(rtl::New<TEditForm>(nullptr)); }
};

TEST_F(DialogsOnX, EscapeLeavesTheDataAndReturnTakesTheEdit) {
  zt::test::InFreshProcess([&] {
    auto* d = rtl::New<TEditDialog>(nullptr);
    EXPECT_EQ(ShowAndPress([&] { return d->ShowModal(); }, "formdialog-edit", "End x y z Escape"),
              ui::mrCancel);
    EXPECT_EQ(d->Data()->Text, u"Dentist") << "a cancelled edit is not read back";
    EXPECT_EQ(ShowAndPress([&] { return d->ShowModal(); }, "formdialog-edit-again", "End x Return"),
              ui::mrOk);
    EXPECT_EQ(d->Data()->Text, u"Dentistx");
    rtl::Free(d);
  });
}

// A frame dialog with an OK frame.
class TContent : public ui::TFrame {
  RTL_CLASS(TContent, ui::TFrame)
 public:
  explicit TContent(rtl::TComponent* owner) : ui::TFrame(owner) { SetBounds(0, 0, 360, 120); }
};
RTL_DEFINE_CLASS(TContent) {}

class TFrameDialog : public dialogs::TXCustomDialog {
 public:
  explicit TFrameDialog(rtl::TComponent* owner) : TXCustomDialog(owner) {
    SetContentFrameClass(&TContent::StaticClass());
    SetCommandFrameClass(&TXCmdOK::StaticClass());
    SetCaption(u"Frame dialog");
  }
};

TEST_F(DialogsOnX, DialogsFreedDuringTheirModalRunEndItWithCancel) {
  zt::test::InFreshProcess([&] {
    test::LoadEnglish();
    rtl::RegisterClasses({&TContent::StaticClass()});
    // A frame dialog: shown, pictured, then freed from a timer while its run is on the stack.
    auto* frame = rtl::New<TFrameDialog>(nullptr);
    Later later;
    rtl::Weak<ui::TCustomForm> frameForm;
    later.Post([&] {
      frameForm = WaitForActiveForm();
      ui::RunUntil([] { return false; }, 300);
      if (auto shot = x.Shot()) Save(*shot, "framedialog");
      rtl::Free(frame);
    });
    EXPECT_EQ(frame->ShowModal(), ui::mrCancel);
    ui::RunUntilIdle();
    EXPECT_FALSE(frameForm) << "the form went with its dialog";

    // A form dialog likewise.
    auto* edit = rtl::New<TEditDialog>(nullptr);
    later.Post([&] {
      ASSERT_NE(WaitForActiveForm(), nullptr);
      rtl::Free(edit);
    });
    EXPECT_EQ(edit->ShowModal(), ui::mrCancel);
    ui::RunUntilIdle();
    int visible = 0;
    for (int i = 0; i < ui::Screen()->FormCount(); ++i) visible += ui::Screen()->Forms(i)->Visible() ? 1 : 0;
    EXPECT_EQ(visible, 0) << "no window is left";
  });
}

}  // namespace
}  // namespace vl
