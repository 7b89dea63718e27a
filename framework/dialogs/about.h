// The about box: the program's icon and its product lines (by default its title and version) in a group box,
// with a "Check for Updates" button and a "Close" button. The update button announces action -210 to the
// application, which decides what checking for updates means; the box stays open.
#pragma once

#include <cstdint>
#include <functional>

#include "framework/dialogs/formdialogs.h"
#include "framework/visual/composer.h"
#include "framework/visual/visualforms.h"

namespace vl {

class TXButton;
class TXContainedImage;
class TXGroupBox;
class TXImageObject;
class TXPanel;

// What the update button announces to the application.
constexpr int32_t xacCheckForUpdates = -210;

// Texts of the box: its caption, the two buttons and the version label of the default lines.
constexpr uint32_t kTxtAboutCaption = 0x81008CFE;
constexpr uint32_t kTxtCheckForUpdates = 0x8100F955;
constexpr uint32_t kTxtAboutClose = 0x8100CAD2;
constexpr uint32_t kTxtVersionLabel = 0x8100117B;

// A control that lays its content out through a composer.
struct IXComposable : public virtual IInterface {
  RTL_INTERFACE(IXComposable, "{E26116E1-7959-45C3-8C90-C678AC7056E7}")
  virtual IXComposer* GetComposer() = 0;
};

// The product part of the options: what supplies the icon.
class TXCustomAboutProductOptions : public TXDialogData {
  RTL_CLASS(TXCustomAboutProductOptions, TXDialogData)
 public:
  explicit TXCustomAboutProductOptions(rtl::TComponent* owner) : TXDialogData(owner) {}
  // The picture the box shows; null for none.
  virtual TXImageObject* GetIcon() { return nullptr; }
};

// The icon from the skin's application pictures: "Application48" on a screen above 96 dpi when the skin has
// it, else the first picture.
class TXAboutProductOptions : public TXCustomAboutProductOptions {
  RTL_CLASS(TXAboutProductOptions, TXCustomAboutProductOptions)
 public:
  explicit TXAboutProductOptions(rtl::TComponent* owner) : TXCustomAboutProductOptions(owner) {}
  TXImageObject* GetIcon() override;
};

// Fills the product frame's composer with the program's own lines.
using TXProductLinesProc = std::function<void(IXComposer* composer)>;

// What the program tells the box.
class TXAboutDialogOptions : public TXDialogData {
  RTL_CLASS(TXAboutDialogOptions, TXDialogData)
 public:
  explicit TXAboutDialogOptions(rtl::TComponent* owner);
  bool ShowUpdates = false;
  TXAboutProductOptions* ProductOptions() const { return productOptions_; }
  // Empty: the application's title and version.
  TXProductLinesProc ProductLines;

 private:
  TXAboutProductOptions* productOptions_;  // a component of the options
};

// The frame with the icon and the product lines, inside a group box.
class TXAboutProductFrm : public TXCustomFrame,
                          public virtual IXComposable,
                          public virtual IXOptionsReceiver {
  RTL_CLASS(TXAboutProductFrm, TXCustomFrame)
 public:
  explicit TXAboutProductFrm(rtl::TComponent* owner);

  TXGroupBox* GroupBox1 = nullptr;
  TXContainedImage* ProgramIcon = nullptr;
  TXComposer* ProductComposer = nullptr;

  IXComposer* GetComposer() override { return ProductComposer; }
  // Takes the icon of product options (a TXCustomAboutProductOptions).
  void PutOptions(rtl::TObject* options) override;
  // Never lower than the minimum height.
  void SetBounds(int left, int top, int width, int height) override;
  void ChangeScale(int m, int d) override;
  int MinHeight() const { return minHeight_; }

 protected:
  void InitFrame() override;
  // The inner margins: 6 left, top and right, 3 at the bottom.
  void AdjustClientRect(ui::TRect& rect) override;

 private:
  int minHeight_ = 80;
  ui::TRect padding_{6, 6, 6, 3};
};

class TXAboutFrm : public TXCustomForm, public virtual IXOptionsReceiver, public virtual IXDataExchanger {
  RTL_CLASS(TXAboutFrm, TXCustomForm)
 public:
  explicit TXAboutFrm(rtl::TComponent* owner);

  TXPanel* ActionPanel = nullptr;
  TXButton* UpdatesBtn = nullptr;
  TXButton* CloseBtn = nullptr;
  TXAboutProductFrm* ProductFrame = nullptr;

  // Sizes the box to the product lines of the about options (a TXAboutDialogOptions).
  void PutOptions(rtl::TObject* options) override;
  void PutData(rtl::TObject*) override {}
  void GetData(rtl::TObject*) override {}
  void UpdatesBtnClick(rtl::TObject* sender);

 protected:
  void InitForm() override;
  void LanguageChanged() override;
};

// The about box: a dynamic dialog whose form lives while it is shown. Execute gives 1 for Close (or Escape)
// and 2 when the box is closed from its window menu.
class TXAboutDialog : public TXFormDialog<TXAboutDialogOptions, TXDialogData, TXAboutFrm> {
  RTL_CLASS(TXAboutDialog, TXFormDialogBase)
 public:
  explicit TXAboutDialog(rtl::TComponent* owner) : TXFormDialog(owner) {}

 protected:
  void Init() override;
  void CreateForm() override;
};

// The default product lines: the title in bold 10-point type, then the version line in the small font.
void ComposeDefaultProductLines(IXComposer* composer);

void RegisterAboutClasses();

}  // namespace vl
