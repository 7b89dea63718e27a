#include "catalogue/ui/tocdialog.h"

#include <algorithm>
#include <cstdio>

#include "catalogue/model/tocfilers.h"
#include "catalogue/net/netprotocol.h"
#include "framework/core/io.h"
#include "framework/core/language.h"
#include "framework/core/strings_x.h"
#include "framework/dialogs/messagebox.h"
#include "framework/visual/appwizard.h"
#include "framework/visual/buttons.h"
#include "framework/visual/commandframes.h"
#include "framework/visual/labels.h"
#include "framework/visual/windowutils.h"
#include "platform/os/shell.h"
#include "platform/ui/stdctrls/richedit.h"

namespace vl {

namespace {

// Shows the catalogue that arrived: posted to the dialog's own window.
constexpr ui::UINT kShowCatalogueMessage = ui::WM_APP + 116;

// The rich text column is rendered at most this high.
constexpr int kTextMaxHeight = 600;

String LocalText(const TXStringCollection* texts) {
  return texts ? texts->GetValue(CurrentLgID(), true) : String();
}

bool StartsWithNoCase(const String& text, StringView prefix) {
  return text.size() >= prefix.size() &&
         rtl::CompareText(StringView(text).substr(0, prefix.size()), prefix) == 0;
}

// "rename" and "open": T... is true, F... false, anything else a number that is true when not zero.
bool TagBoolean(const RawByteString& text) {
  const String t = rtl::Trim(rtl::Utf8ToString(text));
  if (t.empty()) return false;
  if (t[0] == u'T' || t[0] == u't') return true;
  if (t[0] == u'F' || t[0] == u'f') return false;
  return rtl::StrToIntDef(t, 0) != 0;
}

String TagString(const char* tag, const RawByteString& args) {
  return rtl::Trim(rtl::Utf8ToString(GetTagText(tag, args)));
}

void Report(const char* what, const String& detail) {
  std::fprintf(stderr, "catalogue: %s: %s\n", what, rtl::StringToUtf8(detail).c_str());
}

}  // namespace

// ---- TXTocTextImage
// ----------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXTocTextImage) {}

TXTocTextImage::TXTocTextImage(rtl::TComponent* owner) : ui::TGraphicControl(owner) {}
TXTocTextImage::~TXTocTextImage() = default;

void TXTocTextImage::SetBitmap(rtl::Owned<ui::TBitmap> bitmap) {
  bitmap_ = std::move(bitmap);
  Invalidate();
}

void TXTocTextImage::Paint() {
  if (bitmap_) Canvas()->Draw(0, 0, *bitmap_);
}

// ---- TXITocPanel
// -------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXITocPanel) {}

TXITocPanel::TXITocPanel(rtl::TComponent* owner)
    : TXIPanel(owner), preview_(rtl::New<TXImage>(this)), text_(rtl::New<TXTocTextImage>(this)) {
  SetHeight(ScaleByDpi(97));
  SetColor(ui::clWhite);
  preview_->SetParent(this);
  preview_->SetBounds(ScaleByDpi(10), ScaleByDpi(10), ScaleByDpi(100), ScaleByDpi(75));
  preview_->SetPosition(ipBestFit);
  preview_->SetBgColor(ui::clWhite);
  text_->SetParent(this);
  text_->SetBounds(ScaleByDpi(120), ScaleByDpi(10), 0, 0);
  text_->SetVisible(false);
}

TXITocPanels* TXITocPanel::TocHost() const { return dynamic_cast<TXITocPanels*>(Host()); }

TXTocActionItem* TXITocPanel::ActionOf(const ui::TControl* control) const {
  for (size_t i = 0; i < controls_.size(); ++i)
    if (controls_[i] == control) return actions_[i];
  return nullptr;
}

void TXITocPanel::FillFromData() {
  TXTocItem* entry = Entry();
  if (!entry) return;
  // The preview: the entry's picture, clickable when the entry names an image action.
  TXImageObject* picture = entry->Data();
  const bool hasPicture = picture && picture->Size() > 0;
  preview_->SetVisible(hasPicture);
  preview_->SetImage(hasPicture ? picture : nullptr);
  imageAction_ = nullptr;
  if (!entry->ImageAction().empty())
    for (int i = 0; i < entry->Actions()->Count(); ++i)
      if (TXTocActionItem* a = (*entry->Actions())[i]; a->GetDisplayName() == entry->ImageAction()) {
        imageAction_ = a;
        break;
      }
  if (imageAction_ && hasPicture) {
    preview_->SetCursor(ui::crHandPoint);
    preview_->SetHint(LocalText(imageAction_->Hint()));
    preview_->SetShowHint(true);
    preview_->OnClick = [this](rtl::TObject*) { RunAction(imageAction_, preview_); };
  }
  // One control per action.
  for (ui::TControl* c : controls_) rtl::Free(c);
  controls_.clear();
  actions_.clear();
  for (int i = 0; i < entry->Actions()->Count(); ++i) {
    TXTocActionItem* action = (*entry->Actions())[i];
    ui::TControl* control;
    if (action->ControlType() == 1) {
      auto* box = rtl::New<TXCheckBox>(this);
      box->SetChecked(action->Checked());
      box->SetParentColor(true);  // on the panel's white
      control = box;
    } else {
      auto* link = rtl::New<TXLinkLabel>(this);
      link->SetCursor(ui::crHandPoint);
      control = link;
    }
    control->SetCaption(LocalText(action->Caption()));
    control->SetParent(this);
    control->OnClick = [this, control](rtl::TObject*) { RunAction(ActionOf(control), control); };
    controls_.push_back(control);
    actions_.push_back(action);
  }
}

void TXITocPanel::Arrange() {
  TXTocItem* entry = Entry();
  if (!entry) return;
  const int m = ScaleByDpi(10);
  const String rtf = LocalText(entry->Rtf());
  const bool hasPicture = preview_->Visible();
  const int previewBottom = hasPicture ? preview_->Height() + 2 * preview_->Top() : 0;
  int column = hasPicture ? std::max(ScaleByDpi(120), preview_->Width() + ScaleByDpi(20)) : m;
  // The preview is centred in its column (in the whole panel without text).
  if (hasPicture) {
    const int span = rtf.empty() ? Width() : column;
    preview_->SetLeft(std::max(1, (span - preview_->Width()) / 2));
  }
  int textBottom = 0;
  text_->SetVisible(!rtf.empty());
  if (!rtf.empty()) {
    const int width = Width() - column - ScaleByDpi(12);
    text_->SetBitmap(ui::RenderRichText(rtl::StringToAnsi(rtf), width, ScaleByDpi(kTextMaxHeight)));
    const int h = text_->Bitmap() ? text_->Bitmap()->Height() : 0;
    text_->SetBounds(column, m, std::max(0, width), h);
    textBottom = h + 2 * m;
  }
  int left, top;
  const TXITocPanels* host = TocHost();
  if (!host || host->LinkAlign() == talText) {
    left = column;
    top = rtf.empty() ? previewBottom : textBottom;
  } else {
    left = m;
    top = std::max(previewBottom, textBottom);
  }
  if (top == 0) top = m;
  int bottom = 0;
  for (ui::TControl* c : controls_) {
    c->SetBounds(left, top, std::max(0, ClientWidth() - left), c->Height());
    bottom = top + c->Height();
    top = bottom + ScaleByDpi(6);
  }
  SetHeight(std::max(bottom + 2, hasPicture ? previewBottom : 0));
}

void TXITocPanel::RunAction(TXTocActionItem* action, ui::TControl* control) {
  TXTocItem* entry = Entry();
  TXITocPanels* host = TocHost();
  if (!action || !entry || !host) return;
  rtl::Weak<TXITocPanel> self(this);
  if (auto* box = dynamic_cast<TXCheckBox*>(control)) action->SetChecked(box->Checked());
  bool handled = false;
  host->ItemAction(this, entry, handled, action);
  if (!handled && host->OnTocAction) host->OnTocAction(this, entry, action);
  if (self && action->GetDisplayName() == u"hide") {
    if (auto* toc = dynamic_cast<TXTocCollection*>(entry->Collection()))
      toc->HiddenNames()->Add(entry->GetDisplayName());
    RequestRemove();
  }
}

// ---- TXITocPanels
// ------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXITocPanels) {
  b.Enum(u"LinkAlign", &TXITocPanels::LinkAlign, &TXITocPanels::SetLinkAlign, EnumInfo(talText), talText);
  b.Object(u"GlyphGroup", &TXITocPanels::GlyphGroup, nullptr);
}

