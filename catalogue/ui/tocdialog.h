// The skin catalogue's dialog: the catalogue fetched from the servers, shown as entry panels under group
// panels; each panel has the entry's picture, its rich text and one link or check box per action. Download
// actions start download jobs on the network engine; web and mail actions open only http, https and mailto
// addresses; actions that would run a program are refused, since a catalogue comes from the network.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "catalogue/model/tocitems.h"
#include "catalogue/ui/glyphgroup.h"
#include "catalogue/ui/itempanels.h"
#include "catalogue/ui/netengine.h"
#include "framework/dialogs/dialogs.h"
#include "framework/visual/imagecontrols.h"

namespace vl {

RTL_ENUM(TXTocLinkAlign, uint8_t, talImage, talText)

using TXTocActionEvent = std::function<void(rtl::TObject* sender, TXTocItem* entry, TXTocActionItem* action)>;

constexpr uint32_t kTxtTocCaption = 0x8100BA12;
constexpr uint32_t kTxtTocEmpty = 0x8600F77D;

class TXITocPanels;

// A bitmap at its natural size, for the entry's rendered rich text.
class TXTocTextImage : public ui::TGraphicControl {
  RTL_CLASS(TXTocTextImage, ui::TGraphicControl)
 public:
  explicit TXTocTextImage(rtl::TComponent* owner);
  ~TXTocTextImage() override;
  ui::TBitmap* Bitmap() const { return bitmap_.get(); }
  void SetBitmap(rtl::Owned<ui::TBitmap> bitmap);

 protected:
  void Paint() override;

 private:
  rtl::Owned<ui::TBitmap> bitmap_;
};

// The panel of one entry.
class TXITocPanel : public TXIPanel {
  RTL_CLASS(TXITocPanel, TXIPanel)
 public:
  explicit TXITocPanel(rtl::TComponent* owner);

  TXTocItem* Entry() const { return dynamic_cast<TXTocItem*>(Data()); }
  TXITocPanels* TocHost() const;
  TXImage* Preview() const { return preview_; }
  TXTocTextImage* TextImage() const { return text_; }
  // One control per action, in the actions' order: a check box or a link label.
  const std::vector<ui::TControl*>& ActionControls() const { return controls_; }
  TXTocActionItem* ActionOf(const ui::TControl* control) const;

  void FillFromData() override;
  void Arrange() override;
  // A click on an action's control (or on the preview, for the image action).
  void RunAction(TXTocActionItem* action, ui::TControl* control);

 private:
  TXImage* preview_;
  TXTocTextImage* text_;
  std::vector<ui::TControl*> controls_;
  std::vector<TXTocActionItem*> actions_;  // beside controls_; the entry owns them
  TXTocActionItem* imageAction_ = nullptr;
};

class TXITocPanels : public TXICustomPanels {
  RTL_CLASS(TXITocPanels, TXICustomPanels)
 public:
  explicit TXITocPanels(rtl::TComponent* owner);

  TXTocLinkAlign LinkAlign() const { return linkAlign_; }
  void SetLinkAlign(TXTocLinkAlign value) { linkAlign_ = value; }
  // A component of the host, named "TocGlyphGroup".
  TXGlyphGroup* GlyphGroup() const { return glyphGroup_; }
  TXTocActionEvent OnTocAction;

  // The action's own execution: web and mail addresses open (only http, https and mailto), programs are
  // refused; an action handled here is logged in its catalogue.
  virtual void ItemAction(TXITocPanel* panel, TXTocItem* entry, bool& handled, TXTocActionItem* action);

 private:
  TXTocLinkAlign linkAlign_ = talText;
  TXGlyphGroup* glyphGroup_;
};

// The panels of the catalogue dialog: download actions start jobs on the engine.
class TXINetTocPanels : public TXITocPanels {
  RTL_CLASS(TXINetTocPanels, TXITocPanels)
 public:
  explicit TXINetTocPanels(rtl::TComponent* owner);

  TXNetEngine* Engine() const { return engine_.Get(); }
  void SetEngine(TXNetEngine* value) { engine_ = value; }
  void ItemAction(TXITocPanel* panel, TXTocItem* entry, bool& handled, TXTocActionItem* action) override;

