// Command frames: the row of result buttons at the bottom of a dialog or message box. Each button's Tag is
// the modal result it stands for. The buttons are laid out from the right edge, take their captions from
// the current language and are widened together when a caption does not fit. A click decides the result
// (the dialog's form may override it) and delivers it to whoever shows the frame: a dialog component gets
// it as a delayed int command, the main form closes, a modal form ends with it, any other form hides.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "framework/visual/buttons.h"
#include "framework/visual/gears.h"
#include "platform/ui/widgets/forms.h"

namespace vl {

// Messages between a command frame and the form of its dialog.
// To the form when a frame links to it: wParam the frame (a TXCommandFrame*; there is no window handle to
// name it by), lParam 0.
constexpr ui::UINT XM_CMDFRAMELINK = ui::WM_APP + 0x6E;
// To the form on every click: wParam the button's Tag; a non-zero answer is the result instead.
constexpr ui::UINT XM_CMDFRAMECLICK = ui::WM_APP + 0x6F;
// To the frame: every child whose Tag equals wParam is shown (low byte of lParam non-zero) or hidden.
constexpr ui::UINT XM_CMDFRAMESHOW = ui::WM_APP + 0x70;
// To the frame: every child whose Tag equals wParam is enabled (low byte of lParam non-zero) or disabled.
constexpr ui::UINT XM_CMDFRAMEENABLE = ui::WM_APP + 0x71;
// To the frame: every child whose Tag equals wParam takes lParam as its Tag.
constexpr ui::UINT XM_CMDFRAMERETAG = ui::WM_APP + 0x72;

// The delayed int command that brings a dialog component its result (Args: the result in decimal).
constexpr int32_t kDialogResultCommand = 104;

// Caption text ids of the button sets.
constexpr uint32_t kTxtCmdOK = 0x81004792;
constexpr uint32_t kTxtCmdClose = 0x8100CAD2;
constexpr uint32_t kTxtCmdCheckNow = 0x8200D24D;
constexpr uint32_t kTxtCmdNoThanks = 0x810023E3;
constexpr uint32_t kTxtCmdRetry = 0x81008D72;
constexpr uint32_t kTxtCmdCancel = 0x8100BEF5;
constexpr uint32_t kTxtCmdYes = 0x8100AF97;
constexpr uint32_t kTxtCmdNo = 0x8100B6D6;
constexpr uint32_t kTxtCmdRun = 0x81003288;
constexpr uint32_t kTxtCmdOpenFolder = 0x81000F42;
constexpr uint32_t kTxtCmdOpen = 0x810016B8;

// What the frame needs of the dialog layer, which stands above this one. Its dialog components and forms
// implement these; the frame finds them on its owner and its form with dynamic_cast.
//
// A dialog component (a gear) as the command frames it owns see it.
class IXFrameDialog {
 public:
  // The gear that receives the result as delayed int command kDialogResultCommand: the dialog itself.
  virtual gears::TXGear* DialogGear() = 0;
  // The form a command frame of this dialog links to: the dialog's form when its content is a frame (the
  // dialog shows frames on its form); null for other dialogs or while there is no form.
  virtual ui::TCustomForm* FrameLinkForm() = 0;

 protected:
  ~IXFrameDialog() = default;
};

// A form of the dialog layer that a dialog component shows.
class IXDialogForm {
 public:
  // The dialog component that owns the form; null when there is none (or it is gone).
  virtual IXFrameDialog* LinkedDialog() = 0;

 protected:
  ~IXDialogForm() = default;
};

class TXCommandFrame : public ui::TFrame {
  RTL_CLASS(TXCommandFrame, ui::TFrame)
 public:
  // The frame: "XCommandFrame" (made unique among the owner's components), 451 x 35, aligned to the bottom,
  // tab order 0. The rest of its construction runs in AfterConstruction.
  explicit TXCommandFrame(rtl::TComponent* owner);

  // Links to the dialog's form, creates the buttons, scales when asked, follows the language (which sets
  // the captions at once), then AfterCreate.
  void AfterConstruction() override;
  // Stops following the language.
  void BeforeDestruction() override;

  // Makes a frame of the class (TXCommandFrame or a descendant) with ScaleOnCreate set as asked before its
  // construction; a frame aligned to the bottom then loses the scaled 6 pixels of its height.
  static TXCommandFrame* CreateForParent(const rtl::ClassInfo& frameClass, rtl::TComponent* owner,
                                         bool scaleOnCreate);
  template <class T>
  static T* CreateForParent(rtl::TComponent* owner, bool scaleOnCreate) {
    return static_cast<T*>(CreateForParent(T::StaticClass(), owner, scaleOnCreate));
  }

  // Whether the frame was scaled from 96 pixels per inch to the screen's when it was made.
  bool ScaleOnCreate() const { return scaleOnCreate_; }
  // The form of the dialog that shows the frame; null when there is none or once it is being freed.
  ui::TCustomForm* LinkedForm() const { return linkedForm_.Get(); }
  // The result whose button a check box enables (EnableButtonByCheckBox); -1 for none.
  int32_t CheckBoxResult() const { return checkBoxResult_; }
  void SetCheckBoxResult(int32_t value) { checkBoxResult_ = value; }
  // The top-level form the frame lies in, as of the last change of its parent; null for none.
  ui::TCustomForm* ParentForm() const { return parentForm_.Get(); }

  void SetName(const rtl::String& value) override;
  void SetParent(ui::TWinControl* value) override;

