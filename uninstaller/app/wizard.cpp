/*
 * Shows the uninstall as a form with three pages and drives the engine from it. TXUninstallEngine
 * makes a TXUninstallDialog, which creates the form and hands it the engine; the form takes its
 * design, texts and folders from that engine's root. The Next button leads from page 0 to page 1,
 * gets the running program closed and calls Undo, whose progress comes back through the engine's
 * callback. Page 2 then shows what is left and what failed. Everything runs on one thread, so the
 * form stays alive only by processing messages in between.
 */
#include "uninstaller/app/wizard.h"

#include <chrono>

#include "platform/os/files.h"
#include "platform/rtl/datetime.h"
#include "platform/ui/widgets/forms.h"
#include "uninstaller/base/sysutils.h"
#include "uninstaller/model/installactions.h"
#include "uninstaller/ui/commandframes.h"

namespace xu {

namespace {

constexpr int32_t kIconQuestion = 32514;
constexpr int32_t kIconWarning = 32515;
constexpr uint32_t kCloseWaitMs = 6000;

// A static inside the function exists from its first use, whatever order other files' statics are
// initialised in.
TXLeftoverTreeFactory& TreeFactory() {
  static TXLeftoverTreeFactory factory;
  return factory;
}

TXWizardSystem& System() {
  static TXWizardSystem system;
  return system;
}

// Waits without freezing the form: messages are handled about every 20 ms. The steady clock keeps
// a change of the system time from stretching or cutting the wait. Clicks get through as well, so
// callers must have their buttons in order first.
void PumpFor(uint32_t ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (ui::Application()) ui::Application()->ProcessMessages();
    rtl::Sleep(20);
  }
}

// Each hook of TXWizardSystem stands alone: one that is empty falls back to the real call, so a
// single one can be replaced.
bool MutexOpen(StringView lines) {
  return System().MutexOpen ? System().MutexOpen(lines) : IsAnyMutexOpen(lines);
}
bool CloseWindows(StringView lines) {
  return System().CloseWindows ? System().CloseWindows(lines) : CloseProgramWindows(lines);
}
void Wait(uint32_t ms) { System().Wait ? System().Wait(ms) : PumpFor(ms); }

TXuLg& Lg() { return CurrentXuLg(); }

// The owner decides when the control is freed, the parent where it is shown; a control here needs
// both.
template <class T>
T* Make(ui::TCustomForm* owner, ui::TWinControl* parent, const char16_t* name) {
  T* control = rtl::New<T>(owner);
  control->SetName(name);
  control->SetParent(parent);
  return control;
}

ui::TLabel* MakeLabel(ui::TCustomForm* owner, ui::TWinControl* parent, const char16_t* name, int x, int y,
                      const String& caption) {
  auto* label = Make<ui::TLabel>(owner, parent, name);
  label->SetLeft(x);
  label->SetTop(y);
  label->SetCaption(caption);
  return label;
}

}  // namespace

// The test before a whole folder tree is deleted, made even though the user has agreed. With a
// ProgramFolder of /opt/programs, /opt is refused because it holds that folder, while
// /opt/programs/App passes the last test.
bool IsDeletableLeftover(StringView folder) {
  if (!IsDeletableFolder(folder) || HoldsProtectedFolder(folder)) return false;
  // Nor the folder the installed programs (this one among them) run from, nor one that holds it.
  return !FolderHolds(folder, SystemValues().ProgramFolder);
}

// A new section needs a case here, or ShowProgress asks for a caption with an empty ID.
const char16_t* SectionTextID(TXUISection section) {
  switch (section) {
    case isFolder: return u"ycsectfoldrs";
    case isFile: return u"ycsectfilesq";
    case isGroup: return u"ycsectgroups";
    case isIcon: return u"ycsecticonsq";
    case isIni: return u"ycsectinisqq";
    case isReg: return u"ycsectregqqq";
    case isRegFile: return u"ycsectregfil";
    case isStart: return u"ycsectstartq";
    case isTemp: return u"ycsecttempqq";
    default: return u"";
  }
}

void SetLeftoverTreeFactory(TXLeftoverTreeFactory factory) { TreeFactory() = std::move(factory); }
void SetWizardSystem(TXWizardSystem system) { System() = std::move(system); }

