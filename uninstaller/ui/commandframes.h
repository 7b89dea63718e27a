// The uninstaller's own button sets of the command frames. Their captions are the uninstaller language's,
// read again whenever that language changes.
#pragma once

#include <initializer_list>

#include "framework/visual/commandframes.h"
#include "uninstaller/base/language.h"

namespace xu {

// A caption id of the uninstaller's language, the button's Tag (its modal result) and its Cancel flag.
struct TXuButtonText {
  const char16_t* CaptionID;
  int32_t Tag;
  bool Cancel;
};

// The frame's buttons take the texts in turn; then they are widened together.
void ApplyButtonTexts(vl::TXCommandFrame& frame, std::initializer_list<TXuButtonText> texts);

// A button set of the uninstaller over a frame base: it follows both the framework's and the uninstaller's
// language changes.
template <class Base>
class TXuCommandFrame : public Base {
 public:
  explicit TXuCommandFrame(rtl::TComponent* owner) : Base(owner) {}
  void BeforeDestruction() override {
    UnregisterLanguageChanged(Method(), this);
    Base::BeforeDestruction();
  }

 protected:
  virtual void ApplyTexts() = 0;
  void LanguageChanged() override { ApplyTexts(); }
  void AfterCreate() override { RegisterLanguageChanged(Method(), this); }

 private:
  void XuLanguageChanged(rtl::TComponent*) { ApplyTexts(); }
  TXLanguageChangedMethod Method() {
    return TXLanguageChangedMethod::Of<&TXuCommandFrame::XuLanguageChanged>(this);
  }
};

// OK (1), Cancel (2, cancel).
class TXCmdOKCancel : public TXuCommandFrame<vl::TXCmd2ButtonFrame> {
  RTL_CLASS(TXCmdOKCancel, vl::TXCmd2ButtonFrame)
 public:
  explicit TXCmdOKCancel(rtl::TComponent* owner) : TXuCommandFrame(owner) {}

 protected:
  void ApplyTexts() override;
};

// Delete (6), Cancel (7, cancel): the callers proceed only on 6.
class TXCmdDeleteCancel : public TXuCommandFrame<vl::TXCmd2ButtonFrame> {
  RTL_CLASS(TXCmdDeleteCancel, vl::TXCmd2ButtonFrame)
 public:
  explicit TXCmdDeleteCancel(rtl::TComponent* owner) : TXuCommandFrame(owner) {}

 protected:
  void ApplyTexts() override;
};

// Rename (1), Overwrite (4), Cancel (2, cancel).
class TXCmdRenameOverwriteCancel : public TXuCommandFrame<vl::TXCmd3ButtonFrame> {
  RTL_CLASS(TXCmdRenameOverwriteCancel, vl::TXCmd3ButtonFrame)
 public:
  explicit TXCmdRenameOverwriteCancel(rtl::TComponent* owner) : TXuCommandFrame(owner) {}

 protected:
  void ApplyTexts() override;
};

}  // namespace xu

namespace xu {

// OK (1) alone, captioned from the uninstaller's language: the framework's OK frame reads the clock's.
class TXuCmdOK : public TXuCommandFrame<vl::TXCmdOK> {
  RTL_CLASS(TXuCmdOK, vl::TXCmdOK)
 public:
  explicit TXuCmdOK(rtl::TComponent* owner) : TXuCommandFrame(owner) {}

 protected:
  void ApplyTexts() override;
};

void RegisterCommandFrameClasses();

}  // namespace xu
