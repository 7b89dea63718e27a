/*
 * Builds the about box and fits it to what it has to show. The dialog supplies the options and the
 * form; the form makes its button bar in the constructor and its product frame in InitForm.
 * PutOptions then fills the frame with the icon and the lines and takes the box's height from the
 * filled frame, so InitForm has to run first. Apart from the 48-pixel icon, sizes are written for
 * 96 dpi and scaled by ScaleByDpi or by the frame's own scaling. The Close button ends the box
 * through its modal result.
 */
#include "framework/dialogs/about.h"

#include <algorithm>

#include "framework/core/app.h"
#include "framework/core/language.h"
#include "framework/visual/buttons.h"
#include "framework/visual/imagecontrols.h"
#include "framework/visual/panels.h"
#include "framework/visual/skindata.h"
#include "framework/visual/skins.h"
#include "framework/visual/windowutils.h"

namespace vl {

namespace {

// The bar of the box's buttons. Its buttons keep margins round them where they are aligned: the close button
// at the right, the update button in the room left of it.
class TXAboutActionPanel : public TXPanel {
 public:
  explicit TXAboutActionPanel(rtl::TComponent* owner) : TXPanel(owner) {}
  // Both buttons are borrowed and may stay null; AlignControls skips a null or hidden one.
  ui::TControl* FillButton = nullptr;
  ui::TControl* RightButton = nullptr;
  // Margins at 96 dpi: left, top, right, bottom.
  ui::TRect FillMargins{6, 3, 0, 6};
  ui::TRect RightMargins{6, 3, 6, 6};

 protected:
  // Does not call the base, so the buttons' Align values do not place them. The right button keeps
  // its width and takes its room first; the fill button gets the rest, or the whole bar when the
  // right one is hidden. At 96 dpi, in a client area of 360 x 32, a 75 wide right button gives
  // right = 360 - 75 - 12 = 273 and sits at 279..354, while the fill button runs from 6 to 273.
  // Both are 32 - 3 - 6 = 23 high.
  void AlignControls(ui::TControl*, ui::TRect& rect) override {
    AdjustClientRect(rect);
    auto place = [&](ui::TControl* c, const ui::TRect& m, int left, int width) {
      c->SetBounds(left + ScaleByDpi(m.Left), rect.Top + ScaleByDpi(m.Top), width,
                   std::max(0, rect.Height() - ScaleByDpi(m.Top) - ScaleByDpi(m.Bottom)));
    };
    int right = rect.Right;
    if (RightButton && RightButton->Visible()) {
      const int width = RightButton->Width();
      right -= width + ScaleByDpi(RightMargins.Left) + ScaleByDpi(RightMargins.Right);
      place(RightButton, RightMargins, right, width);
    }
    if (FillButton && FillButton->Visible())
      place(FillButton, FillMargins, rect.Left,
            std::max(0, right - rect.Left - ScaleByDpi(FillMargins.Left) - ScaleByDpi(FillMargins.Right)));
  }
};

}  // namespace

// ---- Options ---------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXCustomAboutProductOptions) {}
RTL_DEFINE_CLASS(TXAboutProductOptions) {}
RTL_DEFINE_CLASS(TXAboutDialogOptions) {}

TXImageObject* TXAboutProductOptions::GetIcon() {
  TXImageCollection* images = GetApplicationImages();
  // The count is tested here because the last line takes item 0 without asking.
  if (!images || images->Count() == 0) return nullptr;
  if (ScreenPixelsPerInch() > ui::kLogicalDpi)
    if (TXImageItem* large = images->FindByName(u"Application48")) return large->Data();
  return images->GetItem(0)->Data();
}

TXAboutDialogOptions::TXAboutDialogOptions(rtl::TComponent* owner)
    : TXDialogData(owner), productOptions_(rtl::New<TXAboutProductOptions>(this)) {}

// ---- Product frame ---------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXAboutProductFrm) {
  b.Implements<IXComposable>();
  b.Implements<IXOptionsReceiver>();
}

TXAboutProductFrm::TXAboutProductFrm(rtl::TComponent* owner) : TXCustomFrame(owner) {
  SetName(u"XAboutProductFrm");
  // Runs this class's own SetBounds, which already has the minimum height of 80 from the member
  // initializer.
  SetBounds(0, 0, 360, 80);
  GroupBox1 = rtl::New<TXGroupBox>(this);
  GroupBox1->SetName(u"GroupBox1");
  GroupBox1->SetCaption(u"");
  GroupBox1->SetParent(this);
  GroupBox1->SetFrameStyle(xfsGroupBox);
  GroupBox1->SetTransparent(false);
  GroupBox1->SetAlign(ui::alClient);
  ProgramIcon = rtl::New<TXContainedImage>(this);
  ProgramIcon->SetName(u"ProgramIcon");
  ProgramIcon->SetParent(GroupBox1);
  // Plain 96 dpi numbers, like the frame's own size: TXAboutFrm::InitForm calls ScaleToScreen
  // afterwards.
  ProgramIcon->SetBounds(12, 20, 32, 32);
  ProgramIcon->SetPosition(ipDefault);
  ProgramIcon->SetResample(false);
  ProgramIcon->SetBevelStyle(ui::bvNone);
  ProgramIcon->SetImageBevelStyle(ui::bvNone);
  ProgramIcon->SetBgColor(ui::clBtnFace);
  ProductComposer = rtl::New<TXComposer>(this);
  ProductComposer->SetName(u"ProductComposer");
}