TXITocPanels::TXITocPanels(rtl::TComponent* owner)
    : TXICustomPanels(owner), glyphGroup_(rtl::New<TXGlyphGroup>(this)) {
  glyphGroup_->SetName(u"TocGlyphGroup");
  PanelClass = [](rtl::TComponent* o) -> TXIPanel* { return rtl::New<TXITocPanel>(o); };
}

void TXITocPanels::ItemAction(TXITocPanel*, TXTocItem* entry, bool& handled, TXTocActionItem* action) {
  action->SetArgs(LocalText(action->Argument()));
  const String& args = action->Args();
  switch (action->Hit()) {
    case xhtExe:
      // A catalogue comes from the network: it never starts a program.
      Report("a program action was refused", action->Command());
      handled = true;
      break;
    case xhtWeb:
      handled = true;
      if (!StartsWithNoCase(args, u"http://") && !StartsWithNoCase(args, u"https://"))
        Report("only http and https addresses are opened, not", args);
      else if (!os::OpenAddress(args))
        Report("could not open", args);
      break;
    case xhtMail: {
      handled = true;
      String address = args;
      if (!StartsWithNoCase(address, u"mailto:")) {
        // A bare address only: anything with a scheme of its own is not a mail address.
        if (address.find(u':') != String::npos || address.find(u'@') == String::npos) {
          Report("only mail addresses are written to, not", args);
          break;
        }
        address = u"mailto:" + address;
      }
      if (!os::OpenAddress(address)) Report("could not write to", address);
      break;
    }
    default: break;
  }
  if (handled)
    if (auto* toc = dynamic_cast<TXTocCollection*>(entry->Collection())) toc->LogAction(entry, action);
}

