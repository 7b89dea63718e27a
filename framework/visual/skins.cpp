/*
 * Resolves skin names to styles for controls and keeps the image boxes that message dialogs draw
 * from. A control skin asks the skin engine for a style skin, watches it for destruction and
 * passes a name change on to its observers and its control. The process-wide objects are built by
 * InitializeSkins on first access, and their order matters because the later ones use the earlier
 * ones while they are constructed. The data module hands its boxes and a filler callback to the
 * skin object, and the message pictures are drawn only when that callback runs.
 */
#include "framework/visual/skins.h"

#include "framework/visual/resample.h"
#include "platform/rtl/scope.h"
#include "platform/ui/widgets/forms.h"
#include "resources/stdimages.h"

namespace vl {

// The process-wide objects.
namespace {
// Stands in wherever a box is missing, so it has to exist before the skin object, whose
// constructor already stores it.
TXImagesBox* g_emptyImagesBox = nullptr;
TXVLSkin* g_vlSkin = nullptr;
TxskWinData* g_winData = nullptr;
TXVLSkinEngine* g_skinEngine = nullptr;
// True while InitializeSkins runs. A constructor that calls one of the accessors below then gets
// what has been made so far instead of starting a second round.
bool g_initializing = false;
}  // namespace

// ---- Style skins -----------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXSkinAspect) {}
RTL_DEFINE_CLASS(TXSkinChangedAspect) {}

namespace skins {
RTL_DEFINE_CLASS(TXSkin) {
  b.Text(u"StyleName", &TXSkin::StyleName, &TXSkin::SetStyleName);
  b.Text(u"SkinName", &TXSkin::SkinName, &TXSkin::SetSkinName);
}

void TXSkin::SetStyleName(const String& value) {
  styleName_ = value;
  Changed();
}

void TXSkin::SetSkinName(const String& value) {
  skinName_ = value;
  Changed();
}

// The style is resolved before the notification, so an observer that reads the style in its
// handler gets the new one.
void TXSkin::Changed() {
  UpdateStyle();
  Observable()->Notify(MakeNotification<TXSkinChangedAspect>(nullptr).Get());
}
}  // namespace skins

RTL_DEFINE_CLASS(TXStyleSkin) {}

// No name is set yet, so the active style serves until the first setter runs UpdateStyle.
TXStyleSkin::TXStyleSkin(rtl::TComponent* owner)
    : skins::TXSkin(owner), style_(ui::StyleManager().ActiveStyle()) {}

// A name the manager does not know falls back to the style active at this moment. A later switch
// of the active style is not followed until one of the setters runs again.
void TXStyleSkin::UpdateStyle() {
  ui::TStyleManager& manager = ui::StyleManager();
  ui::TCustomStyleServices* style = manager.Style(StyleName());
  style_ = style ? style : manager.ActiveStyle();
}

RTL_DEFINE_CLASS(TXVLSkinEngine) {}

// The list does not own its items; builtIn_ does. The skin gets both names before it joins the
// list, so a search by name can find it from the start.
void TXVLSkinEngine::Init() {
  skins_ = rtl::MakeOwned<TXSkins>(false);
  ownedSkins_ = rtl::MakeOwned<TXSkins>(true);
  builtIn_ = rtl::MakeOwned<TXStyleSkin>(nullptr);
  builtIn_->SetStyleName(u"Windows");
  builtIn_->SetSkinName(u"Windows");
  skins_->Add(builtIn_.get());
  defaultStyleSkin_ = builtIn_.get();
}

TXVLSkinEngine::~TXVLSkinEngine() {
  // The lists first: the built-in skin would otherwise leave a list that is half gone.
  skins_.reset();
  ownedSkins_.reset();
  builtIn_.reset();
}

TXStyleSkin* TXVLSkinEngine::FindStyleSkin(StringView name) const {
  if (name.empty()) return defaultStyleSkin_;
  // With duplicate names the earliest entry wins. The comparison is exact: "windows" does not
  // match "Windows" and ends at the default below.
  for (int i = 0; i < skins_->Count(); ++i)
    if (TXStyleSkin* s = skins_->GetItem(i); s->SkinName() == name) return s;
  return defaultStyleSkin_;
}

RTL_DEFINE_CLASS(TXControlObservable) {}

namespace {
// It is the owner that is asked, not the control itself. A null control, or an owner without the
// interface, leads to the application's engine.
IXEngine* EngineOfOwner(ui::TControl* control) {
  if (control) {
    if (auto e = rtl::Supports<IXEngine>(control->Owner())) return e.Get();
  }
  return ProvidedAppEngine();
}
}  // namespace

TXControlObservable::TXControlObservable(ui::TControl* control)
    : TXContainedObservable<ui::TControl>(control, EngineOfOwner(control)) {}

RTL_DEFINE_CLASS(TXControlSkin) {}

// The empty name resolves to the default skin. This goes through SetStyleSkin and not SetSkinName,
// so nothing is notified or redrawn during construction.
TXControlSkin::TXControlSkin(ui::TControl* control) : TXControlObservable(control) {
  SetStyleSkin(SkinEngine()->FindStyleSkin(u""));
}

void TXControlSkin::SetStyleSkin(TXStyleSkin* value) {
  styleSkin_ = value;
  // The old watch goes first: a new one on the same skin is the same pair, which ending the old would take.
  styleSkinWatch_.Reset();
  styleSkinWatch_ = value ? value->Observable()->Subscribe<TXDestroyingAspect>(
                                TXNotificationMethod::Of<&TXControlSkin::StyleSkinDestroying>(this))
                          : TXSubscription();
}

void TXControlSkin::StyleSkinDestroying(IXNotification*) {
  // The engine's own skin goes only with the engine; then there is none left to fall back to.
  TXStyleSkin* fallback = g_skinEngine ? g_skinEngine->DefaultStyleSkin() : nullptr;
  // When the dying skin is the default itself, falling back to it would keep a dangling pointer,
  // so null is stored. Otherwise the default takes over. The stored skin name stays as it was and
  // no notification is sent from here.
  SetStyleSkin(fallback == styleSkin_ ? nullptr : fallback);
}

void TXControlSkin::SetSkinName(const String& value) {
  skinName_ = value;
  // Resolved before Notify, so observers that read StyleSkin() in their handler see the new skin.
  SetStyleSkin(SkinEngine()->FindStyleSkin(value));
  Notify(MakeNotification<TXSkinChangedAspect>(nullptr).Get());
  ui::TControl* control = Owner();
  // A null control gives a null form here, so only the last step needs its own null test.
  if (auto* form = dynamic_cast<ui::TCustomForm*>(control)) {
    form->Perform(ui::CM_STYLECHANGED);
    form->Perform(ui::CM_RECREATEWND);
  }
  if (control) control->Invalidate();
}

// ---- Standard image boxes --------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXVLSkin) {}

// Passing null to the setters stores the empty box in all five places, which is why the getters
// can promise a box. While InitializeSkins runs, that box has already been made.
TXVLSkin::TXVLSkin(rtl::TComponent* owner)
    : TXComponent(owner), imagesBoxes_(rtl::MakeOwned<TXImagesBoxList>(false)) {
  SetApplicationBox(nullptr);
  SetErrorBox(nullptr);
  SetInfoBox(nullptr);
  SetQuestionBox(nullptr);
  SetWarningBox(nullptr);
}

TXVLSkin::~TXVLSkin() = default;

void TXVLSkin::SetBox(TXImagesBox*& box, TXImagesBox* value) {
  if (value) {
    box = value;
    // Asks to be told when the box is freed; Notification then swaps the pointer for the empty
    // box. The empty box itself is not watched, because FinalizeSkins frees it after this object.
    value->FreeNotification(this);
  } else {
    box = EmptyImagesBox();
  }
}

void TXVLSkin::Notification(rtl::TComponent* component, rtl::TOperation operation) {
  TXComponent::Notification(component, operation);
  if (operation != rtl::TOperation::opRemove) return;
  bool standard = false;
  // The loop does not stop at the first hit, since the same box may have been set in several of
  // the five places.
  for (TXImagesBox** box : {&applicationBox_, &errorBox_, &infoBox_, &questionBox_, &warningBox_}) {
    if (*box == component) {
      *box = EmptyImagesBox();
      standard = true;
    }
  }
  if (!standard) {
    int i = imagesBoxes_->IndexOf(component);
    if (i >= 0) imagesBoxes_->Delete(i);
  }
}

TXImagesBox* TXVLSkin::FindImagesBox(StringView name) const {
  TXImagesBox* box = imagesBoxes_->FindByName(name);
  return box ? box : EmptyImagesBox();
}

// ---- Program icon ----------------------------------------------------------------------------------------

namespace {

// The loader is created on first use and never deleted, so it does not depend on the order in
// which static objects are constructed or destroyed.
TXIconResourceLoader& IconLoader() {
  static auto* loader = new TXIconResourceLoader;
  return *loader;
}

// A PNG picture of one of our standard images; empty when there is none of that name.
rtl::Owned<ui::TPngImage> StandardPng(const char* name, int size) {
  auto png = rtl::MakeOwned<ui::TPngImage>();
  std::vector<uint8_t> rgba = res::RenderStandardImage(name, size);
  if (rgba.empty()) return png;
  png->Resize(size, size);
  png->CreateAlpha();
  for (int y = 0; y < size; ++y) {
    uint8_t* colour = png->Scanline(y);
    uint8_t* alpha = png->AlphaScanline(y);
    // Four bytes a pixel without padding: at size 16, row 2 starts at byte 2 * 16 * 4 = 128. The
    // casts keep the product out of int arithmetic.
    const uint8_t* src = rgba.data() + size_t(y) * size_t(size) * 4;
    for (int x = 0; x < size; ++x, src += 4) {
      // The source is in red, green, blue, alpha order, the scanline in blue, green, red, with
      // alpha in a row of its own. A source pixel 10, 20, 30, 40 becomes colour bytes 30, 20, 10
      // and alpha 40.
      colour[x * 3] = src[2];
      colour[x * 3 + 1] = src[1];
      colour[x * 3 + 2] = src[0];
      alpha[x] = src[3];
    }
  }
  return png;
}

}  // namespace

void SetIconResourceLoader(TXIconResourceLoader loader) { IconLoader() = std::move(loader); }

rtl::Owned<ui::TIcon> LoadIconResource(StringView name, int size) {
  // An installed loader answers for every name and size; the name and range test below applies
  // only to the built-in icon.
  if (IconLoader()) return IconLoader()(name, size);
  if (name != u"MAINICON" || size < 1 || size > 256) return nullptr;
  rtl::Owned<ui::TPngImage> png = StandardPng("MainIcon", size);
  auto icon = rtl::MakeOwned<ui::TIcon>();
  icon->SetImages({png.get()});
  return icon;
}

// ---- Standard-images data module -------------------------------------------------------------------------

RTL_DEFINE_CLASS(TxskWinData) {}

TxskWinData::TxskWinData(rtl::TComponent* owner)
    : TXComponent(owner),
      infoImages_(rtl::New<TXImagesBox>(this)),
      questionImages_(rtl::New<TXImagesBox>(this)),
      errorImages_(rtl::New<TXImagesBox>(this)),
      warningImages_(rtl::New<TXImagesBox>(this)),
      appImages_(rtl::New<TXImagesBox>(this)) {
  infoImages_->SetName(u"InfoImages");
  questionImages_->SetName(u"QuestionImages");
  errorImages_->SetName(u"ErrorImages");
  warningImages_->SetName(u"WarningImages");
  appImages_->SetName(u"AppImages");
  LoadForm();
}

// DataModuleCreate is virtual, and a call from the constructor would not reach a derived class's
// override. It therefore waits until the object is complete.
void TxskWinData::AfterConstruction() {
  TXComponent::AfterConstruction();
  DataModuleCreate();
}

void TxskWinData::LoadForm() {
  const std::pair<TXImagesBox*, const char*> boxes[] = {{infoImages_, "Info"},
                                                        {questionImages_, "Question"},
                                                        {errorImages_, "Error"},
                                                        {warningImages_, "Warning"}};
  for (const auto& [box, art] : boxes) {
    // FillMessageBoxes relies on this order: item 0 is the 64 pixel picture and items 1 to 3 are
    // 48, 32 and 16. The sizes are set now, so they can be read before anything is drawn.
    for (int size : {64, 48, 32, 16}) {
      TXImageItem* item = box->Images()->Add();
      item->SetDisplayName(rtl::IntToStr(size));
      item->Data()->SetWidth(size);
      item->Data()->SetHeight(size);
    }
  }
}

// Runs through the filler callback, when a message box is first asked for. One bitmap is reused
// for the three smaller sizes of all boxes.
void TxskWinData::FillMessageBoxes() {
  const std::pair<TXImagesBox*, const char*> boxes[] = {{infoImages_, "Info"},
                                                        {questionImages_, "Question"},
                                                        {errorImages_, "Error"},
                                                        {warningImages_, "Warning"}};
  auto kernel = rtl::MakeOwned<TXLanczosKernel>();
  auto png = rtl::MakeOwned<ui::TPngImage>();
  png->Resize(48, 48);
  png->CreateAlpha();
  for (const auto& [box, art] : boxes) {
    TXImageCollection* images = box->Images();
    // The items are addressed by position, so a box that no longer holds its four is left as it
    // is.
    if (images->Count() < 4) continue;
    // Missing artwork leaves the box without pictures.
    rtl::Owned<ui::TPngImage> source = StandardPng(art, 64);
    if (source->Empty()) continue;
    images->GetItem(0)->Data()->LoadFrom(source.get());
    const int sizes[] = {48, 32, 16};
    for (int i = 0; i < 3; ++i) {
      // Each size is taken from the 64 pixel source and not from the previous result, so losses do
      // not add up. For i = 1 the picture is 32 pixels wide and goes to item 2.
      xFilters::ResamplePng(*source, *png, sizes[i], *kernel, sizes[i]);
      images->GetItem(i + 1)->Data()->LoadFrom(png.get());
    }
  }
}

void TxskWinData::BeforeDestruction() {
  // The filler captures this module and must not outlive it. The global is read directly because
  // VLSkin() could create a new skin object during shutdown.
  if (TXVLSkin* skin = g_vlSkin) skin->SetMessageBoxFiller(nullptr);
  TXComponent::BeforeDestruction();
}

void TxskWinData::DataModuleCreate() {
  // The application's icon at its default size, then the icon resource at 16 and 48 pixels when it loads.
  if (rtl::Owned<ui::TIcon> icon = LoadIconResource(u"MAINICON", 32)) {
    TXImageItem* item = appImages_->Images()->Add();
    item->SetDisplayName(u"Application");
    item->Data()->LoadFrom(icon.get());
  }
  for (int size : {16, 48}) {
    rtl::Owned<ui::TIcon> icon = LoadIconResource(u"MAINICON", size);
    if (!icon || icon->Empty()) continue;
    TXImageItem* item = appImages_->Images()->Add();
    item->SetDisplayName(u"Application" + rtl::IntToStr(size));
    item->Data()->LoadFrom(icon.get());
  }

  TXVLSkin* skin = VLSkin();
  // Only stored here. The skin object takes the callback out before calling it, so a getter used
  // inside the filler does not start it again.
  skin->SetMessageBoxFiller([this] { FillMessageBoxes(); });
  skin->SetApplicationBox(appImages_);
  skin->SetErrorBox(errorImages_);
  skin->SetInfoBox(infoImages_);
  skin->SetQuestionBox(questionImages_);
  skin->SetWarningBox(warningImages_);
}

// ---- Process-wide objects --------------------------------------------------------------------------------

void InitializeSkins() {
  if (g_skinEngine || g_initializing) return;
  g_initializing = true;
  // The flag is cleared on an exception too. A later call can then try again, and the null tests
  // below keep what was already made.
  auto done = rtl::OnScopeExit([] { g_initializing = false; });
  if (!g_emptyImagesBox) g_emptyImagesBox = rtl::New<TXImagesBox>(nullptr);
  if (!g_vlSkin) g_vlSkin = rtl::New<TXVLSkin>(nullptr);
  if (!g_winData) g_winData = rtl::New<TxskWinData>(nullptr);
  g_skinEngine = rtl::New<TXVLSkinEngine>();
}

// Each global is null before its object's destructor runs, so StyleSkinDestroying finds no engine
// to fall back to. The data module goes before the skin object, which it still has to relieve of
// its filler. The empty box goes last, because the skin object puts it in place of the module's
// boxes as they are freed.
void FinalizeSkins() {
  rtl::Free(std::exchange(g_skinEngine, nullptr));
  rtl::Free(std::exchange(g_winData, nullptr));
  rtl::Free(std::exchange(g_vlSkin, nullptr));
  rtl::Free(std::exchange(g_emptyImagesBox, nullptr));
}

// This and the next three accessors build the whole set on first use. During that build they
// return null for an object that is not finished yet.
TXImagesBox* EmptyImagesBox() {
  if (!g_emptyImagesBox) InitializeSkins();
  return g_emptyImagesBox;
}
TXVLSkin* VLSkin() {
  if (!g_vlSkin) InitializeSkins();
  return g_vlSkin;
}
TxskWinData* SkinWinData() {
  if (!g_winData) InitializeSkins();
  return g_winData;
}
TXVLSkinEngine* SkinEngine() {
  if (!g_skinEngine) InitializeSkins();
  return g_skinEngine;
}

TXImagesBox* FindImagesBox(StringView name) { return VLSkin()->FindImagesBox(name); }
TXImageCollection* GetApplicationImages() { return VLSkin()->ApplicationBox()->Images(); }
// The first call to this or one of the next three getters draws the pictures of all four message
// boxes. The application images above do not trigger that.
TXImageCollection* GetErrorImages() { return VLSkin()->ErrorBox()->Images(); }
TXImageCollection* GetInfoImages() { return VLSkin()->InfoBox()->Images(); }
TXImageCollection* GetQuestionImages() { return VLSkin()->QuestionBox()->Images(); }
TXImageCollection* GetWarningImages() { return VLSkin()->WarningBox()->Images(); }

void RegisterSkinClasses() {
  rtl::RegisterClasses({&TXSkinAspect::StaticClass(), &TXSkinChangedAspect::StaticClass(),
                        &TXStyleSkin::StaticClass(), &TXVLSkin::StaticClass(), &TxskWinData::StaticClass()});
}

}  // namespace vl
