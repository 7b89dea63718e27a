/*
 * Runs a dialog over a form that is made on demand and reached through interfaces. ShowModal and
 * Show create and observe the form when there is none, prepare it, then show it. The form answers
 * through notifications: an action can end in Close, and a hide reads the data back on an
 * accepting result and, for a dynamic dialog, drops the form. Detaching has to come before
 * releasing, because the release clears the reference that detaching needs. Dialog or form may
 * vanish during a run, so results travel in locals and weak references.
 */
#include "framework/dialogs/formdialogs.h"

#include "framework/core/app.h"
#include "framework/core/language.h"

namespace vl {

// ---- Options ---------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXDialogData) {}
RTL_DEFINE_CLASS(TXFormOptions) {}

void TXFormOptions::Reset() {
  Caption.clear();
  BorderStyle = ui::bsDialog;
  BoundsRect = {};
  ClientWidth = ClientHeight = Left = Top = 0;
  Position = ui::poScreenCenter;
  WindowState = ui::wsNormal;
}

// Zero sizes and an empty rectangle mean "leave the form as it is": straight after Reset the form
// is centred but keeps its own size. Left and Top count just for the two positions tested here.
void TXFormOptions::ApplyTo(IXFormOptions& form) const {
  form.SetCaption(Caption);
  form.SetBorderStyle(BorderStyle);
  form.SetPosition(Position);
  if (Position == ui::poDesigned || Position == ui::poDefaultSizeOnly) {
    form.SetLeft(Left);
    form.SetTop(Top);
  }
  if (ClientWidth > 0) form.SetClientWidth(ClientWidth);
  if (ClientHeight > 0) form.SetClientHeight(ClientHeight);
  // Comes after the client sizes, so a non-empty rectangle has the last word over them.
  if (!BoundsRect.IsEmpty()) form.SetBoundsRect(BoundsRect);
  form.SetWindowState(WindowState);
}

// ---- Shared base -----------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXFormDialogBase) {
  b.Implements<IXDialog>();
  b.Implements<IXObservable>();
}

TXFormDialogBase::TXFormDialogBase(rtl::TComponent* owner)
    : TXObservableMixin<TXComponent>(owner),
      observable_(rtl::MakeOwned<TXContainedObservable<rtl::TComponent>>(this, OwnerOrAppEngine(owner))) {}

TXFormDialogBase::~TXFormDialogBase() = default;

void TXFormDialogBase::AfterConstruction() {
  TXObservableMixin<TXComponent>::AfterConstruction();
  Init();
  AddLanguageChangedProc(TXAnyProcedure::FromMethod<&TXFormDialogBase::RunLanguageChanged>(this));
  languageHooked_ = true;
  // Init has already run, so a dynamicDlg_ changed there decides whether the form is made now or
  // at the first show.
  if (!dynamicDlg_) CreateAndAttach();
}

void TXFormDialogBase::BeforeDestruction() {
  if (std::exchange(languageHooked_, false))
    RemoveLanguageChangedProc(TXAnyProcedure::FromMethod<&TXFormDialogBase::RunLanguageChanged>(this));
  observable_->Notify(MakeDestroyingNotification(rtl::New<TXDestroyingAspect>(), this).Get());
  // An exception from closing must not stop the detach and release below. Both cope with a form
  // that the hide has already released.
  try {
    Close(ui::mrCancel);
  } catch (...) {
  }
  DetachForm();
  ReleaseForm();
  TXObservableMixin<TXComponent>::BeforeDestruction();
}

// Takes over the component: one without IXForm is freed here and the dialog stays as it was.
void TXFormDialogBase::SetForm(rtl::TComponent* form) {
  if (!form) return;
  auto intf = rtl::Supports<IXForm>(form);
  if (!intf) {
    rtl::Free(form);
    return;
  }
  form_ = intf.Get();
  formObject_ = form;
}

void TXFormDialogBase::CreateAndAttach() {
  CreateForm();
  if (!form_) return;
  LanguageChanged();
  AttachForm();
}

void TXFormDialogBase::AttachForm() {
  if (!form_) return;
  IXObservable* observable = form_->GetObservable();
  if (HandlesActions())
    subscriptions_.Add(observable, &TXActionAspect::StaticClass(),
                       TXNotificationMethod::Of<&TXFormDialogBase::FormAction>(this));
  subscriptions_.Add(observable, &TXHiddenAspect::StaticClass(),
                     TXNotificationMethod::Of<&TXFormDialogBase::FormHidden>(this));
}

void TXFormDialogBase::DetachForm() {
  subscriptions_.Clear();
  if (rtl::TComponent* form = formObject_.Get()) observable_->DetachObserver(form);
}

