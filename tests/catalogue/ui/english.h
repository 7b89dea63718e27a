// The program's English texts for a test, through a wizard that the application object keeps.
#pragma once

#include <memory>
#include <string_view>

#include "framework/visual/appwizard.h"
#include "platform/ui/widgets/forms.h"
#include "resources/languages.h"

namespace vl::test {

inline void LoadEnglish() {
  auto* wizard = rtl::New<TXAppWizard>(ui::Application());
  wizard->SetLgAppID(5000);
  wizard->SetLgAppVer(300);
  const std::string_view english = res::EnglishLanguage();
  std::shared_ptr<rtl::TMemoryStream> language(rtl::New<rtl::TMemoryStream>(), rtl::FreeDeleter{});
  language->WriteBuffer(english.data(), static_cast<int64_t>(english.size()));
  language->SetPosition(0);
  wizard->AddLanguage(language);
  wizard->SelectCurrentLanguage();
}

}  // namespace vl::test
