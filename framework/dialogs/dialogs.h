// Dialog components: non-visual gears that own a form of the dialog layer, make it when needed, run it
// modally or modelessly and give back a modal result. A dynamic dialog makes its form on each use and
// releases it after; a static one keeps it for its own lifetime. TXCustomDialog shows a content frame and
// a command frame on its form (or on a host window), sizes the form to the frame and places it.
//
// A dialog freed while its own modal run is on the stack ends that run with 2; the unwinding frames notice
// through a weak reference to themselves and touch nothing after it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "framework/dialogs/forms.h"
#include "framework/visual/commandframes.h"
#include "framework/visual/gears.h"
#include "platform/ui/widgets/forms.h"

namespace vl::dialogs {

using rtl::String;
using ui::TNotifyEvent;

using TXMessageEvent = std::function<void(ui::TMessage& msg)>;
using TXCustomResizeEvent = std::function<void(rtl::TObject* sender, int& newWidth, int& newHeight)>;
using TXCustomRealignEvent = std::function<void(rtl::TObject* sender, int& newLeft, int& newTop)>;

// The text of the dialog-failure message.
constexpr uint32_t kTxtDialogFailure = 0x8600E993;
// The warning icon of the failure message.
constexpr int32_t kFailureIcon = 32515;

// Shows the dialog-failure message: its text (no caption: the application title), icon and default result.
// The message boxes install theirs; without one the failure is only reported by the result.
using TXFailureMessageProc = std::function<void(const String& text, int32_t icon, int32_t defaultResult)>;
void SetDialogFailureMessageProc(TXFailureMessageProc proc);

class TXCustomWinDialog : public gears::TXGear, public IXFrameDialog, public IXFormStyleOwner {
  RTL_CLASS(TXCustomWinDialog, gears::TXGear)

 public:
  explicit TXCustomWinDialog(rtl::TComponent* owner);
  ~TXCustomWinDialog() override;
  void AfterConstruction() override;
  // Ends a modal run with 2 and releases the form while the component is still whole.
  void BeforeDestruction() override;

  ui::TCustomForm* Form() const { return form_; }
  // The style handed to each new form: a dialog border, centred on the active form's monitor.
  TXFormStyle* XStyle() const { return xstyle_.get(); }
  void SetXStyle(TXFormStyle* value) { xstyle_->Assign(value); }
  bool optSilentError() const { return silentError_; }
  void SetoptSilentError(bool value) { silentError_ = value; }
  bool AutoWidth() const { return autoWidth_; }
  void SetAutoWidth(bool value) { autoWidth_ = value; }
  bool optAlwaysRearrange() const { return alwaysRearrange_; }
  void SetoptAlwaysRearrange(bool value) { alwaysRearrange_ = value; }
  const String& Caption() const { return caption_; }
  void SetCaption(const String& value);
  const String& DefaultCaption() const { return defaultCaption_; }
  int32_t CustomTag() const { return customTag_; }
  void SetCustomTag(int32_t value) { customTag_ = value; }
  bool DynamicDlg() const { return dynamicDlg_; }
  const rtl::ClassInfo* FormClass() const { return formClass_; }
  void SetFormClass(const rtl::ClassInfo* value) { formClass_ = value; }
  ui::TModalResult ModalResult() const { return modalResult_; }

  const TNotifyEvent& OnExecute() const { return onExecute_; }
  void SetOnExecute(TNotifyEvent value) { onExecute_ = std::move(value); }
  const TNotifyEvent& OnExecuted() const { return onExecuted_; }
  void SetOnExecuted(TNotifyEvent value) { onExecuted_ = std::move(value); }
  const TNotifyEvent& OnMove() const { return onMove_; }
  void SetOnMove(TNotifyEvent value) { onMove_ = std::move(value); }

  // Runs the form modally (making it when needed); 0 when it already runs modally (it is brought to the
  // front). A failure gives 2 and, unless optSilentError, the failure message.
  ui::TModalResult ShowModal();
  bool Execute() { return ShowModal() == ui::mrOk; }
  virtual bool Show();
  // Ends the dialog with the result: a modal form's loop ends, a modeless form hides. False without a form.
  virtual bool Close(ui::TModalResult result);
  virtual bool HasForm() { return form_ != nullptr; }
  virtual bool IsFormVisible();
  virtual bool IsModal();
  virtual void ApplyCaption();
  virtual void LanguageChanged() { ApplyCaption(); }
  // The handler a skinned form calls when it moved.
  void FormMoved(rtl::TObject* sender);

