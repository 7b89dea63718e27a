/*
 * Runs two dialogs that edit the same kind of note, one making its form in CreateForm and the
 * other given a form class, through showing, closing and release. ShowModal and Execute block
 * until the dialog ends, so a test first posts a callback through Later that plays the user while
 * the call is on the stack. The note's text goes to the form through PutData, which keeps a
 * changed copy, and comes back only through GetData. The suffix " (edited)" in the dialog's data
 * therefore proves a read-back, and its absence proves that none took place.
 */
#include "framework/dialogs/formdialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/loop.h"
#include "tests/framework/dialogs/later.h"

namespace vl {
namespace {

using dialogs::Later;

// The data a test form edits: one text.
class TNoteData : public TXDialogData {
  RTL_CLASS(TNoteData, TXDialogData)
 public:
  explicit TNoteData(rtl::TComponent* owner) : TXDialogData(owner) {}
  String Text;
};
RTL_DEFINE_CLASS(TNoteData) {}

// Carries the note dialog's title, which the form turns into its caption when it is given the
// options.
class TNoteOptions : public TXDialogData {
  RTL_CLASS(TNoteOptions, TXDialogData)
 public:
  explicit TNoteOptions(rtl::TComponent* owner) : TXDialogData(owner) {}
  String Title;
};
RTL_DEFINE_CLASS(TNoteOptions) {}

// Points to the running test's log and is null between tests, when Note does nothing.
std::vector<std::string>* g_log = nullptr;
void Note(const std::string& what) {
  if (g_log) g_log->push_back(what);
}

// A form that shows a note's text, "edits" it while running, and writes the edit back when asked.
class TNoteForm : public TXCustomForm, public virtual IXOptionsReceiver, public virtual IXDataExchanger {
  RTL_CLASS(TNoteForm, TXCustomForm)
 public:
  explicit TNoteForm(rtl::TComponent* owner) : TXCustomForm(owner) {}
  void PutOptions(rtl::TObject* options) override {
    // Options of another class leave the caption alone, but the call is still logged.
    if (auto* o = dynamic_cast<TNoteOptions*>(options)) SetCaption(o->Title);
    Note("options");
  }
  void PutData(rtl::TObject* data) override {
    // The change goes into the form's own copy, so "Buy milk" becomes "Buy milk (edited)" here
    // while the dialog's data keeps its old text until GetData.
    if (auto* d = dynamic_cast<TNoteData*>(data)) edited = d->Text + u" (edited)";
    Note("put");
  }
  void GetData(rtl::TObject* data) override {
    if (auto* d = dynamic_cast<TNoteData*>(data)) d->Text = edited;
    Note("get");
  }
  // Announces an action to whoever listens, as the form's buttons do.
  void Announce(int32_t code) { GetObservable()->Notify(MakeNotification<TXActionAspect>(this, code).Get()); }
  String edited;
};
RTL_DEFINE_CLASS(TNoteForm) {
  b.Implements<IXOptionsReceiver>();
  b.Implements<IXDataExchanger>();
}

class TNoteDialog : public TXFormDialog<TNoteOptions, TNoteData, TNoteForm> {
 public:
  explicit TNoteDialog(rtl::TComponent* owner) : TXFormDialog(owner) {}
  bool makeStatic = false;