void TXFormDialogBase::ReleaseForm() {
  rtl::TComponent* form = formObject_.Get();
  // The fields are cleared before the release, so code re-entered from it finds no form and cannot
  // release it twice. A form already being destroyed is left to finish by itself.
  form_ = nullptr;
  formObject_ = nullptr;
  if (!form || (form->ComponentState() & rtl::csDestroying)) return;
  try {
    if (auto intf = rtl::Supports<IXForm>(form)) intf->Release();
  } catch (...) {
  }
}

void TXFormDialogBase::FormAction(IXNotification* notification) {
  auto* aspect = AspectOf<TXActionAspect>(notification);
  if (!aspect) return;
  // A zero code means the action does not end the dialog.
  if (const int32_t code = ActionCodeOfModalResult(aspect->Code())) Close(code);
}

void TXFormDialogBase::FormHidden(IXNotification*) {
  // The form's own result says whether its edits were accepted; a hide through Close carries the result
  // Close was given.
  ui::TModalResult result = modalResult_;
  if (auto* form = dynamic_cast<ui::TCustomForm*>(formObject_.Get());
      form && form->ModalResult() != ui::mrNone)
    result = form->ModalResult();
  // ReadBack may free the dialog, so the members are touched again only if this reference still
  // holds.
  rtl::Weak<TXFormDialogBase> self(this);
  if (result != ui::mrNone && result != ui::mrCancel) ReadBack();
  if (!self || !dynamicDlg_) return;
  DetachForm();
  ReleaseForm();
}

// Turning static makes the form at once; turning dynamic drops a hidden form, while a visible one
// stays until FormHidden releases it.
void TXFormDialogBase::SetDynamicDlg(bool value) {
  if (value == dynamicDlg_) return;
  dynamicDlg_ = value;
  if (!value && !form_) {
    CreateAndAttach();
  } else if (value && form_ && !form_->IsVisible()) {
    DetachForm();
    ReleaseForm();
  }
}

ui::TModalResult TXFormDialogBase::RunModal() {
  modalResult_ = ui::mrNone;
  IXForm* form = form_;
  if (!form) return ui::mrNone;
  PrepareForm();
  // The run may outlive the dialog (freed from inside it) and the form (released when it hides).
  rtl::Weak<TXFormDialogBase> self(this);
  rtl::Weak<rtl::TComponent> formObject(formObject_.Get());
  // PrepareForm may have caused the form to be released, which would leave the local pointer
  // dangling.
  if (!formObject) return ui::mrNone;
  const ui::TModalResult result = form->ShowModal();
  if (self) modalResult_ = result;
  return result;
}

// A call during a modal run starts no second loop and gives mrNone unless a result is set
// meanwhile. An exception becomes mrCancel.
ui::TModalResult TXFormDialogBase::ShowModal() {
  modalResult_ = ui::mrNone;
  rtl::Weak<TXFormDialogBase> self(this);
  try {
    if (!IsModal()) {
      if (!HasForm()) CreateAndAttach();
      const ui::TModalResult result = RunModal();
      if (!self) return ui::mrCancel;
      modalResult_ = result;
    }
    VLApp().ComponentsChanged();
  } catch (...) {
    if (!self) return ui::mrCancel;
    modalResult_ = ui::mrCancel;
  }
  return modalResult_;
}

bool TXFormDialogBase::Show() {
  modalResult_ = ui::mrNone;
  try {
    if (!HasForm()) CreateAndAttach();
    if (!form_) return false;
    PrepareForm();
    if (form_) form_->Show();
    return true;
  } catch (...) {
    return HasForm();
  }
}

bool TXFormDialogBase::Close(ui::TModalResult result) {
  if (!form_) return false;
  modalResult_ = result;
  // A modal form just gets its result, which ends its loop; a modeless one is hidden, and
  // FormHidden may then release it, so form_ is not used afterwards.
  if (form_->IsModal())
    form_->SetModalResult(result);
  else
    form_->Hide();
  return true;
}

// ---- Dialog over a form class ----------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXDialog) {}

TXDialog::TXDialog(rtl::TComponent* owner)
    : TXFormDialogBase(owner), options_(rtl::MakeOwned<TXFormOptions>()) {}

void TXDialog::CreateForm() {
  // Without a usable class no form is made, and ShowModal then returns mrNone.
  if (!formClass_ || !formClass_->NewComponent) return;
  if (!formClass_->FindInterface(IXForm::IID)) return;
  SetForm(formClass_->NewComponent(nullptr));
  if (auto options = rtl::Supports<IXForm>(FormObject()))
    if (IXFormOptions* target = options->GetFormOptions()) options_->ApplyTo(*target);
}

void TXDialog::PrepareForm() {
  PutOptions();
  PutData();
  BeforeShow();
}

void RegisterFormDialogClasses() {
  rtl::RegisterClasses({&TXDialogData::StaticClass(), &TXFormOptions::StaticClass(),
                        &TXFormDialogBase::StaticClass(), &TXDialog::StaticClass()});
}

}  // namespace vl
