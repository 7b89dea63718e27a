// Dialogs over a form class: a non-visual component makes a form of the newer family (reached only through
// its interfaces), gives it options and data, runs it modally or modelessly and reads the data back when the
// form hides. A form never calls its dialog: the dialog listens to the form's action and hidden
// notifications.
//
// Whether the data is read back is decided by the form's own result when it hides: Cancel, Escape and the
// window's close leave the dialog's data as it was.
#pragma once

#include <cstdint>

#include "framework/core/classes.h"
#include "framework/core/engine.h"
#include "framework/visual/controlbases.h"
#include "framework/visual/visualforms.h"
#include "platform/ui/widgets/forms.h"

namespace vl {

// The base of the data objects handed to forms.
class TXDialogData : public TXComponent {
  RTL_CLASS(TXDialogData, TXComponent)
 public:
  explicit TXDialogData(rtl::TComponent* owner) : TXComponent(owner) {}
};

// A form that takes options.
struct IXOptionsReceiver : public virtual IInterface {
  RTL_INTERFACE(IXOptionsReceiver, "{CB812087-5E07-4BCF-BBA8-043936AECCBF}")
  virtual void PutOptions(rtl::TObject* options) = 0;
};

// A form that shows data and, when accepted, writes the edits back into the same object.
struct IXDataExchanger : public virtual IInterface {
  RTL_INTERFACE(IXDataExchanger, "{48EACA23-A564-45C0-8BEC-5D02A0A7C065}")
  virtual void PutData(rtl::TObject* data) = 0;
  virtual void GetData(rtl::TObject* data) = 0;
};

struct IXDialog : public virtual IInterface {
  RTL_INTERFACE(IXDialog, "{6D1E0C57-93A2-4B1F-8E61-2F7C4A9B0D35}")
  virtual bool GetDynamicDlg() = 0;
  virtual void SetDynamicDlg(bool value) = 0;
  virtual IXObservable* GetObservable() = 0;
  virtual bool Execute() = 0;
  virtual ui::TModalResult ShowModal() = 0;
  virtual bool Show() = 0;
  virtual bool Close(ui::TModalResult result) = 0;
  virtual bool HasForm() = 0;
  virtual bool IsVisible() = 0;
  virtual bool IsModal() = 0;
};

// What a dialog applies to each new form, in this order: caption, border style, position, left and top
// (designed positions only), client width and height (when above 0), bounds (when not empty), window state.
class TXFormOptions : public TXManagedPersistent {
  RTL_CLASS(TXFormOptions, TXManagedPersistent)
 public:
  TXFormOptions() { Reset(); }
  void Reset();
  void ApplyTo(IXFormOptions& form) const;

  String Caption;
  ui::TFormBorderStyle BorderStyle = ui::bsDialog;
  ui::TRect BoundsRect{};
  int ClientWidth = 0;
  int ClientHeight = 0;
  int Left = 0;
  int Top = 0;
  ui::TPosition Position = ui::poScreenCenter;
  ui::TWindowState WindowState = ui::wsNormal;
};

// What both kinds of dialog share: the observable, the form's lifetime, the modal and modeless runs.
class TXFormDialogBase : public TXObservableMixin<TXComponent>, public virtual IXDialog {
  RTL_CLASS(TXFormDialogBase, TXComponent)
 public:
  explicit TXFormDialogBase(rtl::TComponent* owner);
  ~TXFormDialogBase() override;
  void AfterConstruction() override;
  // Observers hear that the dialog goes; a modal run ends with 2; the form is released.
  void BeforeDestruction() override;

  IXObservable* GetObservable() override { return observable_.get(); }
  // The form as its interface, and as the object it is; null for none.
  IXForm* Form() const { return form_; }
  rtl::TComponent* FormObject() const { return formObject_.Get(); }
  ui::TModalResult ModalResult() const { return modalResult_; }

  bool GetDynamicDlg() override { return dynamicDlg_; }
  // Turning it off makes the form at once; turning it on releases a hidden form.
  void SetDynamicDlg(bool value) override;
  // 0 while the form already runs modally; 2 on any failure, silently.
  ui::TModalResult ShowModal() override;
  bool Execute() override { return ShowModal() == ui::mrOk; }
  bool Show() override;
  bool Close(ui::TModalResult result) override;
  bool HasForm() override { return form_ != nullptr; }
  bool IsVisible() override { return form_ && form_->IsVisible(); }
  bool IsModal() override { return form_ && form_->IsModal(); }