 protected:
  // The options and data are owned by the dialog and must exist before a form is shown, because
  // they are what the form is filled from.
  void Init() override {
    SetOptions(rtl::New<TNoteOptions>(this));
    SetData(rtl::New<TNoteData>(this));
    Options()->Title = u"Note";
    Data()->Text = u"Buy milk";
  }
  // The form gets no owner, so it goes only when the dialog releases it; the tests follow that
  // with a weak reference.
  void CreateForm() override { SetForm(rtl::New<TNoteForm>(nullptr)); }
};

// A dialog over the form class, with typed options and data.
class TTypedNoteDialog : public TXTypedDialog<TNoteOptions, TNoteData> {
 public:
  explicit TTypedNoteDialog(rtl::TComponent* owner) : TXTypedDialog(owner) {
    SetFormClass(&TNoteForm::StaticClass());
    // The note options have their own setter because Options() of this class gives the form's
    // placement settings, such as Position and BoundsRect.
    SetTypedOptions(rtl::New<TNoteOptions>(this));
    SetData(rtl::New<TNoteData>(this));
    Data()->Text = u"Call home";
  }
};

struct FormDialogTest : ::testing::Test {
  Later later;
  std::vector<std::string> log;
  void SetUp() override {
    RegisterFormDialogClasses();
    rtl::RegisterClasses({&TNoteForm::StaticClass()});
    g_log = &log;
  }
  void TearDown() override {
    // The log is unhooked before the loop runs, so a form that is freed only now cannot write into
    // it.
    g_log = nullptr;
    ui::RunUntilIdle();
  }
};

TEST_F(FormDialogTest, ActionsOneToTenCloseAModalDialogOthersDoNot) {
  auto* d = rtl::New<TTypedNoteDialog>(nullptr);
  // This must be posted before Execute, which does not return until the last Announce below ends
  // the run.
  later.Post([d] {
    auto* form = dynamic_cast<TNoteForm*>(d->FormObject());
    ASSERT_NE(form, nullptr);
    // The value 11 lies just past the upper end of the closing range 1 to 10.
    form->Announce(11);
    form->Announce(xacClose);
    EXPECT_TRUE(d->IsModal()) << "actions outside 1..10 leave it running";
    // The nested call returns at once and leaves the outer run going, so the next action can still
    // end it.
    EXPECT_EQ(d->ShowModal(), ui::mrNone) << "a second run while it runs answers 0";
    form->Announce(ui::mrOk);
  });
  EXPECT_TRUE(d->Execute());
  EXPECT_EQ(d->Data()->Text, u"Call home (edited)") << "an accepted form is read back";
  EXPECT_FALSE(d->HasForm()) << "a dynamic dialog releases its form after the hide";
  rtl::Free(d);
}

// Ends the run in five ways for both dialog kinds. OK and Yes accept the edit, while Cancel and
// the window's own close both answer mrCancel and leave the text as it was.
TEST_F(FormDialogTest, CancelledEditsAreNeverReadBackAndTheFormGoesEitherWay) {
  struct Case {
    const char* what;
    std::function<void(TXFormDialogBase*, TNoteForm*)> end;
    ui::TModalResult result;
    bool readBack;
  };
  const Case cases[] = {
      {"OK through Close", [](TXFormDialogBase* d, TNoteForm*) { d->Close(ui::mrOk); }, ui::mrOk, true},
      {"Cancel through Close", [](TXFormDialogBase* d, TNoteForm*) { d->Close(ui::mrCancel); }, ui::mrCancel,
       false},
      {"the form's own cancel button",
       [](TXFormDialogBase*, TNoteForm* f) { f->SetModalResult(ui::mrCancel); }, ui::mrCancel, false},
      {"the window's close", [](TXFormDialogBase*, TNoteForm* f) { f->Close(); }, ui::mrCancel, false},
      {"Yes through the form", [](TXFormDialogBase*, TNoteForm* f) { f->SetModalResult(ui::mrYes); },
       ui::mrYes, true},
  };
  for (const Case& c : cases) {
    for (bool typed : {false, true}) {
      TXFormDialogBase* d = typed ? static_cast<TXFormDialogBase*>(rtl::New<TTypedNoteDialog>(nullptr))
                                  : rtl::New<TNoteDialog>(nullptr);
      // Reads as null once the form is destroyed, which lets the test tell a released form from a
      // freed one.
      rtl::Weak<rtl::TComponent> form;
      later.Post([&, d] {
        form = d->FormObject();
        c.end(d, static_cast<TNoteForm*>(form.Get()));
      });
      EXPECT_EQ(d->ShowModal(), c.result) << c.what;
      const String original = typed ? u"Call home" : u"Buy milk";
      const String text = typed ? static_cast<TTypedNoteDialog*>(d)->Data()->Text
                                : static_cast<TNoteDialog*>(d)->Data()->Text;
      EXPECT_EQ(text, c.readBack ? original + u" (edited)" : original) << c.what << (typed ? " typed" : "");
      EXPECT_FALSE(d->HasForm()) << c.what;
      // HasForm turns false as soon as the dialog lets go, but the form object may wait for the
      // loop before it is freed, so the loop runs before the weak reference is checked.
      ui::RunUntilIdle();
      EXPECT_FALSE(form) << c.what << ": the released form is freed";
      rtl::Free(d);
    }
  }
}

TEST_F(FormDialogTest, OptionsAreAppliedToTheNewFormInTheirOrder) {
  auto* d = rtl::New<TTypedNoteDialog>(nullptr);
  d->Options()->Caption = u"Placed";
  d->Options()->Position = ui::poDesigned;
  d->Options()->Left = 100;
  d->Options()->Top = 50;
  d->Options()->ClientWidth = 300;
  d->Options()->ClientHeight = 120;
  ASSERT_TRUE(d->Show());
  auto* form = static_cast<ui::TCustomForm*>(d->FormObject());
  EXPECT_EQ(form->Left(), 100);
  EXPECT_EQ(form->Top(), 50);
  EXPECT_EQ(form->ClientWidth(), 300);
  // The test sets no border style, so this is the one the dialog uses by default.
  EXPECT_EQ(form->BorderStyle(), ui::bsDialog);
  d->Close(ui::mrCancel);
  EXPECT_FALSE(d->HasForm());

  // Centred: left and top are not applied; bounds win over the client size given before them.
  d->Options()->Position = ui::poScreenCenter;
  // The rectangle gives 410 - 10 = 400 by 220 - 20 = 200 for the outer size, although the client
  // size of 300 by 120 is still set.
  d->Options()->BoundsRect = ui::Rect(10, 20, 410, 220);
  ASSERT_TRUE(d->Show());
  form = static_cast<ui::TCustomForm*>(d->FormObject());
  EXPECT_EQ(form->Width(), 400);
  EXPECT_EQ(form->Height(), 200);
  d->Close(ui::mrOk);
  rtl::Free(d);
}

// A static dialog makes its form when the dynamic mode is switched off, and keeps it across a
// modal run. Switching the mode on again releases the form without another show.
TEST_F(FormDialogTest, StaticDialogsKeepTheirFormAndTurningDynamicReleasesIt) {
  auto* d = rtl::New<TNoteDialog>(nullptr);
  EXPECT_FALSE(d->HasForm());
  d->SetDynamicDlg(false);
  EXPECT_TRUE(d->HasForm()) << "made at once";
  later.Post([d] { d->Close(ui::mrOk); });
  EXPECT_EQ(d->ShowModal(), ui::mrOk);
  EXPECT_TRUE(d->HasForm()) << "kept after the hide";
  d->SetDynamicDlg(true);
  EXPECT_FALSE(d->HasForm());
  EXPECT_FALSE(d->Close(ui::mrOk)) << "Close without a form";
  rtl::Free(d);
}

TEST_F(FormDialogTest, ADialogFreedDuringItsModalRunEndsItWithCancelAndIsNotTouched) {
  auto* d = rtl::New<TNoteDialog>(nullptr);
  int destroying = 0;
  auto* observable = dynamic_cast<TXObservable*>(d->GetObservable());
  ASSERT_NE(observable, nullptr);
  // The counter lives in the test and not in the dialog, so it can still be read after the dialog
  // is gone.
  auto subscription = observable->Subscribe<TXDestroyingAspect>(TXNotificationMethod{
      [](void* counter, IXNotification*) { ++*static_cast<int*>(counter); }, &destroying});
  rtl::Weak<rtl::TComponent> form;
  later.Post([&, d] {
    form = d->FormObject();
    // ShowModal of this same dialog is still on the stack here, so it has to finish without
    // reading its own members.
    rtl::Free(d);
  });
  // From here on the pointer d dangles; only the result, the counter and the weak reference may be
  // used.
  EXPECT_EQ(d->ShowModal(), ui::mrCancel);
  EXPECT_EQ(destroying, 1);
  ui::RunUntilIdle();
  EXPECT_FALSE(form);
}

}  // namespace
}  // namespace vl