// ---- TXCustomUninstallDialog -----------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXCustomUninstallDialog) {
  b.Boolean(u"DynamicDlg", &TXCustomUninstallDialog::IsDynamicDlg, &TXCustomUninstallDialog::SetDynamicDlg,
            true);
}

TXCustomUninstallDialog::TXCustomUninstallDialog(rtl::TComponent* owner) : TXuCustomWinDialog(owner) {}

void TXCustomUninstallDialog::SetDynamicDlg(bool value) {
  TXuCustomWinDialog::SetDynamicDlg(value);
  // False creates the form now, true gives it back. A form that is on the screen is kept, so that
  // changing the property during a run does not pull it away from its user.
  if (!value) {
    if (!HasForm()) CreateForm();
  } else if (HasForm() && !IsFormVisible()) {
    ReleaseForm();
  }
}

void TXCustomUninstallDialog::Init() { SetDefaultCaption(Lg().GetCaption(u"ycgcoyqnyrcx")); }

void TXCustomUninstallDialog::ApplyCaption() {
  // Fetches the default caption again each time, so it follows a language chosen after the dialog
  // was made.
  Init();
  TXuCustomWinDialog::ApplyCaption();
}

// ---- TXUninstallDialog -----------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXUninstallDialog) {}

TXUninstallDialog::TXUninstallDialog(rtl::TComponent* owner) : TXCustomUninstallDialog(owner) {
  SetFormClass(&TXUninstallDlg::StaticClass());
}

TXUninstallDlg* TXUninstallDialog::WizardForm() const { return dynamic_cast<TXUninstallDlg*>(Form()); }

void TXUninstallDialog::FormCreated() {
  TXCustomUninstallDialog::FormCreated();
  // The form gets whatever engine is set at this moment, so SetEngine has to come before the form
  // is created, as in TXUninstallEngine's constructor.
  if (TXUninstallDlg* form = WizardForm()) form->ApplyDesign(engine_);
}

// ---- TXUninstallDlg --------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXUninstallDlg) {}

TXUninstallDlg::TXUninstallDlg(rtl::TComponent* owner) : TXuWinForm(owner) {}

TXUninstallDlg::~TXUninstallDlg() = default;

void TXUninstallDlg::BeforeDestruction() {
  // First of all, so that a language change cannot reach a form that is being taken apart. The
  // tree adapter goes next, while the view it points to still exists.
  UnregisterLanguageChanged(LanguageMethod(), this);
  tree_.reset();
  TXuWinForm::BeforeDestruction();
}

