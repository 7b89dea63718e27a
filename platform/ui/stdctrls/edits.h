// Edits and memos of the class library over Qt's line and plain-text edits. Every property lives in the
// control, so an edit is read and written without a window; the window's widget shows it and reports the
// user's typing back. Positions and lengths count UTF-16 units of Text, a memo's line breaks as CR LF.
#pragma once

#include "platform/rtl/objects.h"
#include "platform/ui/widgets/controls.h"

namespace ui {

class TCustomEdit : public TWinControl {
  RTL_CLASS(TCustomEdit, TWinControl)

 public:
  explicit TCustomEdit(rtl::TComponent* owner);
  ~TCustomEdit() override;

  // The most characters the user may type; 0 for no limit. Text set by the program is kept whole while the
  // control has no window; a window's widget cuts it to the limit.
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int value);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value);
  // Selects the whole text when the focus arrives other than by a mouse click (single-line edits).
  bool AutoSelect() const { return autoSelect_; }
  void SetAutoSelect(bool value) { autoSelect_ = value; }

  int SelStart() const;
  void SetSelStart(int value);
  int SelLength() const;
  void SetSelLength(int value);
  rtl::String SelText() const;
  // Replaces the selection (types the text at the caret when nothing is selected).
  void SetSelText(const rtl::String& value);
  void SelectAll();
  void Clear() { SetText({}); }

  // Fires on every change of Text, the user's and the program's.
  TNotifyEvent OnChange;

 protected:
  virtual void Change();
  LRESULT DialogCode() const override { return DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL; }
  QWidget* CreateNativeWidget() override;
  void CreateWnd() override;
  void TextChanged() override;
  void FontChanged() override;
  void ColorChanged() override;
  void DoEnter() override;
  virtual bool MultiLine() const { return false; }

  // The widget's side, in the positions of Text: made in CreateNativeWidget, read and written only while the
  // widget exists (the text while HoldsText says so: a control that keeps its content in a document of its
  // own has it without a window too).
  virtual bool HoldsText() const { return NativeWidget() != nullptr; }
  virtual rtl::String NativeText() const;
  virtual void SetNativeText(const rtl::String& value);
  virtual void GetNativeSelection(int& start, int& length) const;
  virtual void SetNativeSelection(int start, int length);
  virtual void ReplaceNativeSelection(const rtl::String& value);
  virtual void ApplyNativeOptions();
  // The widget's text changed: Text follows it, then OnChange.
  void NativeTextChanged();

 private:
  void Select(int start, int length);

  int maxLength_ = 0;
  bool readOnly_ = false;
  bool autoSelect_ = true;
  // The selection while there is no window.
  int selStart_ = 0;
  int selLength_ = 0;
};

// A single-line edit.
class TEdit : public TCustomEdit {
  RTL_CLASS(TEdit, TCustomEdit)

 public:
  explicit TEdit(rtl::TComponent* owner) : TCustomEdit(owner) {}

  // The character shown in place of each typed one; 0 shows the text.
  char16_t PasswordChar() const { return passwordChar_; }
  void SetPasswordChar(char16_t value);

 protected:
  void ApplyNativeOptions() override;

 private:
  char16_t passwordChar_ = 0;
};

RTL_ENUM(TScrollStyle, uint8_t, ssNone, ssHorizontal, ssVertical, ssBoth)

class TCustomMemo;

// A memo's lines: they read and write the memo's text (CR LF between lines, a last empty line not counted).
class TMemoStrings : public rtl::TStrings {
  RTL_CLASS(TMemoStrings, rtl::TStrings)

 public:
  explicit TMemoStrings(TCustomMemo* memo) : memo_(memo) {}

  int Count() const override;
  rtl::String Get(int index) const override;
  void Put(int index, const rtl::String& s) override;
  rtl::TObject* GetObject(int) const override { return nullptr; }
  void PutObject(int, rtl::TObject*) override {}
  void Insert(int index, const rtl::String& s) override;
  void Delete(int index) override;
  void Clear() override;
  void SetText(rtl::StringView text) override;

 private:
  std::vector<rtl::String> Lines() const;
  void SetLines(const std::vector<rtl::String>& lines);
  TCustomMemo* memo_;
};

// A multi-line edit.
class TCustomMemo : public TCustomEdit {
  RTL_CLASS(TCustomMemo, TCustomEdit)

 public:
  explicit TCustomMemo(rtl::TComponent* owner);
  ~TCustomMemo() override;

  TMemoStrings* Lines() const { return lines_.get(); }
  void SetLines(rtl::TStrings* value);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool value);
  TScrollStyle ScrollBars() const { return scrollBars_; }
  void SetScrollBars(TScrollStyle value);
  // Enter types a line break (else it is left to the form: the default button); Tab types a tab (else it
  // moves the focus).
  bool WantReturns() const { return wantReturns_; }
  void SetWantReturns(bool value) { wantReturns_ = value; }
  bool WantTabs() const { return wantTabs_; }
  void SetWantTabs(bool value) { wantTabs_ = value; }

 protected:
  LRESULT DialogCode() const override;
  QWidget* CreateNativeWidget() override;
  void KeyPress(char16_t& key) override;
  bool MultiLine() const override { return true; }
  rtl::String NativeText() const override;
  void SetNativeText(const rtl::String& value) override;
  void GetNativeSelection(int& start, int& length) const override;
  void SetNativeSelection(int start, int length) override;
  void ReplaceNativeSelection(const rtl::String& value) override;
  void ApplyNativeOptions() override;

 private:
  rtl::Owned<TMemoStrings> lines_;
  bool wordWrap_ = true;
  TScrollStyle scrollBars_ = ssNone;
  bool wantReturns_ = true;
  bool wantTabs_ = false;
};

class TMemo : public TCustomMemo {
  RTL_CLASS(TMemo, TCustomMemo)

 public:
  explicit TMemo(rtl::TComponent* owner) : TCustomMemo(owner) {}
};

}  // namespace ui