// ---- TXINetTocPanels
// ---------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXINetTocPanels) {}

TXINetTocPanels::TXINetTocPanels(rtl::TComponent* owner) : TXITocPanels(owner) {}

void TXINetTocPanels::ItemAction(TXITocPanel* panel, TXTocItem* entry, bool& handled,
                                 TXTocActionItem* action) {
  TXITocPanels::ItemAction(panel, entry, handled, action);
  TXNetEngine* engine = Engine();
  if (!engine || handled || action->ControlType() != 0) return;
  const TXHitType hit = action->Hit();
  if (hit != xhtDownload && hit != xhtCgiDownload) return;  // a key download starts nothing
  const RawByteString args = rtl::StringToUtf8(action->Args());
  const bool rename = TagBoolean(GetTagText("rename", args));
  const bool open = TagBoolean(GetTagText("open", args));
  const String url = TagString("url", args);
  // Path macros are left as they are: the engine keeps only a plain base name in the download folder.
  String file = TagString("file", args);
  const String param = rtl::Utf8ToString(GetTagText("param", args));
  String fields;
  if (!rtl::Trim(param).empty()) {
    rtl::TStringList lines;
    lines.SetText(param);
    ParamsWriterFor(lines)->AddEnvironment();
    fields = lines.Text();
  }
  uint8_t flags = rename ? 25 : 9;
  flags |= open ? kNetFlagOfferOpen : kNetFlagCloseWhenDone;
  const uint8_t options = file.empty() ? kNetToMemory : 0;
  handled = true;
  if (hit == xhtDownload)
    engine->DownloadFile(entry->GetDisplayName(), url, flags, options, fields, false, file,
                         engine->OnDownloadComplete());
  else
    engine->DownloadCgiFile(entry->GetDisplayName(), url, flags, options, fields, false, file,
                            engine->OnDownloadComplete());
}

// ---- TXINetTocPanelsBox, TXNetTocFre
// ------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXINetTocPanelsBox) {}

TXINetTocPanelsBox::TXINetTocPanelsBox(rtl::TComponent* owner)
    : TXICustomPanelsBox(
          owner, [](rtl::TComponent* o) -> TXICustomPanels* { return rtl::New<TXINetTocPanels>(o); }) {
  SetColor(ui::clWindow);
}

void TXINetTocPanelsBox::Rearrange() {
  if (Groups()) Groups()->Relayout();
}

