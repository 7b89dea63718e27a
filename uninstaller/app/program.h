// The uninstaller program: its data module with the built-in languages, its start routine and its main block.
#pragma once

#include "uninstaller/app/wizard.h"
#include "uninstaller/base/base.h"

namespace xu {

// The program's built-in material: the English and the German language files.
class TData : public rtl::TComponent {
  RTL_CLASS(TData, rtl::TComponent)
 public:
  explicit TData(rtl::TComponent* owner);
  void AfterConstruction() override;

  TXStoredStream* lgEnStream() const { return lgEnStream_; }
  TXStoredStream* lgHrStream() const { return lgHrStream_; }
  // Hands both languages, English first, to the language manager.
  void AddLanguages();

 private:
  TXStoredStream* lgEnStream_ = nullptr;
  TXStoredStream* lgHrStream_ = nullptr;
};

// The start after the application object: the main form stays hidden, the language manager takes the
// uninstaller's numbers, the engine is made (standalone, its wizard form made now), the data module hands
// over the languages, the first is selected, and the engine runs from a 50 ms start timer. The engine and
// the data module belong to the application.
TXUninstallEngine* StartUninstaller();

void RegisterProgramClasses();

}  // namespace xu