void TXAboutProductFrm::InitFrame() {
  TXCustomFrame::InitFrame();
  // The lines start at 66, clear of the icon, which ends at 12 + 32 = 44 at 96 dpi.
  ProductComposer->Start(GroupBox1, ui::Point(ScaleByDpi(66), ScaleByDpi(15)), 1);
}

// Null, or options of another class, take the picture away instead of keeping the previous one.
void TXAboutProductFrm::PutOptions(rtl::TObject* options) {
  auto* product = dynamic_cast<TXCustomAboutProductOptions*>(options);
  ProgramIcon->SetImage(product ? product->GetIcon() : nullptr);
}

// A height that is too small is raised silently (50 becomes 80 at 96 dpi), so code that stacks the
// frame has to read Height() back, as TXAboutFrm::PutOptions does.
void TXAboutProductFrm::SetBounds(int left, int top, int width, int height) {
  TXCustomFrame::SetBounds(left, top, width, std::max(height, minHeight_));
}

// The minimum and the padding are scaled before the base runs, so a SetBounds made during the
// scaling meets the new minimum. With m = 144 and d = 96 the minimum goes from 80 to 120 and the
// left padding from 6 to 9. A d of 0 leaves both as they are.
void TXAboutProductFrm::ChangeScale(int m, int d) {
  if (m != d && d != 0) {
    minHeight_ = ui::MulDiv(minHeight_, m, d);
    padding_ = ui::Rect(ui::MulDiv(padding_.Left, m, d), ui::MulDiv(padding_.Top, m, d),
                        ui::MulDiv(padding_.Right, m, d), ui::MulDiv(padding_.Bottom, m, d));
  }
  TXCustomFrame::ChangeScale(m, d);
}

// Takes the padding off what the base leaves: 0, 0, 360, 80 becomes 6, 6, 354, 77 at 96 dpi.
void TXAboutProductFrm::AdjustClientRect(ui::TRect& rect) {
  TXCustomFrame::AdjustClientRect(rect);
  rect.Left += padding_.Left;
  rect.Top += padding_.Top;
  rect.Right -= padding_.Right;
  rect.Bottom -= padding_.Bottom;
}

// ---- Form ------------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXAboutFrm) {
  b.Implements<IXOptionsReceiver>();
  b.Implements<IXDataExchanger>();
}

TXAboutFrm::TXAboutFrm(rtl::TComponent* owner) : TXCustomForm(owner) {
  SetName(u"XAboutFrm");
  SetBorderStyle(ui::bsDialog);
  SetPosition(ui::poScreenCenter);
  // The height is provisional; PutOptions replaces it once the product lines are in.
  SetClientSize(ScaleByDpi(360), ScaleByDpi(300));

  // Also kept under its own type, because the ActionPanel field is a plain TXPanel and does not
  // show the two button pointers.
  auto* panel = rtl::New<TXAboutActionPanel>(this);
  ActionPanel = panel;
  ActionPanel->SetName(u"ActionPanel");
  ActionPanel->SetParent(this);
  ActionPanel->SetShowCaption(false);
  ActionPanel->SetCaption(u"");
  ActionPanel->SetBevelOuter(ui::bvNone);
  ActionPanel->SetHeight(ScaleByDpi(32));
  ActionPanel->SetAlign(ui::alBottom);

  UpdatesBtn = rtl::New<TXButton>(this);
  UpdatesBtn->SetName(u"UpdatesBtn");
  UpdatesBtn->SetCaption(u"Check for Updates");
  UpdatesBtn->OnClick = [this](rtl::TObject* sender) { UpdatesBtnClick(sender); };
  CloseBtn = rtl::New<TXButton>(this);
  CloseBtn->SetName(u"CloseBtn");
  CloseBtn->SetCaption(u"Close");
  CloseBtn->SetWidth(ScaleByDpi(75));
  CloseBtn->SetCancel(true);
  CloseBtn->SetModalResult(ui::mrOk);
  // Set before the buttons get their parent, so an alignment set off by SetParent or SetAlign
  // already finds them.
  panel->FillButton = UpdatesBtn;
  panel->RightButton = CloseBtn;
  CloseBtn->SetParent(ActionPanel);
  CloseBtn->SetAlign(ui::alRight);
  CloseBtn->SetTabOrder(0);
  UpdatesBtn->SetParent(ActionPanel);
  UpdatesBtn->SetAlign(ui::alClient);
  UpdatesBtn->SetTabOrder(1);
}