RTL_DEFINE_CLASS(TXNetTocFre) {}

TXNetTocFre::TXNetTocFre(rtl::TComponent* owner) : ui::TFrame(owner) {
  SetBounds(0, 0, 500, 362);
  TocBox = rtl::New<TXINetTocPanelsBox>(this);
  TocBox->SetName(u"TocBox");
  TocBox->SetParent(this);
  TocBox->SetBounds(6, 6, 488, 350);
  TocBox->SetAnchors({ui::akLeft, ui::akTop, ui::akRight, ui::akBottom});
  TocBox->SetColor(ui::clWhite);
  TXINetTocPanels* groups = TocBox->TocGroups();
  groups->SetColumns(0);
  groups->SetFullWidth(true);
  groups->SetMultiSelect(false);
  groups->SetThemed(false);
  groups->SetLinkAlign(talText);
  TXGlyphGroup* glyphs = groups->GlyphGroup();
  glyphs->SetSkinDataName(u"GlyphGroup");
  glyphs->SetWidth(24);
  glyphs->SetHeight(24);
  glyphs->SetToggle(false);
  glyphs->SetExclusive(false);
  groups->PanelColor = ui::clWhite;
}

// ---- BuildPanels
// -------------------------------------------------------------------------------------------

void BuildPanels(TXITocPanels* host, const std::shared_ptr<TXTocCollection>& catalogue,
                 TXTocGroupCollection* groups, bool showGroups) {
  host->BeginUpdate();
  host->Clear();
  if (showGroups)
    host->GroupPanelClass = [](rtl::TComponent* o) -> TXCustomGroupPanel* {
      return rtl::New<TXIGroupPanel>(o);
    };
  else
    host->GroupPanelClass = [](rtl::TComponent* o) -> TXCustomGroupPanel* {
      return rtl::New<TXISingleGroupPanel>(o);
    };
  host->PanelClass = [](rtl::TComponent* o) -> TXIPanel* { return rtl::New<TXITocPanel>(o); };
  TXTocCollection& toc = *catalogue;
  if (groups->Count() == 0) {
    for (int i = toc.Count() - 1; i >= 0; --i) {
      TXTocItem* entry = toc[i];
      if (entry->GroupName() != u"group") continue;
      TXTocGroupItem* group = groups->Add();
      group->Assign(entry);
      group->SetDisplayName(entry->GetDisplayName());
      toc.Delete(i);
    }
    groups->SetComparer(TXTocGroupDateDescComparer{});
    groups->Sort();
  }
  toc.Sort();
  const std::shared_ptr<void> keep = catalogue;
  auto visible = [&toc](TXTocItem* entry) { return toc.HiddenNames()->IndexOf(entry->GetDisplayName()) < 0; };
  if (showGroups) {
    if (groups->Count() == 0)
      for (int i = 0; i < toc.Count(); ++i) {
        const String& name = toc[i]->GroupName();
        bool known = false;
        for (int g = 0; g < groups->Count() && !known; ++g) known = (*groups)[g]->GetDisplayName() == name;
        if (known) continue;
        TXTocGroupItem* group = groups->Add();
        group->SetDisplayName(name);
        group->Caption()->SetValue(CurrentLgID(), name);
      }
    for (int g = 0; g < groups->Count(); ++g) {
      TXTocGroupItem* group = (*groups)[g];
      TXIPanelList* list = nullptr;
      for (int i = 0; i < toc.Count(); ++i) {
        TXTocItem* entry = toc[i];
        if (entry->GroupName() != group->GetDisplayName() || !visible(entry)) continue;
        // Only groups that receive an entry get a group panel.
        if (!list) {
          list = host->AddGroup();
          TXCustomGroupPanel* panel = list->GroupPanel();
          panel->SetShowCheckBox(false);
          const String caption = LocalText(group->Caption());
          panel->SetCaption(caption);
          if (panel->Header()) panel->Header()->SetCaption(caption);
        }
        host->AddPanel(list, entry, keep);
      }
    }
  } else {
    TXIPanelList* list = host->AddGroup();
    for (int i = 0; i < toc.Count(); ++i)
      if (visible(toc[i])) host->AddPanel(list, toc[i], keep);
  }
  host->EndUpdate();
}