 protected:
  virtual void Init() {}
  virtual void CreateForm() {}
  // Subscribes to the form's hidden notification (and, with HandlesActions, to its actions).
  virtual void AttachForm();
  virtual void DetachForm();
  virtual void ReleaseForm();
  // Hands options and data to the form before each run.
  virtual void PrepareForm() {}
  // Reads the data back from an accepted form.
  virtual void ReadBack() {}
  virtual ui::TModalResult RunModal();
  virtual void LanguageChanged() {}
  // Whether actions 1 to 10 announced by the form close the dialog.
  virtual bool HandlesActions() const { return false; }
  // Makes the form and subscribes to it.
  void CreateAndAttach();
  // Takes the form a CreateForm made (a component implementing IXForm); anything else is freed.
  void SetForm(rtl::TComponent* form);
  void SetModalResult(ui::TModalResult value) { modalResult_ = value; }

 private:
  void FormAction(IXNotification* notification);
  void FormHidden(IXNotification* notification);
  void RunLanguageChanged() { LanguageChanged(); }

  rtl::Owned<TXContainedObservable<rtl::TComponent>> observable_;
  bool dynamicDlg_ = true;
  IXForm* form_ = nullptr;
  rtl::Weak<rtl::TComponent> formObject_;
  TXObserverSubscriptions subscriptions_;
  ui::TModalResult modalResult_ = ui::mrNone;
  bool languageHooked_ = false;
};

// A dialog over a form class given at run time, with form options.
class TXDialog : public TXFormDialogBase {
  RTL_CLASS(TXDialog, TXFormDialogBase)
 public:
  explicit TXDialog(rtl::TComponent* owner);
  TXFormOptions* Options() const { return options_.get(); }
  const rtl::ClassInfo* FormClass() const { return formClass_; }
  void SetFormClass(const rtl::ClassInfo* value) { formClass_ = value; }

 protected:
  // A form of FormClass without owner, with the options applied.
  void CreateForm() override;
  void PrepareForm() override;
  void ReadBack() override { GetData(); }
  bool HandlesActions() const override { return true; }
  virtual void BeforeShow() {}
  virtual void PutOptions() {}
  virtual void PutData() {}
  virtual void GetData() {}

 private:
  rtl::Owned<TXFormOptions> options_;
  const rtl::ClassInfo* formClass_ = nullptr;
};

// A dialog over a form class with typed options and data, passed through the form's two interfaces.
template <class TOptions, class TData>
class TXTypedDialog : public TXDialog {
 public:
  using TXDialog::TXDialog;
  TOptions* TypedOptions() const { return typedOptions_; }
  TData* Data() const { return data_; }

 protected:
  void SetTypedOptions(TOptions* value) { typedOptions_ = value; }
  void SetData(TData* value) { data_ = value; }
  void PutOptions() override {
    if (auto r = rtl::Supports<IXOptionsReceiver>(FormObject())) r->PutOptions(typedOptions_);
  }
  void PutData() override {
    if (auto x = rtl::Supports<IXDataExchanger>(FormObject())) x->PutData(data_);
  }
  void GetData() override {
    if (auto x = rtl::Supports<IXDataExchanger>(FormObject())) x->GetData(data_);
  }

 private:
  TOptions* typedOptions_ = nullptr;  // owned by the descendant (usually as a component of the dialog)
  TData* data_ = nullptr;
};

// A dialog over one form class known at compile time; descendants make the options, the data and, in
// CreateForm, the form.
template <class TOptions, class TData, class TDialogForm>
class TXFormDialog : public TXFormDialogBase {
 public:
  using TXFormDialogBase::TXFormDialogBase;
  TOptions* Options() const { return options_; }
  TData* Data() const { return data_; }
  TDialogForm* DialogForm() const { return dynamic_cast<TDialogForm*>(FormObject()); }

 protected:
  void SetOptions(TOptions* value) { options_ = value; }
  void SetData(TData* value) { data_ = value; }
  void PrepareForm() override {
    rtl::TComponent* form = FormObject();
    if (auto r = rtl::Supports<IXOptionsReceiver>(form)) r->PutOptions(options_);
    if (auto x = rtl::Supports<IXDataExchanger>(form)) x->PutData(data_);
  }
  void ReadBack() override {
    if (auto x = rtl::Supports<IXDataExchanger>(FormObject())) x->GetData(data_);
  }

 private:
  TOptions* options_ = nullptr;
  TData* data_ = nullptr;
};

void RegisterFormDialogClasses();

}  // namespace vl