void TXUninstallDlg::InitForm() {
  TXuWinForm::InitForm();
  SetBorderStyle(ui::bsSingle);
  SetPosition(ui::poScreenCenter);
  // The English texts in this method are only first values: LanguageChanged, ShowProgress and
  // ShowLeftovers put the texts of the current language over them.
  SetCaption(u"Removing Program From Your Computer");
  Font()->SetName(u"MS Sans Serif");
  Font()->SetHeight(-11);
  SetClientSize(472, 346);

  topPanel_ = Make<ui::TPanel>(this, this, u"TopPanel");
  topPanel_->SetAlign(ui::alTop);
  topPanel_->SetHeight(62);
  topPanel_->SetBevelOuter(ui::bvNone);
  topPanel_->SetColor(ui::clWhite);
  // Lets the panel paint its own colour, which ApplyDesign takes from the log, instead of its
  // parent's background.
  topPanel_->SetParentBackground(false);
  // The panel shows no caption of its own: the page label names the page.
  topPanel_->SetShowCaption(false);
  auto* bevel = Make<ui::TBevel>(this, topPanel_, u"Bevel2");
  bevel->SetAlign(ui::alBottom);
  bevel->SetHeight(4);
  bevel->SetShape(ui::bsBottomLine);
  topImage_ = Make<TXuImage>(this, topPanel_, u"TopImage");
  topImage_->SetBounds(0, 0, 472, 60);
  topImage_->SetStretch(true);
  pageLabel_ = Make<TXEffectLabel>(this, topPanel_, u"PageLabel");
  pageLabel_->SetLeft(12);
  pageLabel_->SetTop(16);
  pageLabel_->SetTransparent(true);
  pageLabel_->Font()->SetName(u"Verdana");
  pageLabel_->Font()->SetHeight(-21);
  pageLabel_->Font()->SetStyle(ui::TFontStyles{ui::fsBold});
  pageLabel_->Font()->SetColor(ui::clSilver);
  pageLabel_->SetShadowColor(ui::clBlack);
  pageLabel_->SetShadowDistance(1);
  pageLabel_->SetSkinDataName(u"Label");

  auto* bottom = Make<ui::TPanel>(this, this, u"BottomPanel");
  bottom->SetAlign(ui::alBottom);
  bottom->SetHeight(41);
  bottom->SetBevelOuter(ui::bvNone);
  bottom->SetShowCaption(false);
  auto* line = Make<ui::TBevel>(this, bottom, u"BottomLine");
  line->SetAlign(ui::alTop);
  line->SetHeight(2);
  line->SetShape(ui::bsTopLine);
  const ui::TAnchors rightBottom{ui::akRight, ui::akBottom};
  nextBtn_ = Make<ui::TButton>(this, bottom, u"NextBtn");
  nextBtn_->SetBounds(307, 10, 75, 23);
  nextBtn_->SetCaption(u"Next >");
  nextBtn_->SetDefault(true);
  nextBtn_->SetAnchors(rightBottom);
  nextBtn_->OnClick = [this](rtl::TObject* s) { NextBtnClick(s); };
  cancelBtn_ = Make<ui::TButton>(this, bottom, u"CancelBtn");
  cancelBtn_->SetBounds(389, 10, 75, 23);
  cancelBtn_->SetCaption(u"Cancel");
  cancelBtn_->SetCancel(true);
  cancelBtn_->SetAnchors(rightBottom);
  cancelBtn_->OnClick = [this](rtl::TObject* s) { CancelBtnClick(s); };

  auto* main = Make<ui::TPanel>(this, this, u"MainPanel");
  main->SetAlign(ui::alClient);
  main->SetBevelOuter(ui::bvNone);
  main->SetShowCaption(false);
  // The position in this array is the page number that SetPage and ActivePageChanged use.
  const char16_t* pageNames[3] = {u"Start", u"Uninstalling", u"Finish"};
  for (int i = 0; i < 3; ++i) {
    pages_[i] = Make<ui::TPanel>(this, main, pageNames[i]);
    pages_[i]->SetAlign(ui::alClient);
    pages_[i]->SetBevelOuter(ui::bvNone);
    pages_[i]->SetShowCaption(false);
    pages_[i]->SetVisible(i == 0);
  }
  welcomeTitle_ = MakeLabel(this, pages_[0], u"WelcomeTitleLabel", 12, 12, {});
  welcomeTitle_->Font()->Assign(ScreenValues().MessageFontBold.get());
  welcomeText_ = MakeLabel(this, pages_[0], u"WelcomeDefaultLabel", 16, 44, u"This will Uninstall");
  welcomeText_->SetAutoSize(false);
  welcomeText_->SetBounds(16, 44, 446, 89);
  welcomeText_->SetWordWrap(true);

  sectionLabel_ = MakeLabel(this, pages_[1], u"SectionLabel", 12, 12, u"Initializing...");
  progressBar_ = Make<ui::TProgressBar>(this, pages_[1], u"UndoProgressBar");
  progressBar_->SetBounds(12, 42, 448, 21);
  progressBar_->SetMin(0);
  progressBar_->SetMax(100);

  finishLabel_ = MakeLabel(this, pages_[2], u"FinishLabel", 8, 12,
                           u"The following files were created before or after the installation.");
  // The tree is optional. Without a factory, or when it returns nothing, tree_ stays empty, and
  // the code that uses it checks for that.
  if (TreeFactory()) {
    tree_ = TreeFactory()(this);
    if (tree_ && tree_->Control()) {
      tree_->Control()->SetParent(pages_[2]);
      tree_->Control()->SetBounds(8, 32, 456, 173);
    }
  }
  deleteBtn_ = Make<ui::TButton>(this, pages_[2], u"DeleteBtn");
  deleteBtn_->SetBounds(8, 212, 75, 23);
  deleteBtn_->SetCaption(u"Delete");
  deleteBtn_->OnClick = [this](rtl::TObject* s) { DeleteBtnClick(s); };
  deleteAllBtn_ = Make<ui::TButton>(this, pages_[2], u"DeleteAllBtn");
  deleteAllBtn_->SetBounds(92, 212, 75, 23);
  deleteAllBtn_->SetCaption(u"Delete All");
  deleteAllBtn_->OnClick = [this](rtl::TObject* s) { DeleteAllBtnClick(s); };
  // Its place is not final: ShowLeftovers sets the bounds according to whether the tree is shown.
  failedLabel_ = MakeLabel(this, pages_[2], u"FailedLabel", 8, 44, {});
  failedLabel_->SetAutoSize(false);
  failedLabel_->SetWordWrap(true);
  failedLabel_->SetVisible(false);

  // Last, because the callback sets captions on the controls made above.
  RegisterLanguageChanged(LanguageMethod(), this);
}