// ---- TXNetTocDialog
// ----------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXNetTocDialog) {
  b.Integer(u"DlgWidth", &TXNetTocDialog::DlgWidth, &TXNetTocDialog::SetDlgWidth, 0);
  b.Integer(u"DlgHeight", &TXNetTocDialog::DlgHeight, &TXNetTocDialog::SetDlgHeight, 0);
  b.Boolean(u"optShowGroups", &TXNetTocDialog::optShowGroups, &TXNetTocDialog::SetoptShowGroups, true);
  b.Boolean(u"optSaveLog", &TXNetTocDialog::optSaveLog, &TXNetTocDialog::SetoptSaveLog, false);
  b.Boolean(u"optShowEmpty", &TXNetTocDialog::optShowEmpty, &TXNetTocDialog::SetoptShowEmpty, false);
}

TXNetTocDialog::TXNetTocDialog(rtl::TComponent* owner)
    : dialogs::TXCustomDialog(owner),
      catalogue_(rtl::New<TXTocCollection>(), rtl::FreeDeleter{}),
      groups_(rtl::MakeOwned<TXTocGroupCollection>()) {
  SetContentFrameClass(&TXNetTocFre::StaticClass());
  SetCommandFrameClass(&TXCmdClose::StaticClass());
  window_ = ui::AllocateHWnd([this](ui::TMessage& m) { WndProc(m); });
}

TXNetTocDialog::~TXNetTocDialog() = default;

void TXNetTocDialog::BeforeDestruction() {
  if (window_) ui::DeallocateHWnd(window_);
  window_ = 0;
  dialogs::TXCustomDialog::BeforeDestruction();
}

void TXNetTocDialog::LanguageChanged() {
  SetDefaultCaption(CurrentLg().GetText(kTxtTocCaption));
  dialogs::TXCustomDialog::LanguageChanged();
}

TXINetTocPanels* TXNetTocDialog::Panels() const {
  auto* frame = dynamic_cast<TXNetTocFre*>(ContentFrame());
  return frame && frame->TocBox ? frame->TocBox->TocGroups() : nullptr;
}

void TXNetTocDialog::FormCreated() {
  dialogs::TXCustomDialog::FormCreated();
  if (TXINetTocPanels* panels = Panels()) panels->SetEngine(Engine());
}

bool TXNetTocDialog::Requesting() const {
  TXNetWrapper* w = request_.Get();
  return w && !w->Done();
}

bool TXNetTocDialog::RunForServers(TXServerCollection* servers, const String& ids, const String& idw) {
  // One catalogue at a time.
  if (IsFormVisible() || Requesting()) return false;
  TXNetEngine* engine = Engine();
  if (!engine) return false;
  try {
    constexpr uint8_t flags = kNetFlagDialog | kNetFlagCloseWhenDone;
    TXNetDialogFactory dialog = [](TXNetWrapper* owner) -> TXCustomNetDialog* {
      return rtl::New<TXNetDownloadDialog>(owner);
    };
    const uint8_t options = kNetToMemory | (servers ? kNetRequestFirst : 0);
    TXNetWrapper* wrapper = engine->CreateWrapper(
        [](IXNetJobHost* host) { return std::make_unique<TXSimpleTagCgiNetFilerThread>(host); }, dialog,
        options, u"toc",
        [self = rtl::Weak<TXNetTocDialog>(this)](rtl::TObject* s, TXNetWrapper* w) {
          // The job may end after the dialog went.
          if (TXNetTocDialog* d = self.Get()) d->CatalogueReceived(s, w);
        });
    TXInternetDataFiler& job = wrapper->DataFiler();
    auto target = rtl::MakeOwned<TXTocCollection>();
    auto filer = rtl::MakeOwned<TXTocItemTagFiler>();
    filer->Init(target.get());
    job.SetTarget(std::move(target));
    job.SetReplyFiler(std::move(filer));
    job.CallerServers = servers;
    job.CgiPath = CatalogueCgiPath();
    TXAppWizard* wiz = AppWizard();
    const String app = wiz ? wiz->AppID() : String(), release = wiz ? wiz->AppRelease() : String();
    NewParamsWriter(job.RefreshFields())->AddAppInfo(app, release, u"toc");
    auto fields = NewParamsWriter(job.RequestFields());
    fields->Add(u"app", app)->Add(u"release", release)->Add(u"ids", ids);
    fields->AddScreen()->AddLocale()->AddVersion();
    if (!idw.empty()) fields->Add(u"idw", idw);
    request_ = wrapper;
    wrapper->Start();
    if (wrapper->Dialog() && !wrapper->Done()) wrapper->Dialog()->DownloadStarted(flags);
    return true;
  } catch (const std::exception& e) {
    Report("the catalogue request did not start", rtl::Utf8ToString(e.what()));
    return false;
  }
}