 private:
  rtl::Weak<TXNetEngine> engine_;
};

class TXINetTocPanelsBox : public TXICustomPanelsBox {
  RTL_CLASS(TXINetTocPanelsBox, TXICustomPanelsBox)
 public:
  explicit TXINetTocPanelsBox(rtl::TComponent* owner);
  TXINetTocPanels* TocGroups() const { return static_cast<TXINetTocPanels*>(Groups()); }
  void Rearrange() override;
};

// The dialog's content: the scrolling box of panels.
class TXNetTocFre : public ui::TFrame {
  RTL_CLASS(TXNetTocFre, ui::TFrame)
 public:
  explicit TXNetTocFre(rtl::TComponent* owner);
  TXINetTocPanelsBox* TocBox = nullptr;
};

// Builds the host's panels from the catalogue: group definitions (entries of the group "group") move into
// groups, both lists are sorted newest first, and every entry that is not hidden gets a panel in its group
// (or, without groups, in one group). The panels keep the catalogue alive.
void BuildPanels(TXITocPanels* host, const std::shared_ptr<TXTocCollection>& catalogue,
                 TXTocGroupCollection* groups, bool showGroups);

class TXNetTocDialog : public dialogs::TXCustomDialog {
  RTL_CLASS(TXNetTocDialog, dialogs::TXCustomDialog)
 public:
  explicit TXNetTocDialog(rtl::TComponent* owner);
  ~TXNetTocDialog() override;
  void BeforeDestruction() override;

  // The dialog's size as set at design time; kept with the dialog's settings, nothing reads it.
  int32_t DlgWidth() const { return dlgWidth_; }
  void SetDlgWidth(int32_t value) { dlgWidth_ = value; }
  int32_t DlgHeight() const { return dlgHeight_; }
  void SetDlgHeight(int32_t value) { dlgHeight_ = value; }
  bool optShowGroups() const { return showGroups_; }
  void SetoptShowGroups(bool value) { showGroups_ = value; }
  // Whether the catalogue logs the actions run from it (set on the catalogue whenever the panels are built).
  bool optSaveLog() const { return saveLog_; }
  void SetoptSaveLog(bool value) { saveLog_ = value; }
  bool optShowEmpty() const { return showEmpty_; }
  void SetoptShowEmpty(bool value) { showEmpty_ = value; }
  TXNetEngine* Engine() const { return engine_.Get(); }
  void SetEngine(TXNetEngine* value) { engine_ = value; }
  // Handed to the panels' glyph group whenever the panels are built.
  TXCustomGlyphGroupSkinData* GlyphSkinData() const { return glyphSkinData_.Get(); }
  void SetGlyphSkinData(TXCustomGlyphGroupSkinData* value) { glyphSkinData_ = value; }
  TXTocCollection* Catalogue() const { return catalogue_.get(); }
  TXTocGroupCollection* Groups() const { return groups_.get(); }
  const String& EmptyMessage() const { return emptyMessage_; }
  TXINetTocPanels* Panels() const;

  TNotifyEvent OnTocHide;
  TXTocActionEvent OnTocAction;

  // Starts the catalogue request unless one runs or the dialog shows. False when nothing was started.
  bool RunForServers(TXServerCollection* servers, const String& ids, const String& idw);
  // Whether a catalogue request of this dialog still runs.
  bool Requesting() const;
  // The end of the catalogue request (user-interface thread): a good catalogue is shown, later, from the
  // loop (the job's wrapper is not held on to).
  void CatalogueReceived(rtl::TObject* sender, TXNetWrapper* wrapper);
  // The catalogue taken as received: the panels are built and the dialog runs modally; an empty catalogue
  // shows the empty message instead (result 2).
  ui::TModalResult ShowCatalogue();

 protected:
  void FormCreated() override;
  void LanguageChanged() override;
  virtual void FireTocHide(rtl::TObject* sender);
  virtual void FireTocAction(rtl::TObject* sender, TXTocItem* entry, TXTocActionItem* action);

 private:
  void InitializeForm();
  void WndProc(ui::TMessage& message);

  int32_t dlgWidth_ = 0, dlgHeight_ = 0;
  bool showGroups_ = true, saveLog_ = false, showEmpty_ = false;
  rtl::Weak<TXNetEngine> engine_;
  rtl::Weak<TXNetWrapper> request_;
  rtl::Weak<TXCustomGlyphGroupSkinData> glyphSkinData_;
  std::shared_ptr<TXTocCollection> catalogue_;
  rtl::Owned<TXTocGroupCollection> groups_;
  String emptyMessage_;
  ui::HWND window_ = 0;
};

void RegisterTocDialogClasses();

}  // namespace vl