void TXAboutFrm::InitForm() {
  TXCustomForm::InitForm();
  SetPosition(ui::poScreenCenter);
  // The frame does not exist before this point, and PutOptions uses it without a null test.
  ProductFrame = rtl::New<TXAboutProductFrm>(this);
  ProductFrame->SetParent(this);
  ProductFrame->ScaleToScreen();
  // Has to follow ScaleToScreen, whose result it overrides: at 192 dpi a scaled 32 would be 64,
  // but the icon stays 48 x 48. The condition is the one under which GetIcon prefers the
  // "Application48" picture.
  if (ScreenPixelsPerInch() > ui::kLogicalDpi)
    ProductFrame->ProgramIcon->SetBounds(ProductFrame->ProgramIcon->Left(), ProductFrame->ProgramIcon->Top(),
                                         48, 48);
}

void TXAboutFrm::LanguageChanged() {
  TXCustomForm::LanguageChanged();
  const TXLg& lg = CurrentLg();
  // From here on the texts of the current language replace the English captions set in the
  // constructor.
  SetCaption(lg.GetText(kTxtAboutCaption));
  UpdatesBtn->SetCaption(lg.GetText(kTxtCheckForUpdates));
  CloseBtn->SetCaption(lg.GetText(kTxtAboutClose));
}

void ComposeDefaultProductLines(IXComposer* composer) {
  // Without an application object the title is empty, and the version line still follows.
  const String title = ui::Application() ? ui::Application()->Title() : String();
  composer->Restart();
  composer->Add(ComposableLabel(title, SkinFontBold10()));
  composer->NewLine(ScaleByDpi(15));
  composer->NewLine(ScaleByDpi(1));
  composer->Add(
      ComposableLabel(CurrentLg().GetText(kTxtVersionLabel) + u": " + VLApp().GetVersion(), SkinFontSmall()));
  composer->NewLine(ScaleByDpi(20));
  composer->NewLine(ScaleByDpi(20));
  // Comes last, when all lines are in: PutOptions reads the frame's height right after this and
  // sizes the box from it.
  composer->FitParentHeight();
}

void TXAboutFrm::PutOptions(rtl::TObject* options) {
  auto* about = dynamic_cast<TXAboutDialogOptions*>(options);
  // Options of another class leave the form as it is.
  if (!about) return;
  // The width is settled before the lines are composed; the height can only be known after them.
  SetClientSize(ScaleByDpi(360), ClientHeight());
  ProductFrame->PutOptions(about->ProductOptions());
  if (about->ProductLines)
    about->ProductLines(ProductFrame->GetComposer());
  else
    ComposeDefaultProductLines(ProductFrame->GetComposer());
  ProductFrame->SetAlign(ui::alTop);
  const int height = ProductFrame->Height() + ActionPanel->Height();
  SetClientSize(ClientWidth(), height);
  // Corrects the outer height by whatever SetClientSize missed: with 152 wanted, a client height
  // of 148 and an outer height of 180, the form is set to 184.
  if (ClientHeight() != height) SetHeight(Height() + height - ClientHeight());
  UpdatesBtn->SetVisible(about->ShowUpdates);
}

void TXAboutFrm::UpdatesBtnClick(rtl::TObject*) {
  // For the application to answer; the box stays open.
  AppEngine()->Post(MakeNotification<TXActionAspect>(nullptr, xacCheckForUpdates, 0).Get());
}

// ---- Dialog ----------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXAboutDialog) {}

void TXAboutDialog::Init() {
  // The dialog owns both objects as components. The data is a bare TXDialogData because the form's
  // PutData and GetData exchange nothing.
  SetOptions(rtl::New<TXAboutDialogOptions>(this));
  SetData(rtl::New<TXDialogData>(this));
}

// The form gets no owner component, so its lifetime rests with the dialog that receives it in
// SetForm.
void TXAboutDialog::CreateForm() { SetForm(rtl::New<TXAboutFrm>(nullptr)); }

void RegisterAboutClasses() {
  rtl::RegisterClasses({&TXCustomAboutProductOptions::StaticClass(), &TXAboutProductOptions::StaticClass(),
                        &TXAboutDialogOptions::StaticClass(), &TXAboutProductFrm::StaticClass(),
                        &TXAboutFrm::StaticClass(), &TXAboutDialog::StaticClass()});
}

}  // namespace vl