void TXNetTocDialog::CatalogueReceived(rtl::TObject*, TXNetWrapper* wrapper) {
  if (!wrapper || wrapper->ResultCode() != 0) return;
  auto* target = dynamic_cast<TXTocCollection*>(wrapper->DataFiler().Target());
  if (!target) return;
  // A fresh catalogue: panels still alive keep the one before.
  if (TXINetTocPanels* panels = Panels()) panels->Clear();
  groups_->Clear();
  std::shared_ptr<TXTocCollection> fresh(rtl::New<TXTocCollection>(), rtl::FreeDeleter{});
  fresh->Assign(target);
  RemoveOutdatedUpdates(fresh.get());
  catalogue_ = std::move(fresh);
  showEmpty_ = false;
  emptyMessage_ = CurrentLg().GetText(kTxtTocEmpty);
  // Shown from the loop: the job's wrapper may go while the dialog runs.
  if (window_) ui::PostMessage(window_, kShowCatalogueMessage);
}

void TXNetTocDialog::WndProc(ui::TMessage& message) {
  if (message.Msg == kShowCatalogueMessage) {
    try {
      ShowCatalogue();
    } catch (const std::exception& e) {
      Report("the catalogue could not be shown", rtl::Utf8ToString(e.what()));
    }
    return;
  }
  message.Result = ui::DefWindowProc(window_, message.Msg, message.WParam, message.LParam);
}

void TXNetTocDialog::InitializeForm() {
  catalogue_->SetLogEnabled(saveLog_);
  catalogue_->DefaultLog()->Clear();
  catalogue_->OtherLog()->Clear();
  TXINetTocPanels* panels = Panels();
  if (!panels) return;
  panels->SetEngine(Engine());
  panels->GlyphGroup()->SetSkinData(GlyphSkinData());
  panels->OnTocAction = [this](rtl::TObject* s, TXTocItem* e, TXTocActionItem* a) { FireTocAction(s, e, a); };
  panels->OnItemHide = [this](rtl::TObject* s) { FireTocHide(s); };
  BuildPanels(panels, catalogue_, groups_.get(), showGroups_);
}

ui::TModalResult TXNetTocDialog::ShowCatalogue() {
  if (IsFormVisible()) return ui::mrNone;
  SetDefaultCaption(CurrentLg().GetText(kTxtTocCaption));
  if (!showEmpty_) {
    if (!Form()) CreateForm();
    InitializeForm();
    TXINetTocPanels* panels = Panels();
    int shown = 0;
    for (int g = 0; panels && g < panels->GroupCount(); ++g) shown += panels->Group(g)->Count();
    if (shown == 0) {
      if (!emptyMessage_.empty())
        MessageBoxProc()(emptyMessage_, String(), kIconApplication, 1, TXCmdOK::StaticClass());
      ReleaseForm();
      return ui::mrCancel;
    }
  }
  return ShowModal();
}

void TXNetTocDialog::FireTocHide(rtl::TObject* sender) {
  if (OnTocHide) OnTocHide(sender);
}

void TXNetTocDialog::FireTocAction(rtl::TObject* sender, TXTocItem* entry, TXTocActionItem* action) {
  if (OnTocAction) OnTocAction(sender, entry, action);
}

void RegisterTocDialogClasses() {
  rtl::RegisterClasses({&TXTocTextImage::StaticClass(), &TXITocPanel::StaticClass(),
                        &TXITocPanels::StaticClass(), &TXINetTocPanels::StaticClass(),
                        &TXINetTocPanelsBox::StaticClass(), &TXNetTocFre::StaticClass(),
                        &TXNetTocDialog::StaticClass()});
}

}  // namespace vl