  gears::TXGear* DialogGear() override { return this; }
  ui::TCustomForm* FrameLinkForm() override { return nullptr; }
  TXForm* StyledForm() override { return dynamic_cast<TXForm*>(form_); }

 protected:
  void Notification(rtl::TComponent* component, rtl::TOperation operation) override;
  // Command 104 closes with its argument as the result (2 when it is no number).
  void DoIntCommand(rtl::TObject* sender, int32_t monitor, TXHitType hit, const String& hitName,
                    int32_t command, const String& args) override;

  virtual void Init() {}
  virtual void CreateForm();
  virtual void ReleaseForm();
  virtual void DoShow() {}
  virtual void DoHide() {}
  virtual void DoExecute();
  virtual void DoExecuted();
  virtual void FormCreated() {}
  virtual ui::TModalResult RunModal();
  virtual void DoClose() {}
  // Hands the style to a new form: a skinned form takes the dialog link, the whole style and the move
  // handler; another dialog-layer form its border, position, monitor and task-bar entry.
  virtual void LinkForm(ui::TCustomForm* form);

  void InitializeFormOnce();
  void SetDefaultCaption(const String& value) { defaultCaption_ = value; }
  void SetDynamicDlg(bool value) { dynamicDlg_ = value; }
  void SetModalResult(ui::TModalResult value) { modalResult_ = value; }
  // Sets the modal result of a modal form (true: a run waits in its loop) or hides a visible one.
  bool EndForm(ui::TCustomForm* form, ui::TModalResult result);
  // After a form's loop: Close, unless Close already ended the loop; then only the dynamic release.
  void FinishRun(ui::TModalResult result);
  // The remembered client width of ApplyCaption.
  int rememberedWidth_ = 0;
  bool closedInRun_ = false;

 private:
  void RunLanguageChanged() { LanguageChanged(); }

  ui::TCustomForm* form_ = nullptr;  // owned by the application; watched
  rtl::Owned<TXFormStyle> xstyle_;
  bool silentError_ = false;
  bool autoWidth_ = false;
  bool alwaysRearrange_ = false;
  String caption_;
  String defaultCaption_;
  int32_t customTag_ = 0;
  bool dynamicDlg_ = true;
  TNotifyEvent onExecute_, onExecuted_, onMove_;
  bool justCreated_ = false;
  const rtl::ClassInfo* formClass_ = nullptr;
  ui::TModalResult modalResult_ = ui::mrNone;
  bool languageHooked_ = false;
};

// Placement flags of TXCustomDialog.
constexpr uint8_t kPlaceOutOfSight = 0x01, kPlaceTop = 0x02, kPlaceBottom = 0x04, kPlaceLeft = 0x08,
                  kPlaceRight = 0x10, kPlaceCenter = 0x20, kPlaceByControl = 0x40;

// What UpdatePlace reads of the screen, so that placement can be worked out without one.
struct TXPlaceScreen {
  std::vector<ui::TMonitor> Monitors;  // in the screen's order
  ui::TRect VirtualScreen;             // the union of the monitors
  int PointMonitor = 0;                // the monitor of the place point (the primary when none holds it)
  bool CentreOnPointMonitor = false;   // the form style's default monitor is the desktop
  static TXPlaceScreen Current(ui::TPoint placePoint);
};

// The form's new top-left corner for the flags, before OnRealign. control: the PlaceControl's bounds, or
// null.
ui::TPoint PlaceFormAt(uint8_t flags, ui::TPoint placePoint, ui::TRect formBounds, const ui::TRect* control,
                       const TXPlaceScreen& screen);

class TXCustomDialog : public TXCustomWinDialog {
  RTL_CLASS(TXCustomDialog, TXCustomWinDialog)

 public:
  explicit TXCustomDialog(rtl::TComponent* owner);

  ui::TFrame* ContentFrame() const { return contentFrame_; }
  TXCommandFrame* CommandFrame() const { return commandFrame_; }
  ui::TWinControl* Host() const { return host_; }
  virtual void SetHost(ui::TWinControl* value) { host_ = value; }
  int DesignWidth() const { return designWidth_; }
  void SetDesignWidth(int value) { SetDesignSize(0, value); }
  int DesignHeight() const { return designHeight_; }
  void SetDesignHeight(int value) { SetDesignSize(1, value); }
  bool UseFrameSize() const { return useFrameSize_; }
  void SetUseFrameSize(bool value) { useFrameSize_ = value; }
  ui::TPoint PlacePoint() const { return placePoint_; }
  void SetPlacePoint(ui::TPoint value) { placePoint_ = value; }
  uint8_t PlaceFlags() const { return placeFlags_; }
  void SetPlaceFlags(uint8_t value) { placeFlags_ = value; }
  ui::TControl* PlaceControl() const { return placeControl_.Get(); }
  void SetPlaceControl(ui::TControl* value) { placeControl_ = value; }
  const rtl::ClassInfo* ContentFrameClass() const { return contentFrameClass_; }
  void SetContentFrameClass(const rtl::ClassInfo* value) { contentFrameClass_ = value; }
  const rtl::ClassInfo* CommandFrameClass() const { return commandFrameClass_; }
  void SetCommandFrameClass(const rtl::ClassInfo* value) { commandFrameClass_ = value; }

