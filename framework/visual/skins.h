// Style skins and the standard images. Every control and form of the library carries a control skin that
// names the style it is drawn in; names resolve through the one skin engine, whose only skin is the system
// style "Windows" (the programs have no style engine). The application-wide skin object keeps named image
// boxes and the five standard boxes, which the standard-images data module fills at start-up with our own
// message pictures (64 pixels, resampled to 48, 32 and 16) and the program icon.
#pragma once

#include <functional>
#include <utility>

#include "framework/core/engine.h"
#include "framework/visual/images.h"
#include "platform/ui/graphics/pictures.h"
#include "platform/ui/stdctrls/styles.h"
#include "platform/ui/widgets/controls.h"

namespace vl {

class TXSkinAspect : public TXChangedAspect {
  RTL_CLASS(TXSkinAspect, TXChangedAspect)
 public:
  TXSkinAspect() = default;
};

// A skin or a control's skin name changed.
class TXSkinChangedAspect : public TXSkinAspect {
  RTL_CLASS(TXSkinChangedAspect, TXSkinAspect)
 public:
  TXSkinChangedAspect() = default;
};

// The style skins' own skin class; the older skin of the skin-data layer is xskin::TXSkin.
namespace skins {
class TXSkin : public TXObservableComponent {
  RTL_CLASS(TXSkin, TXObservableComponent)
 public:
  explicit TXSkin(rtl::TComponent* owner) : TXObservableComponent(owner) {}
  const String& StyleName() const { return styleName_; }
  void SetStyleName(const String& value);
  const String& SkinName() const { return skinName_; }
  void SetSkinName(const String& value);

 protected:
  // UpdateStyle, then a skin-changed notification without sender, at once.
  void Changed();
  virtual void UpdateStyle() {}

 private:
  String styleName_;
  String skinName_;
};
}  // namespace skins

class TXStyleSkin : public skins::TXSkin {
  RTL_CLASS(TXStyleSkin, skins::TXSkin)
 public:
  explicit TXStyleSkin(rtl::TComponent* owner);
  // The style manager's style of StyleName, or the style active when the name was set; never null.
  ui::TCustomStyleServices* Style() const { return style_; }

 protected:
  void UpdateStyle() override;

 private:
  ui::TCustomStyleServices* style_;
};

using TXSkins = TXComponentList<TXStyleSkin>;

class TXVLSkinEngine : public TXInitializableObject {
  RTL_CLASS(TXVLSkinEngine, TXInitializableObject)
 public:
  TXVLSkinEngine() = default;
  ~TXVLSkinEngine() override;

  // The skins searched by name (not owned); the built-in one first.
  TXSkins* Skins() const { return skins_.get(); }
  TXStyleSkin* DefaultStyleSkin() const { return defaultStyleSkin_; }
  // The first skin whose SkinName is Name, case and all; the default for an empty or unknown name.
  TXStyleSkin* FindStyleSkin(StringView name) const;

 protected:
  void Init() override;

 private:
  rtl::Owned<TXSkins> skins_;
  rtl::Owned<TXSkins> ownedSkins_;  // owns its items; nothing is added to it
  rtl::Owned<TXStyleSkin> builtIn_;
  TXStyleSkin* defaultStyleSkin_ = nullptr;
};

// An observable contained in a control: the control is the sender of its notifications.
class TXControlObservable : public TXContainedObservable<ui::TControl> {
  RTL_CLASS(TXControlObservable, TXContainedObservable<ui::TControl>)
 public:
  // The engine is the IXEngine of the control's owner, else the application's.
  explicit TXControlObservable(ui::TControl* control);
};

class TXControlSkin : public TXControlObservable {
  RTL_CLASS(TXControlSkin, TXControlObservable)
 public:
  explicit TXControlSkin(ui::TControl* control);
  TXStyleSkin* StyleSkin() const { return styleSkin_; }
  const String& SkinName() const { return skinName_; }
  // Stores the name, resolves the style skin, tells the observers at once, makes a form take the style
  // (CM_STYLECHANGED, then CM_RECREATEWND) and invalidates the control; every step runs also when the name is
  // the same.
  void SetSkinName(const String& value);

 private:
  // Watches the skin, so that a skin freed while in force gives way to the default.
  void SetStyleSkin(TXStyleSkin* value);
  void StyleSkinDestroying(IXNotification* notification);

  TXStyleSkin* styleSkin_ = nullptr;
  String skinName_;
  TXSubscription styleSkinWatch_;
};

// The application-wide skin object: named image boxes and the five standard boxes, none ever null.
class TXVLSkin : public TXComponent {
  RTL_CLASS(TXVLSkin, TXComponent)
 public:
  explicit TXVLSkin(rtl::TComponent* owner);
  ~TXVLSkin() override;

