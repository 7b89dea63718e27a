/*
 * Holds the built-in languages as compressed streams in a data module and puts the program
 * together. StartUninstaller only prepares: the engine runs once the application's message loop
 * lets the start timer fire.
 */
#include "uninstaller/app/program.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "platform/os/process.h"
#include "platform/rtl/streams.h"
#include "platform/ui/loop.h"
#include "platform/ui/startup.h"
#include "platform/ui/widgets/forms.h"
#include "resources/languages.h"
#include "uninstaller/app/lefttree.h"
#include "uninstaller/app/wizard.h"
#include "uninstaller/base/language.h"
#include "uninstaller/base/sysutils.h"

namespace xu {

namespace {

TXStoredStream* MakeLanguageStream(TData* owner, const char16_t* name, std::string_view bytes) {
  auto* stored = rtl::New<TXStoredStream>(owner);
  stored->SetName(name);
  rtl::TMemoryStream source;
  source.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  // Writing left the position at the end; the load has to begin at the first byte.
  source.SetPosition(0);
  stored->Data()->LoadFromStream(u".xlg", source);
  stored->Data()->SetCompressed(true);
  return stored;
}

}  // namespace

RTL_DEFINE_CLASS(TData) {}

TData::TData(rtl::TComponent* owner) : rtl::TComponent(owner) {}

void TData::AfterConstruction() {
  rtl::TComponent::AfterConstruction();
  lgEnStream_ = MakeLanguageStream(this, u"lgEnStream", res::UninstallerEnglishLanguage());
  lgHrStream_ = MakeLanguageStream(this, u"lgHrStream", res::UninstallerGermanLanguage());
}

void TData::AddLanguages() {
  // The order matters: StartUninstaller selects language 0 and means the first one added here.
  for (TXStoredStream* stored : {lgEnStream_, lgHrStream_}) {
    // The manager gets a stream of its own, so its reading does not move the position of the
    // stored data.
    auto copy = std::make_shared<rtl::TMemoryStream>();
    rtl::TMemoryStream* data = stored->Data()->DataStream();
    data->SetPosition(0);
    copy->CopyFrom(*data, data->Size());
    copy->SetPosition(0);
    LgWizard().AddLanguageStream(std::move(copy));
  }
}

TXUninstallEngine* StartUninstaller() {
  ui::TApplication* app = ui::Application();
  app->SetShowMainForm(false);
  LgWizard().SetAppID(kXuLgAppID);
  LgWizard().SetAppVer(kXuLgAppVer);
  // Must come before SetDynamicDlg(false) below, which creates the form and with it the finish
  // page's tree.
  UseShellLeftoverTree();
  auto* engine = rtl::New<TXUninstallEngine>(app);
  engine->SetoptStandalone(true);
  auto* dialog = static_cast<TXUninstallDialog*>(engine->Dialog());
  // Creates the form at once, so that Form() has something to give SetMainForm.
  dialog->SetDynamicDlg(false);
  app->SetMainForm(dialog->Form());
  auto* data = rtl::New<TData>(app);
  data->AddLanguages();
  LgWizard().SelectLanguage(0);
  // The engine may be freed before the timer fires; the weak reference is then empty and nothing
  // runs.
  rtl::Weak<TXUninstallEngine> alive(engine);
  StartOnce(50, [alive](rtl::TObject*) {
    if (TXUninstallEngine* e = alive.Get()) e->Run();
  });
  return engine;
}

void RegisterProgramClasses() { rtl::RegisterClasses({&TData::StaticClass()}); }

}  // namespace xu
