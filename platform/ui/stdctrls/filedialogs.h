// The open and save dialogs on Qt's file dialog. Execute shows the dialog modally and answers false when
// the user cancels; the dialog itself is replaceable (a runner), so that programs can be driven without one.
#pragma once

#include <functional>

#include "platform/ui/widgets/controls.h"

namespace ui {

RTL_ENUM(TOpenOption, uint8_t, ofOverwritePrompt, ofHideReadOnly, ofPathMustExist, ofFileMustExist,
         ofEnableSizing)
RTL_SET(TOpenOptions, TOpenOption)

// What a file dialog asks and, once the user chose, the answer.
struct TFileDialogRequest {
  bool Save = false;
  rtl::String Title;
  rtl::String InitialDir;
  // Description and patterns of each filter ("*.txt;*.log").
  struct Filter {
    rtl::String Description;
    rtl::String Patterns;
  };
  std::vector<Filter> Filters;
  int FilterIndex = 1;  // 1 for the first filter
  rtl::String FileName;
  rtl::String DefaultExt;
  TOpenOptions Options;
  HWND Parent = 0;
};
// Shows the dialog: true with FileName (and FilterIndex) set when the user chose a file.
using TFileDialogRunner = std::function<bool(TFileDialogRequest& request)>;
// Replaces the dialog (empty: Qt's again); returns the one before.
TFileDialogRunner SetFileDialogRunner(TFileDialogRunner runner);

// The filter's "description|patterns|description|patterns" as pairs (a description without patterns is
// left out).
std::vector<TFileDialogRequest::Filter> ParseFileFilter(rtl::StringView filter);

class TOpenDialog : public rtl::TComponent {
  RTL_CLASS(TOpenDialog, rtl::TComponent)

 public:
  explicit TOpenDialog(rtl::TComponent* owner);
  ~TOpenDialog() override;

  const rtl::String& FileName() const { return fileName_; }
  void SetFileName(const rtl::String& value) { fileName_ = value; }
  const rtl::String& Filter() const { return filter_; }
  void SetFilter(const rtl::String& value) { filter_ = value; }
  int FilterIndex() const { return filterIndex_; }
  void SetFilterIndex(int value) { filterIndex_ = value; }
  const rtl::String& InitialDir() const { return initialDir_; }
  void SetInitialDir(const rtl::String& value) { initialDir_ = value; }
  // Added to a name typed without an extension (no dot).
  const rtl::String& DefaultExt() const { return defaultExt_; }
  void SetDefaultExt(const rtl::String& value) { defaultExt_ = value; }
  const rtl::String& Title() const { return title_; }
  void SetTitle(const rtl::String& value) { title_ = value; }
  TOpenOptions Options() const { return options_; }
  void SetOptions(TOpenOptions value) { options_ = value; }
  uint32_t OptionBits() const { return options_.Bits(); }
  void SetOptionBits(uint32_t bits) { options_ = TOpenOptions::FromBits(bits); }

  // Shows the dialog over the window (or the active one); true when the user chose a file.
  bool Execute() { return Execute(0); }
  virtual bool Execute(HWND parentWnd);

 protected:
  virtual bool IsSave() const { return false; }

 private:
  rtl::String fileName_;
  rtl::String filter_;
  int filterIndex_ = 1;
  rtl::String initialDir_;
  rtl::String defaultExt_;
  rtl::String title_;
  TOpenOptions options_ = ofHideReadOnly | ofEnableSizing;
};

class TSaveDialog : public TOpenDialog {
  RTL_CLASS(TSaveDialog, TOpenDialog)

 public:
  explicit TSaveDialog(rtl::TComponent* owner) : TOpenDialog(owner) {}

 protected:
  bool IsSave() const override { return true; }
};

}  // namespace ui