// Null once the engine is gone; the form does not own it. The item belongs to the engine's root,
// so fetch it afresh rather than keep it.
TXUIAppItem* TXUninstallDlg::App() const {
  TXCustomUninstallEngine* engine = engine_.Get();
  return engine ? engine->Root()->FirstAppItem() : nullptr;
}

void TXUninstallDlg::ApplyDesign(TXCustomUninstallEngine* engine) {
  engine_ = engine;
  if (engine) {
    TXUIDesignObject* design = engine->Root()->Design();
    // A design without picture bytes clears the image, and the panel's colour shows instead.
    topImage_->SetImage(design->TopImage()->DataStream()->Size() > 0 ? design->TopImage() : nullptr);
    topPanel_->SetColor(design->TopColor1());
    pageLabel_->Font()->SetColor(design->FontColor());
    pageLabel_->SetShadowColor(design->ShadowColor());
  }
  SetPage(0);
  ApplyLanguage();
}

void TXUninstallDlg::ApplyLanguage() { LanguageChanged(); }

void TXUninstallDlg::LanguageChanged() {
  TXuWinForm::LanguageChanged();
  TXUIAppItem* app = App();
  // Without an engine there is no program to name, and before InitForm there are no controls to
  // write to.
  if (!app || !nextBtn_) return;
  SetCaption(Lg().GetCaption(u"ycgcoyqnyrcx"));
  nextBtn_->SetCaption(Lg().GetCaption(u"ycjgrwspbwgp") + u" >");
  cancelBtn_->SetCaption(Lg().GetCaption(u"ycmrxtrdrmcs"));
  welcomeTitle_->SetCaption(Lg().GetCaption(u"ycmhjvkkvoqf") + u": " + app->Title());
  welcomeText_->SetCaption(FormatTextOf(Lg().GetText(u"ytyuinhybfvu"), app->Title(), app->Folder()));
  deleteBtn_->SetCaption(Lg().GetCaption(u"ycooicumubky"));
  deleteAllBtn_->SetCaption(Lg().GetCaption(u"ycdcwgypapgk"));
  // Must stay last: on the finish page it gives the Cancel button another caption, which the
  // assignment above has just overwritten.
  ActivePageChanged();
}

void TXUninstallDlg::SetPage(int page) {
  // The page must be 0, 1 or 2; it is used unchecked as an index into the page labels.
  page_ = page;
  ActivePageChanged();
}

void TXUninstallDlg::ActivePageChanged() {
  for (int i = 0; i < 3; ++i) pages_[i]->SetVisible(i == page_);
  static const char16_t* const kLabels[3] = {u"ycpgtaodmfdb", u"ycmhjvkkvoqf", u"yczpyliafsda"};
  pageLabel_->SetCaption(Lg().GetCaption(kLabels[page_]));
  switch (page_) {
    case 0: nextBtn_->SetVisible(true); break;
    case 1:
      nextBtn_->SetVisible(false);
      // Messages are processed during the undo, so a click would get through and close the form in
      // the middle of it.
      cancelBtn_->SetEnabled(false);
      break;
    default:
      nextBtn_->SetVisible(false);
      cancelBtn_->SetVisible(true);
      cancelBtn_->SetEnabled(true);
      cancelBtn_->SetCaption(Lg().GetCaption(u"ycavkvsauemk"));
      break;
  }
}

void TXUninstallDlg::ShowProgress(rtl::TObject*, TXUISection section, const String&, int percent) {
  // A long log reports the same figures many times over: the page is drawn again only when they change.
  if (section == shownSection_ && percent == shownPercent_) return;
  shownSection_ = section;
  shownPercent_ = percent;
  sectionLabel_->SetCaption(Lg().GetCaption(SectionTextID(section)));
  progressBar_->SetPosition(percent);
  // The undo runs inside the Next button's click handler; without this nothing would be drawn
  // until it had ended.
  if (ui::Application()) ui::Application()->ProcessMessages();
}

