// The clock's built-in English texts for a test, through an application wizard of the given owner (the
// application object when none is given); the wizard is returned for an owner that frees it itself.
#pragma once

#include <memory>
#include <string_view>

#include "framework/visual/appwizard.h"
#include "platform/rtl/streams.h"
#include "platform/ui/widgets/forms.h"
#include "resources/languages.h"

namespace vl::test {

inline TXAppWizard* LoadEnglish(rtl::TComponent* owner = ui::Application()) {
  auto* wizard = rtl::New<TXAppWizard>(owner);
  wizard->SetLgAppID(5000);
  wizard->SetLgAppVer(300);
  const std::string_view english = res::EnglishLanguage();
  std::shared_ptr<rtl::TMemoryStream> language(rtl::New<rtl::TMemoryStream>(), rtl::FreeDeleter{});
  language->WriteBuffer(english.data(), static_cast<int64_t>(english.size()));
  language->SetPosition(0);
  wizard->AddLanguage(language);
  wizard->SelectCurrentLanguage();
  return wizard;
}

}  // namespace vl::test