  // Not owned; a freed box leaves the list.
  TXImagesBoxList* ImagesBoxes() const { return imagesBoxes_.get(); }
  TXImagesBox* ApplicationBox() const { return applicationBox_; }
  TXImagesBox* ErrorBox() const { return FilledBox(errorBox_); }
  TXImagesBox* InfoBox() const { return FilledBox(infoBox_); }
  TXImagesBox* QuestionBox() const { return FilledBox(questionBox_); }
  TXImagesBox* WarningBox() const { return FilledBox(warningBox_); }
  // Work that puts the pictures into the message boxes, run once when one of them is first asked for: most
  // runs of a program show no message, and drawing them would hold up its first window.
  void SetMessageBoxFiller(std::function<void()> fill) { messageBoxFiller_ = std::move(fill); }
  // Null stores the empty box.
  void SetApplicationBox(TXImagesBox* value) { SetBox(applicationBox_, value); }
  void SetErrorBox(TXImagesBox* value) { SetBox(errorBox_, value); }
  void SetInfoBox(TXImagesBox* value) { SetBox(infoBox_, value); }
  void SetQuestionBox(TXImagesBox* value) { SetBox(questionBox_, value); }
  void SetWarningBox(TXImagesBox* value) { SetBox(warningBox_, value); }
  // The box of that name (case and all), else the empty box.
  TXImagesBox* FindImagesBox(StringView name) const;

 protected:
  void Notification(rtl::TComponent* component, rtl::TOperation operation) override;

 private:
  void SetBox(TXImagesBox*& box, TXImagesBox* value);
  TXImagesBox* FilledBox(TXImagesBox* const& box) const {
    if (messageBoxFiller_) std::exchange(messageBoxFiller_, nullptr)();
    return box;
  }

  rtl::Owned<TXImagesBoxList> imagesBoxes_;
  TXImagesBox* applicationBox_ = nullptr;
  TXImagesBox* errorBox_ = nullptr;
  TXImagesBox* infoBox_ = nullptr;
  TXImagesBox* questionBox_ = nullptr;
  TXImagesBox* warningBox_ = nullptr;
  mutable std::function<void()> messageBoxFiller_;
};

// Loads an icon resource of the program at a size; null when it cannot.
using TXIconResourceLoader = std::function<rtl::Owned<ui::TIcon>(StringView name, int size)>;
// Puts a loader in place for the data module made next (empty restores the program's own resources).
void SetIconResourceLoader(TXIconResourceLoader loader);
// The program's own icon resources: "MAINICON" at any size from 1 to 256.
rtl::Owned<ui::TIcon> LoadIconResource(StringView name, int size);

// The standard-images data module: the message pictures at 64, 48, 32 and 16 pixels and the program icon.
class TxskWinData : public TXComponent {
  RTL_CLASS(TxskWinData, TXComponent)
 public:
  explicit TxskWinData(rtl::TComponent* owner);
  void AfterConstruction() override;

  TXImagesBox* InfoImages() const { return infoImages_; }
  TXImagesBox* QuestionImages() const { return questionImages_; }
  TXImagesBox* ErrorImages() const { return errorImages_; }
  TXImagesBox* WarningImages() const { return warningImages_; }
  TXImagesBox* AppImages() const { return appImages_; }

 protected:
  // Fills the application box and makes the boxes the standard ones; the message pictures follow on first
  // use of a message box.
  virtual void DataModuleCreate();
  void BeforeDestruction() override;

 private:
  // The boxes as the module's stored form has them: items "64" (the picture), "48", "32" and "16" (sizes).
  void LoadForm();
  // Draws each message picture at 64 pixels and resamples it to the smaller sizes.
  void FillMessageBoxes();

  TXImagesBox* infoImages_;  // owned, as components
  TXImagesBox* questionImages_;
  TXImagesBox* errorImages_;
  TXImagesBox* warningImages_;
  TXImagesBox* appImages_;
};

// The process-wide objects, made in the order empty box, skin object, data module, skin engine on first use
// (or by InitializeSkins), freed in reverse order by FinalizeSkins.
void InitializeSkins();
void FinalizeSkins();
TXImagesBox* EmptyImagesBox();
TXVLSkin* VLSkin();
TxskWinData* SkinWinData();
TXVLSkinEngine* SkinEngine();

TXImagesBox* FindImagesBox(StringView name);
TXImageCollection* GetApplicationImages();
TXImageCollection* GetErrorImages();
TXImageCollection* GetInfoImages();
TXImageCollection* GetQuestionImages();
TXImageCollection* GetWarningImages();

void RegisterSkinClasses();

}  // namespace vl