void TXUninstallDlg::CancelBtnClick(rtl::TObject*) { SetModalResult(ui::mrCancel); }

// Returns true once none of the program's mutexes is open, and false when the user gives up. It
// runs before Undo, so giving up leaves the log's items untouched.
bool TXUninstallDlg::CloseRunningProgram() {
  TXCustomUninstallEngine* engine = engine_.Get();
  TXUIAppItem* app = App();
  if (!MutexOpen(app->Mutex())) return true;
  // Without a window title there is nothing to close by itself, and the user is asked straight
  // away.
  if (!app->WndTitle().empty()) {
    engine->Progress(isTemp, 1, Lg().GetCaption(u"ycefbinlmvev") + u" " + app->MutexTitle());
    CloseWindows(app->WndTitle());
    engine->Progress(isTemp, 2);
    // Gives the program 6 seconds to shut down after its windows were told to close; the form is
    // kept alive meanwhile.
    Wait(kCloseWaitMs);
  }
  // OK means "look again", not "go on anyway": as long as a mutex is open the question returns,
  // and any other answer ends the loop with false.
  while (MutexOpen(app->Mutex())) {
    const int32_t answer =
        MessageBox(FormatTextOf(Lg().GetMessage(u"ymvmjbssgrfb"), app->MutexTitle(), app->MutexTitle()),
                   Lg().GetCaption(u"ycuczlxbovcc"), kIconWarning, TXCmdOKCancel::StaticClass(), ui::mrOk);
    if (answer != ui::mrOk) return false;
  }
  return true;
}

void TXUninstallDlg::NextBtnClick(rtl::TObject*) {
  TXCustomUninstallEngine* engine = engine_.Get();
  // Only the start page may begin an undo. Since messages are processed while it runs, a second
  // click can arrive here, and it finds page 1.
  if (!engine || page_ != 0) return;
  // Comes before anything that processes messages, so that Next is hidden and Cancel disabled by
  // then.
  SetPage(1);
  // The callback holds a bare pointer to this form, so it is taken away again both when the user
  // gives up and after the undo.
  engine->ProgressCallback = [this](rtl::TObject* sender, TXUISection section, const String& text,
                                    int percent) { ShowProgress(sender, section, text, percent); };
  engine->Progress(isTemp, 1);
  if (!CloseRunningProgram()) {
    engine->ProgressCallback = nullptr;
    SetModalResult(ui::mrCancel);
    return;
  }
  // The result is not needed here: ShowLeftovers reads the failures from FailedItems.
  engine->Undo(true);
  engine->ProgressCallback = nullptr;
  TXUIAppItem* app = App();
  // With the option off the list is emptied, so ShowLeftovers finds no folders and offers no
  // delete buttons.
  if (!app->optCleanFolders()) app->CleanFolders()->Clear();
  // Fills the finish page while it is still hidden, so that it appears complete.
  ShowLeftovers();
  SetPage(2);
}

void TXUninstallDlg::ShowLeftovers() {
  TXCustomUninstallEngine* engine = engine_.Get();
  TXUIAppItem* app = App();
  rtl::TStrings* folders = app->CleanFolders();
  bool any = false;
  // One listed folder that still exists is enough to show the tree and both delete buttons.
  for (int i = 0; i < folders->Count() && !any; ++i)
    any = !folders->Get(i).empty() && os::DirectoryExists(folders->Get(i));
  if (any) {
    finishLabel_->SetCaption(Lg().GetText(u"ytjwkdlywyjq"));
    if (tree_) {
      // Removes roots from an earlier call, which would otherwise be shown twice.
      tree_->ClearRoots();
      for (int i = 0; i < folders->Count(); ++i) tree_->AddRoot(folders->Get(i));
      tree_->FullExpand();
    }
  } else {
    finishLabel_->SetCaption(Lg().GetText(u"ytoojeyanbws"));
  }
  if (tree_ && tree_->Control()) tree_->Control()->SetVisible(any);
  deleteBtn_->SetVisible(any);
  deleteAllBtn_->SetVisible(any);

  const std::vector<String>& failed = engine->FailedItems();
  if (failed.empty()) {
    failedLabel_->SetVisible(false);
    return;
  }
  String list;
  for (const String& f : failed) list += (list.empty() ? u"" : u"\n") + f;
  failedLabel_->SetCaption(FormatTextOf(Lg().GetText(u"ytnotremoved"), list));
  // With the tree shown, the failures get the strip to the right of the buttons: Delete All ends
  // at 92 + 75 = 167 and the label starts at 176. Without it they take the free space where the
  // tree would be.
  if (any)
    failedLabel_->SetBounds(176, 206, 288, 34);
  else
    failedLabel_->SetBounds(8, 44, 456, 190);
  failedLabel_->SetVisible(true);
}

