// The older skin layer: skins as named bags of skin-data components, which can paint a window's non-client
// area, answer its hit test and give it a window region; skin components that link to skin data by name;
// the state images that skinned controls pick by state; the colour records; and the ten shared fonts.
#pragma once

#include <array>
#include <cstdint>

#include "framework/core/classes.h"
#include "framework/core/collections.h"
#include "framework/visual/images.h"
#include "platform/ui/graphics/region.h"
#include "platform/ui/widgets/controls.h"

namespace ui {
class TCustomForm;
}

namespace vl {

// ---- State images ----------------------------------------------------------------------------------------

// The bits of a control's state byte (bit 3 is not used).
constexpr uint8_t xsbDisabled = 0x01, xsbDisabled2 = 0x02, xsbHot = 0x04, xsbOn = 0x10, xsbMixed = 0x20,
                  xsbPressed = 0x40, xsbFocused = 0x80;

// Slots 1 to 12 (stored at 0 to 11): indices into an image collection.
using TXStateImages = std::array<int32_t, 12>;

// The slot, 1 to 12, of a state byte.
int StateImageSlot(uint8_t stateBits);
// 1 when not enabled, else 2 when active, else 3.
int ButtonStateNumber(bool enabled, bool active);
// Each slot takes the item named its prefix + the base name (any case), else its fallback.
void ResolveStateImages(TXImageCollection* images, StringView baseName, TXStateImages& table);
// The base name is what follows the first "_" of item 0's name. Without items every slot is 0.
void ResolveStateImagesAuto(TXImageCollection* images, TXStateImages& table);

// ---- Skin data -------------------------------------------------------------------------------------------

RTL_ENUM(TXPaintType, uint8_t, ptWindows, ptSkin, ptImage, ptImageText)

// The message broadcast to a control's children when skins changed (WM_APP+100).
constexpr ui::UINT XM_SKINSCHANGED = ui::WM_APP + 100;

// A rounded rectangle as the platform's round-rect region makes it: the right and bottom edges of r lie
// outside, the corners are quarters of an ellipse w wide and h high.
ui::TRegion RoundRectRegion(const ui::TRect& r, int w, int h);

class TXSkinData : public rtl::TComponent {
  RTL_CLASS(TXSkinData, rtl::TComponent)
 public:
  explicit TXSkinData(rtl::TComponent* owner) : rtl::TComponent(owner) {}
  TXPaintType PaintType() const { return paintType_; }
  void SetPaintType(TXPaintType value) { paintType_ = value; }

  virtual void AdjustClientRect(ui::TControl* control, ui::TRect& rect) {}
  // Draws the window's frame on a canvas of the whole window.
  virtual void PaintNonClient(ui::TControl* control, ui::TCanvas& canvas) {}
  // The hit-test code of a point in window coordinates.
  virtual ui::LRESULT HitTest(ui::TControl* control, ui::TPoint point) { return ui::HTCLIENT; }
  // When wanted, a rounded rectangle over the control's bounds (right and bottom edges included), corners
  // of 3 pixels scaled to the screen; otherwise no region (false).
  virtual bool CreateRegion(ui::TControl* control, bool wanted, ui::TRegion& region);

  // Paints the non-client area of the window on a canvas of the whole window, leaving its client area as it
  // is.
  void PaintNonClientArea(ui::TWinControl* control, ui::TCanvas& windowCanvas);
  // Answers a WM_NCHITTEST (a screen point in lParam) with HitTest at that point of the window.
  void NCHitTest(ui::TWinControl* control, ui::TMessage& message);

 private:
  TXPaintType paintType_ = ptSkin;
};

using TXSkinDataList = TXComponentList<TXSkinData>;

// The image boxes of a skin.
class TXSkinImagesBox : public TXImagesBox {
  RTL_CLASS(TXSkinImagesBox, TXImagesBox)
 public:
  explicit TXSkinImagesBox(rtl::TComponent* owner) : TXImagesBox(owner) {}
};

using TXSkinImagesList = TXComponentList<TXSkinImagesBox>;

// The skin of the skin-data layer; the style skins have their own (skins::TXSkin).
namespace xskin {
class TXSkin : public rtl::TComponent {
  RTL_CLASS(TXSkin, rtl::TComponent)
 public:
  explicit TXSkin(rtl::TComponent* owner);
  ~TXSkin() override;
  void BeforeDestruction() override;

  bool Destroying() const { return destroying_; }
  TXSkinDataList* SkinDatas() const { return skinDatas_.get(); }
  TXSkinImagesList* SkinImages() const { return skinImages_.get(); }
  const String& SkinName() const { return skinName_; }
  void SetSkinName(const String& value) { skinName_ = value; }