  const TXMessageEvent& OnCmdClick() const { return onCmdClick_; }
  void SetOnCmdClick(TXMessageEvent value) { onCmdClick_ = std::move(value); }
  const TXCustomResizeEvent& OnResize() const { return onResize_; }
  void SetOnResize(TXCustomResizeEvent value) { onResize_ = std::move(value); }
  const TXCustomRealignEvent& OnRealign() const { return onRealign_; }
  void SetOnRealign(TXCustomRealignEvent value) { onRealign_ = std::move(value); }
  const TNotifyEvent& OnShow() const { return onShow_; }
  void SetOnShow(TNotifyEvent value) { onShow_ = std::move(value); }
  const TNotifyEvent& OnHide() const { return onHide_; }
  void SetOnHide(TNotifyEvent value) { onHide_ = std::move(value); }

  bool Show() override;
  bool Close(ui::TModalResult result) override;
  bool HasForm() override;
  bool IsFormVisible() override;
  bool IsModal() override;
  ui::TCustomForm* FrameLinkForm() override { return Form(); }

  void UpdateSize();
  void UpdatePlace();
  virtual void DoCmdClick(ui::TMessage& msg);

 protected:
  void Notification(rtl::TComponent* component, rtl::TOperation operation) override;
  void CreateForm() override;
  void ReleaseForm() override;
  void DoShow() override;
  void DoHide() override;
  ui::TModalResult RunModal() override;

 private:
  void SetDesignSize(int index, int value);
  // The content frame and the command frame go onto the parent (the host or the form).
  void PutFrames(ui::TWinControl* parent);

  ui::TFrame* contentFrame_ = nullptr;      // owned (a component of this one)
  TXCommandFrame* commandFrame_ = nullptr;  // owned (a component of this one)
  ui::TWinControl* host_ = nullptr;
  int designWidth_ = 0;
  int designHeight_ = 0;
  bool useFrameSize_ = true;
  ui::TPoint placePoint_{0, 0};
  uint8_t placeFlags_ = kPlaceCenter;
  TXMessageEvent onCmdClick_;
  TXCustomResizeEvent onResize_;
  TXCustomRealignEvent onRealign_;
  TNotifyEvent onShow_, onHide_;
  rtl::Weak<ui::TControl> placeControl_;
  const rtl::ClassInfo* contentFrameClass_ = nullptr;
  const rtl::ClassInfo* commandFrameClass_ = nullptr;
};

// A dialog that can be cancelled while it works.
class TXCustomCancelDialog : public TXCustomWinDialog {
  RTL_CLASS(TXCustomCancelDialog, TXCustomWinDialog)

 public:
  explicit TXCustomCancelDialog(rtl::TComponent* owner) : TXCustomWinDialog(owner) {}

  bool Canceled() const { return canceled_; }
  // Setting it True (once) cancels the dialog, then fires OnCanceled.
  virtual void SetCanceled(bool value);
  bool CanCancel() const { return canCancel_; }
  virtual void SetCanCancel(bool value) { canCancel_ = value; }
  const TNotifyEvent& OnCanceled() const { return onCanceled_; }
  void SetOnCanceled(TNotifyEvent value) { onCanceled_ = std::move(value); }

  virtual void Cancel() { Close(ui::mrCancel); }
  // Handles the waiting messages so that a long operation keeps the dialog responsive.
  virtual void ProcessMessages();

 protected:
  virtual void DoCanceled();

 private:
  bool canceled_ = false;
  bool canCancel_ = false;
  TNotifyEvent onCanceled_;
};

class TXCustomFolderDialog : public TXCustomWinDialog {
  RTL_CLASS(TXCustomFolderDialog, TXCustomWinDialog)

 public:
  explicit TXCustomFolderDialog(rtl::TComponent* owner) : TXCustomWinDialog(owner) {}

  const String& Folder() const { return folder_; }
  void SetFolder(const String& value) { folder_ = value; }

 private:
  String folder_;
};

}  // namespace vl::dialogs