  // The first button whose Tag is the result becomes the default button (the others stop being one); tab
  // orders then run from it to the last button and on from the first.
  void SetDefaultButton(int32_t result);
  // Enables the button of CheckBoxResult exactly when the sender is a ticked check box; a sender that is no
  // check box changes nothing.
  void EnableButtonByCheckBox(rtl::TObject* sender);
  // Gives every button the width of the widest caption (at least the scaled 75) and lays them out again
  // from the right (gap 7, margin 8, scaled) when that width is not the first button's.
  void WidenButtons();

  void Dispatch(ui::TMessage& message) override;

 protected:
  // Hooks, empty here: a button's Tag changed by XM_CMDFRAMERETAG; the buttons are made; the language
  // changed (captions and tags are set); construction ended.
  virtual void ButtonTagChanged(ui::TControl* button) {}
  virtual void CreateButtons() {}
  virtual void LanguageChanged() {}
  virtual void AfterCreate() {}

  // Makes count buttons on the frame, 75 x 23 at Top 6, anchored right and bottom, in a row that ends 6
  // pixels from the right edge with gaps of 6; their clicks come to the frame.
  void AddButtons(int count);
  // The child at the index as a button; null when it is none.
  ui::TButton* Button(int index) const;

  struct TXButtonText {
    uint32_t TextID;
    int32_t Tag;
    bool Cancel;
  };
  // The buttons from the first on take caption (from the current language), Tag and Cancel flag in turn;
  // then WidenButtons.
  void SetButtonTexts(std::initializer_list<TXButtonText> texts);

 private:
  void ButtonClick(rtl::TObject* sender);
  void RunLanguageChanged() { LanguageChanged(); }

  bool scaleOnCreate_;
  rtl::Weak<ui::TCustomForm> linkedForm_;
  int32_t checkBoxResult_ = 0;
  rtl::Weak<ui::TCustomForm> parentForm_;
};

// A frame with two or three buttons, without captions or tags.
class TXCmd2ButtonFrame : public TXCommandFrame {
  RTL_CLASS(TXCmd2ButtonFrame, TXCommandFrame)
 public:
  explicit TXCmd2ButtonFrame(rtl::TComponent* owner) : TXCommandFrame(owner) {}

 protected:
  void CreateButtons() override { AddButtons(2); }
};

class TXCmd3ButtonFrame : public TXCommandFrame {
  RTL_CLASS(TXCmd3ButtonFrame, TXCommandFrame)
 public:
  explicit TXCmd3ButtonFrame(rtl::TComponent* owner) : TXCommandFrame(owner) {}

 protected:
  void CreateButtons() override { AddButtons(3); }
};

// OK (1); its Tag is set when the button is made.
class TXCmdOK : public TXCommandFrame {
  RTL_CLASS(TXCmdOK, TXCommandFrame)
 public:
  explicit TXCmdOK(rtl::TComponent* owner) : TXCommandFrame(owner) {}

 protected:
  void CreateButtons() override;
  void LanguageChanged() override;
};

// Close (1).
class TXCmdClose : public TXCmdOK {
  RTL_CLASS(TXCmdClose, TXCmdOK)
 public:
  explicit TXCmdClose(rtl::TComponent* owner) : TXCmdOK(owner) {}

 protected:
  void LanguageChanged() override;
};

// Check Now (1), No Thanks (2, cancel).
class TXCmdCheckNowNoThanks : public TXCmd2ButtonFrame {
  RTL_CLASS(TXCmdCheckNowNoThanks, TXCmd2ButtonFrame)
 public:
  explicit TXCmdCheckNowNoThanks(rtl::TComponent* owner) : TXCmd2ButtonFrame(owner) {}

 protected:
  void LanguageChanged() override;
};

// Retry (4), Cancel (2, cancel).
class TXCmdRetryCancel : public TXCmd2ButtonFrame {
  RTL_CLASS(TXCmdRetryCancel, TXCmd2ButtonFrame)
 public:
  explicit TXCmdRetryCancel(rtl::TComponent* owner) : TXCmd2ButtonFrame(owner) {}

 protected:
  void LanguageChanged() override;
};

// Yes (6), No (7, cancel).
class TXCmdYesNo : public TXCmd2ButtonFrame {
  RTL_CLASS(TXCmdYesNo, TXCmd2ButtonFrame)
 public:
  explicit TXCmdYesNo(rtl::TComponent* owner) : TXCmd2ButtonFrame(owner) {}

 protected:
  void LanguageChanged() override;
};

// Run (1), Open Folder (6), Cancel (2, cancel).
class TXCmdRunOpenFolderCancel : public TXCmd3ButtonFrame {
  RTL_CLASS(TXCmdRunOpenFolderCancel, TXCmd3ButtonFrame)
 public:
  explicit TXCmdRunOpenFolderCancel(rtl::TComponent* owner) : TXCmd3ButtonFrame(owner) {}

 protected:
  void LanguageChanged() override;
};

// Open (1), Open Folder (6), Cancel (2, cancel).
class TXCmdOpenOpenFolderCancel : public TXCmd3ButtonFrame {
  RTL_CLASS(TXCmdOpenOpenFolderCancel, TXCmd3ButtonFrame)
 public:
  explicit TXCmdOpenOpenFolderCancel(rtl::TComponent* owner) : TXCmd3ButtonFrame(owner) {}

 protected:
  void LanguageChanged() override;
};

void RegisterCommandFrameClasses();

}  // namespace vl