 private:
  bool destroying_ = false;
  rtl::Owned<TXSkinDataList> skinDatas_;
  rtl::Owned<TXSkinImagesList> skinImages_;
  String skinName_;
};
}  // namespace xskin

using TXSkinList = TXComponentList<xskin::TXSkin>;

// The process-wide skin list with the default skin "xAppSkin", made on first use.
TXSkinList* SkinList();
xskin::TXSkin* DefaultSkin();
void FinalizeSkinList();

// The first skin named Name (case and all), else the default skin; never null.
xskin::TXSkin* FindSkin(StringView name);
// The first skin data of the skin named Name (case and all) that is of the class or a descendant; else null.
TXSkinData* FindSkinData(xskin::TXSkin* skin, StringView name, TClass cls);
// The skin of a form's style; installed by the skinned form layer, null until then or for other forms.
using TXFormSkinResolver = xskin::TXSkin* (*)(ui::TCustomForm* form);
void SetFormSkinResolver(TXFormSkinResolver resolver);
// FindSkinData in the skin of the form up the owner chain, or up the parent chain.
TXSkinData* FindOwnerFormSkinData(rtl::TComponent* component, StringView name, TClass cls);
TXSkinData* FindParentFormSkinData(ui::TControl* control, StringView name, TClass cls);

// A component that links to skin data by name.
class TXSkinComponent : public rtl::TComponent {
  RTL_CLASS(TXSkinComponent, rtl::TComponent)
 public:
  explicit TXSkinComponent(rtl::TComponent* owner) : rtl::TComponent(owner) {}
  const String& SkinDataName() const { return skinDataName_; }
  // Acts only on a different name (case and all): stores it, then UpdateSkinData.
  void SetSkinDataName(const String& value);
  TXSkinData* SkinData() const { return skinData_; }

  // Links again by name; nothing in the base.
  virtual void UpdateSkinData() {}

 protected:
  // A new link, or a lost one; nothing in the base.
  virtual void SkinDataChanged() {}
  // For descendants, after they store a new link: watch it and, unless going, SkinDataChanged.
  void AttachSkinData();
  void SetSkinDataLink(TXSkinData* value) { skinData_ = value; }
  void Notification(rtl::TComponent* component, rtl::TOperation operation) override;

 private:
  String skinDataName_;
  TXSkinData* skinData_ = nullptr;
};

// On a form: UpdateSkinData of every skin component it owns, in order. Then, form or not, XM_SKINSCHANGED
// to each child control.
void ApplySkins(ui::TControl* control);

// ---- Colour records --------------------------------------------------------------------------------------

class TXActiveColorData : public TXPersistent {
  RTL_CLASS(TXActiveColorData, TXPersistent)
 public:
  TXActiveColorData() = default;
  ui::TColor colOff() const { return colOff_; }
  void SetcolOff(ui::TColor value) { colOff_ = value; }
  ui::TColor colOn() const { return colOn_; }
  void SetcolOn(ui::TColor value) { colOn_ = value; }
  void Clear() override;

 protected:
  bool DoAssign(rtl::TPersistent* source) override;

 private:
  ui::TColor colOff_ = ui::clBtnFace;
  ui::TColor colOn_ = ui::clBtnFace;
};

class TXFormColorData : public TXActiveColorData {
  RTL_CLASS(TXFormColorData, TXActiveColorData)
 public:
  TXFormColorData() = default;
  uint8_t Alpha() const { return alpha_; }
  void SetAlpha(uint8_t value) { alpha_ = value; }
  void Clear() override;

 protected:
  bool DoAssign(rtl::TPersistent* source) override;

 private:
  uint8_t alpha_ = 255;
};

// ---- Shared fonts ----------------------------------------------------------------------------------------

// What the system says of its fonts: the message and caption fonts, and the two facts the caption
// alternative depends on.
struct TXSystemFonts {
  bool MetricsRead = false;  // false: every font takes the default font's settings
  const ui::TFont* MessageFont = nullptr;
  const ui::TFont* CaptionFont = nullptr;
  bool Windows6OrLater = false;
  bool HasCalibri = false;
};
// The system's fonts on this platform: "Segoe UI" at 9 points for both, no "Calibri".
TXSystemFonts SystemFonts();

// Makes the ten fonts from the system's (once; later calls keep them), or from the given facts.
void InitializeSkinFonts();
void InitializeSkinFonts(const TXSystemFonts& system);
void FinalizeSkinFonts();

ui::TFont* SkinFontDefault();
ui::TFont* SkinFontSmall();
ui::TFont* SkinFont10();
ui::TFont* SkinFontBold();
ui::TFont* SkinFontBold10();
ui::TFont* SkinFontLarge();
ui::TFont* SkinFontLink();
ui::TFont* SkinFontLinkHot();
ui::TFont* SkinFontCaption();
ui::TFont* SkinFontCaptionAlt();

void RegisterSkinDataClasses();

}  // namespace vl