void TXUninstallDlg::DeleteBtnClick(rtl::TObject*) {
  if (!tree_) return;
  const String path = tree_->SelectedPath();
  if (path.empty()) return;
  // A folder goes through the question in DeleteFolderTree, which also refreshes the tree; a
  // single file is deleted without one.
  if (tree_->SelectedIsFolder()) {
    DeleteFolderTree(path);
    return;
  }
  // The read-only flag goes first, as every other delete of the uninstaller does it.
  if (DeleteLoggedFile(path)) {
    // The file is already gone, so trouble with its node must not be reported as a failed delete.
    try {
      tree_->DeleteSelectedNode();
    } catch (...) {
    }
  } else {
    MessageBox(FormatTextOf(Lg().GetMessage(u"ymxinaiuuhxj"), path), Lg().GetCaption(u"ycuczlxbovcc"),
               kIconWarning, TXuCmdOK::StaticClass(), ui::mrOk);
  }
}

void TXUninstallDlg::DeleteAllBtnClick(rtl::TObject*) {
  TXUIAppItem* app = App();
  if (!app) return;
  // A copy: the list may not change under the loop, whatever the deletes do.
  std::vector<String> folders;
  for (int i = 0; i < app->CleanFolders()->Count(); ++i) folders.push_back(app->CleanFolders()->Get(i));
  // The question comes once for each folder, and declining one goes on to the next. Existence is
  // tested at each turn because an earlier delete may have taken a nested folder with it: after /a
  // is deleted, /a/b is skipped.
  for (const String& folder : folders)
    if (!folder.empty() && os::DirectoryExists(folder)) DeleteFolderTree(folder);
}

void TXUninstallDlg::DeleteFolderTree(const String& path) {
  const int32_t answer =
      MessageBox(FormatTextOf(Lg().GetMessage(u"ymuukdzrmtsz"), path), Lg().GetCaption(u"ycwspgffdqkv"),
                 kIconQuestion, TXCmdDeleteCancel::StaticClass(), 7);
  // Answer 6 alone goes on; anything else leaves the folder as it is.
  if (answer != 6) return;
  // The test comes first, so a refused folder never reaches the delete, and the user gets the same
  // message as for one that failed. The xu:: is needed because this method hides the free function
  // of the same name.
  if (!IsDeletableLeftover(path) || !xu::DeleteFolderTree(path, true))
    MessageBox(FormatTextOf(Lg().GetMessage(u"ymxinaiuuhxj"), path), Lg().GetCaption(u"ycuczlxbovcc"),
               kIconWarning, TXuCmdOK::StaticClass(), ui::mrOk);
  // Done after a failure too, since a delete that stopped halfway may already have removed files.
  if (tree_) {
    tree_->Refresh();
    tree_->FullExpand();
  }
}

// ---- TXUninstallEngine -----------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXUninstallEngine) {}

TXUninstallEngine::TXUninstallEngine(rtl::TComponent* owner) : TXCustomUninstallEngine(owner) {
  auto* dialog = rtl::New<TXUninstallDialog>(this);
  // Set at once, before anything can create the form, which receives its engine only on creation.
  dialog->SetEngine(this);
  SetDialog(dialog);
}

void TXUninstallEngine::BeforeDestruction() {
  if (TXuCustomWinDialog* dialog = Dialog()) {
    // Cleared before the dialog is freed, so that code running meanwhile sees no dialog instead of
    // a dying one. Freeing it here also lets the form go while the engine is still whole.
    SetDialog(nullptr);
    rtl::Free(dialog);
  }
  TXCustomUninstallEngine::BeforeDestruction();
}

void RegisterWizardClasses() {
  rtl::RegisterClasses({&TXUninstallEngine::StaticClass(), &TXCustomUninstallDialog::StaticClass(),
                        &TXUninstallDialog::StaticClass(), &TXUninstallDlg::StaticClass()});
}

}  // namespace xu
